// Where the settings file is, and the walk to it.
#include "vcl/IniLocation.h"
#include <cerrno>
#include <cstdlib>
#include <deque>
#include <fcntl.h>
#include <pwd.h>
#include <string_view>
#include <unistd.h>
#include <vector>

#ifndef SLIDE_SETTINGS_FOLDER
#error "SLIDE_SETTINGS_FOLDER names the folder the settings go in under a config home"
#endif

namespace IniStore {

namespace {

// The program's own folder under a config home, given by the build.
constexpr std::string_view ProductFolder = SLIDE_SETTINGS_FOLDER;

// Whether this user may write the file at Path, a regular file.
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

// The per-user copy's path under the config home: <product folder>/<the file's name>.
std::string PerUserRest(const std::string& Beside) {
    return std::string(ProductFolder) + "/" + BaseOf(Beside);
}

// The system-wide default for a settings file: <dir>/<product folder>/<the file's name>
// in the first folder of $XDG_CONFIG_DIRS (/etc/xdg when unset) that has one. Empty when
// none has.
std::string SystemDefaultPath(const std::string& Beside, const Environment& Env) {
    const char* dirs = Env.Variable("XDG_CONFIG_DIRS");
    const std::string list = dirs && dirs[0] ? dirs : "/etc/xdg";
    for (size_t from = 0; from <= list.size();) {
        size_t to = list.find(':', from);
        if (to == std::string::npos) to = list.size();
        const std::string dir = list.substr(from, to - from);
        from = to + 1;
        if (dir.empty() || dir[0] != '/') continue; // relative entries are not taken
        const std::string path = dir + "/" + PerUserRest(Beside);
        struct stat info {};
        if (::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) return path;
    }
    return {};
}

void UsePerUserCopy(Location& Where, const std::string& Beside, const std::string& Home) {
    Where.Walk = {Home, PerUserRest(Beside)};
    Where.File = Home + "/" + Where.Walk.Rest;
}

} // namespace

bool& InstalledBuild() {
#ifdef SLIDE_INSTALLED_BUILD
    static bool installed = true;
#else
    static bool installed = false;
#endif
    return installed;
}

Environment Environment::Current() {
    return {InstalledBuild(), [](const char* Name) -> const char* { return std::getenv(Name); },
            []() -> const char* {
                const passwd* entry = ::getpwuid(::getuid());
                return entry ? entry->pw_dir : nullptr;
            }};
}

std::string ConfigHome(const Environment& Env) {
    if (const char* config = Env.Variable("XDG_CONFIG_HOME"); config && config[0] == '/')
        return config;
    const char* userHome = Env.Variable("HOME");
    if (!userHome || userHome[0] != '/') userHome = Env.AccountHome();
    if (!userHome || userHome[0] != '/') return {};
    return std::string(userHome) + "/.config";
}

Location Locate(const std::string& Beside, const Environment& Env) {
    Location where;
    where.File = Beside;
    where.Walk = {FolderOf(Beside), BaseOf(Beside)};
    if (Env.Installed) {
        // Nothing is ever written under the install prefix: the player's own copy, which
        // starts from the system-wide default, or else from the file beside the program.
        // Without a home for the copy, the file beside stands alone, and is never written.
        const std::string home = ConfigHome(Env);
        where.Seed = home.empty() ? std::string() : SystemDefaultPath(Beside, Env);
        if (where.Seed.empty()) where.Seed = Beside;
        if (!home.empty()) UsePerUserCopy(where, Beside, home);
        return where;
    }
    // Usually the file is there and may be written: the descriptor the walk opens it with
    // serves.
    if (Walk(where.Walk, false, where.Found, O_RDWR) == WalkResult::Found && where.Found.File)
        return where;
    where.Found = {};
    if (FolderRefusesNewFiles(FolderOf(Beside)) && !WritablePlainFile(Beside)) {
        if (const std::string home = ConfigHome(Env); !home.empty()) {
            where.Seed = Beside;
            UsePerUserCopy(where, Beside, home);
        }
    }
    return where;
}

bool MakeFolders(const std::string& Folder) {
    struct stat info {};
    if (::stat(Folder.c_str(), &info) == 0) {
        if (!S_ISDIR(info.st_mode)) errno = ENOTDIR;
        return S_ISDIR(info.st_mode);
    }
    if (errno != ENOENT || Folder == "/" || Folder == ".") return false;
    if (!MakeFolders(FolderOf(Folder))) return false;
    return ::mkdir(Folder.c_str(), 0700) == 0 || errno == EEXIST;
}

bool MayFollowLink(const struct stat& Link, const struct stat& Folder, uid_t Player) {
    if (Link.st_uid == Player || Link.st_uid == 0) return true;
    // Another user's folder is his to fill, whatever its mode; in the player's or root's,
    // only its owner (and root) can put a link where no one else may write.
    const bool trustedFolder = Folder.st_uid == Player || Folder.st_uid == 0;
    return trustedFolder && (Folder.st_mode & (S_IWGRP | S_IWOTH)) == 0;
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

// The target of the link open as Fd (an O_PATH descriptor of the link itself); empty when it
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
        if (target.size() >= 65536) {
            errno = ENAMETOOLONG;
            return {};
        }
        target.resize(target.size() * 2);
    }
}

} // namespace

