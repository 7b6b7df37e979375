#pragma once
// Files and processes for the settings file tests.
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

inline std::string ReadAll(const std::filesystem::path& Path) {
    std::ifstream in(Path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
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
