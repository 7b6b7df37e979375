// The settings file among others: links planted by another user in a folder others may
// write, a lock held by another instance or by another program, instances of the program writing
// without the lock, whatever stands at a temporary file's name, and a group the player chose.
#include "FileUtil.h"
#include "vcl/IniFiles.h"
#include "vcl/IniLocation.h"
#include "vcl/IniLock.h"
#include "vcl/IniWrite.h"
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <gtest/gtest.h>
#include <iterator>
#include <optional>
#include <poll.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Users of the tests run as root: the player, another user, and the owner of a folder the
// two share. None needs to exist to own a file.
constexpr uid_t Player = 65534, OtherUser = 4242, Lead = 4343;

bool IsRoot() {
    return geteuid() == 0;
}

class SharedTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.Valid());
        fs::permissions(Dir(), fs::perms::all);
    }
    fs::path Dir() const { return dir.Path(); }
    // The player's private Home, and Shared, the player's folder that a group may write
    // (setgid, 2775).
    static void MakePlayersFolders(const fs::path& Home, const fs::path& Shared) {
        fs::create_directory(Home);
        fs::create_directory(Shared);
        ASSERT_EQ(::chown(Home.c_str(), Player, Player), 0);
        ASSERT_EQ(::chown(Shared.c_str(), Player, Player), 0);
        ASSERT_EQ(::chmod(Shared.c_str(), 02775), 0);
    }

    ScratchDir dir;
};

// A process that takes the lock on the file and keeps it until it goes; with Retake, it
// takes the lock again on each new file put in the old one's place, as a program bent
// on it would.
class ForeignLock {
  public:
    explicit ForeignLock(const fs::path& File, bool Retake = false) {
        int ready[2];
        if (::pipe(ready) != 0) return;
        pid = fork();
        if (pid == 0) {
            for (bool first = true;; first = false) {
                const int fd = ::open(File.c_str(), O_RDONLY);
                struct stat locked {
                }, now{};
                if (fd < 0 || ::flock(fd, LOCK_EX) != 0 || ::fstat(fd, &locked) != 0) _exit(1);
                if (first && ::write(ready[1], "x", 1) != 1) _exit(1);
                if (!Retake) ::pause();
                while (::stat(File.c_str(), &now) == 0 && now.st_ino == locked.st_ino)
                    ::usleep(500);
                ::close(fd);
            }
        }
        char c = 0;
        held = ::read(ready[0], &c, 1) == 1;
        ::close(ready[0]);
        ::close(ready[1]);
    }
    ~ForeignLock() {
        if (pid <= 0) return;
        ::kill(pid, SIGKILL);
        WaitForChild(pid);
    }
    ForeignLock(const ForeignLock&) = delete;
    ForeignLock& operator=(const ForeignLock&) = delete;
    bool Held() const { return held; }

  private:
    pid_t pid = -1;
    bool held = false;
};

// A holder that takes the lock on the file (whichever is at its path then) and lets it
// go, when told: another program; another user who may only read the file and marks it as
// well as that lets him, to pass for an instance; or another instance (through the same
// lock, marked as an instance's) that was stopped while it held it.
class SwitchedLock {
  public:
    enum Holder { Program, Reader, Instance };
    SwitchedLock(const fs::path& File, Holder Who) {
        if (::pipe(orders) != 0 || ::pipe(answers) != 0) return;
        pid = fork();
        if (pid == 0) {
            int fd = -1;
            std::optional<IniStore::Lock> instances;
            char order = 0;
            while (::read(orders[0], &order, 1) == 1) {
                struct stat now {};
                if (order == 't' && Who == Instance) {
                    instances.emplace();
                    IniStore::Resolved where;
                    if (IniStore::Walk(File.parent_path().string(), File.filename().string(), false,
                                       where) != IniStore::WalkResult::Found)
                        _exit(1);
                    instances->Hold(where.Dir.Get(), where.Name, now);
                    if (!instances->Holding()) _exit(1);
                } else if (order == 't') {
                    fd = ::open(File.c_str(), O_RDONLY);
                    if (fd < 0 || ::flock(fd, LOCK_EX) != 0) _exit(1);
                    struct flock mark {};
                    mark.l_type = F_RDLCK;
                    mark.l_whence = SEEK_SET;
                    mark.l_start = IniStore::InstanceMarkAt;
                    mark.l_len = 1;
                    if (Who == Reader && ::fcntl(fd, F_OFD_SETLK, &mark) != 0) _exit(1);
                } else {
                    instances.reset();
                    ::close(fd);
                }
                if (::write(answers[1], &order, 1) != 1) _exit(1);
            }
            _exit(0);
        }
    }
    ~SwitchedLock() {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            WaitForChild(pid);
        }
        for (int fd : {orders[0], orders[1], answers[0], answers[1]})
            if (fd >= 0) ::close(fd);
    }
    SwitchedLock(const SwitchedLock&) = delete;
    SwitchedLock& operator=(const SwitchedLock&) = delete;
    bool Take() { return Order('t'); }
    bool Release() { return Order('r'); }

  private:
    bool Order(char Order) {
        char answer = 0;
        return ::write(orders[1], &Order, 1) == 1 && ::read(answers[0], &answer, 1) == 1;
    }
    pid_t pid = -1;
    int orders[2] = {-1, -1}, answers[2] = {-1, -1};
};

// ---- links

struct stat Shaped(mode_t Mode, uid_t Owner) {
    struct stat info {};
    info.st_mode = Mode;
    info.st_uid = Owner;
    return info;
}

// The rule alone, for every kind of folder and owner of the link.
// A settings file that is a link, in a folder of some kind: whether it is followed.
struct LinkCase {
    const char* what;
    mode_t folderMode;
    uid_t folderOwner, linkOwner;
    bool follow;
};

