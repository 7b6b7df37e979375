#pragma once
// The few system services the game asks for by name.
#include "vcl/Classes.h"
#include <cstdint>

struct SYSTEMTIME {
    std::uint16_t wYear, wMonth, wDayOfWeek, wDay, wHour, wMinute, wSecond, wMilliseconds;
};
// The current time of day in UTC, to the millisecond.
void GetSystemTime(SYSTEMTIME& Time);

// The full path of the running executable, as it was when the program started.
String GetModuleFileName();

// Codes of keys as a key-down handler sees them: a letter or digit is its upper-case
// character; the keys that type nothing have codes of their own.
using WORD = std::uint16_t;
constexpr WORD VK_TAB = 0x09, VK_RETURN = 0x0D, VK_ESCAPE = 0x1B, VK_SPACE = 0x20;
constexpr WORD VK_LEFT = 0x25, VK_UP = 0x26, VK_RIGHT = 0x27, VK_DOWN = 0x28;
