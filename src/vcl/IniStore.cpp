// The settings file on disk: the lock, the write by replacing or in place, the temporary
// file, and the per-user copy.
#include "vcl/IniStore.h"
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <pwd.h>
#include <random>
#include <set>
#include <string_view>
#include <sys/file.h>
#include <sys/random.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace IniStore {

using IniText::ChunkSize;
using IniText::Edit;
using IniText::ReadAt;

void UniqueFd::Reset() {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

UniqueFd OpenPlainFile(int Dir, const char* Path, int Flags, struct stat& Info) {
    UniqueFd fd(::openat(Dir, Path, Flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!fd) return fd;
    if (::fstat(fd.Get(), &Info) != 0 || !S_ISREG(Info.st_mode)) {
        errno = EISDIR;
        return {};
    }
    return fd;
}

std::string FolderOf(const std::string& Path) {
    const size_t slash = Path.rfind('/');
    return slash == std::string::npos ? "." : Path.substr(0, std::max<size_t>(slash, 1));
}

std::string BaseOf(const std::string& Path) {
    const size_t slash = Path.rfind('/');
    return slash == std::string::npos ? Path : Path.substr(slash + 1);
}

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

// The longest wait for a copy of the program that holds the lock: it holds it for
// milliseconds, so this is only ever used up by one that was stopped or hung.
constexpr std::chrono::milliseconds LongestWait(1500);

// How long a lock with no copy's mark on it is watched before it is given up: long
// enough for a copy that has just had the lock to mark it (or to end after taking the mark
// off), too short for a player to see.
constexpr std::chrono::milliseconds UnmarkedWait(100);

// The mark: a copy of the program holding the lock also holds a lock of the other kind
// (an open file description's byte-range lock, which flock's does not see) on one byte
// far past any text. Another program's flock leaves it free, so a copy can tell a lock
// worth waiting for (another copy's, for milliseconds) from one that may be held for good.
// The mark is a write lock, which only an opening for writing can take: a neighbour who
// may only read the file cannot pass for a copy. (A copy that may only read it writes
// nothing, and is not waited for.)
struct flock MarkRange(short Type) {
    struct flock range {};
    range.l_type = Type;
    range.l_whence = SEEK_SET;
    range.l_start = CopyMarkAt;
    range.l_len = 1;
    return range;
}

// Marks the lock on Fd, just had, as a copy's.
void Mark(int Fd) {
    struct flock range = MarkRange(F_WRLCK);
    ::fcntl(Fd, F_OFD_SETLK, &range); // unmarked (read-only, no such locks), it is not waited for
}

// Whether another opening of the file open as Fd marks it: a copy of the program holds
// its lock.
bool MarkedElsewhere(int Fd) {
    struct flock range = MarkRange(F_WRLCK);
    return ::fcntl(Fd, F_OFD_GETLK, &range) == 0 && range.l_type == F_WRLCK &&
           range.l_start == CopyMarkAt && range.l_len == 1;
}

// What a run has left of its waits for locks held elsewhere.
struct LockWaits {
    std::chrono::steady_clock::duration Left = std::chrono::seconds(3);
    // A lock was given up, and no routine has had one at once since: another program
    // holds it for good, and waiting again would only freeze the window again.
    bool HeldElsewhere = false;
    // The last file this run put in the settings file's place. That one had at once says
    // nothing of the other program: it may not yet have come to take it.
    dev_t MadeDev = 0;
    ino_t MadeIno = 0;
};

LockWaits& Waits() {
    static LockWaits waits;
    return waits;
}

// Takes the lock on Fd if it can be had at once, and marks it as a copy's.
bool LockAtOnce(int Fd) {
    for (;;) {
        if (::flock(Fd, LOCK_EX | LOCK_NB) == 0) {
            Mark(Fd);
            return true;
        }
        if (errno != EINTR) return false;
    }
}

// The lock on the file was had at once.
void HadAtOnce(int Fd) {
    LockWaits& waits = Waits();
    struct stat info {};
    if (::fstat(Fd, &info) == 0 && (info.st_dev != waits.MadeDev || info.st_ino != waits.MadeIno))
        waits.HeldElsewhere = false;
}

// Takes an exclusive lock; false when it cannot be had (the file system has no locks,
// or another holds it). Another copy of the program is waited for no longer than the
// longest wait and what the run has left; another program only as long as it takes to
// see that it is not a copy: the window must not freeze for a lock that may be held for
// good.
bool TakeLock(int Fd) {
    using namespace std::chrono;
    LockWaits& waits = Waits();
    if (LockAtOnce(Fd)) {
        HadAtOnce(Fd);
        return true;
    }
    if (errno != EWOULDBLOCK || waits.HeldElsewhere || waits.Left <= steady_clock::duration::zero())
        return false;
    const auto start = steady_clock::now();
    const auto deadline = start + std::min<steady_clock::duration>(waits.Left, LongestWait);
    auto lastMarked = start;
    bool got = false;
    for (auto pause = milliseconds(1);; pause = std::min(pause * 2, milliseconds(20))) {
        if (LockAtOnce(Fd)) {
            got = true;
            break;
        }
        if (errno != EWOULDBLOCK) break;
        const auto now = steady_clock::now();
        if (MarkedElsewhere(Fd)) lastMarked = now;
        if (now >= deadline || now - lastMarked >= UnmarkedWait) break;
        std::this_thread::sleep_for(std::min<steady_clock::duration>(
            {pause, deadline - now, lastMarked + UnmarkedWait - now}));
    }
    waits.Left -= std::min(waits.Left, steady_clock::now() - start);
    waits.HeldElsewhere = !got;
    return got;
}

// The files this process holds locks on, by device and inode. A second settings object
// for the same file, made while the first lives, must not wait for the first.
std::set<std::pair<dev_t, ino_t>>& LockedHere() {
    static std::set<std::pair<dev_t, ino_t>> files;
    return files;
}

} // namespace

namespace {

// What stat says of Name in Dir, a plain file there (not a link to one).
bool StatPlain(int Dir, const std::string& Name, struct stat& Info) {
    return ::fstatat(Dir, Name.c_str(), &Info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(Info.st_mode);
}

bool SameFile(const struct stat& A, const struct stat& B) {
    return A.st_dev == B.st_dev && A.st_ino == B.st_ino;
}

} // namespace

// The file may be replaced while we wait for it: then wait for the new one.
int Lock::Hold(int Dir, const std::string& Name, struct stat& Now) {
    if (!StatPlain(Dir, Name, Now)) return -1;
    if (fd && Now.st_dev == dev && Now.st_ino == ino) return writable ? fd.Get() : -1;
    Release();
    if (gaveUp) return -1;
    for (;;) {
        struct stat opened {};
        UniqueFd file;
        int mode = O_RDWR; // a lock needs any opening; reads and writes may use this one
        for (int tried : {O_RDWR, O_RDONLY, O_WRONLY}) {
            if ((file = OpenPlainFile(Dir, Name.c_str(), tried | O_NOFOLLOW, opened))) {
                mode = tried;
                break;
            }
        }
        if (!file || LockedHere().contains({opened.st_dev, opened.st_ino})) return -1;
        if (!TakeLock(file.Get())) {
            gaveUp = true;
            return -1;
        }
        if (StatPlain(Dir, Name, Now) && SameFile(Now, opened)) {
            Adopt(std::move(file), opened, mode);
            return writable ? fd.Get() : -1;
        }
    }
}

bool Lock::TryHold(int Dir, const std::string& Name, UniqueFd& File, const struct stat& Info) {
    if (LockedHere().contains({Info.st_dev, Info.st_ino})) return true;
    if (!LockAtOnce(File.Get())) return errno != EWOULDBLOCK;
    HadAtOnce(File.Get());
    struct stat now {};
    if (!StatPlain(Dir, Name, now) || !SameFile(now, Info)) return false; // replaced meanwhile
    Adopt(std::move(File), Info, O_RDWR);
    return true;
}

int Lock::Current(int Dir, const std::string& Name, struct stat& Now) const {
    if (!fd || !StatPlain(Dir, Name, Now) || Now.st_dev != dev || Now.st_ino != ino || !readable)
        return -1;
    return fd.Get();
}

void Lock::Adopt(UniqueFd File, const struct stat& Info, int Mode) {
    Release();
    fd = std::move(File);
    dev = Info.st_dev;
    ino = Info.st_ino;
    writable = Mode == O_RDWR;
    readable = Mode != O_WRONLY;
    LockedHere().insert({dev, ino});
}

void Lock::Release() {
    if (!fd) return;
    LockedHere().erase({dev, ino});
    fd.Reset();
}

namespace {

// Our temporary files are named after the settings file: "<name>.tmp." and twelve hex
// digits drawn at random. Older copies of the program used "<name>.tmp" alone.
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

enum class TempKind { None, Fixed, Unique };

TempKind KindOfName(std::string_view Name, std::string_view Base) {
    if (!Name.starts_with(Base)) return TempKind::None;
    Name.remove_prefix(Base.size());
    if (!Name.starts_with(TempMark)) return TempKind::None;
    Name.remove_prefix(TempMark.size());
    if (Name.empty()) return TempKind::Fixed;
    if (Name.size() != 1 + TempDigits || Name.front() != '.') return TempKind::None;
    Name.remove_prefix(1);
    const bool hex = std::all_of(Name.begin(), Name.end(), [](char C) {
        return (C >= '0' && C <= '9') || (C >= 'a' && C <= 'f');
    });
    return hex ? TempKind::Unique : TempKind::None;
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
            const std::string self = "/proc/self/fd/" + std::to_string(file.Get());
            if (::linkat(AT_FDCWD, self.c_str(), Dir, Name.c_str(), AT_SYMLINK_FOLLOW) == 0)
                return file;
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

} // namespace

namespace {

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

} // namespace

void RemoveLeftovers(int Dir, const std::string& Base, bool Locked) {
    const int listed = ::openat(Dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listed < 0) return;
    std::unique_ptr<DIR, int (*)(DIR*)> folder(::fdopendir(listed), ::closedir);
    if (!folder) {
        ::close(listed);
        return;
    }
    std::vector<std::pair<std::string, TempKind>> found;
    while (const dirent* entry = ::readdir(folder.get()))
        if (TempKind kind = KindOfName(entry->d_name, Base); kind != TempKind::None)
            found.emplace_back(entry->d_name, kind);
    // An older copy writes the fixed name under the lock on the settings file. Our lock
    // keeps it out only while no write of this run has gone ahead without the lock: a
    // copy that locked a file such a write then replaced may still be writing.
    const bool fixedMayGo = Locked && !Waits().HeldElsewhere;
    for (const auto& [name, kind] : found)
        if ((kind == TempKind::Unique || fixedMayGo) && IsOurLeftover(Dir, name))
            ::unlinkat(Dir, name.c_str(), 0);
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
    Waits().MadeDev = info.st_dev;
    Waits().MadeIno = info.st_ino;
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

bool& InstalledBuild() {
#ifdef SLIDE_INSTALLED_BUILD
    static bool installed = true;
#else
    static bool installed = false;
#endif
    return installed;
}

bool WritablePlainFile(const std::string& Path) {
    struct stat info {};
    return static_cast<bool>(OpenPlainFile(AT_FDCWD, Path.c_str(), O_WRONLY, info));
}

// An unnamed file tells without leaving a trace.
bool FolderRefusesNewFiles(const std::string& Folder) {
    UniqueFd probe(::open(Folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
    int error = probe ? 0 : errno;
    if (error == EOPNOTSUPP || error == EISDIR || error == EINVAL) // no unnamed files here
        error = ::faccessat(AT_FDCWD, Folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0 ? 0 : errno;
    return error == EACCES || error == EPERM || error == EROFS;
}

std::string ConfigHome() {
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
    return home;
}

std::string PerUserPath(const std::string& Beside) {
    const std::string home = ConfigHome();
    return home.empty() ? home : home + "/" + PerUserRest(Beside);
}

std::string PerUserRest(const std::string& Beside) {
    return "slide-puzzle/" + BaseOf(Beside);
}

std::string SystemDefaultPath(const std::string& Beside) {
    const char* dirs = std::getenv("XDG_CONFIG_DIRS");
    const std::string list = dirs && dirs[0] ? dirs : "/etc/xdg";
    for (size_t from = 0; from <= list.size();) {
        size_t to = list.find(':', from);
        if (to == std::string::npos) to = list.size();
        const std::string dir = list.substr(from, to - from);
        from = to + 1;
        if (dir.empty() || dir[0] != '/') continue; // relative entries are not taken
        const std::string path = dir + "/slide-puzzle/" + BaseOf(Beside);
        struct stat info {};
        if (::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) return path;
    }
    return {};
}

bool MakeFolders(const std::string& Folder) {
    struct stat info {};
    if (::stat(Folder.c_str(), &info) == 0) return S_ISDIR(info.st_mode);
    if (errno != ENOENT || Folder == "/" || Folder == ".") return false;
    if (!MakeFolders(FolderOf(Folder))) return false;
    return ::mkdir(Folder.c_str(), 0700) == 0 || errno == EEXIST;
}

bool MayFollowLink(const struct stat& Link, const struct stat& Folder, uid_t Player) {
    // Only its owner (and root) can put a link in a folder no one else may write.
    if ((Folder.st_mode & (S_IWGRP | S_IWOTH)) == 0) return true;
    return Link.st_uid == Player || Link.st_uid == 0 || Link.st_uid == Folder.st_uid;
}

namespace {

// The names of a path, without empty ones and ".".
void PushNames(std::string_view Path, std::deque<std::string>& Into) {
    std::vector<std::string> names;
    for (size_t from = 0; from <= Path.size();) {
        size_t to = Path.find('/', from);
        if (to == std::string_view::npos) to = Path.size();
        if (std::string_view name = Path.substr(from, to - from); !name.empty() && name != ".")
            names.emplace_back(name);
        from = to + 1;
    }
    Into.insert(Into.begin(), names.begin(), names.end());
}

// The target of the link open as Fd (an opening of the link itself); empty when it
// cannot be read.
std::string LinkTarget(int Fd) {
    std::string target(256, '\0');
    for (;;) {
        const ssize_t n = ::readlinkat(Fd, "", target.data(), target.size());
        if (n < 0) return {};
        if (static_cast<size_t>(n) < target.size()) {
            target.resize(static_cast<size_t>(n));
            return target;
        }
        if (target.size() >= 65536) return {};
        target.resize(target.size() * 2);
    }
}

} // namespace

WalkResult Walk(const std::string& Start, const std::string& Rest, bool MakeMissing,
                Resolved& Out) {
    UniqueFd dir(::open(Start.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!dir) return WalkResult::Failed;
    std::deque<std::string> left;
    PushNames(Rest, left);
    if (left.empty()) return WalkResult::Failed;
    const int openFlags = O_PATH | O_NOFOLLOW | O_CLOEXEC;
    for (int hops = 0; !left.empty();) {
        const std::string name = std::move(left.front());
        left.pop_front();
        const bool last = left.empty();
        UniqueFd here(::openat(dir.Get(), name.c_str(), openFlags));
        if (!here && errno == ENOENT && !last && MakeMissing &&
            (::mkdirat(dir.Get(), name.c_str(), 0700) == 0 || errno == EEXIST))
            here = UniqueFd(::openat(dir.Get(), name.c_str(), openFlags));
        if (!here) {
            if (errno != ENOENT || !last) return WalkResult::Failed;
            Out.Dir = std::move(dir);
            Out.Name = name;
            return WalkResult::Found;
        }
        struct stat info {};
        if (::fstat(here.Get(), &info) != 0) return WalkResult::Failed;
        if (S_ISLNK(info.st_mode)) {
            // The owner checked is that of the link whose target is read: both come from
            // this one opening of it.
            struct stat folder {};
            if (++hops > 40 || ::fstat(dir.Get(), &folder) != 0) return WalkResult::Failed;
            if (!MayFollowLink(info, folder, ::geteuid())) return WalkResult::Refused;
            const std::string target = LinkTarget(here.Get());
            if (target.empty()) return WalkResult::Failed;
            if (target.front() == '/')
                dir = UniqueFd(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
            PushNames(target, left);
            if (!dir || left.empty()) return WalkResult::Failed; // a link to "/" is no file
            continue;
        }
        if (last) {
            Out.Dir = std::move(dir);
            Out.Name = name;
            return WalkResult::Found;
        }
        if (!S_ISDIR(info.st_mode)) return WalkResult::Failed;
        dir = std::move(here);
    }
    return WalkResult::Failed;
}

} // namespace IniStore
