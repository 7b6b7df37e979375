// The lock on the settings file and the run's waits for it.
#include "vcl/IniLock.h"
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <set>
#include <sys/file.h>
#include <thread>
#include <utility>
#include <vector>

namespace IniStore {

namespace {

// The longest wait for an instance of the program that holds the lock: it holds it for
// milliseconds, so this is only ever used up by one that was stopped or hung.
constexpr std::chrono::milliseconds LongestWait(1500);

// How long a lock with no instance's mark on it is watched before it is given up: long
// enough for an instance that has just had the lock to mark it (or to end after taking the
// mark off), too short for a player to see.
constexpr std::chrono::milliseconds UnmarkedWait(100);

// The mark: an instance holding the lock also holds a lock of the other kind (an open
// file description's byte-range lock, which flock's does not see) on one byte far past
// any text. Another program's flock leaves it free, so an instance can tell a lock worth
// waiting for (another instance's, for milliseconds) from one that may be held for good.
// The mark is a write lock, which only a descriptor open for writing can take: another user who
// may only read the file cannot pass for an instance. (An instance that may only read it
// writes nothing, and is not waited for.)
struct flock MarkRange(short Type) {
    struct flock range {};
    range.l_type = Type;
    range.l_whence = SEEK_SET;
    range.l_start = InstanceMarkAt;
    range.l_len = 1;
    return range;
}

// Marks the lock on Fd, just had, as an instance's.
void Mark(int Fd) {
    struct flock range = MarkRange(F_WRLCK);
    ::fcntl(Fd, F_OFD_SETLK, &range); // unmarked (read-only, no such locks), it is not waited for
}

// Whether another open file description of the file open as Fd marks it: an instance holds
// its lock.
bool MarkedElsewhere(int Fd) {
    struct flock range = MarkRange(F_WRLCK);
    return ::fcntl(Fd, F_OFD_GETLK, &range) == 0 && range.l_type == F_WRLCK &&
           range.l_start == InstanceMarkAt && range.l_len == 1;
}

// What a run has left of its waits for locks held elsewhere.
struct LockWaits {
    std::chrono::steady_clock::duration Left = std::chrono::seconds(3);
    // A lock was given up, and no non-blocking attempt has taken one since: another program
    // holds it for good, and waiting again would only freeze the window again.
    bool HeldElsewhere = false;
    // The last file this run put in the settings file's place. Taking that one without waiting says
    // nothing of the other program: it may not yet have come to take it.
    dev_t MadeDev = 0;
    ino_t MadeIno = 0;
    std::vector<WaitEnd> Ended;
};

LockWaits& Waits() {
    static LockWaits waits;
    return waits;
}

// A non-blocking attempt took the lock on the file Info describes.
void TookWithoutWaiting(const struct stat& Info) {
    LockWaits& waits = Waits();
    if (Info.st_dev != waits.MadeDev || Info.st_ino != waits.MadeIno) waits.HeldElsewhere = false;
}

// Takes an exclusive lock; false when it cannot be had (the file system has no locks,
// or another holds it). Another instance of the program is waited for no longer than the
// longest wait and what the run has left; another program only as long as it takes to
// see that it is not an instance: the window must not freeze for a lock that may be held
// for good.
bool TakeLock(int Fd, const struct stat& Info) {
    using namespace std::chrono;
    LockWaits& waits = Waits();
    if (LockAtOnce(Fd)) {
        TookWithoutWaiting(Info);
        return true;
    }
    if (errno != EWOULDBLOCK || waits.HeldElsewhere || waits.Left <= steady_clock::duration::zero())
        return false;
    const auto start = steady_clock::now();
    const auto deadline = start + std::min<steady_clock::duration>(waits.Left, LongestWait);
    auto lastMarked = start;
    WaitEnd end = WaitEnd::Failed;
    for (auto pause = milliseconds(1);; pause = std::min(pause * 2, milliseconds(20))) {
        if (LockAtOnce(Fd)) {
            end = WaitEnd::Got;
            break;
        }
        if (errno != EWOULDBLOCK) break;
        const auto now = steady_clock::now();
        if (MarkedElsewhere(Fd)) lastMarked = now;
        if (now >= deadline || now - lastMarked >= UnmarkedWait) {
            end = now - lastMarked >= UnmarkedWait ? WaitEnd::Unmarked : WaitEnd::TimeUp;
            break;
        }
        std::this_thread::sleep_for(std::min<steady_clock::duration>(
            {pause, deadline - now, lastMarked + UnmarkedWait - now}));
    }
    const bool got = end == WaitEnd::Got;
    waits.Ended.push_back(end);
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

bool LockAtOnce(int Fd) {
    for (;;) {
        if (::flock(Fd, LOCK_EX | LOCK_NB) == 0) {
            Mark(Fd);
            return true;
        }
        if (errno != EINTR) return false;
    }
}

void NoteMadeHere(const struct stat& Info) {
    Waits().MadeDev = Info.st_dev;
    Waits().MadeIno = Info.st_ino;
}

const std::vector<WaitEnd>& WaitsMade() {
    return Waits().Ended;
}

void ResetLockWaits() {
    Waits() = LockWaits{};
    LockedHere().clear();
}

bool LockGivenUp() {
    return Waits().HeldElsewhere;
}

// The file may be replaced while we wait for it: then wait for the new one.
int Lock::Hold(int Dir, const std::string& Name, struct stat& Now) {
    if (!StatPlain(Dir, Name, Now)) return -1;
    if (fd && Now.st_dev == dev && Now.st_ino == ino) return writable ? fd.Get() : -1;
    Release();
    if (gaveUp) return -1;
    for (;;) {
        struct stat opened {};
        UniqueFd file;
        int mode = O_RDWR; // flock takes any access mode; reads and writes may use this one
        for (int tried : {O_RDWR, O_RDONLY, O_WRONLY}) {
            if ((file = OpenPlainFile(Dir, Name.c_str(), tried | O_NOFOLLOW, opened))) {
                mode = tried;
                break;
            }
        }
        if (!file || LockedHere().contains({opened.st_dev, opened.st_ino})) return -1;
        if (!TakeLock(file.Get(), opened)) {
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
    TookWithoutWaiting(Info);
    struct stat now {};
    if (!StatPlain(Dir, Name, now) || !SameFile(now, Info)) return false; // replaced meanwhile
    Adopt(std::move(File), Info, O_RDWR);
    return true;
}

int Lock::Current(int Dir, const std::string& Name, struct stat& Now, bool Write) const {
    if (!fd || !(Write ? writable : readable) || !StatPlain(Dir, Name, Now) || Now.st_dev != dev ||
        Now.st_ino != ino)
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

} // namespace IniStore
