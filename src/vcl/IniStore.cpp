// File descriptors, regular files and path pieces for the settings store.
#include "vcl/IniStore.h"
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace IniStore {

void UniqueFd::Reset() {
    // Released on the way out of a failed call: the call's errno is what tells why.
    const int error = errno;
    if (fd >= 0) ::close(fd);
    fd = -1;
    errno = error;
}

UniqueFd OpenPlainFile(int Dir, const char* Path, int Flags, struct stat& Info) {
    UniqueFd fd(::openat(Dir, Path, Flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!fd || ::fstat(fd.Get(), &Info) != 0) return {};
    if (!S_ISREG(Info.st_mode)) {
        errno = S_ISDIR(Info.st_mode) ? EISDIR : EINVAL; // a pipe, socket or device
        return {};
    }
    return fd;
}

bool StatPlain(int Dir, const std::string& Name, struct stat& Info) {
    return ::fstatat(Dir, Name.c_str(), &Info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(Info.st_mode);
}

bool SameFile(const struct stat& A, const struct stat& B) {
    return A.st_dev == B.st_dev && A.st_ino == B.st_ino;
}

std::string FolderOf(const std::string& Path) {
    const size_t slash = Path.rfind('/');
    return slash == std::string::npos ? "." : Path.substr(0, std::max<size_t>(slash, 1));
}

std::string BaseOf(const std::string& Path) {
    const size_t slash = Path.rfind('/');
    return slash == std::string::npos ? Path : Path.substr(slash + 1);
}

} // namespace IniStore
