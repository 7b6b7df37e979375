// Arbitrary bytes as a settings file, then one read and one write of a key through
// TIniFile. The write must read back, keep every line it does not own, leave every
// other key as it read before, and, when it refuses, say so and leave the file alone.
//
// Input: three bytes pick the section, the key and the value (high bit clear: an
// entry of the tables below; set: a length byte and that many bytes of the input),
// and the rest of the input is the file.
#include "FuzzSupport.h"
#include "vcl/IniFiles.h"
#include "vcl/IniText.h" // IniMaxLine

#include <algorithm>
#include <cstdint>
#include <dirent.h>
#include <optional>
#include <vector>

using namespace std::literals;

namespace {

// The program's own names, their case variants, names with blanks at the ends, and
// names that cannot be written as they are.
constexpr std::string_view Sections[] = {
    "Options"sv,
    "options"sv,
    "OPTIONS"sv,
    " Options"sv,
    "Options\t"sv,
    "WindowPos\\SlideWindow"sv,
    "windowpos\\slidewindow"sv,
    "WINDOWPOS\\SLIDEWINDOW"sv,
    "Other"sv,
    "New Section"sv,
    ""sv,
    " "sv,
    "[Options"sv,
    "Opt;ions"sv,
    "a=b"sv,
    "\xC3\x93ptions"sv,
    "\xEF\xBB\xBFOptions"sv,
    "a]b"sv,
    "]"sv,
    "Options]"sv,
    "Opt\rions"sv,
    "Opt\nions"sv,
    "Options\n"sv,
    "Options\r"sv,
    "Opt\0ions"sv,
};
constexpr std::string_view Keys[] = {
    "Slide Size"sv, "slide size"sv, "SLIDE SIZE"sv, "SlideSound"sv,  "slidesound"sv, "Visible"sv,
    "Max"sv,        "Top"sv,        "top"sv,        "Left"sv,        "Width"sv,      "Height"sv,
    " Top"sv,       "Top "sv,       "\tTop\t"sv,    "Slide  Size"sv, "Theme"sv,      "key"sv,
    ""sv,           " "sv,          "x;"sv,         "x]"sv,          "x["sv,         "x#"sv,
    "]"sv,          "a=b"sv,        "="sv,          "[x"sv,          "[x]"sv,        ";x"sv,
    "#x"sv,         " ;x"sv,        "To\rp"sv,      "To\np"sv,       "Top\n"sv,      "Top\r"sv,
    "\rTop"sv,      "To\0p"sv,
};
constexpr std::string_view Values[] = {
    "3"sv,   "4"sv,          "8"sv,    "0"sv,          "1"sv,           "-1"sv,
    ""sv,    "2147483648"sv, "$FF"sv,  "0x7FFFFFFF"sv, "dark"sv,        "a=b"sv,
    "x;y"sv, "[v]"sv,        "; c"sv,  "#c"sv,         "tab\tinside"sv, "\xEF\xBB\xBF"sv,
    "\0"sv,  "\x01"sv,       " 5"sv,   "5 "sv,         "\t5"sv,         "5\t"sv,
    "5\r"sv, "\r5"sv,        "a\rb"sv, "a\nb"sv,       "\n"sv,          "  "sv,
};

// The default of every read: no value read from a file holds a line end.
const std::string Missing = "\n(missing)";

bool IsBlank(char C) {
    return C == ' ' || C == '\t' || C == '\r';
}

std::string_view TrimBlanks(std::string_view S) {
    while (!S.empty() && IsBlank(S.front()))
        S.remove_prefix(1);
    while (!S.empty() && IsBlank(S.back()))
        S.remove_suffix(1);
    return S;
}

bool HasLineBreak(std::string_view S) {
    return S.find_first_of("\r\n") != std::string_view::npos;
}

// Why a write may be refused: the name or the text would not read back as given.
bool CannotBeStored(std::string_view Section, std::string_view Key, std::string_view Value) {
    if (HasLineBreak(Section) || HasLineBreak(Key) || HasLineBreak(Value)) return true;
    if (Section.find(']') != std::string_view::npos) return true; // ends the name early
    // A line too long to be read back as a section or a key.
    if (TrimBlanks(Section).size() + 2 > IniMaxLine ||
        TrimBlanks(Key).size() + 1 + Value.size() > IniMaxLine)
        return true;
    if (Key.find('=') != std::string_view::npos) return true; // ends the name early
    std::string_view key = TrimBlanks(Key);
    if (!key.empty() && (key.front() == '[' || key.front() == ';' || key.front() == '#'))
        return true; // a section or a comment
    return !Value.empty() && (IsBlank(Value.front()) || IsBlank(Value.back()));
}

// The file's lines as a person sees them: split on "\n", without one trailing "\r".
std::vector<std::string_view> SplitLines(std::string_view Text) {
    std::vector<std::string_view> lines;
    size_t pos = 0;
    for (;;) {
        size_t nl = Text.find('\n', pos);
        std::string_view line = Text.substr(pos, nl == std::string_view::npos ? nl : nl - pos);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        if (nl == std::string_view::npos) return lines;
        pos = nl + 1;
    }
}

struct IniLine {
    enum Kind { Section, Key, Other } kind = Other;
    std::string_view name, value;
};

// How the format reads one line; a byte-order mark before the first is not text.
IniLine ParseLine(std::string_view Line, bool First) {
    if (First && Line.starts_with("\xEF\xBB\xBF")) Line.remove_prefix(3);
    std::string_view s = TrimBlanks(Line);
    if (s.empty() || s.front() == ';' || s.front() == '#') return {};
    if (s.front() == '[') {
        size_t close = s.find(']');
        if (close == std::string_view::npos) return {};
        return {IniLine::Section, TrimBlanks(s.substr(1, close - 1)), {}};
    }
    size_t eq = s.find('=');
    if (eq == std::string_view::npos) return {};
    return {IniLine::Key, TrimBlanks(s.substr(0, eq)), TrimBlanks(s.substr(eq + 1))};
}

struct KnownKey {
    std::string section, key, before;
};

std::string_view Pick(const uint8_t* Data, size_t Size, size_t& Pos, uint8_t Selector,
                      const std::string_view* Table, size_t TableSize, size_t MaxLen) {
    if (!(Selector & 0x80)) return Table[Selector % TableSize];
    size_t len = Pos < Size ? Data[Pos] % (MaxLen + 1) : 0;
    Pos = std::min(Pos + 1, Size);
    len = std::min(len, Size - Pos);
    std::string_view s(reinterpret_cast<const char*>(Data) + Pos, len);
    Pos += len;
    return s;
}

bool OnlyFileIn(const std::string& Dir, const char* Name) {
    DIR* d = ::opendir(Dir.c_str());
    if (!d) return false;
    bool ok = true;
    while (dirent* e = ::readdir(d)) {
        std::string_view n = e->d_name;
        if (n != "." && n != ".." && n != Name) ok = false;
    }
    ::closedir(d);
    return ok;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    if (Size < 3) return 0;
    size_t pos = 3;
    const std::string section(Pick(Data, Size, pos, Data[0], Sections, std::size(Sections), 32));
    const std::string key(Pick(Data, Size, pos, Data[1], Keys, std::size(Keys), 32));
    const std::string value(Pick(Data, Size, pos, Data[2], Values, std::size(Values), 64));
    const std::string_view oldText(reinterpret_cast<const char*>(Data) + pos, Size - pos);

    const std::string& dir = fuzz::ScratchDir();
    const std::string path = dir + "/settings.ini";
    fuzz::WriteFile(path, oldText);
    const std::string_view tSection = TrimBlanks(section), tKey = TrimBlanks(key);
    const auto what = [&](std::string_view Text) {
        return "\n  section " + fuzz::Quote(section) + " key " + fuzz::Quote(key) + " value " +
               fuzz::Quote(value) + "\n  old file " + fuzz::Quote(oldText) + "\n  new file " +
               fuzz::Quote(Text);
    };

    TIniFile ini(path);
    const std::string before = ini.ReadString(section, key, Missing);
    const bool keyExisted = before != Missing;

    // Every key the file held, by its first section of a name; the written one aside.
    const std::vector<std::string_view> oldLines = SplitLines(oldText);
    std::vector<KnownKey> others;
    bool sectionExisted = false;
    std::optional<std::string_view> current;
    for (size_t i = 0; i < oldLines.size(); ++i) {
        IniLine line = ParseLine(oldLines[i], i == 0);
        if (line.kind == IniLine::Section) {
            current = line.name;
            sectionExisted = sectionExisted || SameText(line.name, tSection);
        } else if (line.kind == IniLine::Key && current && others.size() < 24) {
            if (SameText(*current, tSection) && SameText(line.name, tKey)) continue;
            bool listed = std::any_of(others.begin(), others.end(), [&](const KnownKey& k) {
                return SameText(k.section, *current) && SameText(k.key, line.name);
            });
            if (!listed) others.push_back({std::string(*current), std::string(line.name), ""});
        }
    }
    for (KnownKey& k : others)
        k.before = ini.ReadString(k.section, k.key, Missing);

    bool accepted = true;
    try {
        ini.WriteString(section, key, value);
    } catch (const Exception& e) {
        accepted = false;
        FUZZ_CHECK(e.Message().starts_with("Unable to write to " + path + ": "),
                   "message " + fuzz::Quote(e.Message()) + what(oldText));
    }
    const std::string newText = ReadAll(path);
    FUZZ_CHECK(OnlyFileIn(dir, "settings.ini"),
               "a file was left beside the settings" + what(newText));
    if (!accepted) {
        FUZZ_CHECK(CannotBeStored(section, key, value),
                   "a storable write was refused" + what(newText));
        FUZZ_CHECK(newText == oldText, "a refused write changed the file" + what(newText));
        return 0;
    }

    FUZZ_CHECK(ini.ReadString(section, key, Missing) == value,
               "read back " + fuzz::Quote(ini.ReadString(section, key, Missing)) + what(newText));

    // The new file is the old one with the key's line rewritten in place, or, for a new
    // key, with lines added that hold nothing but the key, its section, or nothing.
    const std::vector<std::string_view> newLines = SplitLines(newText);
    const auto holdsKey = [&](const std::vector<std::string_view>& Lines, size_t I) {
        IniLine line = ParseLine(Lines[I], I == 0);
        return line.kind == IniLine::Key && SameText(line.name, tKey);
    };
    if (keyExisted) {
        FUZZ_CHECK(newLines.size() == oldLines.size(),
                   "lines added or lost when a key was rewritten" + what(newText));
        size_t changed = 0;
        for (size_t i = 0; i < oldLines.size(); ++i) {
            if (oldLines[i] == newLines[i]) continue;
            ++changed;
            FUZZ_CHECK(holdsKey(oldLines, i) && ParseLine(oldLines[i], i == 0).value == before,
                       "line " + std::to_string(i + 1) + " was not the key's" + what(newText));
            FUZZ_CHECK(holdsKey(newLines, i) && ParseLine(newLines[i], i == 0).value == value,
                       "line " + std::to_string(i + 1) + " does not hold the key" + what(newText));
        }
        FUZZ_CHECK(changed <= 1, std::to_string(changed) + " lines changed" + what(newText));
        FUZZ_CHECK(changed == 1 || before == value,
                   "the key's line was not rewritten" + what(newText));
    } else {
        size_t i = 0, keyLines = 0, sectionLines = 0;
        for (size_t j = 0; j < newLines.size(); ++j) {
            if (i < oldLines.size() && newLines[j] == oldLines[i]) {
                ++i;
                continue;
            }
            IniLine line = ParseLine(newLines[j], j == 0);
            if (holdsKey(newLines, j) && line.value == value)
                ++keyLines;
            else if (line.kind == IniLine::Section && SameText(line.name, tSection))
                ++sectionLines;
            else
                FUZZ_CHECK(newLines[j].empty(),
                           "line " + std::to_string(j + 1) + " added or changed" + what(newText));
        }
        FUZZ_CHECK(i == oldLines.size(),
                   "old line " + std::to_string(i + 1) + " lost" + what(newText));
        FUZZ_CHECK(keyLines == 1, std::to_string(keyLines) + " key lines added" + what(newText));
        FUZZ_CHECK(sectionLines == (sectionExisted ? 0u : 1u),
                   std::to_string(sectionLines) + " section lines added" + what(newText));
    }

    for (const KnownKey& k : others) {
        const std::string after = ini.ReadString(k.section, k.key, Missing);
        FUZZ_CHECK(after == k.before, "[" + fuzz::Quote(k.section) + "] " + fuzz::Quote(k.key) +
                                          " read " + fuzz::Quote(k.before) + " before, " +
                                          fuzz::Quote(after) + " after" + what(newText));
    }

    // Writing the same again has nothing left to change.
    ini.WriteString(section, key, value);
    FUZZ_CHECK(ReadAll(path) == newText,
               "a second identical write changed the file" + what(ReadAll(path)));
    return 0;
}