TEST(FollowingALink, IsAllowedByTheOwnersOfTheLinkAndItsFolder) {
    const LinkCase cases[] = {
        {"sticky and world-writable (/tmp), another user's link", S_IFDIR | 01777, 0, OtherUser,
         false},
        {"sticky and world-writable, the player's own link", S_IFDIR | 01777, 0, Player, true},
        {"sticky and world-writable, root's link", S_IFDIR | 01777, 0, 0, true},
        {"world-writable, not sticky, another user's link", S_IFDIR | 0777, Lead, OtherUser, false},
        {"world-writable, not sticky, its owner's link", S_IFDIR | 0777, Lead, Lead, false},
        {"a group's folder (2775), another user's link", S_IFDIR | 02775, Lead, OtherUser, false},
        {"a group's folder (2775), its owner's link", S_IFDIR | 02775, Lead, Lead, false},
        {"the player's group folder (2775), another user's link", S_IFDIR | 02775, Player,
         OtherUser, false},
        {"the player's group folder (2775), root's link", S_IFDIR | 02775, Player, 0, true},
        {"sticky, group-writable (1770), another user's link", S_IFDIR | 01770, Lead, OtherUser,
         false},
        {"the player's own folder (0700), the player's link", S_IFDIR | 0700, Player, Player, true},
        {"the player's own folder (0755), a link of another", S_IFDIR | 0755, Player, OtherUser,
         true},
        {"root's folder (0755), a link of another", S_IFDIR | 0755, 0, OtherUser, true},
        {"a neighbour's own folder (0755), his link", S_IFDIR | 0755, OtherUser, OtherUser, false},
        {"a neighbour's own folder (0755), a link of a third user", S_IFDIR | 0755, Lead, OtherUser,
         false},
        {"a neighbour's own folder (0755), the player's link", S_IFDIR | 0755, OtherUser, Player,
         true},
        {"a neighbour's own folder (0755), root's link", S_IFDIR | 0755, OtherUser, 0, true},
        {"a neighbour's sticky folder (1755), his link", S_IFDIR | 01755, Lead, Lead, false},
    };
    for (const LinkCase& c : cases)
        EXPECT_EQ(IniStore::MayFollowLink(Shaped(S_IFLNK | 0777, c.linkOwner),
                                          Shaped(c.folderMode, c.folderOwner), Player),
                  c.follow)
            << c.what;
}

// The player starts and closes the game with a settings file that is a link to a file of
// the player's own outside the folder: what the link's and the folder's owners allow is
// read and written through it; otherwise reads give the defaults, the write is refused
// with the settings file's path, and nothing changes outside the folder.
TEST_F(SharedTest, AnotherUsersLinkLeadsNowhere) {
    if (!IsRoot()) GTEST_SKIP() << "links of other users are made by root";
    const fs::path home = Dir() / "home";
    fs::create_directory(home);
    ASSERT_EQ(::chown(home.c_str(), Player, Player), 0);
    const fs::path own = home / "own.conf";
    const std::string ownText = "[Options]\nSlide Size=6\n; the player's own file\n";
    const LinkCase cases[] = {
        {"/tmp-like, another user's link", 01777, 0, OtherUser, false},
        {"/tmp-like, the player's own link", 01777, 0, Player, true},
        {"a group's folder, another user's link", 02775, Lead, OtherUser, false},
        {"a group's folder, its owner's link", 02775, Lead, Lead, false},
        {"the player's group folder, root's link", 02775, Player, 0, true},
        {"world-writable, not sticky, another user's link", 0777, 0, OtherUser, false},
        {"world-writable, root's link", 0777, 0, 0, true},
    };
    int n = 0;
    for (const LinkCase& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path folder = Dir() / ("shared" + std::to_string(n++));
        fs::create_directory(folder);
        ASSERT_EQ(::chown(folder.c_str(), c.folderOwner, c.folderOwner), 0);
        ASSERT_EQ(::chmod(folder.c_str(), c.folderMode), 0);
        WriteAll(own, ownText);
        ASSERT_EQ(::chown(own.c_str(), Player, Player), 0);
        const fs::path settings = folder / "settings.ini";
        fs::create_symlink(own, settings);
        ASSERT_EQ(::lchown(settings.c_str(), c.linkOwner, c.linkOwner), 0);

        const int code = RunInChild([&] {
            if (setgid(Player) != 0 || setuid(Player) != 0) return 100;
            TIniFile ini(settings.string());
            if (ini.ReadInteger("Options", "Slide Size", 3) != (c.follow ? 6 : 3)) return 1;
            try {
                ini.WriteInteger("Options", "Slide Size", 4);
                return c.follow ? 0 : 2;
            } catch (const Exception& e) {
                if (c.follow) return 3;
                return e.Message() ==
                               "Unable to write to " + settings.string() + ": Permission denied"
                           ? 0
                           : 4;
            }
        });
        EXPECT_EQ(code, 0) << "1: read wrong, 2: the write went through, 3: the write was "
                              "refused, 4: another message";
        const std::string now = ReadAll(own);
        if (c.follow) {
            EXPECT_EQ(now, "[Options]\nSlide Size=4\n; the player's own file\n");
        } else {
            EXPECT_EQ(now, ownText) << "the player's own file was changed";
        }
        EXPECT_TRUE(fs::is_symlink(settings));
        EXPECT_EQ(Listing(folder), std::vector<std::string>{"settings.ini"});
        EXPECT_EQ(Listing(home), std::vector<std::string>{"own.conf"});
    }
}

// Where a link stands on the way to the per-user copy
// (<config home>/slide-puzzle/settings.ini, the config home being where the walk
// starts): in place of the program's folder, in place of the file, as the second link of
// a chain that starts with the player's own link, or as a folder in the path a link of
// the player's points to.
enum class LinkAt { ProgramFolder, File, SecondOfChain, FolderInTarget };

