// The executable's path and the clock, from the system.
#include "vcl/Windows.h"
#include "vcl/Translate.h"
#include <ctime>
#include <unistd.h>
#include <vector>

namespace {

// The path /proc/self/exe names at this moment; empty when it cannot be read.
String ReadExecutablePath() {
    // readlink does not say whether it cut the path short, so grow until it fits.
    for (size_t size = 256; size <= 65536; size *= 2) {
        std::vector<char> buffer(size);
        ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0) break;
        if (static_cast<size_t>(n) < buffer.size())
            return String(buffer.data(), static_cast<size_t>(n));
    }
    return String();
}

// Once a package upgrade has renamed a new file over the executable, /proc/self/exe
// names "<path> (deleted)"; the path is taken once, as the program starts, so that the
// settings stay beside the name it was started by.
const String& StartPath() {
    static const String path = ReadExecutablePath();
    return path;
}
[[maybe_unused]] const String& startPathTaken = StartPath(); // before main runs

} // namespace

String GetModuleFileName() {
    if (StartPath().empty())
        throw Exception(Translate("Errors", "Cannot find the path of the executable"));
    return StartPath();
}

void GetSystemTime(SYSTEMTIME& Time) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    std::tm utc{};
    gmtime_r(&now.tv_sec, &utc);
    Time.wYear = static_cast<std::uint16_t>(utc.tm_year + 1900);
    Time.wMonth = static_cast<std::uint16_t>(utc.tm_mon + 1);
    Time.wDayOfWeek = static_cast<std::uint16_t>(utc.tm_wday);
    Time.wDay = static_cast<std::uint16_t>(utc.tm_mday);
    Time.wHour = static_cast<std::uint16_t>(utc.tm_hour);
    Time.wMinute = static_cast<std::uint16_t>(utc.tm_min);
    Time.wSecond = static_cast<std::uint16_t>(utc.tm_sec);
    Time.wMilliseconds = static_cast<std::uint16_t>(now.tv_nsec / 1000000);
}
