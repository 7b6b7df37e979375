#pragma once
// Files and processes for the settings file tests.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <string>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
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

// From now on, in this process and all its threads, the system call Nr fails with Error,
// or kills the process when Error is 0; with Arg, only when that argument (its low 32
// bits) has every bit of Bits set. For a child process that plays a system without some
// feature, or that must never make some call.
inline bool RefuseSyscall(long Nr, int Error, int Arg = -1, std::uint32_t Bits = 0) {
#if defined(__x86_64__)
    constexpr std::uint32_t Arch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
    constexpr std::uint32_t Arch = AUDIT_ARCH_AARCH64;
#else
    return false;
#endif
    const std::uint32_t action =
        Error == 0 ? SECCOMP_RET_KILL_PROCESS
                   : SECCOMP_RET_ERRNO | (static_cast<std::uint32_t>(Error) & SECCOMP_RET_DATA);
    const std::uint32_t argLow =
        static_cast<std::uint32_t>(offsetof(seccomp_data, args) + 8 * (Arg < 0 ? 0 : Arg));
    std::vector<sock_filter> code = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, Arch, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<std::uint32_t>(Nr), 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    if (Arg >= 0) {
        code.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, argLow));
        code.push_back(BPF_STMT(BPF_ALU | BPF_AND | BPF_K, Bits));
        code.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, Bits, 1, 0));
        code.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    }
    code.push_back(BPF_STMT(BPF_RET | BPF_K, action));
    sock_fprog program{static_cast<unsigned short>(code.size()), code.data()};
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           ::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_TSYNC, &program) ==
               0;
}

// A system without unnamed files (O_TMPFILE), as some file systems are, for this process.
inline bool RefuseUnnamedFiles() {
    constexpr std::uint32_t unnamed = 020000000; // __O_TMPFILE, without O_DIRECTORY
#ifdef SYS_open
    if (!RefuseSyscall(SYS_open, EOPNOTSUPP, 1, unnamed)) return false;
#endif
    return RefuseSyscall(SYS_openat, EOPNOTSUPP, 2, unnamed);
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