// The player's settings reached through a link of some owner, held by a folder of some
// kind, at each place on the way: the rule holds at the folder that holds each link, and
// a link that may not be followed leaves the player's file as it was (reads give the
// default, the write is refused). A folder of a neighbour's own (0755, in the player's
// group folder or in root's sticky one) is his to fill: only the player's and root's links
// in it are followed.
TEST_F(SharedTest, EveryLinkOnTheWayIsCheckedInTheFolderThatHoldsIt) {
    if (!IsRoot()) GTEST_SKIP() << "links of other users are made by root";
    struct Holder {
        const char* what;
        mode_t mode;
        uid_t owner;
        mode_t outerMode; // of the folder it stands in, when that matters (else 0)
        uid_t outerOwner;
    };
    const Holder holders[] = {
        {"a folder only its owner writes (0755)", 0755, Lead, 0, 0},
        {"a group's folder (2775)", 02775, Lead, 0, 0},
        {"a sticky world-writable folder (1777)", 01777, 0, 0, 0},
        {"a neighbour's folder (0755) in the player's group folder (2775)", 0755, OtherUser, 02775,
         Player},
        {"a neighbour's folder (0755) in root's sticky folder (1777)", 0755, OtherUser, 01777, 0},
    };
    const struct {
        const char* what;
        LinkAt at;
    } places[] = {
        {"the program's folder", LinkAt::ProgramFolder},
        {"the file", LinkAt::File},
        {"the second link of a chain", LinkAt::SecondOfChain},
        {"a folder in a link's target", LinkAt::FolderInTarget},
    };
    const std::string ownText = "[Options]\nSlide Size=6\n; the player's own file\n";
    int n = 0;
    for (const auto& place : places)
        for (const Holder& holder : holders) {
            const struct {
                const char* what;
                uid_t uid;
            } owners[] = {{"the player", Player},
                          {"root", 0},
                          {"the folder's owner", holder.owner},
                          {"another user", holder.owner == OtherUser ? Lead : OtherUser}};
            for (const auto& owner : owners) {
                SCOPED_TRACE(std::string(place.what) + ", in " + holder.what + ", a link of " +
                             owner.what);
                const bool trustedFolder = holder.owner == Player || holder.owner == 0;
                const bool follow = owner.uid == Player || owner.uid == 0 ||
                                    (trustedFolder && (holder.mode & 022) == 0);
                const fs::path root = Dir() / ("case" + std::to_string(n++));
                const fs::path config = root / "config", program = root / "program";
                const fs::path own = root / "own", outer = root / "outer";
                const fs::path shared = outer / "shared";
                for (const fs::path& p : {root, config, program, own, outer, shared})
                    fs::create_directory(p);
                fs::create_directory(own / "slide-puzzle");
                WriteAll(own / "slide-puzzle" / "settings.ini", ownText);
                for (const fs::path& p :
                     {config, own, own / "slide-puzzle", own / "slide-puzzle" / "settings.ini"})
                    ASSERT_EQ(::chown(p.c_str(), Player, Player), 0);
                ASSERT_EQ(::chown(shared.c_str(), holder.owner, holder.owner), 0);
                ASSERT_EQ(::chmod(shared.c_str(), holder.mode), 0);
                if (holder.outerMode != 0) {
                    // The folder the holder stands in; the config home itself when the link
                    // is in place of the file.
                    const fs::path& in = place.at == LinkAt::File ? config : outer;
                    ASSERT_EQ(::chown(in.c_str(), holder.outerOwner, holder.outerOwner), 0);
                    ASSERT_EQ(::chmod(in.c_str(), holder.outerMode), 0);
                }
                // The link under test: in "shared", of the owner of the case.
                auto plant = [&](const fs::path& Target, const fs::path& Link) {
                    fs::create_symlink(Target, Link);
                    ASSERT_EQ(::lchown(Link.c_str(), owner.uid, owner.uid), 0);
                };
                // A link of the player's own, in a folder of the player's.
                auto own_link = [&](const fs::path& Target, const fs::path& Link) {
                    fs::create_symlink(Target, Link);
                    ASSERT_EQ(::lchown(Link.c_str(), Player, Player), 0);
                };
                fs::path start = config;
                switch (place.at) {
                case LinkAt::ProgramFolder:
                    start = shared;
                    plant(own / "slide-puzzle", shared / "slide-puzzle");
                    break;
                case LinkAt::File:
                    fs::rename(shared, config / "slide-puzzle");
                    plant(own / "slide-puzzle" / "settings.ini",
                          config / "slide-puzzle" / "settings.ini");
                    break;
                case LinkAt::SecondOfChain:
                    fs::create_directory(config / "slide-puzzle");
                    ASSERT_EQ(::chown((config / "slide-puzzle").c_str(), Player, Player), 0);
                    ASSERT_EQ(::chmod((config / "slide-puzzle").c_str(), 0700), 0);
                    own_link(shared / "hop.ini", config / "slide-puzzle" / "settings.ini");
                    plant(own / "slide-puzzle" / "settings.ini", shared / "hop.ini");
                    break;
                case LinkAt::FolderInTarget:
                    fs::create_directory(config / "slide-puzzle");
                    ASSERT_EQ(::chown((config / "slide-puzzle").c_str(), Player, Player), 0);
                    own_link(shared / "sub" / "settings.ini",
                             config / "slide-puzzle" / "settings.ini");
                    plant(own / "slide-puzzle", shared / "sub");
                    break;
                }
                const int code = RunInChild([&] {
                    if (setgid(Player) != 0 || setuid(Player) != 0) return 100;
                    IniStore::InstalledBuild() = true;
                    setenv("XDG_CONFIG_HOME", start.c_str(), 1);
                    setenv("XDG_CONFIG_DIRS", (root / "none").c_str(), 1);
                    TIniFile ini((program / "settings.ini").string());
                    if (ini.ReadInteger("Options", "Slide Size", 3) != (follow ? 6 : 3)) return 1;
                    try {
                        ini.WriteInteger("Options", "Slide Size", 4);
                        return follow ? 0 : 2;
                    } catch (const Exception&) {
                        return follow ? 3 : 0;
                    }
                });
                EXPECT_EQ(code, 0) << "1: read wrong, 2: the write went through, 3: the "
                                      "write was refused";
                EXPECT_EQ(ReadAll(own / "slide-puzzle" / "settings.ini"),
                          follow ? "[Options]\nSlide Size=4\n; the player's own file\n" : ownText);
                EXPECT_EQ(Listing(program), std::vector<std::string>{});
                // Nothing made or taken beside the player's file.
                EXPECT_EQ(Listing(own / "slide-puzzle"), std::vector<std::string>{"settings.ini"});
            }
        }
}

