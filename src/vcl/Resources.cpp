/*
 * Scans the resource table for an entry whose address then serves as the handle; a failed search's
 * null passes through the later calls as null or size 0.
 */
#include "vcl/Resources.h"

namespace {

char Lower(char C) {
    return (C >= 'A' && C <= 'Z') ? static_cast<char>(C - 'A' + 'a') : C;
}

// Resource names are plain ASCII and compared without regard to case.
bool SameName(const char* A, const char* B) {
    for (; *A && *B; ++A, ++B)
        if (Lower(*A) != Lower(*B)) return false;
    // Equal only when both ended together: "AB" against "ABC" leaves 0 and 'C', so a prefix is no
    // match.
    return *A == *B;
}

} // namespace

HRSRC FindResource(const char* Name, const char* Type) {
    if (!Name || !Type) return nullptr;
    // With duplicate entries, the first in the table wins.
    for (int i = 0; i < ResourceCount; ++i)
        if (SameName(ResourceTable[i].Name, Name) && SameName(ResourceTable[i].Type, Type))
            return &ResourceTable[i];
    return nullptr;
}

HGLOBAL LoadResource(HRSRC Res) {
    return Res;
}

const void* LockResource(HGLOBAL Res) {
    return Res ? Res->Data : nullptr;
}

std::size_t SizeofResource(HRSRC Res) {
    return Res ? Res->Size : 0;
}
