// The settings file on disk: the lock, the write by replacing or in place, the temporary
// file, and the per-user copy.
#include "vcl/IniStore.h"
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <pwd.h>
#include <set>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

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

// The file may be replaced while we wait for it: then wait for the new one.
int Lock::Hold(const std::string& Path, struct stat& Now) {
    if (::stat(Path.c_str(), &Now) != 0 || !S_ISREG(Now.st_mode)) return -1;
    if (fd && Now.st_dev == dev && Now.st_ino == ino) return writable ? fd.Get() : -1;
    Release();
    if (gaveUp) return -1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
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

bool Lock::TryHold(const std::string& Path, UniqueFd& File, const struct stat& Info) {
    if (LockedHere().contains({Info.st_dev, Info.st_ino})) return true;
    if (::flock(File.Get(), LOCK_EX | LOCK_NB) != 0) return errno != EWOULDBLOCK;
    struct stat now {};
    if (::stat(Path.c_str(), &now) != 0 || now.st_dev != Info.st_dev || now.st_ino != Info.st_ino)
        return false; // replaced meanwhile
    Adopt(std::move(File), Info, O_RDWR);
    return true;
}

int Lock::Current(const std::string& Path, struct stat& Now) const {
    if (!fd || ::stat(Path.c_str(), &Now) != 0 || Now.st_dev != dev || Now.st_ino != ino ||
        !readable)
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

std::string TempName(const std::string& Base) {
    return Base + ".tmp";
}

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

bool MakeFolders(const std::string& Folder) {
    struct stat info {};
    if (::stat(Folder.c_str(), &info) == 0) return S_ISDIR(info.st_mode);
    if (errno != ENOENT || Folder == "/" || Folder == ".") return false;
    if (!MakeFolders(FolderOf(Folder))) return false;
    return ::mkdir(Folder.c_str(), 0700) == 0 || errno == EEXIST;
}

std::string WriteTarget(const std::string& FileName) {
    namespace fs = std::filesystem;
    fs::path path(FileName);
    std::error_code error;
    for (int hops = 0; hops < 40; ++hops) { // the kernel's own limit on a chain of links
        if (!fs::is_symlink(fs::symlink_status(path, error))) return path.string();
        fs::path target = fs::read_symlink(path, error);
        if (error) break;
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    return {};
}

} // namespace IniStore