// The player's own link in a group's folder, swapped again and again with another user's
// link to another file of the player's (an atomic exchange of the two names) while the
// program writes through it: each write lands in the file the player's link names, or
// is refused, and the other user's target is never touched.
TEST_F(SharedTest, ALinkSwappedWhileItIsUsedIsNeverFollowedToTheOtherUsersTarget) {
    if (!IsRoot()) GTEST_SKIP() << "links of other users are made by root";
    const fs::path home = Dir() / "home", shared = Dir() / "shared";
    ASSERT_NO_FATAL_FAILURE(MakePlayersFolders(home, shared));
    const std::string secretText = "the player's secret\n";
    WriteAll(home / "real.ini", "[Options]\nSlide Size=5\n");
    WriteAll(home / "secret.txt", secretText);
    for (const char* name : {"real.ini", "secret.txt"})
        ASSERT_EQ(::chown((home / name).c_str(), Player, Player), 0);
    const fs::path settings = shared / "settings.ini", other = shared / "swap";
    fs::create_symlink(home / "real.ini", settings);
    ASSERT_EQ(::lchown(settings.c_str(), Player, Player), 0);
    fs::create_symlink(home / "secret.txt", other);
    ASSERT_EQ(::lchown(other.c_str(), OtherUser, OtherUser), 0);

    const int code = RunInChild([&] {
        if (setgid(Player) != 0 || setuid(Player) != 0) return 100;
        std::atomic<bool> stop{false};
        std::thread swapper([&] {
            while (!stop)
                ::renameat2(AT_FDCWD, settings.c_str(), AT_FDCWD, other.c_str(), RENAME_EXCHANGE);
        });
        int written = 0;
        for (int round = 0; round < 3000; ++round) {
            try {
                TIniFile(settings.string()).WriteInteger("Options", "Slide Size", 3 + round % 6);
                ++written;
            } catch (const Exception&) {
            }
        }
        stop = true;
        swapper.join();
        return written > 0 ? 0 : 1;
    });
    EXPECT_EQ(code, 0) << "1: no write went through the player's own link";
    EXPECT_EQ(ReadAll(home / "secret.txt"), secretText);
    EXPECT_EQ(Listing(home), (std::vector<std::string>{"real.ini", "secret.txt"}));
}

// A read refused by the link rule (the other user's link stood there at that instant)
// gave the default; when the player's own link is back at the next write, that default
// must not replace the player's own value: the file is left alone for the run.
TEST_F(SharedTest, AfterARefusedReadTheFileIsLeftAlone) {
    if (!IsRoot()) GTEST_SKIP() << "links of other users are made by root";
    const fs::path home = Dir() / "home", shared = Dir() / "shared";
    ASSERT_NO_FATAL_FAILURE(MakePlayersFolders(home, shared));
    const std::string ownText = "[Options]\nSlide Size=5\n";
    WriteAll(home / "real.ini", ownText);
    ASSERT_EQ(::chown((home / "real.ini").c_str(), Player, Player), 0);
    const fs::path settings = shared / "settings.ini";
    fs::create_symlink(home / "real.ini", settings);
    ASSERT_EQ(::lchown(settings.c_str(), OtherUser, OtherUser), 0);
    const int code = RunInChild([&] {
        if (setgid(Player) != 0 || setuid(Player) != 0) return 100;
        if (TIniFile(settings.string()).ReadInteger("Options", "Slide Size", 3) != 3) return 1;
        // The player's own link in its place now.
        if (::unlink(settings.c_str()) != 0 ||
            ::symlink((home / "real.ini").c_str(), settings.c_str()) != 0)
            return 101;
        try {
            TIniFile(settings.string()).WriteInteger("Options", "Slide Size", 3);
            return 2;
        } catch (const Exception&) {
            return 0;
        }
    });
    EXPECT_EQ(code, 0) << "1: the other user's link was followed, 2: the default was written";
    EXPECT_EQ(ReadAll(home / "real.ini"), ownText);
}

// ---- a lock held elsewhere: by another instance of the program, or by another program for good

