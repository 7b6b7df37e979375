// The INI file, read and rewritten whole on every call. A write goes to a temporary
// file in the same folder that then replaces the old one, so the file is never left
// half-written.
#include "vcl/IniFiles.h"
#include <QFile>
#include <QFileInfo>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

bool IsBlank(char C) {
    return C == ' ' || C == '\t' || C == '\r';
}

std::string_view Trim(std::string_view S) {
    while (!S.empty() && IsBlank(S.front()))
        S.remove_prefix(1);
    while (!S.empty() && IsBlank(S.back()))
        S.remove_suffix(1);
    return S;
}

// One line of the file: [Begin, ContentEnd) is its text, [ContentEnd, End) its "\n" or
// "\r\n" (empty on a last line without one).
struct Line {
    size_t Begin, ContentEnd, End;
};

std::vector<Line> SplitLines(const std::string& Text) {
    std::vector<Line> lines;
    size_t pos = 0;
    while (pos < Text.size()) {
        size_t nl = Text.find('\n', pos);
        if (nl == std::string::npos) {
            lines.push_back({pos, Text.size(), Text.size()});
            break;
        }
        size_t contentEnd = (nl > pos && Text[nl - 1] == '\r') ? nl - 1 : nl;
        lines.push_back({pos, contentEnd, nl + 1});
        pos = nl + 1;
    }
    return lines;
}

enum class LineKind { Section, Key, Other };

struct ParsedLine {
    LineKind Kind = LineKind::Other;
    std::string_view Name;  // section or key name, trimmed
    std::string_view Value; // key text, trimmed
};

ParsedLine ParseLine(std::string_view Content) {
    std::string_view s = Trim(Content);
    if (s.empty() || s.front() == ';' || s.front() == '#') return {};
    if (s.front() == '[') {
        size_t close = s.find(']');
        if (close == std::string_view::npos) return {};
        return {LineKind::Section, Trim(s.substr(1, close - 1)), {}};
    }
    size_t eq = s.find('=');
    if (eq == std::string_view::npos) return {};
    return {LineKind::Key, Trim(s.substr(0, eq)), Trim(s.substr(eq + 1))};
}

// Where a key stands, or would go, in the file's text.
struct Place {
    bool SectionFound = false;
    size_t InsertAfter = 0;        // line after which a new key of the section goes
    std::optional<size_t> KeyLine; // the key's line, when present
    std::string_view Value;        // the key's text, when present
};

// Editors may start a UTF-8 file with a byte-order mark; it is not part of the text.
constexpr std::string_view Utf8Bom = "\xEF\xBB\xBF";

// Only the first section of a name counts, and its first key of a name.
Place Locate(const std::string& Text, const std::vector<Line>& Lines, std::string_view Section,
             std::string_view Ident) {
    Place place;
    for (size_t i = 0; i < Lines.size(); ++i) {
        std::string_view content(Text.data() + Lines[i].Begin,
                                 Lines[i].ContentEnd - Lines[i].Begin);
        if (i == 0 && content.starts_with(Utf8Bom)) content.remove_prefix(Utf8Bom.size());
        ParsedLine parsed = ParseLine(content);
        if (parsed.Kind == LineKind::Section) {
            if (place.SectionFound) break;
            if (SameText(parsed.Name, Section)) {
                place.SectionFound = true;
                place.InsertAfter = i;
            }
        } else if (parsed.Kind == LineKind::Key && place.SectionFound) {
            place.InsertAfter = i;
            if (SameText(parsed.Name, Ident)) {
                place.KeyLine = i;
                place.Value = parsed.Value;
                break;
            }
        }
    }
    return place;
}

QString NativePath(const String& FileName) {
    return QFile::decodeName(QByteArray(FileName.data(), static_cast<qsizetype>(FileName.size())));
}

