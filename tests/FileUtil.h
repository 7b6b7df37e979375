#pragma once
// Files and processes for the settings file tests.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>
#include <vector>

inline std::string ReadAll(const std::filesystem::path& Path) {
    std::ifstream in(Path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The folder's entries, by name, sorted.
inline std::vector<std::string> Listing(const std::filesystem::path& Folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(Folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

inline void WriteAll(const std::filesystem::path& Path, const std::string& Text) {
    std::ofstream(Path, std::ios::binary) << Text;
}

// The child's exit code, or -1 when it did not exit.
inline int WaitForChild(pid_t Pid) {
    int status = 0;
    if (Pid < 0 || waitpid(Pid, &status, 0) != Pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs Body in a child process; its exit code, or -1 when it did not exit.
inline int RunInChild(const std::function<int()>& Body) {
    pid_t pid = fork();
    if (pid == 0) _exit(Body());
    return WaitForChild(pid);
}

// Runs Body in a child process that has given up root (root may write anything).
inline int RunUnprivileged(const std::function<int()>& Body) {
    return RunInChild([&] {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) return 100;
        return Body();
    });
}

// A scratch folder of the test's own under $TMPDIR, removed with everything in it when it
// goes: names that are no valid text and folders that were made read-only included.
class ScratchDir {
  public:
    ScratchDir() {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern =
            std::string(tmp && tmp[0] ? tmp : "/tmp") + "/slide-puzzle-test-XXXXXX";
        if (::mkdtemp(pattern.data())) path = pattern;
    }
    ~ScratchDir() {
        if (path.empty()) return;
        std::error_code error;
        ::chmod(path.c_str(), 0700);
        for (auto it = std::filesystem::recursive_directory_iterator(path, error);
             !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error))
            if (it->is_directory(error) && !it->is_symlink(error))
                ::chmod(it->path().c_str(), 0700);
        std::filesystem::remove_all(path, error);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    bool Valid() const { return !path.empty(); }
    const std::filesystem::path& Path() const { return path; }

  private:
    std::filesystem::path path;
};
