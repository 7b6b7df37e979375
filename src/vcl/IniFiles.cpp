// The INI file, read and edited a line at a time, so that a file of any size costs
// little memory. The path is used as the bytes the system gave, for every call.
//
// A write gives the file its new text in one of two ways. Where a new file can be
// made the old one's exact equal (same owner, group and permissions, and no other name
// for it), the new text goes to a temporary file beside it that then replaces it: a
// reader sees the old text or the new, never half of one, and a full disk leaves the
// old file whole. Otherwise the file itself is rewritten in place, after room for the
// new text has been set aside.
#include "vcl/IniFiles.h"
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <pwd.h>
#include <set>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace {

// A file descriptor, closed when it goes.
class UniqueFd {
  public:
    UniqueFd() = default;
    explicit UniqueFd(int Fd) : fd(Fd) {}
    UniqueFd(UniqueFd&& Other) noexcept : fd(std::exchange(Other.fd, -1)) {}
    UniqueFd& operator=(UniqueFd&& Other) noexcept {
        if (this != &Other) {
            Reset();
            fd = std::exchange(Other.fd, -1);
        }
        return *this;
    }
    ~UniqueFd() { Reset(); }
    int Get() const { return fd; }
    explicit operator bool() const { return fd >= 0; }
    void Reset() {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }

  private:
    int fd = -1;
};

constexpr size_t ChunkSize = 64 * 1024;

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

ssize_t ReadAt(int Fd, char* Buffer, size_t Size, off_t At) {
    for (;;) {
        ssize_t n = ::pread(Fd, Buffer, Size, At);
        if (n >= 0 || errno != EINTR) return n;
    }
}

bool WriteAt(int Fd, const char* Data, size_t Size, off_t At) {
    while (Size > 0) {
        ssize_t n = ::pwrite(Fd, Data, Size, At);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        Data += n;
        Size -= static_cast<size_t>(n);
        At += n;
    }
    return true;
}

// One line of the file: [Begin, ContentEnd) is its text, [ContentEnd, End) its "\n" or
// "\r\n" (empty on a last line without one).
struct LineInfo {
    off_t Begin = 0, ContentEnd = 0, End = 0;
    bool Fits = true;         // the line is short enough to be read as a section or a key
    bool Blank = true;        // nothing but blanks
    char LastByte = 0;        // of the line before its "\n"
    std::string_view Content; // the text, when it fits; valid until the next line
};

// The lines of a file, from its start, holding no more than one line in memory; or the
// lines of a text already read whole.
class LineReader {
  public:
    explicit LineReader(int Fd) : fd(Fd), buffer(new char[ChunkSize]), data(buffer.get()) {}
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
        const ssize_t n = ReadAt(fd, buffer.get(), ChunkSize, offset);
        if (n < 0) failed = true;
        if (n <= 0) return false;
        at = 0;
        filled = static_cast<size_t>(n);
        return true;
    }

    int fd = -1;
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

// Locate in the file open as Fd, of Size bytes. A small file is read whole into Text
// (Whole is then set), a larger one a chunk at a time.
bool LocateInFile(int Fd, off_t Size, std::string_view Section, std::string_view Ident, Place& Out,
                  std::string& Text, bool& Whole) {
    Whole = ReadSmallFile(Fd, Size, Text);
    if (Whole) {
        LineReader reader{std::string_view(Text)};
        return Locate(reader, Section, Ident, Out);
    }
    LineReader reader(Fd);
    return Locate(reader, Section, Ident, Out);
}

// A write as bytes [From, To) of the old file replaced by Text.
struct Edit {
    off_t From = 0, To = 0;
    std::string Text;
};

// Ends a last line that has no line end. A "\r" already there is the first half of a
// "\r\n" that lost its "\n", not text of the line: doubling it would leave a stray "\r"
// in a line that is not ours.
std::string_view EndOfLastLine(char LastByte, std::string_view Eol) {
    return LastByte == '\r' ? std::string_view("\n") : Eol;
}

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

[[noreturn]] void WriteFailed(const String& FileName) {
    throw Exception("Unable to write to " + FileName);
}

// The file a write changes. A settings file that is a symbolic link is written through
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

