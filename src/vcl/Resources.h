#pragma once
// Resources embedded in the executable: read-only bytes that live as long as the
// program and are handed out in place, never copied.
#include <cstddef>

struct TResourceEntry {
    const char* Name;
    const char* Type;
    const unsigned char* Data;
    std::size_t Size;
};

extern const TResourceEntry ResourceTable[];
extern const int ResourceCount;

using HRSRC = const TResourceEntry*;
using HGLOBAL = const TResourceEntry*;

// Finds a resource by name and type; letter case does not matter. nullptr when absent.
HRSRC FindResource(const char* Name, const char* Type);
HGLOBAL LoadResource(HRSRC Res);
const void* LockResource(HGLOBAL Res);
std::size_t SizeofResource(HRSRC Res);
