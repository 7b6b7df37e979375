#pragma once
// What both fuzz targets share: a private scratch folder, whole-file I/O, and a failed
// check that shows the texts involved and aborts, so libFuzzer keeps the input.
#include "../FileUtil.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

namespace fuzz {

// Made once per process and removed when it exits normally.
inline const std::string& ScratchDir() {
    static const std::string dir = [] {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/slide-fuzz.XXXXXX";
        if (!::mkdtemp(pattern.data())) {
            std::perror("mkdtemp");
            std::abort();
        }
        static std::string removeAtExit;
        removeAtExit = pattern;
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(removeAtExit, ignored);
        });
        return pattern;
    }();
    return dir;
}

inline void WriteFile(const std::string& Path, std::string_view Bytes) {
    std::ofstream out(Path, std::ios::binary | std::ios::trunc);
    out.write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
    if (!out.flush()) {
        std::fprintf(stderr, "cannot write %s\n", Path.c_str());
        std::abort();
    }
}

// The text in C notation, so blanks, line ends and control bytes show.
inline std::string Quote(std::string_view S) {
    std::ostringstream out;
    out << '"';
    for (unsigned char c : S) {
        if (c == '"' || c == '\\')
            out << '\\' << c;
        else if (c == '\n')
            out << "\\n";
        else if (c == '\r')
            out << "\\r";
        else if (c == '\t')
            out << "\\t";
        else if (c < 0x20 || c >= 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out << hex;
        } else
            out << c;
    }
    out << '"';
    return out.str();
}

[[noreturn]] inline void Fail(const std::string& What) {
    std::fprintf(stderr, "\n*** CHECK FAILED: %s\n", What.c_str());
    std::fflush(stderr);
    std::abort();
}

} // namespace fuzz

// The message is only built when the check fails.
#define FUZZ_CHECK(Condition, Message)                                                             \
    do {                                                                                           \
        if (!(Condition)) fuzz::Fail(std::string("(" #Condition ") ") + (Message));                \
    } while (false)