// The file's whole content; false when it cannot be read.
bool LoadText(const String& FileName, std::string& Out) {
    // Only a plain file: a device or a pipe could feed us without end.
    QFile file(NativePath(FileName));
    if (!QFileInfo(file).isFile() || !file.open(QIODevice::ReadOnly)) return false;
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) return false;
    Out.assign(bytes.constData(), static_cast<size_t>(bytes.size()));
    return true;
}

// The line end the file already uses, so that new lines match the old ones.
std::string_view LineEnd(const std::string& Text) {
    size_t nl = Text.find('\n');
    if (nl != std::string::npos && nl > 0 && Text[nl - 1] == '\r') return "\r\n";
    return "\n";
}

// Names and texts that would not read back as written (they would break the line or
// be read as something else) are refused.
bool Storable(std::string_view Section, std::string_view Ident, std::string_view Value) {
    auto breaksLine = [](std::string_view S) {
        return S.find_first_of("\r\n") != std::string_view::npos;
    };
    if (breaksLine(Section) || Section.find(']') != std::string_view::npos) return false;
    if (breaksLine(Ident) || Ident.find('=') != std::string_view::npos) return false;
    if (!Ident.empty() && (Ident.front() == '[' || Ident.front() == ';' || Ident.front() == '#'))
        return false;
    return !breaksLine(Value) && Trim(Value) == Value;
}

// Ends the file's last line when it has no line end. A "\r" already there is the first
// half of a "\r\n" that lost its "\n", not text of the line: doubling it would leave a
// stray "\r" in a line that is not ours.
void EndLastLine(std::string& Out, std::string_view Eol) {
    Out += Out.ends_with('\r') ? std::string_view("\n") : Eol;
}

std::string WithKey(const std::string& Text, std::string_view Section, std::string_view Ident,
                    std::string_view Value) {
    std::vector<Line> lines = SplitLines(Text);
    Place place = Locate(Text, lines, Section, Ident);
    std::string eol(LineEnd(Text));
    std::string keyLine = std::string(Ident) + "=" + std::string(Value);
    std::string out;
    if (place.KeyLine) {
        const Line& line = lines[*place.KeyLine];
        out.append(Text, 0, line.Begin);
        out += keyLine;
        out.append(Text, line.ContentEnd, std::string::npos);
    } else if (place.SectionFound) {
        const Line& after = lines[place.InsertAfter];
        out.append(Text, 0, after.End);
        if (after.End == after.ContentEnd) EndLastLine(out, eol);
        out += keyLine + eol;
        out.append(Text, after.End, std::string::npos);
    } else {
        out = Text;
        if (!out.empty()) {
            if (out.back() != '\n') EndLastLine(out, eol);
            // A blank line between the old end and the new section.
            const Line& last = lines.back();
            if (!Trim(std::string_view(Text).substr(last.Begin, last.ContentEnd - last.Begin))
                     .empty())
                out += eol;
        }
        out += "[" + std::string(Section) + "]" + eol + keyLine + eol;
    }
    return out;
}

[[noreturn]] void WriteFailed(const String& FileName) {
    throw Exception("Unable to write to " + FileName);
}

// The file a write replaces. A settings file that is a symbolic link is written through
// to its target, so that the link stays in place and keeps pointing where it did.
std::string WriteTarget(const String& FileName) {
    namespace fs = std::filesystem;
    fs::path path(FileName);
    std::error_code error;
    for (int hops = 0; hops < 40; ++hops) { // the kernel's own limit on a chain of links
        if (!fs::is_symlink(fs::symlink_status(path, error))) return path.string();
        fs::path target = fs::read_symlink(path, error);
        if (error) break;
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    WriteFailed(FileName);
}

bool IsHexDigit(char C, unsigned& Digit) {
    if (C >= '0' && C <= '9')
        Digit = static_cast<unsigned>(C - '0');
    else if (C >= 'a' && C <= 'f')
        Digit = static_cast<unsigned>(C - 'a' + 10);
    else if (C >= 'A' && C <= 'F')
        Digit = static_cast<unsigned>(C - 'A' + 10);
    else
        return false;
    return true;
}

} // namespace

