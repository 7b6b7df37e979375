// StrToIntDef against a slow conversion written here from the rules for integers in
// the settings file, one character at a time; then the same text read through a
// settings file, and an int written and read back.
//
// Input: the text itself. Its first four bytes also make the int that is written.
#include "FuzzSupport.h"
#include "vcl/IniFiles.h"

#include <cstdint>
#include <cstring>
#include <optional>

namespace {

bool IsDecimalDigit(char C) {
    return C >= '0' && C <= '9';
}

int HexDigitValue(char C) {
    if (C >= '0' && C <= '9') return C - '0';
    if (C >= 'a' && C <= 'f') return C - 'a' + 10;
    if (C >= 'A' && C <= 'F') return C - 'A' + 10;
    return -1;
}

// Digits without their leading zeros ("0" for a run of zeros).
std::string_view Significant(std::string_view Digits) {
    while (Digits.size() > 1 && Digits.front() == '0')
        Digits.remove_prefix(1);
    return Digits;
}

// Optional sign, then decimal digits to the end, within -2147483648..2147483647.
std::optional<int32_t> Decimal(std::string_view S) {
    bool negative = false;
    if (!S.empty() && (S.front() == '-' || S.front() == '+')) {
        negative = S.front() == '-';
        S.remove_prefix(1);
    }
    if (S.empty()) return std::nullopt;
    for (char c : S)
        if (!IsDecimalDigit(c)) return std::nullopt;
    std::string_view digits = Significant(S);
    if (digits.size() > 10) return std::nullopt; // past any 32-bit value
    __int128 value = 0;
    for (char c : digits)
        value = value * 10 + (c - '0');
    if (negative) value = -value;
    if (value < -static_cast<__int128>(2147483648LL) || value > 2147483647) return std::nullopt;
    return static_cast<int32_t>(value);
}

// Hexadecimal digits in either case to the end, read as a 32-bit pattern.
std::optional<int32_t> Hexadecimal(std::string_view S) {
    if (S.empty()) return std::nullopt;
    for (char c : S)
        if (HexDigitValue(c) < 0) return std::nullopt;
    std::string_view digits = Significant(S);
    if (digits.size() > 8) return std::nullopt;
    uint32_t pattern = 0;
    for (char c : digits)
        pattern = pattern * 16 + static_cast<uint32_t>(HexDigitValue(c));
    int32_t value;
    std::memcpy(&value, &pattern, sizeof value);
    return value;
}

std::optional<int32_t> Reference(std::string Text) {
    if (Text.size() > 2 && Text[0] == '0' && (Text[1] == 'x' || Text[1] == 'X'))
        Text.replace(0, 2, "$");
    std::string_view s = Text;
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    if (auto v = Decimal(s)) return v;
    for (std::string_view prefix : {"$", "x", "X", "0x", "0X"})
        if (s.starts_with(prefix))
            if (auto v = Hexadecimal(s.substr(prefix.size()))) return v;
    return std::nullopt;
}

// Two defaults, so that a result equal to one of them cannot pass for a conversion.
constexpr int DefaultA = -559038737, DefaultB = 42;

void CheckConversion(const std::string& Text) {
    const std::optional<int32_t> expected = Reference(Text);
    const int a = StrToIntDef(Text, DefaultA), b = StrToIntDef(Text, DefaultB);
    const bool ok =
        expected ? (a == *expected && b == *expected) : (a == DefaultA && b == DefaultB);
    FUZZ_CHECK(ok, "StrToIntDef(" + fuzz::Quote(Text) + ") gave " + std::to_string(a) + " / " +
                       std::to_string(b) + ", expected " +
                       (expected ? std::to_string(*expected) : std::string("the default")));
}

std::string HexPattern(int32_t Value, const char* Format) {
    char buf[32];
    std::snprintf(buf, sizeof buf, Format, static_cast<uint32_t>(Value));
    return buf;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    const std::string text(reinterpret_cast<const char*>(Data), Size);
    CheckConversion(text);

    // The same text as a key's value, when the file gives it back as it is.
    const std::string path = fuzz::ScratchDir() + "/numbers.ini";
    fuzz::WriteFile(path, "[N]\nk=" + text + "\n");
    TIniFile ini(path);
    if (ini.ReadString("N", "k", "\n") == text) {
        const int a = ini.ReadInteger("N", "k", DefaultA);
        FUZZ_CHECK(a == StrToIntDef(text, DefaultA),
                   "ReadInteger of " + fuzz::Quote(text) + " gave " + std::to_string(a));
    }

    // Any int, written and read back, and its text in every form the reader takes.
    uint32_t bits = 0;
    std::memcpy(&bits, Data, std::min(Size, sizeof bits));
    int32_t n;
    std::memcpy(&n, &bits, sizeof n);
    std::remove(path.c_str());
    ini.WriteInteger("Options", "Slide Size", n);
    const int back = ini.ReadInteger("Options", "Slide Size", ~n);
    FUZZ_CHECK(back == n, "wrote " + std::to_string(n) + ", read " + std::to_string(back));
    for (const std::string& form :
         {std::to_string(n), " " + std::to_string(n), HexPattern(n, "$%X"), HexPattern(n, "0x%08x"),
          HexPattern(n, "X%x"), HexPattern(n, "0X00%X")}) {
        const int v = StrToIntDef(form, ~n);
        FUZZ_CHECK(v == n, "StrToIntDef(" + fuzz::Quote(form) + ") gave " + std::to_string(v) +
                               ", expected " + std::to_string(n));
    }
    return 0;
}