// A lock another instance of the program holds (one stopped with the lock, say) is waited for
// a short while; once given up, it is not waited for again until a routine has had it at
// once; and however often that happens, the waits of a run add up to three seconds at
// most, so that the third time it is not waited for at all. Another program's lock is
// waited for only until it is seen to be no instance's: it may be held for good, and the
// window would freeze. Every write still lands. (The file has a second name, so that it
// is written in place and the holder's lock stays on it.) The waits are counted, each
// with how it ended, never timed: their lengths are for make bench.
TEST_F(SharedTest, OnlyAnInstancesLockIsWaitedForAndAtMostThreeSecondsInARun) {
    using IniStore::WaitEnd;
    using Waits = std::vector<WaitEnd>;
    constexpr WaitEnd TimeUp = WaitEnd::TimeUp, Unmarked = WaitEnd::Unmarked;
    struct Case {
        SwitchedLock::Holder Who;
        const char* Name;
        Waits AfterEach[3]; // the run's waits after each of the three times the lock is held
    };
    const Case cases[] = {
        {SwitchedLock::Instance,
         "another instance of the program",
         {{TimeUp}, {TimeUp, TimeUp}, {TimeUp, TimeUp}}},
        {SwitchedLock::Program,
         "another program",
         {{Unmarked}, {Unmarked, Unmarked}, {Unmarked, Unmarked, Unmarked}}},
        {SwitchedLock::Reader,
         "a reader passing for an instance",
         {{Unmarked}, {Unmarked, Unmarked}, {Unmarked, Unmarked, Unmarked}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const fs::path settings = Dir() / "settings.ini";
        WriteAll(settings, "[Options]\nSlide Size=5\n");
        fs::create_hard_link(settings, Dir() / "second.ini");
        SwitchedLock other(settings, c.Who);
        // A child of its own, with the waits of a fresh run: they are counted for a whole
        // run of the program.
        const int code = RunInChild([&] {
            IniStore::ResetLockWaits();
            auto routine = [&](const std::function<void(TIniFile&)>& Body) {
                TIniFile ini(settings.string());
                Body(ini);
            };
            auto write = [](const char* Key, int Value) {
                return [=](TIniFile& Ini) { Ini.WriteInteger("Keys", Key, Value); };
            };
            auto waitsAre = [&](int Time) {
                const Waits& made = IniStore::WaitsMade();
                std::printf("after the lock was held %d times: %zu waits, ended", Time + 1,
                            made.size());
                for (WaitEnd end : made)
                    std::printf(" %s", end == TimeUp     ? "at the time limit"
                                       : end == Unmarked ? "unmarked"
                                                         : "otherwise");
                std::printf("\n");
                std::fflush(stdout);
                return made == c.AfterEach[Time];
            };
            if (!other.Take()) return 100;
            // The start-up's routines: the first may wait, the others do not.
            routine([](TIniFile& Ini) { Ini.ReadInteger("Options", "Slide Size", 3); });
            routine(write("a", 1));
            routine(write("b", 2));
            if (!waitsAre(0)) return 1;
            if (!other.Release()) return 100;
            routine(write("c", 3)); // a non-blocking attempt takes the lock
            if (!other.Take()) return 100;
            routine(write("d", 4));
            routine(write("e", 5));
            if (!waitsAre(1)) return 2;
            if (!other.Release()) return 100;
            routine(write("f", 6));
            if (!other.Take()) return 100;
            routine(write("g", 7));
            routine(write("h", 8));
            return waitsAre(2) ? 0 : 3;
        });
        EXPECT_EQ(code, 0) << "the waits differ from those expected after the lock was held "
                              "the first (1), second (2) or third (3) time";
        EXPECT_EQ(ReadAll(settings), "[Options]\nSlide Size=5\n\n[Keys]\na=1\nb=2\nc=3\nd=4\n"
                                     "e=5\nf=6\ng=7\nh=8\n");
        fs::remove(Dir() / "second.ini");
    }
}

// Another program that takes the lock again on each new file is waited for once, until
// its lock is seen to be no instance's, and never again: not at the start-up, nor at any
// size change or close after it.
TEST_F(SharedTest, AProgramTakingTheLockAgainAndAgainIsNotWaitedFor) {
    for (bool secondName : {false, true}) {
        SCOPED_TRACE(secondName ? "written in place" : "written by replacing");
        const fs::path settings = Dir() / "settings.ini";
        WriteAll(settings, "[Options]\nSlide Size=5\n");
        if (secondName) fs::create_hard_link(settings, Dir() / "second.ini");
        ForeignLock other(settings, true);
        ASSERT_TRUE(other.Held());
        const int code = RunInChild([&] {
            IniStore::ResetLockWaits();
            if (TIniFile(settings.string()).ReadInteger("Options", "Slide Size", 3) != 5) return 1;
            for (int size = 3; size <= 8; ++size)
                TIniFile(settings.string()).WriteInteger("Options", "Slide Size", size);
            TIniFile(settings.string()).WriteBool("Options", "SlideSound", false);
            TIniFile(settings.string()).WriteInteger("WindowPos\\SlideWindow", "Top", 10);
            const std::vector<IniStore::WaitEnd>& made = IniStore::WaitsMade();
            std::printf("nine routines waited %zu times\n", made.size());
            std::fflush(stdout);
            return made == std::vector{IniStore::WaitEnd::Unmarked} ? 0 : 2;
        });
        EXPECT_EQ(code, 0) << "1: read wrong, 2: waited other than once, until the lock was "
                              "seen to be no instance's";
        EXPECT_EQ(ReadAll(settings), "[Options]\nSlide Size=8\nSlideSound=0\n\n"
                                     "[WindowPos\\SlideWindow]\nTop=10\n");
        fs::remove(Dir() / "second.ini");
    }
}

// Instances of the program that all gave up the lock write at once: no write of one is
// refused because of another's, and no temporary file is left.
TEST_F(SharedTest, WritersWithoutTheLockDoNotMeet) {
    const fs::path settings = Dir() / "settings.ini";
    WriteAll(settings, "[Options]\nSlide Size=5\n");
    ForeignLock holder(settings, true);
    ASSERT_TRUE(holder.Held());
    constexpr int Instances = 8, Rounds = 25;
    std::vector<pid_t> children;
    for (int id = 0; id < Instances; ++id) {
        pid_t pid = fork();
        if (pid == 0) {
            int refused = 0;
            for (int i = 0; i < Rounds; ++i) {
                try {
                    TIniFile ini(settings.string());
                    ini.WriteInteger("Keys", "P" + std::to_string(id), i);
                    ini.WriteInteger("Options", "Slide Size", 3 + id % 6);
                } catch (const Exception&) {
                    ++refused;
                }
            }
            _exit(std::min(refused, 100));
        }
        children.push_back(pid);
    }
    for (pid_t pid : children)
        EXPECT_EQ(WaitForChild(pid), 0) << "writes refused";
    // Read in a child: the lock given up here, while the holder has it, would stay given
    // up in this process, and a later test's child would not wait for an instance's lock.
    const int size = RunInChild(
        [&] { return TIniFile(settings.string()).ReadInteger("Options", "Slide Size", 0); });
    EXPECT_TRUE(size >= 3 && size <= 8) << size;
    EXPECT_EQ(Listing(Dir()), std::vector<std::string>{"settings.ini"});
}

// ---- what stands at a temporary file's name

// A folder, a link, or another user's file at the name older instances used, in the
// player's own folder or a shared one: the write happens all the same, and nothing that
// was there is written through.
TEST_F(SharedTest, WhateverStandsAtTheTemporaryNameTheWriteHappens) {
    const fs::path outside = Dir() / "outside.txt";
    enum Thing { Folder, Link, OthersFile };
    struct Case {
        const char* what;
        Thing thing;
        mode_t folderMode;
        bool fileThere;
    } cases[] = {
        {"a folder, in the player's folder", Folder, 0755, true},
        {"a folder, no settings file yet", Folder, 0755, false},
        {"a folder, in a sticky shared folder", Folder, 01777, true},
        {"a link to a file outside", Link, 0755, true},
        {"a link to a file outside, no settings file yet", Link, 0755, false},
        {"another user's file, in a shared folder", OthersFile, 0777, true},
        {"another user's file, in a sticky folder", OthersFile, 01777, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.thing == OthersFile && !IsRoot()) continue; // only root makes another's file
        const fs::path folder = Dir() / ("f" + std::to_string(n++));
        fs::create_directory(folder);
        ASSERT_EQ(::chmod(folder.c_str(), c.folderMode), 0);
        const fs::path settings = folder / "settings.ini", temp = folder / "settings.ini.tmp";
        if (c.fileThere) WriteAll(settings, "[Options]\nSlide Size=5\n");
        WriteAll(outside, "not the settings\n");
        switch (c.thing) {
        case Folder:
            fs::create_directory(temp);
            break;
        case Link:
            fs::create_symlink(outside, temp);
            break;
        case OthersFile:
            WriteAll(temp, "another's\n");
            ASSERT_EQ(::chown(temp.c_str(), OtherUser, OtherUser), 0);
            ASSERT_EQ(::chmod(temp.c_str(), 0600), 0);
            break;
        }
        const int code = RunInChild([&] {
            // As root, the player is another user, for a file of the other user's to mean
            // anything.
            if (IsRoot() && c.thing == OthersFile) {
                if (c.fileThere && ::chown(settings.c_str(), Player, Player) != 0) return 100;
                if (setgid(Player) != 0 || setuid(Player) != 0) return 100;
            }
            try {
                TIniFile(settings.string()).WriteInteger("Options", "Slide Size", 7);
                TIniFile(settings.string()).WriteBool("Options", "SlideSound", false);
            } catch (const Exception&) {
                return 1;
            }
            return 0;
        });
        EXPECT_EQ(code, 0) << "the write was refused";
        EXPECT_EQ(ReadAll(settings), "[Options]\nSlide Size=7\nSlideSound=0\n");
        EXPECT_EQ(ReadAll(outside), "not the settings\n");
        if (c.thing == Folder) {
            EXPECT_TRUE(fs::is_directory(temp));
        }
        for (const std::string& name : Listing(folder))
            EXPECT_TRUE(name == "settings.ini" || name == "settings.ini.tmp") << name;
    }
}

// A write through a link makes and takes only files named after the settings file, in the
// folder of the file the walk ended at: never the target's own name with ".tmp" (a link to
// the player's ~/.gitconfig must not cost the player ~/.gitconfig.tmp), and never the
// target itself when its name is one of the settings file's temporary names, even when the
// write goes ahead without the lock (another program held it at the start).
TEST_F(SharedTest, AWriteThroughALinkMakesAndTakesOnlyFilesNamedAfterTheSettingsFile) {
    const struct {
        const char* what;
        const char* target;
        bool secondName, lockGivenUp;
    } cases[] = {
        {"a link to .gitconfig, replaced", ".gitconfig", false, false},
        {"a link to .gitconfig, written in place", ".gitconfig", true, false},
        {"a link to a file of the settings file's older temporary name", "settings.ini.tmp", false,
         false},
        {"a link to a file of the settings file's temporary naming, the lock given up",
         "settings.ini.tmp.0123456789ab", true, true},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path home = Dir() / ("home" + std::to_string(n)),
                       folder = Dir() / ("folder" + std::to_string(n));
        ++n;
        fs::create_directory(home);
        fs::create_directory(folder);
        const fs::path target = home / c.target, settings = folder / "settings.ini";
        const std::string text = "[user]\n\tname = Player\n";
        WriteAll(target, text);
        if (c.secondName) fs::create_hard_link(target, home / "second");
        // Files of the player's beside the target, named as the target's temporary files
        // would be.
        const std::string beside = "the player's own\n";
        for (const std::string suffix : {".tmp", ".tmp.0123456789ab"})
            WriteAll(home / (c.target + suffix), beside);
        const std::vector<std::string> before = Listing(home);
        fs::create_symlink(target, settings);
        std::optional<SwitchedLock> holder;
        if (c.lockGivenUp) holder.emplace(target, SwitchedLock::Program);
        std::vector<std::string> made;
        const int code = RunInChild([&] {
            IniStore::UniqueFd watch(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK));
            if (!watch || ::inotify_add_watch(watch.Get(), home.c_str(), IN_CREATE) < 0) return 100;
            if (holder && !holder->Take()) return 100;
            try {
                TIniFile ini(settings.string());
                if (holder && !holder->Release()) return 100;
                ini.WriteKeys({{"Options", "Slide Size", "7"}, {"Options", "SlideSound", "0"}});
            } catch (const Exception&) {
                return 1;
            }
            alignas(inotify_event) char buffer[4096];
            for (ssize_t got; (got = ::read(watch.Get(), buffer, sizeof buffer)) > 0;)
                for (char* at = buffer; at < buffer + got;) {
                    const auto* event = reinterpret_cast<const inotify_event*>(at);
                    if (event->len > 0 &&
                        !std::string(event->name).starts_with("settings.ini.tmp."))
                        return 2;
                    at += sizeof(inotify_event) + event->len;
                }
            return 0;
        });
        EXPECT_EQ(code, 0) << "1: refused, 2: a file of another name was made beside the target";
        EXPECT_EQ(Listing(home), before);
        const std::string written = text + "\n[Options]\nSlide Size=7\nSlideSound=0\n";
        EXPECT_EQ(ReadAll(target), written);
        if (c.secondName) {
            EXPECT_EQ(ReadAll(home / "second"), written);
        }
        for (const std::string suffix : {".tmp", ".tmp.0123456789ab"})
            EXPECT_EQ(ReadAll(home / (c.target + suffix)), beside) << suffix;
        EXPECT_TRUE(fs::is_symlink(settings));
    }
}

// This process stops at each call of Nr until another process lets it go on: the
// listener for that other process, or -1.
int StopAtSyscall(long Nr) {
    sock_filter code[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<std::uint32_t>(Nr), 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_USER_NOTIF),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program{static_cast<unsigned short>(std::size(code)), code};
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return -1;
    return static_cast<int>(::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER,
                                      SECCOMP_FILTER_FLAG_NEW_LISTENER, &program));
}

