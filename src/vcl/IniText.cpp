// The INI text, read and edited a line at a time, so that a file of any size costs
// little memory.
#include "vcl/IniText.h"
#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <limits>
#include <memory>
#include <unistd.h>

namespace IniText {

namespace {

bool IsBlank(char C) {
    return C == ' ' || C == '\t' || C == '\r';
}

} // namespace

std::string_view Trim(std::string_view S) {
    while (!S.empty() && IsBlank(S.front()))
        S.remove_prefix(1);
    while (!S.empty() && IsBlank(S.back()))
        S.remove_suffix(1);
    return S;
}

ssize_t ReadAt(int Fd, char* Buffer, size_t Size, off_t At) {
    for (;;) {
        ssize_t n = ::pread(Fd, Buffer, Size, At);
        if (n >= 0 || errno != EINTR) return n;
    }
}

namespace {

// The lines of a file, from its start, holding no more than one line in memory; or the
// lines of a text already read whole.
class LineReader {
  public:
    explicit LineReader(int Fd, const Pieces* Text = nullptr)
        : fd(Fd), pieces(Text), buffer(new char[ChunkSize]), data(buffer.get()) {}
    explicit LineReader(std::string_view Text) : data(Text.data()), filled(Text.size()) {}

    // The next line; false at the end of the file or when reading failed.
    bool Next(LineInfo& Line) {
        head.clear();
        Line = LineInfo{};
        Line.Begin = offset;
        bool any = false, newline = false, nonBlank = false;
        for (;;) {
            if (at == filled && !Refill()) break;
            const char* start = data + at;
            const size_t avail = filled - at;
            const char* nl = static_cast<const char*>(std::memchr(start, '\n', avail));
            const size_t n = nl ? static_cast<size_t>(nl - start) : avail;
            if (n > 0) {
                any = true;
                Line.LastByte = start[n - 1];
                if (Line.Fits && head.size() + n <= IniMaxLine) {
                    head.append(start, n);
                } else {
                    if (Line.Fits) {
                        Line.Fits = false;
                        nonBlank = !Trim(head).empty();
                        head.clear();
                    }
                    if (!nonBlank) nonBlank = !Trim(std::string_view(start, n)).empty();
                }
            }
            at += n;
            offset += static_cast<off_t>(n);
            if (nl) {
                ++at;
                ++offset;
                newline = true;
                break;
            }
        }
        if (!any && !newline) return false;
        const bool cr = newline && any && Line.LastByte == '\r';
        Line.End = offset;
        Line.ContentEnd = offset - (newline ? 1 : 0) - (cr ? 1 : 0);
        if (Line.Fits) {
            Line.Content = std::string_view(head);
            if (cr) Line.Content.remove_suffix(1);
            Line.Blank = Trim(Line.Content).empty();
        } else {
            Line.Blank = !nonBlank;
        }
        if (newline && !sawNewline) {
            sawNewline = true;
            crlf = cr;
        }
        lastByte = newline ? '\n' : Line.LastByte;
        return true;
    }

    bool Failed() const { return failed; }
    // How far the file has been read, and its last byte read.
    off_t Offset() const { return offset; }
    char LastByte() const { return lastByte; }
    // The file's first line ends in "\r\n".
    bool CrLf() const { return crlf; }

  private:
    bool Refill() {
        if (fd < 0) return false;
        const ssize_t n = pieces ? ReadPieces(fd, *pieces, buffer.get(), ChunkSize, offset)
                                 : ReadAt(fd, buffer.get(), ChunkSize, offset);
        if (n < 0) failed = true;
        if (n <= 0) return false;
        at = 0;
        filled = static_cast<size_t>(n);
        return true;
    }

