#pragma once
// The advisory lock on the settings file, marked as an instance's of this program so that
// only an instance's is waited for, and what a run has left of its waits. Private to the
// platform layer.
#include "vcl/IniStore.h"
#include <string>
#include <sys/stat.h>
#include <vector>

namespace IniStore {

// Where an instance of the program holding the lock marks the file as an instance's (a
// byte-range write lock on this one byte), so that only an instance's lock is waited for.
constexpr off_t InstanceMarkAt = off_t{1} << 62;

// Takes the lock on Fd if it is free now (a non-blocking flock), and marks it as an
// instance's. For a file no one else can have seen yet, such as a new temporary file.
bool LockAtOnce(int Fd);

// This run put the file Info describes in the settings file's place: that a non-blocking
// attempt takes its lock says nothing of another program that may not yet have come to take it.
void NoteMadeHere(const struct stat& Info);

// Whether a write of this run went ahead without the lock: a lock was given up (another
// program holds it for good), and no non-blocking attempt has taken one since.
bool LockGivenUp();

// The run's waits as they are at its start, and no file counted as locked here. For
// tests, which run a program's worth of routines many times in one process.
void ResetLockWaits();

// How a wait for a lock held elsewhere ended: the lock had, its holder seen to be no
// instance (the lock unmarked), the time for waits up, or the lock refused otherwise.
enum class WaitEnd { Got, Unmarked, TimeUp, Failed };

// How each wait of the run ended, in order: for tests, which count the waits rather than
// time them.
const std::vector<WaitEnd>& WaitsMade();

// An advisory lock on the settings file. A write that replaces the file locks the new
// one before it takes the old one's place, so the lock stays with whatever the path
// names; an instance that waited on a file since replaced looks again.
class Lock {
  public:
    Lock() = default;
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;
    ~Lock() { Release(); }

    // Takes the lock on the file at Path, unless this object holds it already. Without
    // a file there (yet) there is nothing to lock. A lock another instance of the program
    // holds (and marks as an instance's) is waited for a second and a half at most, and
    // the waits add up to three seconds at most in a whole run; another program's lock
    // only for a tenth of a second, to be sure it is not an instance's. A lock not had in
    // time is given up for the object's life, and the writes then go ahead. Once one was
    // given up, no routine waits again until a non-blocking attempt takes one.
    // The file is Name in the folder open as Dir, as a walk found it. Returns the locked
    // file, opened for reading and writing, when it is the one there (Now then holds its
    // stat), else -1.
    int Hold(int Dir, const std::string& Name, struct stat& Now);

    // Takes the lock on File, open for reading and writing as Name in Dir (Info: its fstat),
    // when a non-blocking flock takes it; false when not (Hold then waits for it).
    bool TryHold(int Dir, const std::string& Name, UniqueFd& File, const struct stat& Info);

    // The locked file when it is still Name in Dir and may be read, or with Write written
    // (Now then holds its stat), else -1.
    int Current(int Dir, const std::string& Name, struct stat& Now, bool Write = false) const;

    // The file that has just replaced the one locked, locked already.
    void Adopt(UniqueFd File, const struct stat& Info, int Mode);

    // Whether this object holds a lock now.
    bool Holding() const { return static_cast<bool>(fd); }

  private:
    void Release();

    UniqueFd fd;
    dev_t dev = 0;
    ino_t ino = 0;
    bool writable = false, readable = false;
    bool gaveUp = false;
};

} // namespace IniStore