// A descriptor passed between processes over a Unix socket.
bool SendFd(int Socket, int Fd) {
    char byte = 0;
    iovec data{&byte, 1};
    alignas(cmsghdr) char room[CMSG_SPACE(sizeof(int))] = {};
    msghdr message{};
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    message.msg_control = room;
    message.msg_controllen = sizeof room;
    cmsghdr* header = CMSG_FIRSTHDR(&message);
    header->cmsg_level = SOL_SOCKET;
    header->cmsg_type = SCM_RIGHTS;
    header->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(header), &Fd, sizeof(int));
    return ::sendmsg(Socket, &message, 0) == 1;
}

int ReceiveFd(int Socket) {
    char byte = 0;
    iovec data{&byte, 1};
    alignas(cmsghdr) char room[CMSG_SPACE(sizeof(int))] = {};
    msghdr message{};
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    message.msg_control = room;
    message.msg_controllen = sizeof room;
    if (::recvmsg(Socket, &message, 0) != 1) return -1;
    const cmsghdr* header = CMSG_FIRSTHDR(&message);
    if (!header || header->cmsg_type != SCM_RIGHTS) return -1;
    int fd = -1;
    std::memcpy(&fd, CMSG_DATA(header), sizeof(int));
    return fd;
}

// Where the file system makes no unnamed files, a temporary file has its name before its
// writer can lock it. Other instances' cleanups (each a new run's first look at the
// folder) that come in between, at the very instant the writer takes a lock, must not take
// the file from under the write: no write is refused, each lands, and nothing is left.
TEST_F(SharedTest, WithoutUnnamedFilesTheCleanupNeverTakesAWritersFile) {
    const fs::path settings = Dir() / "settings.ini";
    WriteAll(settings, "[Options]\nSlide Size=5\n");
    int sockets[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets), 0);
    constexpr int Writes = 20;
    const pid_t writer = fork();
    if (writer == 0) {
        if (!RefuseUnnamedFiles()) _exit(100);
        const int listener = StopAtSyscall(SYS_flock);
        if (listener < 0 || !SendFd(sockets[1], listener)) _exit(100);
        ::close(listener);
        int refused = 0;
        for (int i = 0; i < Writes; ++i) {
            try {
                TIniFile(settings.string()).WriteInteger("Keys", "W", i);
            } catch (const Exception&) {
                ++refused;
            }
        }
        _exit(refused);
    }
    ASSERT_GT(writer, 0);
    ::close(sockets[1]); // a writer that cannot stop sends nothing, and the read ends
    IniStore::UniqueFd listener(ReceiveFd(sockets[0]));
    ::close(sockets[0]);
    IniStore::UniqueFd folder(::open(Dir().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    ASSERT_TRUE(folder);
    // At each lock the writer takes while a temporary file stands in the folder, a
    // cleanup: ten of them.
    int sweeps = 0, status = 0;
    for (;;) {
        pollfd wait{listener.Get(), POLLIN, 0};
        if (!listener || ::poll(&wait, 1, 100) < 0 || (wait.revents & (POLLHUP | POLLERR))) break;
        if (!(wait.revents & POLLIN)) continue;
        seccomp_notif call{};
        if (::ioctl(listener.Get(), SECCOMP_IOCTL_NOTIF_RECV, &call) != 0) continue;
        const std::vector<std::string> names = Listing(Dir());
        if (sweeps < 10 && std::any_of(names.begin(), names.end(), [](const std::string& Name) {
                return Name.starts_with("settings.ini.tmp.");
            })) {
            RunInChild([&] {
                IniStore::RemoveLeftovers(folder.Get(), "settings.ini", "settings.ini", false);
                return 0;
            });
            ++sweeps;
        }
        seccomp_notif_resp goOn{};
        goOn.id = call.id;
        goOn.flags = SECCOMP_USER_NOTIF_FLAG_CONTINUE;
        ::ioctl(listener.Get(), SECCOMP_IOCTL_NOTIF_SEND, &goOn);
    }
    ASSERT_EQ(::waitpid(writer, &status, 0), writer);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 100) GTEST_SKIP() << "no seccomp filters here";
    EXPECT_EQ(sweeps, 10);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "writes refused";
    EXPECT_EQ(Listing(Dir()), std::vector<std::string>{"settings.ini"});
    EXPECT_EQ(ReadAll(settings),
              "[Options]\nSlide Size=5\n\n[Keys]\nW=" + std::to_string(Writes - 1) + "\n");
}