// A plain file opened with Flags: a device or a pipe could feed us without end, and
// opening a pipe would wait for a writer.
UniqueFd OpenPlainFile(int Dir, const char* Path, int Flags, struct stat& Info) {
    UniqueFd fd(::openat(Dir, Path, Flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!fd) return fd;
    if (::fstat(fd.Get(), &Info) != 0 || !S_ISREG(Info.st_mode)) {
        errno = EISDIR;
        return {};
    }
    return fd;
}

// Copies bytes [From, To) of one file (To < 0: to its end) to another at At.
bool CopyRange(int From, off_t Begin, off_t End, int To, off_t At) {
    std::unique_ptr<char[]> buffer(new char[ChunkSize]);
    for (off_t pos = Begin; End < 0 || pos < End;) {
        size_t want = ChunkSize;
        if (End >= 0) want = static_cast<size_t>(std::min<off_t>(End - pos, ChunkSize));
        const ssize_t n = ReadAt(From, buffer.get(), want, pos);
        if (n < 0) return false;
        if (n == 0) return End < 0;
        if (!WriteAt(To, buffer.get(), static_cast<size_t>(n), At + (pos - Begin))) return false;
        pos += n;
    }
    return true;
}

// Moves bytes [Begin, End) of a file by Shift bytes, in chunks, never overwriting
// bytes not yet moved.
bool ShiftRange(int Fd, off_t Begin, off_t End, off_t Shift) {
    std::unique_ptr<char[]> buffer(new char[ChunkSize]);
    while (Begin < End) {
        const size_t n = static_cast<size_t>(std::min<off_t>(End - Begin, ChunkSize));
        const off_t from = Shift > 0 ? End - static_cast<off_t>(n) : Begin;
        if (ReadAt(Fd, buffer.get(), n, from) != static_cast<ssize_t>(n) ||
            !WriteAt(Fd, buffer.get(), n, from + Shift))
            return false;
        if (Shift > 0)
            End -= static_cast<off_t>(n);
        else
            Begin += static_cast<off_t>(n);
    }
    return true;
}

mode_t NewFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// Waits until Deadline for an exclusive lock; false when it cannot be had (the file
// system has no locks, or another holds it for too long).
bool WaitForLock(int Fd, std::chrono::steady_clock::time_point Deadline) {
    using namespace std::chrono;
    for (auto pause = milliseconds(1);; pause = std::min(pause * 2, milliseconds(20))) {
        if (::flock(Fd, LOCK_EX | LOCK_NB) == 0) return true;
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK || steady_clock::now() >= Deadline) return false;
        std::this_thread::sleep_for(pause);
    }
}

// The files this process holds locks on, by device and inode. A second settings object
// for the same file, made while the first lives, must not wait for the first.
std::set<std::pair<dev_t, ino_t>>& LockedHere() {
    static std::set<std::pair<dev_t, ino_t>> files;
    return files;
}

} // namespace

// An advisory lock on the settings file. A write that replaces the file locks the new
// one before it takes the old one's place, so the lock stays with whatever the path
// names; a copy that waited on a file since replaced looks again.
class TIniFile::Lock {
  public:
    Lock() = default;
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;
    ~Lock() { Release(); }

    // Takes the lock on the file at Path, unless this object holds it already. Without
    // a file there (yet) there is nothing to lock. A lock that cannot be had within a
    // few seconds is given up for the object's life: the writes then go ahead.
    // Returns the locked file, opened for reading and writing, when it is the one at Path
    // (Now then says what stat says of it), else -1.
    int Hold(const std::string& Path, struct stat& Now) {
        if (::stat(Path.c_str(), &Now) != 0 || !S_ISREG(Now.st_mode)) return -1;
        if (fd && Now.st_dev == dev && Now.st_ino == ino) return writable ? fd.Get() : -1;
        Release();
        if (gaveUp) return -1;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        // The file may be replaced while we wait for it: then wait for the new one.
        for (;;) {
            struct stat opened {};
            UniqueFd file;
            int mode = O_RDWR; // a lock needs any opening; reads and writes may use this one
            for (int tried : {O_RDWR, O_RDONLY, O_WRONLY}) {
                if ((file = OpenPlainFile(AT_FDCWD, Path.c_str(), tried, opened))) {
                    mode = tried;
                    break;
                }
            }
            if (!file || LockedHere().contains({opened.st_dev, opened.st_ino})) return -1;
            if (!WaitForLock(file.Get(), deadline)) {
                gaveUp = true;
                return -1;
            }
            if (::stat(Path.c_str(), &Now) == 0 && Now.st_dev == opened.st_dev &&
                Now.st_ino == opened.st_ino) {
                Adopt(std::move(file), opened, mode);
                return writable ? fd.Get() : -1;
            }
        }
    }

