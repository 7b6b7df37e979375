#pragma once
// The INI text: a file's lines read a chunk at a time, where a section and a key stand
// among them, and the edit that gives a key its new text. Nothing here opens, locks or
// replaces a file; it reads bytes of a file already open, or a text already read.
// Private to the platform layer.
#include "vcl/Classes.h"
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

// Lines longer than this are kept as they are but never read as a section or a key, so
// that a file of any size is read with little memory.
constexpr size_t IniMaxLine = size_t{1} << 20;

namespace IniText {

constexpr size_t ChunkSize = 64 * 1024;

std::string_view Trim(std::string_view S);

// pread, retried when a signal cuts it short.
ssize_t ReadAt(int Fd, char* Buffer, size_t Size, off_t At);

// One line of the file: [Begin, ContentEnd) is its text, [ContentEnd, End) its "\n" or
// "\r\n" (empty on a last line without one).
struct LineInfo {
    off_t Begin = 0, ContentEnd = 0, End = 0;
    bool Fits = true;         // the line is short enough to be read as a section or a key
    bool Blank = true;        // nothing but blanks
    char LastByte = 0;        // of the line before its "\n"
    std::string_view Content; // the text, when it fits; valid until the next line
};

// Where a key stands, or would go, in the file.
struct Place {
    bool SectionFound = false;
    bool KeyFound = false;
    LineInfo After;     // the line after which a new key of the section goes
    off_t KeyBegin = 0; // the key's line, when found
    off_t KeyContentEnd = 0;
    String Value; // the key's text, when found
    // Read only when the file was read to its end (no section found):
    off_t Size = 0;
    char LastByte = 0;
    bool LastLineBlank = true;
    bool CrLf = false;
};

// Where the key stands in the file open as Fd, of Size bytes; only the first section of
// a name counts, and its first key of a name. A small file is read whole into Text
// (Whole is then set), a larger one a chunk at a time. False when it could not be read.
bool LocateInFile(int Fd, off_t Size, std::string_view Section, std::string_view Ident, Place& Out,
                  std::string& Text, bool& Whole);

// Where the key stands in Text, a whole file's text already read.
bool LocateInText(std::string_view Text, std::string_view Section, std::string_view Ident,
                  Place& Out);

// A write as bytes [From, To) of the old file replaced by Text.
struct Edit {
    off_t From = 0, To = 0;
    std::string Text;
};

// A file's new text as pieces in order: runs of bytes of the file it is made from, and
// texts of its own. Edits are made on the pieces without copying the file, so that any
// number of keys make one write of it, whatever its size.
struct Piece {
    off_t From = 0, To = 0; // bytes [From, To) of the file; To < 0: up to its end
    std::string Text;       // the text of its own, when Own
    bool Own = false;
};
using Pieces = std::vector<Piece>;

// The file as it is: one piece, the whole of it.
Pieces WholeFile();

// Replaces bytes [E.From, E.To) of the text the pieces make with E.Text.
void ApplyEdit(Pieces& Text, const Edit& E);

// Where the key stands in the text the pieces make of the file open as Fd.
bool LocateInPieces(int Fd, const Pieces& Text, std::string_view Section, std::string_view Ident,
                    Place& Out);

// Up to Size bytes of the text the pieces make of the file open as Fd, from At on: how
// many (0 at its end), or -1 when the file cannot be read or is shorter than the pieces.
ssize_t ReadPieces(int Fd, const Pieces& Text, char* Buffer, size_t Size, off_t At);

// The edit that gives the key its text: its own line changed, or a line (and a section)
// added where they belong, with the file's line ends.
Edit MakeEdit(const Place& P, std::string_view Section, std::string_view Ident,
              std::string_view Value);

// Names and texts that would not read back as written (they would break the line, be
// read as something else, or make a line too long to be read) are refused.
bool Storable(std::string_view Section, std::string_view Ident, std::string_view Value);

} // namespace IniText
