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
#include <sys/xattr.h>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace IniStore {

using IniText::ChunkSize;
using IniText::Piece;
using IniText::Pieces;
using IniText::ReadAt;

namespace {

bool WriteAt(int Fd, const char* Data, size_t Size, off_t At) {
    while (Size > 0) {
        ssize_t n = ::pwrite(Fd, Data, Size, At);
        if (n < 0 && errno == EINTR) continue;
        if (n == 0) errno = EIO; // no progress, and no error said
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
        if (n == 0 && End >= 0) errno = EIO; // shorter than when its pieces were taken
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
        const ssize_t got = ReadAt(Fd, buffer.get(), n, from);
        if (got >= 0 && got != static_cast<ssize_t>(n)) errno = EIO; // shorter than it was
        if (got != static_cast<ssize_t>(n) || !WriteAt(Fd, buffer.get(), n, from + Shift))
            return false;
        if (Shift > 0)
            End -= static_cast<off_t>(n);
        else
            Begin += static_cast<off_t>(n);
    }
    return true;
}

// Writes the text the pieces make (of the file open as Source) to the file open as To.
bool WritePieces(int Source, const Pieces& Text, int To) {
    off_t at = 0;
    for (const Piece& piece : Text) {
        if (piece.Own) {
            if (!WriteAt(To, piece.Text.data(), piece.Text.size(), at)) return false;
            at += static_cast<off_t>(piece.Text.size());
        } else {
            if (!CopyRange(Source, piece.From, piece.To, To, at)) return false;
            at += piece.To - piece.From; // an open-ended piece is the last
        }
    }
    return true;
}

// The names of the extended attributes of the file open as Fd (an ACL is one); none where
// the file system keeps none. False when they cannot be listed.
bool AttributeNames(int Fd, std::vector<std::string>& Names) {
    std::string list;
    for (;;) {
        const ssize_t size = ::flistxattr(Fd, nullptr, 0);
        if (size < 0) return errno == EOPNOTSUPP;
        list.resize(static_cast<size_t>(size));
        const ssize_t n = ::flistxattr(Fd, list.data(), list.size());
        if (n >= 0) {
            list.resize(static_cast<size_t>(n));
            break;
        }
        if (errno != ERANGE) return false; // ERANGE: one was added meanwhile
    }
    for (size_t from = 0; from < list.size();) {
        const size_t end = list.find('\0', from);
        Names.push_back(list.substr(from, end - from));
        from = end == std::string::npos ? list.size() : end + 1;
    }
    return true;
}

bool AttributeValue(int Fd, const std::string& Name, std::string& Value) {
    for (;;) {
        const ssize_t size = ::fgetxattr(Fd, Name.c_str(), nullptr, 0);
        if (size < 0) return false;
        Value.resize(static_cast<size_t>(size));
        const ssize_t n = ::fgetxattr(Fd, Name.c_str(), Value.data(), Value.size());
        if (n >= 0) {
            Value.resize(static_cast<size_t>(n));
            return true;
        }
        if (errno != ERANGE) return false;
    }
}

// Gives the file open as To the extended attributes of the file open as From, its ACL
// (system.posix_acl_access) among them, and no others (a folder's default ACL gives a new
// file one). False when one of them cannot be given: this user may not set it (security.*
// and trusted.* take CAP_SYS_ADMIN), or the file system keeps no such attribute.
bool CarryAttributes(int From, int To) {
    std::vector<std::string> old, now;
    if (!AttributeNames(From, old) || !AttributeNames(To, now)) return false;
    for (const std::string& name : old) {
        std::string value, there;
        if (!AttributeValue(From, name, value)) {
            if (errno == ENODATA) continue; // removed meanwhile
            return false;
        }
        if (AttributeValue(To, name, there) && there == value) continue; // a security label
        if (::fsetxattr(To, name.c_str(), value.data(), value.size(), 0) != 0) return false;
    }
    for (const std::string& name : now)
        if (std::find(old.begin(), old.end(), name) == old.end() &&
            ::fremovexattr(To, name.c_str()) != 0 && errno != ENODATA)
            return false;
    return true;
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

// A new temporary file in the folder, under a name of its own (Name), made with Mode (less
// the umask), and locked (Locked) before it is used under its name. Where the file system
// has unnamed files, it is made unnamed, locked, then named. Elsewhere the file has its
// name from the start, and another instance's cleanup may come between its making and its
// lock: the cleanup takes only a file whose lock it holds, so the file is ours once our
// lock is on the file the name still holds; else another name is drawn. Whatever stands at
// a name already is left alone: another name is drawn.
UniqueFd CreateTemp(int Dir, const std::string& Base, mode_t Mode, std::string& Name,
                    bool& Locked) {
    for (int tries = 0; tries < 64; ++tries) {
        Name = Base + std::string(TempMark) + "." + RandomDigits();
        UniqueFd file(::openat(Dir, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, Mode));
        if (file) {
            Locked = LockAtOnce(file.Get());
            if (LinkUnnamed(file.Get(), Dir, Name) == 0) return file;
            if (errno == EEXIST) continue;
            if (errno != ENOENT) return {}; // no /proc goes on to a named file
        } else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
            return {};
        }
        UniqueFd named(
            ::openat(Dir, Name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, Mode));
        if (!named) {
            if (errno == EEXIST) continue;
            return {};
        }
        Locked = LockAtOnce(named.Get());
        if (!Locked && errno == EWOULDBLOCK) continue; // a cleanup holds it, and takes it
        struct stat made {
        }, there{};
        if (::fstat(named.Get(), &made) == 0 && StatPlain(Dir, Name, there) &&
            SameFile(made, there))
            return named;
        // Taken by a cleanup before our lock: the name may be another file's by now.
    }
    errno = EEXIST;
    return {};
}

// Whether the entry Name in Dir, of our temporary naming, is a leftover of ours: a regular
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

void RemoveLeftovers(int Dir, const std::string& Base, const std::string& Keep, bool Locked) {
    // An older instance writes the fixed name under the lock on the settings file. Our
    // lock keeps it out only while no write of this run has gone ahead without the lock:
    // an instance that locked a file such a write then replaced may still be writing.
    if (Locked && !LockGivenUp()) {
        const std::string fixed = Base + std::string(TempMark);
        if (fixed != Keep && IsOurLeftover(Dir, fixed)) ::unlinkat(Dir, fixed.c_str(), 0);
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
        if (IsTempName(entry->d_name, Base) && Keep != entry->d_name)
            found.emplace_back(entry->d_name);
    for (const std::string& name : found)
        if (IsOurLeftover(Dir, name)) ::unlinkat(Dir, name.c_str(), 0);
}

Outcome Replace(int Dir, const std::string& Name, const std::string& TempBase, int Source,
                const struct stat* OldInfo, const Pieces& Text, UniqueFd& Locked,
                struct stat& LockedInfo) {
    // A hard link would keep the old text.
    if (OldInfo && OldInfo->st_nlink != 1) return Outcome::InPlace;
    std::string temp;
    bool locked = false;
    // A new settings file takes the mode the umask (or the folder's default ACL) leaves:
    // the kernel applies it, and the umask is never changed to learn it (other threads
    // make files meanwhile). The old file's mode is given once the text is in.
    UniqueFd file = CreateTemp(Dir, TempBase, OldInfo ? 0600 : 0666, temp, locked);
    if (!file) {
        // A folder we may not write, or no room for the name: the file itself may still
        // take the text.
        const int e = errno;
        return e == EACCES || e == EPERM || e == EROFS || e == ENAMETOOLONG || e == EEXIST
                   ? Outcome::InPlace
                   : Outcome::Refused;
    }
    auto fail = [&](Outcome Result) {
        const int e = errno;
        ::unlinkat(Dir, temp.c_str(), 0);
        errno = e;
        return Result;
    };
    struct stat info {};
    if (::fstat(file.Get(), &info) != 0) return fail(Outcome::Refused);
    // The old file's owner and group, or it is written in place.
    if (OldInfo && (info.st_uid != OldInfo->st_uid || info.st_gid != OldInfo->st_gid) &&
        ::fchown(file.Get(), OldInfo->st_uid, OldInfo->st_gid) != 0)
        return fail(Outcome::InPlace);
    // No sync to disk: the text has to be in the file for the next reader, and a sync
    // per write made every write wait for the disk.
    if (!WritePieces(Source, Text, file.Get())) return fail(Outcome::Refused);
    if (OldInfo) {
        // After the text: a write by a process without CAP_FSETID clears setuid and
        // setgid. The ACL sets the group bits (its mask), the mode then all of them.
        const mode_t mode = OldInfo->st_mode & 07777;
        if (!CarryAttributes(Source, file.Get()) || ::fchmod(file.Get(), mode) != 0 ||
            ::fstat(file.Get(), &info) != 0 || (info.st_mode & 07777) != mode)
            return fail(Outcome::InPlace); // (setgid is refused outside the file's group)
    }
    if (::renameat(Dir, temp.c_str(), Dir, Name.c_str()) != 0) {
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

bool WriteInPlace(int Fd, const Pieces& Text) {
    struct stat info {};
    if (::fstat(Fd, &info) != 0) return false;
    const off_t size = info.st_size;
    // Where each piece goes: the file's [From, To) (From = To for a text of its own) to At.
    struct Move {
        off_t From, To, At;
    };
    std::vector<Move> moves;
    off_t newSize = 0;
    for (const Piece& piece : Text) {
        if (piece.Own) {
            moves.push_back({0, 0, newSize});
            newSize += static_cast<off_t>(piece.Text.size());
            continue;
        }
        const off_t to = piece.To < 0 ? std::max(size, piece.From) : piece.To;
        if (to > size) {
            errno = EIO; // shorter than when its pieces were taken
            return false;
        }
        moves.push_back({piece.From, to, newSize});
        newSize += to - piece.From;
    }
    const off_t grow = newSize - size;
    if (grow > 0) {
        // Room past the end first: a write that does not fit is refused here, the file
        // as it was.
        if (const int error = ::posix_fallocate(Fd, size, grow); error != 0) {
            if (::ftruncate(Fd, size) != 0) {
                // Nothing more to be done; the write is reported as refused.
            }
            errno = error;
            return false;
        }
    }
    // The file's pieces keep their order, so the ones that go towards the start are moved
    // first, from the first on, then those that go towards the end, from the last back:
    // none lands on bytes not yet moved. The texts of their own go last, into the gaps.
    for (const Move& m : moves)
        if (m.At < m.From && !ShiftRange(Fd, m.From, m.To, m.At - m.From)) return false;
    for (auto m = moves.rbegin(); m != moves.rend(); ++m)
        if (m->At > m->From && !ShiftRange(Fd, m->From, m->To, m->At - m->From)) return false;
    for (size_t i = 0; i < Text.size(); ++i)
        if (Text[i].Own && !WriteAt(Fd, Text[i].Text.data(), Text[i].Text.size(), moves[i].At))
            return false;
    return grow >= 0 || ::ftruncate(Fd, newSize) == 0;
}

bool WriteNewFile(int Dir, const std::string& Name, int Source, const Pieces& Text, UniqueFd& Made,
                  struct stat& MadeInfo) {
    // Written whole, then named: a reader never sees it half-written, and a failed write
    // leaves nothing. Linking refuses a name taken meanwhile.
    UniqueFd file(::openat(Dir, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0666));
    bool locked = false;
    if (file) {
        locked = LockAtOnce(file.Get());
        if (!WritePieces(Source, Text, file.Get())) return false;
        if (LinkUnnamed(file.Get(), Dir, Name) == 0) {
            if (::fstat(file.Get(), &MadeInfo) != 0) return false;
            NoteMadeHere(MadeInfo);
            if (locked) Made = std::move(file);
            return true;
        }
        if (errno != ENOENT) return false; // no /proc to name it by goes on to a named file
    } else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
        return false;
    }
    // Named from the start: locked at once, so that another instance waits for the text,
    // and removed when its write fails.
    file = UniqueFd(
        ::openat(Dir, Name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (!file || ::fstat(file.Get(), &MadeInfo) != 0) return false;
    locked = LockAtOnce(file.Get());
    if (!WritePieces(Source, Text, file.Get()) || ::fstat(file.Get(), &MadeInfo) != 0) {
        const int e = errno;
        struct stat there {};
        if (StatPlain(Dir, Name, there) && SameFile(there, MadeInfo))
            ::unlinkat(Dir, Name.c_str(), 0);
        errno = e;
        return false;
    }
    NoteMadeHere(MadeInfo);
    if (locked) Made = std::move(file);
    return true;
}

} // namespace IniStore