    // Takes the lock on File, open for reading and writing at Path, when it can be had at
    // once; false when not (Hold then waits for it).
    bool TryHold(const std::string& Path, UniqueFd& File, const struct stat& Info) {
        if (LockedHere().contains({Info.st_dev, Info.st_ino})) return true;
        if (::flock(File.Get(), LOCK_EX | LOCK_NB) != 0) return errno != EWOULDBLOCK;
        struct stat now {};
        if (::stat(Path.c_str(), &now) != 0 || now.st_dev != Info.st_dev ||
            now.st_ino != Info.st_ino)
            return false; // replaced meanwhile
        Adopt(std::move(File), Info, O_RDWR);
        return true;
    }

    // The locked file when it is still the one at Path and may be read (Now then says what
    // stat says of it), else -1.
    int Current(const std::string& Path, struct stat& Now) const {
        if (!fd || ::stat(Path.c_str(), &Now) != 0 || Now.st_dev != dev || Now.st_ino != ino ||
            !readable)
            return -1;
        return fd.Get();
    }

    // The file that has just replaced the one locked, locked already.
    void Adopt(UniqueFd File, const struct stat& Info, int Mode) {
        Release();
        fd = std::move(File);
        dev = Info.st_dev;
        ino = Info.st_ino;
        writable = Mode == O_RDWR;
        readable = Mode != O_WRONLY;
        LockedHere().insert({dev, ino});
    }

  private:
    void Release() {
        if (!fd) return;
        LockedHere().erase({dev, ino});
        fd.Reset();
    }

    UniqueFd fd;
    dev_t dev = 0;
    ino_t ino = 0;
    bool writable = false, readable = false;
    bool gaveUp = false;
};

