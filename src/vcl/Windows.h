#pragma once
// The few system services the game asks for by name.
#include "vcl/Classes.h"
#include <cstdint>

struct SYSTEMTIME {
    std::uint16_t wYear, wMonth, wDayOfWeek, wDay, wHour, wMinute, wSecond, wMilliseconds;
};
// The current time of day in UTC, to the millisecond.
void GetSystemTime(SYSTEMTIME& Time);

// The full path of the running executable.
String GetModuleFileName();
