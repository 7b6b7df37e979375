#pragma once
// Where the settings file is: beside the program, the player's own copy, or by the XDG
// rules in an installed build; and the walk to it from a folder held open, with the links
// it may follow on the way. Private to the platform layer.
#include "vcl/IniStore.h"
#include <functional>
#include <string>

namespace IniStore {

// An installed build keeps its settings by the XDG base-directory rules and never writes
// beside the program; a build run from its build folder keeps them beside the executable.
// Decided when configuring (SLIDE_INSTALLED_BUILD); the tests set it to try both.
bool& InstalledBuild();

// What the choice of the file depends on besides the file system.
struct Environment {
    bool Installed = false;
    // An environment variable's value; null when it is not set.
    std::function<const char*(const char*)> Variable;
    // The home the user database gives this user; null when it gives none. Asked only
    // when HOME does not serve (the database may be slow to ask).
    std::function<const char*()> AccountHome;

    // This process's: InstalledBuild(), getenv, getpwuid.
    static Environment Current();
};

// The folder that per-user copies of settings files are kept under: $XDG_CONFIG_HOME when
// absolute, else ~/.config. Empty when this user has no home.
std::string ConfigHome(const Environment& Env);

// The walk to a file: the folder it starts from, and the rest of the path under it.
struct WalkPath {
    std::string Start, Rest;
};

// Where a walk ended: the folder that holds the file, open (O_PATH), and the file's name in
// it, which is no symbolic link (there may be no file of that name yet). A walk asked to
// open the file leaves the descriptor in File, with its fstat in Info, when it is a regular
// file that the open flags allow.
struct Resolved {
    UniqueFd Dir;
    std::string Name;
    UniqueFd File;
    struct stat Info {};
};

// The settings file for the file named Beside (the executable's path with ".ini"):
// - File, the file read and written, and Walk, the way to it;
// - Seed, for a player's own copy, the file it starts from, read in its place until the
//   copy is made and never written; empty when File stands alone. Equal to File when
//   there is nowhere to write (an installed build for a user with no home).
// In a build run from its folder, the file beside the program is taken unless this user
// may neither write it nor make a file in its folder (an install under /usr), and has a
// home for the copy; an installed build always takes the copy, started from the first
// system-wide default in $XDG_CONFIG_DIRS (/etc/xdg), else from the file beside.
// Choosing may open the file beside for writing (the usual case): that descriptor is left
// in Found, so that the caller locks it without opening it again.
struct Location {
    std::string File, Seed;
    WalkPath Walk;
    Resolved Found;
};
Location Locate(const std::string& Beside, const Environment& Env);

// Makes the folders of a path that are missing, each for this user alone.
bool MakeFolders(const std::string& Folder);

// Whether a symbolic link (what fstat says of it) in a folder (what fstat says of it) may
// be followed by the user Player. A link of that user's or root's is followed anywhere.
// Another's only in a folder of that user's or root's that no one else may write (where
// only they could have put it): a folder that others may write, or one that another user
// owns (which is his to fill, whatever its mode), holds links that must not lead the
// player's program to rewrite the player's own files.
bool MayFollowLink(const struct stat& Link, const struct stat& Folder, uid_t Player);

enum class WalkResult { Found, Refused, Failed };

// Walks Rest, a path under the folder Start, one name at a time from a folder held open:
// each name is opened with openat(O_PATH | O_NOFOLLOW), and a symbolic link is followed
// only when MayFollowLink allows it, its owner taken from that very descriptor (fstat)
// and its target read through it (readlinkat), so that a link swapped between the check
// and the use (a TOCTOU race) is never followed. A link's target is walked the same way, from "/"
// or from the link's folder, so the rule holds for every link on the way, at the folder that holds
// it. With MakeMissing, a missing folder on the way is made, for this user alone. With OpenFlags
// (-1: none), the file found is opened with them (and O_NOFOLLOW), by the one openat that
// also tells it from a link (ELOOP). Refused: a link that may not be followed (errno EACCES);
// Failed: anything else that stops the walk (no such folder, a loop), errno telling which.
WalkResult Walk(const WalkPath& Path, bool MakeMissing, Resolved& Out, int OpenFlags = -1);
WalkResult Walk(const std::string& Start, const std::string& Rest, bool MakeMissing, Resolved& Out);

} // namespace IniStore