namespace {

enum class Outcome { Done, Refused, InPlace };

// The one name of our temporary file beside the settings file.
std::string TempName(const std::string& Base) {
    return Base + ".tmp";
}

// Writes the edited text to a new file that then takes the old one's place, when the new
// file can be the old one's equal; InPlace when it cannot, Refused when the write failed.
Outcome Replace(int Dir, const std::string& Base, int Old, const struct stat* OldInfo,
                const Edit& E, UniqueFd& Locked, struct stat& LockedInfo) {
    // A second name would keep the old text.
    if (OldInfo && OldInfo->st_nlink != 1) return Outcome::InPlace;
    // A name of our own, used only under the lock: one there already was left by a write
    // cut short.
    const std::string temp = TempName(Base);
    auto create = [&] {
        return UniqueFd(
            ::openat(Dir, temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    };
    UniqueFd file = create();
    if (!file && errno == EEXIST && ::unlinkat(Dir, temp.c_str(), 0) == 0) file = create();
    if (!file) {
        // A folder we may not write, or no room for the name: the file itself may still
        // take the text.
        const int e = errno;
        return e == EACCES || e == EPERM || e == EROFS || e == ENAMETOOLONG || e == EEXIST
                   ? Outcome::InPlace
                   : Outcome::Refused;
    }
    auto fail = [&](Outcome Result) {
        ::unlinkat(Dir, temp.c_str(), 0);
        return Result;
    };
    struct stat info {};
    if (::fstat(file.Get(), &info) != 0) return fail(Outcome::Refused);
    if (OldInfo) {
        // The old file's owner and group, or it is written in place.
        if ((info.st_uid != OldInfo->st_uid || info.st_gid != OldInfo->st_gid) &&
            ::fchown(file.Get(), OldInfo->st_uid, OldInfo->st_gid) != 0)
            return fail(Outcome::InPlace);
    }
    const mode_t mode = OldInfo ? OldInfo->st_mode & 07777 : NewFileMode();
    if (::fchmod(file.Get(), mode) != 0) return fail(OldInfo ? Outcome::InPlace : Outcome::Refused);

    // No sync to disk: the text has to be in the file for the next reader, and a sync
    // per key made every write wait for the disk.
    const off_t textEnd = E.From + static_cast<off_t>(E.Text.size());
    if ((Old >= 0 && !CopyRange(Old, 0, E.From, file.Get(), 0)) ||
        !WriteAt(file.Get(), E.Text.data(), E.Text.size(), E.From) ||
        (Old >= 0 && !CopyRange(Old, E.To, -1, file.Get(), textEnd)))
        return fail(Outcome::Refused);
    const bool locked = ::flock(file.Get(), LOCK_EX | LOCK_NB) == 0;
    if (::renameat(Dir, temp.c_str(), Dir, Base.c_str()) != 0) {
        // A sticky folder keeps others' files from being replaced.
        const int e = errno;
        return fail(OldInfo && (e == EPERM || e == EACCES) ? Outcome::InPlace : Outcome::Refused);
    }
    if (locked) {
        Locked = std::move(file);
        LockedInfo = info;
    }
    return Outcome::Done;
}

// Rewrites the file open as Fd itself, from the edit on. Room for a longer text is set
// aside first, so that a full disk refuses the write before the file is touched. With no
// file (Fd -1) one is made from Source's text (none: -1) with the edit.
bool WriteInPlace(int Dir, const std::string& Base, int Fd, int Source, const Edit& E) {
    if (Fd < 0) {
        UniqueFd file(
            ::openat(Dir, Base.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
        const off_t textEnd = E.From + static_cast<off_t>(E.Text.size());
        return file && (Source < 0 || CopyRange(Source, 0, E.From, file.Get(), 0)) &&
               WriteAt(file.Get(), E.Text.data(), E.Text.size(), E.From) &&
               (Source < 0 || CopyRange(Source, E.To, -1, file.Get(), textEnd));
    }
    const int fd = Fd;
    struct stat info {};
    if (::fstat(fd, &info) != 0) return false;
    const off_t size = info.st_size;
    const off_t grow = static_cast<off_t>(E.Text.size()) - (E.To - E.From);
    if (grow > 0) {
        if (::posix_fallocate(fd, size, grow) != 0) {
            if (::ftruncate(fd, size) != 0) {
                // Nothing more to be done; the write is reported as refused.
            }
            return false;
        }
        if (!ShiftRange(fd, E.To, size, grow)) return false;
    }
    if (!WriteAt(fd, E.Text.data(), E.Text.size(), E.From)) return false;
    if (grow < 0) return ShiftRange(fd, E.To, size, grow) && ::ftruncate(fd, size + grow) == 0;
    return true;
}

// The folder part of a path ("." for a bare name).
std::string FolderOf(const std::string& Path) {
    const size_t slash = Path.rfind('/');
    return slash == std::string::npos ? "." : Path.substr(0, std::max<size_t>(slash, 1));
}

std::string BaseOf(const std::string& Path) {
    const size_t slash = Path.rfind('/');
    return slash == std::string::npos ? Path : Path.substr(slash + 1);
}

bool WritablePlainFile(const std::string& Path) {
    struct stat info {};
    return static_cast<bool>(OpenPlainFile(AT_FDCWD, Path.c_str(), O_WRONLY, info));
}

// This user may not make a file in the folder (an install under /usr, a read-only
// medium). An unnamed file tells without leaving a trace.
bool FolderRefusesNewFiles(const std::string& Folder) {
    UniqueFd probe(::open(Folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
    int error = probe ? 0 : errno;
    if (error == EOPNOTSUPP || error == EISDIR || error == EINVAL) // no unnamed files here
        error = ::faccessat(AT_FDCWD, Folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0 ? 0 : errno;
    return error == EACCES || error == EPERM || error == EROFS;
}

// The per-user copy of a settings file: <config home>/slide-puzzle/<the file's name>,
// the config home being $XDG_CONFIG_HOME when absolute, else ~/.config. Empty when this
// user has no home.
std::string PerUserPath(const std::string& Beside) {
    std::string home;
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && config[0] == '/') {
        home = config;
    } else {
        const char* userHome = std::getenv("HOME");
        if (!userHome || userHome[0] != '/') {
            const passwd* entry = ::getpwuid(::getuid());
            userHome = entry ? entry->pw_dir : nullptr;
        }
        if (!userHome || userHome[0] != '/') return {};
        home = std::string(userHome) + "/.config";
    }
    return home + "/slide-puzzle/" + BaseOf(Beside);
}

// Makes the folders of a path that are missing, each for this user alone.
bool MakeFolders(const std::string& Folder) {
    struct stat info {};
    if (::stat(Folder.c_str(), &info) == 0) return S_ISDIR(info.st_mode);
    if (errno != ENOENT || Folder == "/" || Folder == ".") return false;
    if (!MakeFolders(FolderOf(Folder))) return false;
    return ::mkdir(Folder.c_str(), 0700) == 0 || errno == EEXIST;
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

TIniFile::TIniFile(String FileName)
    : fileName(std::move(FileName)), lock(std::make_unique<Lock>()) {
    // Usually the file is there and may be written: it is then locked through the same
    // opening.
    struct stat info {};
    UniqueFd file = OpenPlainFile(AT_FDCWD, fileName.c_str(), O_RDWR, info);
    if (file && lock->TryHold(fileName, file, info)) return;
    if (!file && FolderRefusesNewFiles(FolderOf(fileName)) && !WritablePlainFile(fileName)) {
        std::string perUser = PerUserPath(fileName);
        if (!perUser.empty()) {
            seedName = std::move(fileName);
            fileName = std::move(perUser);
        }
    }
    struct stat now {};
    lock->Hold(fileName, now);
}

TIniFile::~TIniFile() = default;

String TIniFile::ReadString(const String& Section, const String& Ident,
                            const String& Default) const {
    // Reading never fails: whatever goes wrong gives the default.
    try {
        // The locked file when it is still the settings file, else the file there now.
        struct stat info {};
        int fd = lock->Current(fileName, info);
        UniqueFd file;
        if (fd < 0) {
            file = OpenPlainFile(AT_FDCWD, fileName.c_str(), O_RDONLY, info);
            // Until the per-user copy is made (or where it cannot be read), the file beside
            // the executable stands for it.
            if (!file && !seedName.empty())
                file = OpenPlainFile(AT_FDCWD, seedName.c_str(), O_RDONLY, info);
            fd = file.Get();
        }
        Place place;
        std::string text;
        bool whole = false;
        if (fd < 0 ||
            !LocateInFile(fd, info.st_size, Trim(Section), Trim(Ident), place, text, whole) ||
            !place.KeyFound)
            return Default;
        return place.Value;
    } catch (...) {
        return Default;
    }
}

void TIniFile::WriteString(const String& Section, const String& Ident, const String& Value) {
    std::string_view section = Trim(Section), ident = Trim(Ident);
    if (!Storable(section, ident, Value)) WriteFailed(fileName);

    const std::string target = WriteTarget(fileName);
    const std::string base = BaseOf(target);
    if (!seedName.empty() && !MakeFolders(FolderOf(target))) WriteFailed(fileName);
    UniqueFd dir(::open(FolderOf(target).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!dir || base.empty()) WriteFailed(fileName);

    // The old file, open for writing too: one that may not be written is refused, though
    // its folder would take a new one. Usually the locked opening serves.
    struct stat old {};
    int fd = lock->Hold(target, old);
    UniqueFd file;
    if (fd < 0) {
        file = OpenPlainFile(dir.Get(), base.c_str(), O_RDWR | O_NOFOLLOW, old);
        if (!file && errno != ENOENT) WriteFailed(fileName);
        fd = file.Get();
    }
    const bool exists = fd >= 0;
    // A new per-user copy starts as the file beside the executable, when there is one.
    UniqueFd seed;
    struct stat seedInfo {};
    if (!exists && !seedName.empty())
        seed = OpenPlainFile(AT_FDCWD, seedName.c_str(), O_RDONLY, seedInfo);
    int source = exists ? fd : seed.Get();
    Place place;
    std::string text;
    bool whole = false;
    if (source >= 0 && !LocateInFile(source, exists ? old.st_size : seedInfo.st_size, section,
                                     ident, place, text, whole))
        WriteFailed(fileName);
    Edit edit = MakeEdit(place, section, ident, Value);
    if (whole) {
        // A small file's new text is made here whole, and written in one call.
        std::string out = text.substr(0, static_cast<size_t>(edit.From)) + edit.Text;
        out.append(text, static_cast<size_t>(edit.To));
        edit = {0, static_cast<off_t>(text.size()), std::move(out)};
        source = -1;
    }

    UniqueFd replaced;
    struct stat replacedInfo {};
    switch (
        Replace(dir.Get(), base, source, exists ? &old : nullptr, edit, replaced, replacedInfo)) {
    case Outcome::Done:
        if (replaced) lock->Adopt(std::move(replaced), replacedInfo, O_RDWR);
        return;
    case Outcome::Refused:
        WriteFailed(fileName);
    case Outcome::InPlace:
        break;
    }
    // Under the lock, a temporary file of ours was left by a write cut short.
    ::unlinkat(dir.Get(), TempName(base).c_str(), 0);
    if (!WriteInPlace(dir.Get(), base, fd, source, edit)) WriteFailed(fileName);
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