// Our own temporary files left by writes cut short go with the next write, unless a
// writer still has one open and locked.
TEST_F(SharedTest, LeftoversGoButAFileInUseStays) {
    const fs::path settings = Dir() / "settings.ini";
    WriteAll(settings, "[Options]\nSlide Size=5\n");
    const fs::path left = Dir() / "settings.ini.tmp.0123456789ab";
    const fs::path inUse = Dir() / "settings.ini.tmp.ba9876543210";
    const fs::path notOurs = Dir() / "settings.ini.tmp.backup";
    for (const fs::path& p : {left, inUse, notOurs})
        WriteAll(p, "[Options]\nSlide Size=3\n");
    ForeignLock writer(inUse);
    ASSERT_TRUE(writer.Held());
    TIniFile(settings.string()).WriteInteger("Options", "Slide Size", 6);
    EXPECT_EQ(Listing(Dir()),
              (std::vector<std::string>{"settings.ini", "settings.ini.tmp.ba9876543210",
                                        "settings.ini.tmp.backup"}));
    EXPECT_EQ(TIniFile(settings.string()).ReadInteger("Options", "Slide Size", 3), 6);
}

// What the cleanup of a write takes away in a group's folder: only a plain file of the
// player's own, with exactly the program's temporary naming, that no writer holds; and the
// name older instances used only when the write holds the lock. Another user's file, a link,
// a pipe, a folder or a name that merely looks like ours stays.
TEST_F(SharedTest, TheCleanupTakesOnlyThePlayersOwnLeftovers) {
    enum Kind { File, Link, Fifo, Folder };
    struct Case {
        const char* what;
        const char* suffix; // after "settings.ini"
        Kind kind;
        bool othersFile, inUse, goes;
    };
    const Case cases[] = {
        {"the player's leftover", ".tmp.0123456789ab", File, false, false, true},
        {"the player's file of the older name", ".tmp", File, false, false, true},
        {"the player's leftover that a writer holds", ".tmp.ba9876543210", File, false, true,
         false},
        {"another user's file of our naming", ".tmp.00112233aabb", File, true, false, false},
        {"another user's file of the older name", ".tmp", File, true, false, false},
        {"a link of our naming", ".tmp.445566778899", Link, false, false, false},
        {"a link of the older name", ".tmp", Link, false, false, false},
        {"a pipe of our naming", ".tmp.ccddeeff0011", Fifo, false, false, false},
        {"a pipe of the older name", ".tmp", Fifo, false, false, false},
        {"a folder of our naming", ".tmp.222233334444", Folder, false, false, false},
        {"capital digits", ".tmp.0123456789AB", File, false, false, false},
        {"eleven digits", ".tmp.0123456789a", File, false, false, false},
        {"thirteen digits", ".tmp.0123456789abc", File, false, false, false},
        {"another ending", ".tmp.backup", File, false, false, false},
        {"another file's leftover", ".old.tmp.0123456789ab", File, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.othersFile && !IsRoot()) continue; // only root makes another's file
        const fs::path folder = Dir() / "shared";
        fs::remove_all(folder);
        fs::create_directory(folder);
        ASSERT_EQ(::chmod(folder.c_str(), 02777), 0);
        const fs::path settings = folder / "settings.ini";
        const fs::path temp = folder / (std::string("settings.ini") + c.suffix);
        const fs::path outside = Dir() / "outside";
        WriteAll(outside, "not ours\n");
        // The settings file is there, so that the write holds its lock.
        WriteAll(settings, "[Options]\nSlide Size=5\n");
        switch (c.kind) {
        case File:
            WriteAll(temp, "[Options]\nSlide Size=3\n");
            ASSERT_EQ(::chmod(temp.c_str(), 0666), 0);
            break;
        case Link:
            fs::create_symlink(outside, temp);
            break;
        case Fifo:
            ASSERT_EQ(::mkfifo(temp.c_str(), 0666), 0);
            break;
        case Folder:
            fs::create_directory(temp);
            break;
        }
        if (IsRoot()) {
            const uid_t owner = c.othersFile ? OtherUser : Player;
            ASSERT_EQ(::lchown(temp.c_str(), owner, owner), 0);
            ASSERT_EQ(::chown(settings.c_str(), Player, Player), 0);
        }
        std::optional<ForeignLock> writer;
        if (c.inUse) {
            writer.emplace(temp);
            ASSERT_TRUE(writer->Held());
        }
        const int code = RunInChild([&] {
            if (IsRoot() && (setgid(Player) != 0 || setuid(Player) != 0)) return 100;
            try {
                TIniFile(settings.string()).WriteInteger("Options", "Slide Size", 6);
                return 0;
            } catch (const Exception&) {
                return 1;
            }
        });
        EXPECT_EQ(code, 0) << "the write was refused";
        EXPECT_EQ(fs::exists(fs::symlink_status(temp)), !c.goes);
        EXPECT_EQ(ReadAll(outside), "not ours\n");
    }
}

