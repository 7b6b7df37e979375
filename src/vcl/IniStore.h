#pragma once
// How the settings file is kept on disk: where it is, the lock on it, and the two ways a
// write gives it its new text. Where a new file can be made the old one's exact equal
// (same owner, group and permissions, and no other name for it), the new text goes to a
// temporary file beside it that then replaces it: a reader sees the old text or the new,
// never half of one, and a full disk leaves the old file whole. Otherwise the file itself
// is rewritten in place, after room for the new text has been set aside. Paths are the
// bytes the system gave. Private to the platform layer.
#include "vcl/IniText.h"
#include <string>
#include <sys/stat.h>
#include <utility>

namespace IniStore {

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
    void Reset();

  private:
    int fd = -1;
};

// A plain file opened with Flags: a device or a pipe could feed us without end, and
// opening a pipe would wait for a writer.
UniqueFd OpenPlainFile(int Dir, const char* Path, int Flags, struct stat& Info);

// The folder part of a path ("." for a bare name), and its last part.
std::string FolderOf(const std::string& Path);
std::string BaseOf(const std::string& Path);

// ---- where the file is

// An installed build keeps its settings by the XDG base-directory rules and never writes
// beside the program; a build run from its build folder keeps them beside the executable.
// Decided when configuring (SLIDE_INSTALLED_BUILD); the tests set it to try both.
bool& InstalledBuild();

// Whether this user may write the file at Path, a plain file.
bool WritablePlainFile(const std::string& Path);

// This user may not make a file in the folder (an install under /usr, a read-only
// medium).
bool FolderRefusesNewFiles(const std::string& Folder);

// The folder that per-user copies of settings files are kept under: $XDG_CONFIG_HOME when
// absolute, else ~/.config. Empty when this user has no home.
std::string ConfigHome();

// The per-user copy of a settings file: <config home>/slide-puzzle/<the file's name>.
// Empty when this user has no home.
std::string PerUserPath(const std::string& Beside);
// Its path under the config home.
std::string PerUserRest(const std::string& Beside);

// The system-wide default for a settings file: <dir>/slide-puzzle/<the file's name> in
// the first folder of $XDG_CONFIG_DIRS (/etc/xdg when unset) that has one. Empty when
// none has.
std::string SystemDefaultPath(const std::string& Beside);

// Makes the folders of a path that are missing, each for this user alone.
bool MakeFolders(const std::string& Folder);

// Whether a symbolic link (what lstat says of it) in a folder (what stat says of it) may
// be followed by the user Player. In a folder that others may write, a link is followed
// only when it belongs to that user, to root or to the folder's owner: a neighbour's link
// must not lead the player's program to rewrite the player's own files.
bool MayFollowLink(const struct stat& Link, const struct stat& Folder, uid_t Player);

// ---- the way to the file

// Where a walk ended: the folder that holds the file, open, and the file's name in it,
// which is no link (there may be no file of that name yet).
struct Resolved {
    UniqueFd Dir;
    std::string Name;
};

enum class WalkResult { Found, Refused, Failed };

// Walks Rest, a path under the folder Start, one name at a time from a folder held open:
// a name is opened without following a link, and a link is followed only when
// MayFollowLink allows it, its owner taken from that very opening and its target read
// through it, so that a link swapped between the check and the use is never followed. A
// link's target is walked the same way, from "/" or from the link's folder, so the rule
// holds for every link on the way, at the folder that holds it. With MakeMissing, a
// missing folder on the way is made, for this user alone. Refused: a link that may not
// be followed; Failed: anything else that stops the walk (no such folder, a loop).
WalkResult Walk(const std::string& Start, const std::string& Rest, bool MakeMissing, Resolved& Out);

// ---- the lock

// Where a copy of the program holding the lock marks the file as a copy's (a byte-range
// write lock on this one byte), so that only a copy's lock is waited for.
constexpr off_t CopyMarkAt = off_t{1} << 62;

// An advisory lock on the settings file. A write that replaces the file locks the new
// one before it takes the old one's place, so the lock stays with whatever the path
// names; a copy that waited on a file since replaced looks again.
class Lock {
  public:
    Lock() = default;
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;
    ~Lock() { Release(); }

    // Takes the lock on the file at Path, unless this object holds it already. Without
    // a file there (yet) there is nothing to lock. A lock another copy of the program
    // holds (and marks as a copy's) is waited for a second and a half at most, and the
    // waits add up to three seconds at most in a whole run; another program's lock only
    // for a tenth of a second, to be sure it is not a copy's. A lock not had in time is
    // given up for the object's life, and the writes then go ahead. Once one was given
    // up, no routine waits again until one gets a lock at once.
    // The file is Name in the folder open as Dir, as a walk found it. Returns the locked
    // file, opened for reading and writing, when it is the one there (Now then says what
    // stat says of it), else -1.
    int Hold(int Dir, const std::string& Name, struct stat& Now);

    // Takes the lock on File, open for reading and writing as Name in Dir, when it can be
    // had at once; false when not (Hold then waits for it).
    bool TryHold(int Dir, const std::string& Name, UniqueFd& File, const struct stat& Info);

    // The locked file when it is still Name in Dir and may be read (Now then says what
    // stat says of it), else -1.
    int Current(int Dir, const std::string& Name, struct stat& Now) const;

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

// ---- the write

enum class Outcome { Done, Refused, InPlace };

// Our temporary files beside the settings file that no writer has open: left by a write
// cut short. Only plain files of this user's with exactly our naming go; a link, a pipe,
// a folder or another user's file is left alone. The fixed name an older copy of the
// program used goes only when Locked and no write of this run went ahead without the
// lock: an older copy writes it under the lock, but one that locked a file since
// replaced (by a write that gave the lock up) may still be writing it.
void RemoveLeftovers(int Dir, const std::string& Base, bool Locked);

// Writes the edited text to a new file that then takes the old one's place, when the new
// file can be the old one's equal; InPlace when it cannot, Refused when the write failed.
// Dir is the folder, Base the file's name in it, Old the old file (-1: none) and OldInfo
// what stat says of it. The new file, locked, is left in Locked. The temporary file has a
// name no other writer uses, so that writers without the lock never meet.
Outcome Replace(int Dir, const std::string& Base, int Old, const struct stat* OldInfo,
                const IniText::Edit& E, UniqueFd& Locked, struct stat& LockedInfo);

// Rewrites the file open as Fd itself, from the edit on. Room for a longer text is set
// aside first, so that a full disk refuses the write before the file is touched. With no
// file (Fd -1) one is made from Source's text (none: -1) with the edit.
bool WriteInPlace(int Dir, const std::string& Base, int Fd, int Source, const IniText::Edit& E);

} // namespace IniStore
