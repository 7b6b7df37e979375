#pragma once
// What the three parts of the settings store share: file descriptors, regular files and the
// pieces of a path. IniLocation.h says where the file is and walks to it, IniLock.h locks
// it, IniWrite.h gives it its new text. Paths are the bytes the system gave. Private to the
// platform layer.
#include <string>
#include <sys/stat.h>
#include <utility>

namespace IniStore {

// A file descriptor, closed when it goes; closing leaves errno as it was.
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

// A regular file opened with Flags (O_NONBLOCK, O_NOCTTY and O_CLOEXEC added): a device
// or a FIFO could feed us without end, and opening a FIFO would wait for a writer. An
// invalid descriptor when it cannot be opened, errno telling why: openat's or fstat's,
// EISDIR for a directory, EINVAL for anything else that is no regular file.
UniqueFd OpenPlainFile(int Dir, const char* Path, int Flags, struct stat& Info);

// fstatat(AT_SYMLINK_NOFOLLOW) of Name in Dir, when that is a regular file (not a symbolic
// link to one).
bool StatPlain(int Dir, const std::string& Name, struct stat& Info);

bool SameFile(const struct stat& A, const struct stat& B);

// The folder part of a path ("." for a bare name), and its last part.
std::string FolderOf(const std::string& Path);
std::string BaseOf(const std::string& Path);

} // namespace IniStore