WalkResult Walk(const WalkPath& Path, bool MakeMissing, Resolved& Out, int OpenFlags) {
    UniqueFd dir(::open(Path.Start.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!dir) return WalkResult::Failed;
    std::deque<std::string> left;
    PushNames(Path.Rest, left);
    if (left.empty()) {
        errno = EISDIR; // the path names the folder itself
        return WalkResult::Failed;
    }
    const int openFlags = O_PATH | O_NOFOLLOW | O_CLOEXEC;
    auto found = [&](std::string Name) {
        Out.Dir = std::move(dir);
        Out.Name = std::move(Name);
        return WalkResult::Found;
    };
    for (int hops = 0; !left.empty();) {
        std::string name = std::move(left.front());
        left.pop_front();
        const bool last = left.empty();
        if (last && OpenFlags != -1) {
            // The file itself, opened as asked; only a link (ELOOP) is looked at again.
            Out.File = OpenPlainFile(dir.Get(), name.c_str(), OpenFlags | O_NOFOLLOW, Out.Info);
            if (Out.File || errno != ELOOP) return found(std::move(name));
        }
        UniqueFd here(::openat(dir.Get(), name.c_str(), openFlags));
        if (!here && errno == ENOENT && !last && MakeMissing &&
            (::mkdirat(dir.Get(), name.c_str(), 0700) == 0 || errno == EEXIST))
            here = UniqueFd(::openat(dir.Get(), name.c_str(), openFlags));
        if (!here) {
            if (errno != ENOENT || !last) return WalkResult::Failed;
            return found(std::move(name));
        }
        struct stat info {};
        if (::fstat(here.Get(), &info) != 0) return WalkResult::Failed;
        if (S_ISLNK(info.st_mode)) {
            // The owner checked is that of the link whose target is read: both come from
            // this one O_PATH descriptor of it (fstat, then readlinkat).
            struct stat folder {};
            if (++hops > 40) errno = ELOOP;
            if (hops > 40 || ::fstat(dir.Get(), &folder) != 0) return WalkResult::Failed;
            if (!MayFollowLink(info, folder, ::geteuid())) {
                errno = EACCES; // as the kernel's protected_symlinks refuses one
                return WalkResult::Refused;
            }
            const std::string target = LinkTarget(here.Get());
            if (target.empty()) return WalkResult::Failed;
            if (target.front() == '/')
                dir = UniqueFd(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
            PushNames(target, left);
            if (dir && left.empty()) errno = EISDIR; // a link to "/" is no file
            if (!dir || left.empty()) return WalkResult::Failed;
            continue;
        }
        if (last) return found(std::move(name));
        if (!S_ISDIR(info.st_mode)) {
            errno = ENOTDIR;
            return WalkResult::Failed;
        }
        dir = std::move(here);
    }
    return WalkResult::Failed;
}

WalkResult Walk(const std::string& Start, const std::string& Rest, bool MakeMissing,
                Resolved& Out) {
    return Walk(WalkPath{Start, Rest}, MakeMissing, Out);
}

} // namespace IniStore