    int fd = -1;
    const Pieces* pieces = nullptr; // the text they make of the file, else the file itself
    std::unique_ptr<char[]> buffer; // not cleared: a small file fills only its start
    const char* data;               // the buffer, or the whole text
    size_t at = 0, filled = 0;      // unread part of data
    off_t offset = 0;               // file offset of data[at]
    std::string head;
    bool failed = false, sawNewline = false, crlf = false;
    char lastByte = 0;
};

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

// Editors may start a UTF-8 file with a byte-order mark; it is not part of the text.
constexpr std::string_view Utf8Bom = "\xEF\xBB\xBF";

// Only the first section of a name counts, and its first key of a name. False when the
// file could not be read.
bool Locate(LineReader& reader, std::string_view Section, std::string_view Ident, Place& Out) {
    LineInfo line;
    for (bool first = true; reader.Next(line); first = false) {
        Out.LastLineBlank = line.Blank;
        if (!line.Fits) continue;
        std::string_view content = line.Content;
        if (first && content.starts_with(Utf8Bom)) content.remove_prefix(Utf8Bom.size());
        ParsedLine parsed = ParseLine(content);
        if (parsed.Kind == LineKind::Section) {
            if (Out.SectionFound) break;
            if (SameText(parsed.Name, Section)) {
                Out.SectionFound = true;
                Out.After = line;
            }
        } else if (parsed.Kind == LineKind::Key && Out.SectionFound) {
            Out.After = line;
            if (SameText(parsed.Name, Ident)) {
                Out.KeyFound = true;
                Out.KeyBegin = line.Begin;
                Out.KeyContentEnd = line.ContentEnd;
                Out.Value = String(parsed.Value);
                break;
            }
        }
    }
    Out.After.Content = {};
    Out.Size = reader.Offset();
    Out.LastByte = reader.LastByte();
    Out.CrLf = reader.CrLf();
    return !reader.Failed();
}

// Files up to this size are read whole, in one call; larger ones a chunk at a time.
constexpr off_t SmallFile = ChunkSize;

// The whole of a small file in Out; false when it is not small (it may have grown since
// Size was taken) or cannot be read.
bool ReadSmallFile(int Fd, off_t Size, std::string& Out) {
    if (Size > SmallFile) return false;
    Out.resize(static_cast<size_t>(Size) + 1);
    const ssize_t n = ReadAt(Fd, Out.data(), Out.size(), 0);
    if (n < 0 || n > Size) return false;
    Out.resize(static_cast<size_t>(n));
    return true;
}

} // namespace

bool LocateInText(std::string_view Text, std::string_view Section, std::string_view Ident,
                  Place& Out) {
    LineReader reader{Text};
    return Locate(reader, Section, Ident, Out);
}

bool LocateInFile(int Fd, off_t Size, std::string_view Section, std::string_view Ident, Place& Out,
                  std::string& Text, bool& Whole) {
    Whole = ReadSmallFile(Fd, Size, Text);
    if (Whole) return LocateInText(Text, Section, Ident, Out);
    LineReader reader(Fd);
    return Locate(reader, Section, Ident, Out);
}

Pieces WholeFile() {
    return {Piece{0, -1, {}, false}};
}

namespace {

// The size of a piece; an open-ended one (the file's end) counts as endless.
off_t SizeOf(const Piece& P) {
    if (P.Own) return static_cast<off_t>(P.Text.size());
    return P.To < 0 ? std::numeric_limits<off_t>::max() : P.To - P.From;
}

// Splits the pieces where the text they make reaches At; the index of the first piece
// from there on.
size_t SplitAt(Pieces& Text, off_t At) {
    off_t pos = 0;
    for (size_t i = 0; i < Text.size(); ++i) {
        if (pos == At) return i;
        const off_t size = SizeOf(Text[i]);
        if (At - pos < size) {
            Piece rest = Text[i];
            const off_t cut = At - pos;
            if (rest.Own) {
                rest.Text.erase(0, static_cast<size_t>(cut));
                Text[i].Text.resize(static_cast<size_t>(cut));
            } else {
                rest.From += cut;
                Text[i].To = Text[i].From + cut;
            }
            Text.insert(Text.begin() + static_cast<std::ptrdiff_t>(i) + 1, std::move(rest));
            return i + 1;
        }
        pos += size;
    }
    return Text.size();
}

} // namespace

void ApplyEdit(Pieces& Text, const Edit& E) {
    const size_t from = SplitAt(Text, E.From);
    const size_t to = SplitAt(Text, E.To);
    Text.erase(Text.begin() + static_cast<std::ptrdiff_t>(from),
               Text.begin() + static_cast<std::ptrdiff_t>(to));
    if (!E.Text.empty())
        Text.insert(Text.begin() + static_cast<std::ptrdiff_t>(from), Piece{0, 0, E.Text, true});
}

ssize_t ReadPieces(int Fd, const Pieces& Text, char* Buffer, size_t Size, off_t At) {
    off_t pos = 0;
    for (const Piece& piece : Text) {
        const off_t size = SizeOf(piece);
        if (At - pos >= size) {
            pos += size;
            continue;
        }
        const off_t skip = At - pos;
        const size_t want =
            static_cast<size_t>(std::min<off_t>(size - skip, static_cast<off_t>(Size)));
        if (piece.Own) {
            std::memcpy(Buffer, piece.Text.data() + skip, want);
            return static_cast<ssize_t>(want);
        }
        const ssize_t n = ReadAt(Fd, Buffer, want, piece.From + skip);
        if (n == 0 && piece.To >= 0) {
            errno = EIO; // shorter than when its pieces were taken
            return -1;
        }
        return n;
    }
    return 0;
}

bool LocateInPieces(int Fd, const Pieces& Text, std::string_view Section, std::string_view Ident,
                    Place& Out) {
    LineReader reader(Fd, &Text);
    return Locate(reader, Section, Ident, Out);
}

namespace {

// Ends a last line that has no line end. A "\r" already there is the first half of a
// "\r\n" that lost its "\n", not text of the line: doubling it would leave a stray "\r"
// in a line that is not ours.
std::string_view EndOfLastLine(char LastByte, std::string_view Eol) {
    return LastByte == '\r' ? std::string_view("\n") : Eol;
}

} // namespace

Edit MakeEdit(const Place& P, std::string_view Section, std::string_view Ident,
              std::string_view Value) {
    // New lines end as the file's lines already do.
    const std::string_view eol = P.CrLf ? "\r\n" : "\n";
    std::string keyLine = std::string(Ident) + "=" + std::string(Value);
    if (P.KeyFound) return {P.KeyBegin, P.KeyContentEnd, keyLine};
    Edit edit;
    if (P.SectionFound) {
        edit.From = edit.To = P.After.End;
        if (P.After.End == P.After.ContentEnd) edit.Text += EndOfLastLine(P.After.LastByte, eol);
    } else {
        edit.From = edit.To = P.Size;
        if (P.Size > 0) {
            if (P.LastByte != '\n') edit.Text += EndOfLastLine(P.LastByte, eol);
            // A blank line between the old end and the new section.
            if (!P.LastLineBlank) edit.Text += eol;
        }
        edit.Text += "[" + std::string(Section) + "]";
        edit.Text += eol;
    }
    edit.Text += keyLine;
    edit.Text += eol;
    return edit;
}

// Names and texts that would not read back as written (they would break the line, be
// read as something else, or make a line too long to be read) are refused.
bool Storable(std::string_view Section, std::string_view Ident, std::string_view Value) {
    auto breaksLine = [](std::string_view S) {
        return S.find_first_of("\r\n") != std::string_view::npos;
    };
    if (breaksLine(Section) || Section.find(']') != std::string_view::npos) return false;
    if (breaksLine(Ident) || Ident.find('=') != std::string_view::npos) return false;
    if (!Ident.empty() && (Ident.front() == '[' || Ident.front() == ';' || Ident.front() == '#'))
        return false;
    if (Section.size() + 2 > IniMaxLine || Ident.size() + 1 + Value.size() > IniMaxLine)
        return false;
    return !breaksLine(Value) && Trim(Value) == Value;
}

} // namespace IniText
