#pragma once
// What the three parts of the settings store share: file descriptors, plain files and the
// pieces of a path. IniLocation.h says where the file is and walks to it, IniLock.h locks
// it, IniWrite.h gives it its new text. Paths are the bytes the system gave. Private to the
// platform layer.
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

// What stat says of Name in Dir, a plain file there (not a link to one).
bool StatPlain(int Dir, const std::string& Name, struct stat& Info);

bool SameFile(const struct stat& A, const struct stat& B);

// The folder part of a path ("." for a bare name), and its last part.
std::string FolderOf(const std::string& Path);
std::string BaseOf(const std::string& Path);

} // namespace IniStore