// An instance of the program too old to mark its lock holds it (so it is taken for another
// program, and the write goes ahead without the lock) while it writes its
// "<name>.tmp": that file stays, whether the file was written in place (it has a second
// name) or replaced, and also at the next write, which has the new file's lock at once.
TEST_F(SharedTest, AnOlderInstancesTemporaryFileStaysWhileItMayBeWriting) {
    for (const bool secondName : {true, false}) {
        SCOPED_TRACE(secondName ? "written in place" : "replaced");
        const fs::path folder = Dir() / (secondName ? "inplace" : "replaced");
        fs::create_directory(folder);
        const fs::path settings = folder / "settings.ini", temp = folder / "settings.ini.tmp";
        WriteAll(settings, "[Options]\nSlide Size=5\n");
        if (secondName) fs::create_hard_link(settings, folder / "second.ini");
        WriteAll(temp, "[Options]\nSlide Size=8\n");
        ForeignLock older(settings);
        ASSERT_TRUE(older.Held());
        const int code = RunInChild([&] {
            try {
                TIniFile(settings.string()).WriteInteger("Options", "Slide Size", 6);
                if (!fs::exists(temp)) return 1;
                TIniFile(settings.string()).WriteBool("Options", "SlideSound", false);
                if (!fs::exists(temp)) return 2;
                return 0;
            } catch (const Exception&) {
                return 3;
            }
        });
        EXPECT_EQ(code, 0) << "1: gone after the first write, 2: after the second, 3: refused";
        EXPECT_EQ(ReadAll(temp), "[Options]\nSlide Size=8\n");
        EXPECT_EQ(ReadAll(settings), "[Options]\nSlide Size=6\nSlideSound=0\n");
    }
}

// ---- owner and group

// The player gave the file another of the player's groups: a write keeps it. As root the
// test plays an ordinary user with two groups.
TEST_F(SharedTest, AGroupThePlayerChoseStays) {
    const fs::path settings = Dir() / "settings.ini";
    const int code = RunInChild([&] {
        if (IsRoot()) {
            const gid_t groups[] = {Player, 100};
            if (::setgroups(2, groups) != 0 || setgid(Player) != 0 || setuid(Player) != 0)
                return 100;
        }
        std::vector<gid_t> groups(64);
        const int count = ::getgroups(static_cast<int>(groups.size()), groups.data());
        gid_t other = getegid();
        for (int i = 0; i < count; ++i)
            if (groups[i] != getegid()) other = groups[i];
        if (other == getegid()) return 50; // one group only: nothing to try
        WriteAll(settings, "[Options]\nSlide Size=5\n");
        if (::chown(settings.c_str(), static_cast<uid_t>(-1), other) != 0 ||
            ::chmod(settings.c_str(), 0640) != 0)
            return 101;
        TIniFile(settings.string()).WriteInteger("Options", "Slide Size", 6);
        struct stat after {};
        if (::stat(settings.c_str(), &after) != 0) return 102;
        if (after.st_gid != other) return 1;
        if ((after.st_mode & 07777) != 0640) return 2;
        return TIniFile(settings.string()).ReadInteger("Options", "Slide Size", 3) == 6 ? 0 : 3;
    });
    if (code == 50) GTEST_SKIP() << "this user has one group";
    EXPECT_EQ(code, 0) << "1: the group was lost, 2: the permissions, 3: read back wrong";
}

} // namespace