String TIniFile::ReadString(const String& Section, const String& Ident,
                            const String& Default) const {
    // Reading never fails: whatever goes wrong gives the default.
    try {
        std::string text;
        if (!LoadText(fileName, text)) return Default;
        std::vector<Line> lines = SplitLines(text);
        Place place = Locate(text, lines, Trim(Section), Trim(Ident));
        return place.KeyLine ? String(place.Value) : Default;
    } catch (...) {
        return Default;
    }
}

void TIniFile::WriteString(const String& Section, const String& Ident, const String& Value) {
    std::string_view section = Trim(Section), ident = Trim(Ident);
    if (!Storable(section, ident, Value)) WriteFailed(fileName);

    const QString path = NativePath(fileName);
    std::string text;
    QFileInfo info(path);
    if (info.exists()) {
        // Replacing the file by a new one would get past its own write protection.
        if (!info.isFile() || !info.isWritable() || !LoadText(fileName, text))
            WriteFailed(fileName);
    }
    std::string out = WithKey(text, section, ident, Value);

    // A new file beside the old one, renamed over it: a reader sees the old text or the
    // new, never half of one. No sync to disk: the text has to be in the file for the
    // next reader, and a sync per key made every write wait for the disk.
    // The new file takes the old one's permissions, or the usual ones of a new file.
    const std::string target = WriteTarget(fileName);
    struct stat old {};
    mode_t mode = 0;
    if (::stat(target.c_str(), &old) == 0) {
        mode = old.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    std::string temp = target + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) WriteFailed(fileName);
    const bool written = ::fchmod(fd, mode) == 0 &&
                         ::write(fd, out.data(), out.size()) == static_cast<ssize_t>(out.size());
    if (::close(fd) != 0 || !written || std::rename(temp.c_str(), target.c_str()) != 0) {
        std::remove(temp.c_str());
        WriteFailed(fileName);
    }
}

int TIniFile::ReadInteger(const String& Section, const String& Ident, int Default) const {
    return StrToIntDef(ReadString(Section, Ident, ""), Default);
}

void TIniFile::WriteInteger(const String& Section, const String& Ident, int Value) {
    WriteString(Section, Ident, std::to_string(Value));
}

bool TIniFile::ReadBool(const String& Section, const String& Ident, bool Default) const {
    return ReadInteger(Section, Ident, Default ? 1 : 0) != 0;
}

void TIniFile::WriteBool(const String& Section, const String& Ident, bool Value) {
    WriteString(Section, Ident, Value ? "1" : "0");
}

int StrToIntDef(const String& Text, int Default) {
    size_t i = 0;
    while (i < Text.size() && Text[i] == ' ')
        ++i;
    std::string_view s = std::string_view(Text).substr(i);

    size_t prefix = 0;
    if (s.starts_with("$") || s.starts_with("x") || s.starts_with("X"))
        prefix = 1;
    else if (s.starts_with("0x") || s.starts_with("0X"))
        prefix = 2;

    if (prefix > 0) {
        s.remove_prefix(prefix);
        if (s.empty()) return Default;
        // Leading zeros are free; the value must fit in 32 bits.
        std::uint64_t value = 0;
        for (char c : s) {
            unsigned digit = 0;
            if (!IsHexDigit(c, digit)) return Default;
            value = value * 16 + digit;
            if (value > 0xFFFFFFFFu) return Default;
        }
        return static_cast<int>(static_cast<std::uint32_t>(value)); // the 32-bit pattern
    }

    bool negative = false;
    if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    if (s.empty()) return Default;
    const std::int64_t limit = negative ? 2147483648LL : 2147483647LL;
    std::int64_t value = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return Default;
        value = value * 10 + (c - '0');
        if (value > limit) return Default;
    }
    return static_cast<int>(negative ? -value : value);
}

String ChangeFileExt(const String& FileName, const String& Extension) {
    size_t dot = FileName.find_last_of('.');
    if (dot == String::npos || FileName.find('/', dot) != String::npos) return FileName + Extension;
    return FileName.substr(0, dot) + Extension;
}
