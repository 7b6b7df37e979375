// The write of the settings file: by replacing it or in place, and the temporary files.
#include "vcl/IniWrite.h"
#include "vcl/IniLock.h"
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <random>
#include <set>
#include <string_view>
#include <sys/file.h>
#include <sys/random.h>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace IniStore {

using IniText::ChunkSize;
using IniText::Edit;
using IniText::ReadAt;

namespace {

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

// Our temporary files are named after the settings file: "<name>.tmp." and twelve hex
// digits drawn at random. Older instances of the program used "<name>.tmp" alone.
constexpr std::string_view TempMark = ".tmp";
constexpr size_t TempDigits = 12;

std::string RandomDigits() {
    unsigned char bytes[TempDigits / 2] = {};
    if (::getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
        static std::mt19937_64 fallback(std::random_device{}() ^
                                        static_cast<std::uint64_t>(::getpid()));
        for (unsigned char& b : bytes)
            b = static_cast<unsigned char>(fallback());
    }
    static const char hex[] = "0123456789abcdef";
    std::string digits;
    for (unsigned char b : bytes) {
        digits += hex[b >> 4];
        digits += hex[b & 15];
    }
    return digits;
}

// Whether Name is one of our temporary files' names for Base: "<Base>.tmp." and twelve
// lower-case hex digits.
bool IsTempName(std::string_view Name, std::string_view Base) {
    if (!Name.starts_with(Base)) return false;
    Name.remove_prefix(Base.size());
    if (!Name.starts_with(TempMark)) return false;
    Name.remove_prefix(TempMark.size());
    if (Name.size() != 1 + TempDigits || Name.front() != '.') return false;
    Name.remove_prefix(1);
    return std::all_of(Name.begin(), Name.end(),
                       [](char C) { return (C >= '0' && C <= '9') || (C >= 'a' && C <= 'f'); });
}

// Gives the unnamed file open as Fd the name Name in Dir. Linux 6.10 lets the opener
// link by the descriptor itself; before, that takes CAP_DAC_READ_SEARCH, and the file is
// named through /proc instead.
int LinkUnnamed(int Fd, int Dir, const std::string& Name) {
    if (::linkat(Fd, "", Dir, Name.c_str(), AT_EMPTY_PATH) == 0) return 0;
    if (errno != ENOENT && errno != EPERM) return -1;
    const std::string self = "/proc/self/fd/" + std::to_string(Fd);
    return ::linkat(AT_FDCWD, self.c_str(), Dir, Name.c_str(), AT_SYMLINK_FOLLOW);
}

// A new temporary file in the folder, under a name of its own (Name), locked (Locked)
// before anyone can see it where the file system has unnamed files: made unnamed, locked,
// then named. Whatever stands at a name already is left alone: another name is drawn.
UniqueFd CreateTemp(int Dir, const std::string& Base, std::string& Name, bool& Locked) {
    for (int tries = 0; tries < 64; ++tries) {
        Name = Base + std::string(TempMark) + "." + RandomDigits();
        UniqueFd file(::openat(Dir, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
        if (file) {
            Locked = LockAtOnce(file.Get());
            if (LinkUnnamed(file.Get(), Dir, Name) == 0) return file;
            if (errno == EEXIST) continue;
            if (errno != ENOENT) return {}; // no /proc goes on to a named file
        } else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
            return {};
        }
        UniqueFd named(
            ::openat(Dir, Name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!named && errno == EEXIST) continue;
        Locked = named && LockAtOnce(named.Get());
        return named;
    }
    errno = EEXIST;
    return {};
}

// Whether the entry Name in Dir, of our temporary naming, is a leftover of ours: a plain
// file of this user's that no writer has locked. The file opened is the one judged,
// and it is still the one at that name when this answers.
bool IsOurLeftover(int Dir, const std::string& Name) {
    struct stat there {};
    if (!StatPlain(Dir, Name, there) || there.st_uid != ::geteuid()) return false;
    // A writer holds its file locked until it has put it in place.
    UniqueFd file(::openat(Dir, Name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat opened {};
    return file && ::fstat(file.Get(), &opened) == 0 && S_ISREG(opened.st_mode) &&
           opened.st_uid == ::geteuid() && ::flock(file.Get(), LOCK_EX | LOCK_NB) == 0 &&
           StatPlain(Dir, Name, there) && SameFile(opened, there);
}

// The folders this run has looked in for leftovers, each by its device, inode and time of
// birth.
std::set<std::tuple<unsigned, unsigned, std::uint64_t, std::int64_t, std::uint32_t>>& Looked() {
    static std::set<std::tuple<unsigned, unsigned, std::uint64_t, std::int64_t, std::uint32_t>>
        seen;
    return seen;
}

// Whether this run has not looked for leftovers in the folder open as Dir yet (and will
// now). A folder is known by its device, inode and time of birth, so that one made
// again at the same place, or with a reused inode, is looked at afresh; without a time of
// birth it is looked at every time.
bool FirstLookThisRun(int Dir) {
    struct statx info {};
    if (::statx(Dir, "", AT_EMPTY_PATH | AT_STATX_DONT_SYNC, STATX_INO | STATX_BTIME, &info) != 0 ||
        !(info.stx_mask & STATX_BTIME))
        return true;
    return Looked()
        .emplace(info.stx_dev_major, info.stx_dev_minor, info.stx_ino, info.stx_btime.tv_sec,
                 info.stx_btime.tv_nsec)
        .second;
}

} // namespace

void ForgetLeftoverLooks() {
    Looked().clear();
}

void RemoveLeftovers(int Dir, const std::string& Base, bool Locked) {
    // An older instance writes the fixed name under the lock on the settings file. Our
    // lock keeps it out only while no write of this run has gone ahead without the lock:
    // an instance that locked a file such a write then replaced may still be writing.
    if (Locked && !LockGivenUp()) {
        const std::string fixed = Base + std::string(TempMark);
        if (IsOurLeftover(Dir, fixed)) ::unlinkat(Dir, fixed.c_str(), 0);
    }
    if (!FirstLookThisRun(Dir)) return;
    const int listed = ::openat(Dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listed < 0) return;
    std::unique_ptr<DIR, int (*)(DIR*)> folder(::fdopendir(listed), ::closedir);
    if (!folder) {
        ::close(listed);
        return;
    }
    std::vector<std::string> found;
    while (const dirent* entry = ::readdir(folder.get()))
        if (IsTempName(entry->d_name, Base)) found.emplace_back(entry->d_name);
    for (const std::string& name : found)
        if (IsOurLeftover(Dir, name)) ::unlinkat(Dir, name.c_str(), 0);
}

Outcome Replace(int Dir, const std::string& Base, int Old, const struct stat* OldInfo,
                const Edit& E, UniqueFd& Locked, struct stat& LockedInfo) {
    // A second name would keep the old text.
    if (OldInfo && OldInfo->st_nlink != 1) return Outcome::InPlace;
    std::string temp;
    bool locked = false;
    UniqueFd file = CreateTemp(Dir, Base, temp, locked);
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
    if (::renameat(Dir, temp.c_str(), Dir, Base.c_str()) != 0) {
        // A sticky folder keeps others' files from being replaced.
        const int e = errno;
        return fail(OldInfo && (e == EPERM || e == EACCES) ? Outcome::InPlace : Outcome::Refused);
    }
    NoteMadeHere(info);
    if (locked) {
        Locked = std::move(file);
        LockedInfo = info;
    }
    return Outcome::Done;
}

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

} // namespace IniStore
