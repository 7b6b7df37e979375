// Where and how the INI file's writes land: any path the system can name, the file
// kept what it was (owner, group, mode, links), no temporary file outliving the next
// write, two processes writing at once, and files far larger than memory should hold.
#include "FileUtil.h"
#include "vcl/IniFiles.h"
#include "vcl/IniLocation.h"
#include "vcl/IniText.h"
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <string_view>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <thread>

namespace fs = std::filesystem;

namespace {

const std::string PlayerFile = "; the player's own\n[Options]\nSlide Size=5\nSlideSound=0\n\n"
                               "[Other]\nName=value\n";

class IniWriteTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(dir.Valid()); }
    fs::path Dir() const { return dir.Path(); }
    fs::path Path() const { return Dir() / "settings.ini"; }
    static bool IsRoot() { return geteuid() == 0; }

    ScratchDir dir;
};

struct stat StatOf(const fs::path& Path) {
    struct stat info {};
    EXPECT_EQ(::stat(Path.c_str(), &info), 0) << Path;
    return info;
}

// Folders named by bytes that are no valid text, by blanks, or so long that the file's
// path is one byte short of the system's limit.
TEST_F(IniWriteTest, AnyPathTheSystemCanNameIsReadAndWritten) {
    struct Case {
        const char* what;
        fs::path folder;
    };
    std::vector<Case> cases = {
        {"Latin-1 byte", Dir() / "caf\xE9"},
        {"bytes that are no UTF-8", Dir() / "\xFF\xFE\x80"},
        {"blanks", Dir() / " two  words "},
        {"UTF-8", Dir() / "\xE6\x97\xA5\xE6\x9C\xAC"},
    };
    // Nested folders until "<folder>/settings.ini" is PATH_MAX - 1 bytes long.
    fs::path deep = Dir() / "deep";
    const size_t want = PATH_MAX - 1 - std::string("/settings.ini").size();
    while (deep.string().size() < want) {
        const size_t room = want - deep.string().size() - 1;
        deep /= std::string(std::min<size_t>(room, 200), 'd');
    }
    cases.push_back({"a path of PATH_MAX - 1 bytes", deep});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::create_directories(c.folder);
        const fs::path file = c.folder / "settings.ini";
        WriteAll(file, PlayerFile);
        {
            TIniFile ini(file.string());
            EXPECT_EQ(ini.ReadInteger("Options", "Slide Size", 3), 5);
            EXPECT_FALSE(ini.ReadBool("Options", "SlideSound", true));
            ini.WriteInteger("Options", "Slide Size", 7);
            ini.WriteBool("WindowPos\\SlideWindow", "Max", true);
            EXPECT_EQ(ini.ReadInteger("Options", "Slide Size", 3), 7);
        }
        EXPECT_EQ(ReadAll(file), "; the player's own\n[Options]\nSlide Size=7\nSlideSound=0\n\n"
                                 "[Other]\nName=value\n\n[WindowPos\\SlideWindow]\nMax=1\n");
        EXPECT_EQ(Listing(c.folder), std::vector<std::string>{"settings.ini"});
    }
    fs::remove_all(Dir() / "deep");
}

// Each edit made both ways, on a file longer than the writer's buffers, must give the
// same bytes: once through a new file, once in place (the file has a second name).
TEST_F(IniWriteTest, InPlaceAndReplacingWritesGiveTheSameText) {
    std::string big = "; " + std::string(150000, 'c') + "\n[Options]\r\nSlide Size=5\r\n";
    for (int i = 0; i < 3000; ++i)
        big += "Key" + std::to_string(i) + "=" + std::to_string(i * 7) + "\r\n";
    big += "[Last]\r\nk=v";
    struct Case {
        const char *what, *section, *key, *value;
    } cases[] = {
        {"a longer value", "Options", "Slide Size", "123456789"},
        {"a shorter value", "Options", "Key17", ""},
        {"the same length", "Options", "Key2999", "99"},
        {"a new key in a section", "Options", "New", "1"},
        {"a key after an unended last line", "Last", "k2", "w"},
        {"a new section", "Fresh", "Top", "-12"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path replaced = Dir() / "replaced.ini", inPlace = Dir() / "inplace.ini";
        WriteAll(replaced, big);
        WriteAll(inPlace, big);
        fs::create_hard_link(inPlace, Dir() / "second-name.ini");
        const ino_t inode = StatOf(inPlace).st_ino;
        TIniFile(replaced.string()).WriteString(c.section, c.key, c.value);
        TIniFile(inPlace.string()).WriteString(c.section, c.key, c.value);
        const std::string expected = ReadAll(replaced);
        EXPECT_NE(expected, big);
        EXPECT_TRUE(ReadAll(inPlace) == expected) << "the in-place write differs";
        EXPECT_TRUE(ReadAll(Dir() / "second-name.ini") == expected);
        EXPECT_EQ(StatOf(inPlace).st_ino, inode);
        EXPECT_EQ(TIniFile(inPlace.string()).ReadString(c.section, c.key, "?"), c.value);
        fs::remove(Dir() / "second-name.ini");
    }
}

// After a write the file is the same file to everyone who had it: owner, group,
// permissions and every name.
TEST_F(IniWriteTest, AWriteKeepsTheFilesOwnerModeAndLinks) {
    // Another user's file, written by root: it stays theirs.
    if (IsRoot()) {
        WriteAll(Path(), PlayerFile);
        ASSERT_EQ(::chown(Path().c_str(), 65534, 65534), 0);
        ASSERT_EQ(::chmod(Path().c_str(), 0640), 0);
        TIniFile(Path().string()).WriteInteger("Options", "Slide Size", 6);
        const struct stat after = StatOf(Path());
        EXPECT_EQ(after.st_uid, 65534u);
        EXPECT_EQ(after.st_gid, 65534u);
        EXPECT_EQ(after.st_mode & 07777, 0640u);
        EXPECT_EQ(TIniFile(Path().string()).ReadInteger("Options", "Slide Size", 3), 6);
    }

    // A file with a second name: both names show the new text, and stay one file.
    WriteAll(Path(), PlayerFile);
    ASSERT_EQ(::chmod(Path().c_str(), 0604), 0);
    const fs::path other = Dir() / "other-name.ini";
    fs::create_hard_link(Path(), other);
    TIniFile(other.string()).WriteInteger("Options", "Slide Size", 8);
    const struct stat a = StatOf(Path()), b = StatOf(other);
    EXPECT_EQ(a.st_ino, b.st_ino);
    EXPECT_EQ(a.st_nlink, 2u);
    EXPECT_EQ(a.st_mode & 07777, 0604u);
    EXPECT_EQ(TIniFile(Path().string()).ReadInteger("Options", "Slide Size", 3), 8);
}

// A file the player may write, in a folder the player may not: written in place.
TEST_F(IniWriteTest, AWritableFileInAProtectedFolderIsWrittenInPlace) {
    const fs::path folder = Dir() / "protected";
    fs::create_directory(folder);
    const fs::path file = folder / "settings.ini";
    WriteAll(file, PlayerFile);
    fs::permissions(Dir(), fs::perms::all);
    if (IsRoot()) {
        ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0); // the folder stays root's, 0755
    } else {
        fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    }
    const int code = RunUnprivileged([&] {
        try {
            TIniFile ini(file.string());
            ini.WriteInteger("Options", "Slide Size", 4);
            ini.WriteInteger("WindowPos\\SlideWindow", "Top", 120);
            return 0;
        } catch (const Exception&) {
            return 1;
        }
    });
    fs::permissions(folder, fs::perms::owner_all);
    EXPECT_EQ(code, 0) << "1: the write was refused";
    EXPECT_EQ(ReadAll(file), "; the player's own\n[Options]\nSlide Size=4\nSlideSound=0\n\n"
                             "[Other]\nName=value\n\n[WindowPos\\SlideWindow]\nTop=120\n");
    EXPECT_EQ(Listing(folder), std::vector<std::string>{"settings.ini"});
}

// A write cut off between making its temporary file and putting it in place leaves that
// file; the next write takes it away, whichever way it writes.
TEST_F(IniWriteTest, ATemporaryFileLeftBehindGoesWithTheNextWrite) {
    for (bool secondName : {false, true}) {
        SCOPED_TRACE(secondName ? "written in place" : "written by replacing");
        WriteAll(Path(), PlayerFile);
        if (secondName) fs::create_hard_link(Path(), Dir() / "second.ini");
        WriteAll(Dir() / "settings.ini.tmp", "[Options]\nSlide Size=3\n");
        TIniFile(Path().string()).WriteInteger("Options", "Slide Size", 6);
        EXPECT_FALSE(fs::exists(Dir() / "settings.ini.tmp"));
        EXPECT_EQ(TIniFile(Path().string()).ReadInteger("Options", "Slide Size", 3), 6);
        fs::remove(Dir() / "second.ini");
    }
}

// Two processes, each making a settings object per round and writing its own keys in
// it, between them lose no key, and a round's keys come from one process.
TEST_F(IniWriteTest, TwoProcessesWritingAtOnceLoseNothing) {
    WriteAll(Path(), PlayerFile);
    constexpr int Rounds = 60;
    auto writer = [&](int Id) {
        return [&, Id] {
            for (int i = 0; i < Rounds; ++i) {
                TIniFile ini(Path().string());
                const std::string mine = "P" + std::to_string(Id) + "_" + std::to_string(i);
                ini.WriteInteger("Keys", mine, i);
                // A pair of keys written in one round must not be split by the other.
                ini.WriteInteger("Pair", "Top", Id * 1000 + i);
                ini.WriteInteger("Pair", "Left", Id * 1000 + i);
            }
            return 0;
        };
    };
    std::vector<pid_t> children;
    for (int id = 1; id <= 2; ++id) {
        pid_t pid = fork();
        if (pid == 0) _exit(writer(id)());
        children.push_back(pid);
    }
    for (pid_t pid : children)
        EXPECT_EQ(WaitForChild(pid), 0);

    TIniFile ini(Path().string());
    for (int id = 1; id <= 2; ++id)
        for (int i = 0; i < Rounds; ++i) {
            const std::string key = "P" + std::to_string(id) + "_" + std::to_string(i);
            EXPECT_EQ(ini.ReadInteger("Keys", key, -1), i) << key << " was lost";
        }
    EXPECT_EQ(ini.ReadInteger("Pair", "Top", -1), ini.ReadInteger("Pair", "Left", -2));
    EXPECT_EQ(ini.ReadInteger("Options", "Slide Size", 3), 5);
}

// A lock held elsewhere for good delays a write, never stops it.
TEST_F(IniWriteTest, ALockHeldForGoodDoesNotStopTheWrite) {
    WriteAll(Path(), PlayerFile);
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    pid_t holder = fork();
    if (holder == 0) {
        int fd = ::open(Path().c_str(), O_RDONLY);
        if (fd < 0 || ::flock(fd, LOCK_EX) != 0) _exit(1);
        if (::write(ready[1], "x", 1) != 1) _exit(1);
        ::pause();
        _exit(0);
    }
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    // In a child: the waits are counted for a whole run, and this one gives up the lock.
    EXPECT_EQ(RunInChild([&] {
                  TIniFile(Path().string()).WriteInteger("Options", "Slide Size", 4);
                  return 0;
              }),
              0);
    ::kill(holder, SIGKILL);
    WaitForChild(holder);
    ::close(ready[0]);
    ::close(ready[1]);
    EXPECT_EQ(TIniFile(Path().string()).ReadInteger("Options", "Slide Size", 3), 4);
}

// Memory stays near the program's own, whatever the file's size: a sparse file of
// 160 MB with the keys at its end is read and written by a child process whose peak
// memory is then compared with its start (reading it whole took three times its size).
TEST_F(IniWriteTest, AHugeFileIsReadAndWrittenInLittleMemory) {
    const off_t hole = off_t{160} << 20;
    {
        int fd = ::open(Path().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        const std::string tail = "\n[Options]\nSlide Size=5\n";
        ASSERT_EQ(::pwrite(fd, tail.data(), tail.size(), hole), static_cast<ssize_t>(tail.size()));
        ::close(fd);
    }
    const int code = RunInChild([&] {
        rusage before{}, after{};
        getrusage(RUSAGE_SELF, &before);
        TIniFile ini(Path().string());
        if (ini.ReadInteger("Options", "Slide Size", 3) != 5) return 1;
        ini.WriteInteger("Options", "Slide Size", 6);
        ini.WriteInteger("WindowPos\\SlideWindow", "Top", 10);
        if (ini.ReadInteger("Options", "Slide Size", 3) != 6) return 2;
        getrusage(RUSAGE_SELF, &after);
        const long grownKiB = after.ru_maxrss - before.ru_maxrss;
        std::printf("peak memory grew by %ld KiB\n", grownKiB);
        std::fflush(stdout);
        // A few MiB (more under a sanitizer), against the whole file read into memory.
        return grownKiB < 32 * 1024 ? 0 : 3;
    });
    EXPECT_EQ(code, 0) << "1, 2: wrong value read; 3: too much memory";
    const std::string added = "\n[WindowPos\\SlideWindow]\nTop=10\n";
    EXPECT_EQ(fs::file_size(Path()), static_cast<uintmax_t>(hole) + 24 + added.size());
}

// A small file is read whole in one call, for one byte more than its size as last seen:
// a file that has grown since (another writer appended to it) is not taken as whole,
// and a key added after that goes after what was appended.
TEST_F(IniWriteTest, AFileThatGrewSinceItsSizeWasTakenIsNotTakenAsWhole) {
    const std::string seen = "[Other]\nName=value\n", appended = "; appended meanwhile\n";
    WriteAll(Path(), seen + appended);
    IniStore::UniqueFd fd(::open(Path().c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_TRUE(fd);
    IniText::Place place;
    std::string text;
    bool whole = false;
    ASSERT_TRUE(IniText::LocateInFile(fd.Get(), static_cast<off_t>(seen.size()), "Options",
                                      "Slide Size", place, text, whole));
    EXPECT_FALSE(whole && text != seen + appended) << "the file was taken as " << text;
    const IniText::Edit edit = IniText::MakeEdit(place, "Options", "Slide Size", "6");
    EXPECT_EQ(edit.From, static_cast<off_t>(seen.size() + appended.size()));
}

// How many times a file named Name was put in place in the folder an inotify watch looks
// at (IN_MOVED_TO), since the last call. The watch must take IN_MOVED_FROM too: inotify
// merges an event with an unread one just like it before it, and the temporary file's
// name, another each time, stands between two renames onto the same name.
int RenamesOnto(int Watch, const std::string& Name) {
    int renames = 0;
    alignas(inotify_event) char buffer[4096];
    for (ssize_t n; (n = ::read(Watch, buffer, sizeof buffer)) > 0;)
        for (char* at = buffer; at < buffer + n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(at);
            if ((event->mask & IN_MOVED_TO) && event->len > 0 && Name == event->name) ++renames;
            at += sizeof(inotify_event) + event->len;
        }
    return renames;
}

// Several keys written at once are one change of the file, whatever its size: one new file
// put in its place, with every key, or one write in place for a file with a second name;
// and the bytes are those that separate writes of the keys, in their order, would give:
// a new section that two keys go to is made once, a key given twice has its last value,
// the other lines are kept.
TEST_F(IniWriteTest, SeveralKeysAreOneChangeOfTheFile) {
    const std::vector<TIniKey> keys = {
        {"Options", "SlideSound", "1"},          {"WindowPos\\SlideWindow", "Visible", "1"},
        {"WindowPos\\SlideWindow", "Max", "0"},  {"Other", "Name", ""},
        {"WindowPos\\SlideWindow", "Top", "40"}, {"Options", "Slide Size", "7"},
        {"WindowPos\\SlideWindow", "Max", "1"},  {"Options", "Longer", std::string(300, 'L')}};
    // Sizes around the line where a file stops being read whole, and far past it.
    const struct {
        const char* what;
        size_t size;
    } sizes[] = {{"a small file", 0},
                 {"just under 64 KiB", 65536 - 200},
                 {"just over 64 KiB", 65536 + 10},
                 {"100 KB", 100 * 1000},
                 {"20 MB", 20 * 1000 * 1000}};
    for (const auto& size : sizes) {
        // The head: comment lines, so that the file reaches its size.
        std::string head;
        const std::string line = "; " + std::string(77, 'c') + "\n";
        while (head.size() + line.size() + PlayerFile.size() <= size.size)
            head += line;
        for (const bool secondName : {false, true}) {
            SCOPED_TRACE(std::string(size.what) + (secondName ? ", written in place" : ""));
            const fs::path separate = Dir() / "separate.ini";
            WriteAll(separate, head + PlayerFile);
            for (const TIniKey& key : keys)
                TIniFile(separate.string()).WriteString(key.Section, key.Ident, key.Value);
            WriteAll(Path(), head + PlayerFile);
            if (secondName) fs::create_hard_link(Path(), Dir() / "second.ini");
            const ino_t inode = StatOf(Path()).st_ino;
            IniStore::UniqueFd watch(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK));
            ASSERT_TRUE(watch);
            ASSERT_GE(::inotify_add_watch(watch.Get(), Dir().c_str(), IN_MOVED_FROM | IN_MOVED_TO),
                      0);
            TIniFile(Path().string()).WriteKeys(keys);
            const std::string written = ReadAll(Path());
            EXPECT_TRUE(written == ReadAll(separate)) << "not what separate writes give";
            EXPECT_TRUE(written.starts_with(head +
                                            "; the player's own\n[Options]\nSlide Size=7\n"
                                            "SlideSound=1\nLonger=" +
                                            std::string(300, 'L') +
                                            "\n\n[Other]\nName=\n\n"
                                            "[WindowPos\\SlideWindow]\nVisible=1\nMax=1\nTop=40\n"))
                << written.substr(head.size());
            EXPECT_EQ(RenamesOnto(watch.Get(), "settings.ini"), secondName ? 0 : 1);
            EXPECT_EQ(StatOf(Path()).st_ino == inode, secondName);
            fs::remove(Dir() / "second.ini");
            fs::remove(separate);
        }
    }
    // A key that cannot be stored stops them all.
    WriteAll(Path(), PlayerFile);
    EXPECT_THROW(TIniFile(Path().string())
                     .WriteKeys({{"Options", "Slide Size", "8"}, {"Options", "Bad", "a\nb"}}),
                 Exception);
    EXPECT_EQ(ReadAll(Path()), PlayerFile);
}

// A new settings file, and a new per-user copy, take the permissions the umask leaves
// (0600 under 077), and the copy's folder is the player's alone.
TEST_F(IniWriteTest, NewFilesTakeThePermissionsTheUmaskLeaves) {
    const struct {
        mode_t mask, file;
    } cases[] = {{077, 0600}, {027, 0640}, {022, 0644}, {002, 0664}};
    for (const auto& c : cases) {
        SCOPED_TRACE("umask " + std::to_string(c.mask));
        const fs::path folder = Dir() / ("mask" + std::to_string(c.mask));
        const fs::path program = folder / "program", config = folder / "config";
        fs::create_directories(program);
        fs::create_directories(config);
        const int code = RunInChild([&] {
            ::umask(c.mask);
            try {
                TIniFile((program / "settings.ini").string())
                    .WriteInteger("Options", "Slide Size", 6);
                IniStore::InstalledBuild() = true;
                setenv("XDG_CONFIG_HOME", config.c_str(), 1);
                setenv("XDG_CONFIG_DIRS", (folder / "none").c_str(), 1);
                TIniFile((program / "game.ini").string()).WriteInteger("Options", "Slide Size", 6);
            } catch (const Exception&) {
                return 1;
            }
            return 0;
        });
        ASSERT_EQ(code, 0) << "a write was refused";
        EXPECT_EQ(StatOf(program / "settings.ini").st_mode & 07777, c.file);
        EXPECT_EQ(StatOf(config / "slide-puzzle" / "game.ini").st_mode & 07777, c.file);
        EXPECT_EQ(StatOf(config / "slide-puzzle").st_mode & 07777, 0700u);
    }
}

// ---- what a replaced file keeps: its ACL, its extended attributes, its exact mode

// An access ACL as the kernel keeps it (system.posix_acl_access): the owner, one named
// user with Perm, the owning group, the mask and others, from Mode.
std::string AclNaming(uid_t User, unsigned Perm, mode_t Mode) {
    std::string acl;
    auto put = [&](std::uint32_t Value, size_t Bytes) {
        for (size_t i = 0; i < Bytes; ++i)
            acl += static_cast<char>((Value >> (8 * i)) & 0xff);
    };
    put(2, 4); // the format's version
    const struct {
        std::uint16_t tag, perm;
        std::uint32_t id;
    } entries[] = {{0x01, static_cast<std::uint16_t>((Mode >> 6) & 7), 0xffffffffu},
                   {0x02, static_cast<std::uint16_t>(Perm), User},
                   {0x04, static_cast<std::uint16_t>((Mode >> 3) & 7), 0xffffffffu},
                   {0x10, static_cast<std::uint16_t>((Mode >> 3) & 7), 0xffffffffu},
                   {0x20, static_cast<std::uint16_t>(Mode & 7), 0xffffffffu}};
    for (const auto& e : entries) {
        put(e.tag, 2);
        put(e.perm, 2);
        put(e.id, 4);
    }
    return acl;
}

// The value of the file's attribute Name; empty when it has none.
std::string Attribute(const fs::path& File, const char* Name) {
    std::string value(4096, '\0');
    const ssize_t n = ::getxattr(File.c_str(), Name, value.data(), value.size());
    value.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return value;
}

// A settings file of the player's group (0660), with an ACL that lets one member of the
// group, a neighbour, only read it, and a user.* attribute. A write that replaces the file
// gives the new one the same ACL and attributes before it takes the old one's place;
// where one of them cannot be given (one that only an administrator may set, or a
// system where the new file takes none), the file is written in place instead. Either
// way the neighbour still may not write it.
TEST_F(IniWriteTest, AWriteKeepsTheFilesAclAndAttributes) {
    constexpr uid_t Player = 65534, Neighbour = 4242;
    constexpr mode_t Mode = 0660;
    const std::string acl = AclNaming(Neighbour, 4, Mode), note = "kept by the player";
    const char* const adminOnly = "security.slide_puzzle_test";
    enum Hindrance { None, AdminOnlyAttribute, NoAttributesOnNewFiles };
    const struct {
        const char* what;
        Hindrance hindrance;
    } cases[] = {
        {"the ACL and attributes are carried over", None},
        {"an attribute only an administrator may set: written in place", AdminOnlyAttribute},
        {"no attribute can be set on the new file: written in place", NoAttributesOnNewFiles},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.hindrance == AdminOnlyAttribute && !IsRoot())
            continue; // only root sets one, and the player may not
        WriteAll(Path(), PlayerFile);
        if (IsRoot()) {
            ASSERT_EQ(::chown(Path().c_str(), Player, Player), 0);
        }
        ASSERT_EQ(::chmod(Path().c_str(), Mode), 0);
        if (::setxattr(Path().c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0)
            GTEST_SKIP() << "no ACLs here: " << std::strerror(errno);
        ASSERT_EQ(::setxattr(Path().c_str(), "user.note", note.data(), note.size(), 0), 0)
            << std::strerror(errno);
        if (c.hindrance == AdminOnlyAttribute) {
            ASSERT_EQ(::setxattr(Path().c_str(), adminOnly, "x", 1, 0), 0) << std::strerror(errno);
        }
        const ino_t inode = StatOf(Path()).st_ino;
        fs::permissions(Dir(), fs::perms::all);
        const int code = RunUnprivileged([&] {
            if (c.hindrance == NoAttributesOnNewFiles &&
                !(RefuseSyscall(SYS_fsetxattr, EOPNOTSUPP) &&
                  RefuseSyscall(SYS_setxattr, EOPNOTSUPP)))
                return 101;
            try {
                TIniFile(Path().string())
                    .WriteKeys(
                        {{"Options", "Slide Size", "7"}, {"WindowPos\\SlideWindow", "Top", "40"}});
                return 0;
            } catch (const Exception&) {
                return 1;
            }
        });
        if (code == 101) continue; // no seccomp filters here to refuse the attributes
        ASSERT_EQ(code, 0) << "the write was refused";
        EXPECT_EQ(ReadAll(Path()), "; the player's own\n[Options]\nSlide Size=7\nSlideSound=0\n\n"
                                   "[Other]\nName=value\n\n[WindowPos\\SlideWindow]\nTop=40\n");
        const struct stat after = StatOf(Path());
        EXPECT_EQ(after.st_ino != inode, c.hindrance == None)
            << (c.hindrance == None ? "written in place" : "replaced");
        EXPECT_EQ(after.st_mode & 07777, Mode);
        EXPECT_TRUE(Attribute(Path(), "system.posix_acl_access") == acl) << "the ACL was lost";
        EXPECT_EQ(Attribute(Path(), "user.note"), note);
        if (c.hindrance == AdminOnlyAttribute) {
            EXPECT_EQ(Attribute(Path(), adminOnly), "x");
        }
        if (IsRoot()) {
            // The neighbour, a member of the player's group, may read the file and no more.
            const int neighbour = RunInChild([&] {
                const gid_t groups[] = {Player};
                if (::setgroups(1, groups) != 0 || setgid(Player) != 0 || setuid(Neighbour) != 0)
                    return 100;
                if (::access(Path().c_str(), R_OK) != 0) return 1;
                return ::access(Path().c_str(), W_OK) == 0 ? 2 : 0;
            });
            EXPECT_EQ(neighbour, 0) << "1: the neighbour may not read it, 2: may write it";
        }
        EXPECT_EQ(Listing(Dir()), std::vector<std::string>{"settings.ini"});
        fs::remove(Path());
    }
}

// A replaced file keeps its mode to the last bit: setgid, setuid and sticky included.
TEST_F(IniWriteTest, AReplacedFileKeepsItsExactMode) {
    for (const mode_t mode : {02660, 01640, 04600, 06770, 0600}) {
        SCOPED_TRACE("mode 0" + std::to_string(mode >> 9) + std::to_string((mode >> 6) & 7) +
                     std::to_string((mode >> 3) & 7) + std::to_string(mode & 7));
        WriteAll(Path(), PlayerFile);
        if (IsRoot()) {
            ASSERT_EQ(::chown(Path().c_str(), 65534, 65534), 0);
        }
        ASSERT_EQ(::chmod(Path().c_str(), mode), 0);
        ASSERT_EQ(StatOf(Path()).st_mode & 07777, mode);
        const ino_t inode = StatOf(Path()).st_ino;
        fs::permissions(Dir(), fs::perms::all);
        // As the file's owner, in its group.
        const int code = RunUnprivileged([&] {
            try {
                TIniFile(Path().string()).WriteInteger("Options", "Slide Size", 9);
                return 0;
            } catch (const Exception&) {
                return 1;
            }
        });
        ASSERT_EQ(code, 0) << "the write was refused";
        EXPECT_NE(StatOf(Path()).st_ino, inode) << "not replaced";
        EXPECT_EQ(StatOf(Path()).st_mode & 07777, mode);
        EXPECT_EQ(TIniFile(Path().string()).ReadInteger("Options", "Slide Size", 3), 9);
    }
}

// The umask belongs to the whole process, and the toolkit's and the sound's threads make
// files while the settings are written: a write never changes it. A thread that makes files
// in a loop while new settings files are made gets none that others may write; and with
// the umask call forbidden (the process is killed by it), every kind of write still
// goes through, its new files taking the permissions the umask leaves.
TEST_F(IniWriteTest, TheUmaskIsNeverChanged) {
    const fs::path made = Dir() / "made";
    fs::create_directory(made);
    const int raced = RunInChild([&] {
        ::umask(022);
        std::atomic<bool> stop{false}, open{false};
        std::thread maker([&] {
            const std::string file = (made / "f").string();
            while (!stop) {
                const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
                struct stat info {};
                if (fd >= 0 && ::fstat(fd, &info) == 0 && (info.st_mode & 0022)) open = true;
                if (fd >= 0) ::close(fd);
                ::unlink(file.c_str());
            }
        });
        for (int i = 0; i < 4000 && !open; ++i) {
            ::unlink(Path().c_str());
            try {
                TIniFile(Path().string()).WriteInteger("Options", "Slide Size", 3 + i % 6);
            } catch (const Exception&) {
            }
        }
        stop = true;
        maker.join();
        return open ? 1 : 0;
    });
    EXPECT_EQ(raced, 0) << "1: a file made by another thread could be written by others";

    const fs::path program = Dir() / "program", config = Dir() / "config";
    fs::create_directory(program);
    fs::create_directory(config);
    const int forbidden = RunInChild([&] {
        ::umask(027);
        if (!RefuseSyscall(SYS_umask, 0)) return 100;
        try {
            const fs::path file = program / "settings.ini";
            TIniFile(file.string()).WriteInteger("Options", "Slide Size", 4); // a new file
            TIniFile(file.string()).WriteInteger("Options", "Slide Size", 5); // replaced
            fs::create_hard_link(file, program / "second.ini");
            TIniFile(file.string()).WriteInteger("Options", "Slide Size", 6); // in place
            IniStore::InstalledBuild() = true; // a new per-user copy, from the file beside
            setenv("XDG_CONFIG_HOME", config.c_str(), 1);
            setenv("XDG_CONFIG_DIRS", (Dir() / "none").c_str(), 1);
            TIniFile(file.string()).WriteInteger("Options", "Slide Size", 7);
        } catch (const Exception&) {
            return 1;
        }
        return 0;
    });
    if (forbidden == 100) GTEST_SKIP() << "no seccomp filters here to forbid the umask call";
    EXPECT_EQ(forbidden, 0) << "-1: killed for changing the umask, 1: a write was refused";
    EXPECT_EQ(StatOf(program / "settings.ini").st_mode & 07777, 0640u);
    EXPECT_EQ(StatOf(config / "slide-puzzle" / "settings.ini").st_mode & 07777, 0640u);
    EXPECT_EQ(TIniFile((program / "settings.ini").string()).ReadInteger("Options", "Slide Size", 3),
              6);
}

// ---- the per-user copy, for a settings file beside a program this user may not change

// A folder that the user of RunUnprivileged may read but not write.
void Protect(const fs::path& Folder) {
    fs::permissions(Folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
    if (geteuid() != 0) fs::permissions(Folder, fs::perms::owner_read | fs::perms::owner_exec);
}

// A file or folder that the user of RunUnprivileged may write.
void GiveAway(const fs::path& Path) {
    if (geteuid() == 0) {
        EXPECT_EQ(::chown(Path.c_str(), 65534, 65534), 0) << Path;
    }
}

class PerUserTest : public IniWriteTest {
  protected:
    void SetUp() override {
        IniWriteTest::SetUp();
        fs::permissions(Dir(), fs::perms::all);
        fs::create_directories(Home());
        GiveAway(Home());
        fs::create_directory(Install());
    }
    void TearDown() override { fs::permissions(Install(), fs::perms::owner_all); }
    fs::path Home() const { return Dir() / "home"; }
    fs::path Install() const { return Dir() / "install"; }
    fs::path Beside() const { return Install() / "game.ini"; }

    enum FileThere { None, Writable, ReadOnly };
    // The file beside the program as a case wants it (the player's to write, or only to
    // read, or none), in a folder the player may write or not.
    void PlaceBeside(FileThere File, bool FolderProtected) {
        fs::permissions(Install(), fs::perms::all);
        fs::remove(Beside());
        if (File != None) {
            WriteAll(Beside(), "[Options]\nSlide Size=6\n");
            if (File == Writable) GiveAway(Beside());
            fs::permissions(Beside(), File == Writable
                                          ? fs::perms::all
                                          : fs::perms::owner_read | fs::perms::others_read);
        }
        if (FolderProtected) Protect(Install());
    }

    // Runs Body as the unprivileged user with this HOME and XDG_CONFIG_HOME (null: unset).
    int AsPlayer(const char* ConfigHome, const std::function<int()>& Body) {
        return RunUnprivileged([&] {
            setenv("HOME", Home().c_str(), 1);
            if (ConfigHome)
                setenv("XDG_CONFIG_HOME", ConfigHome, 1);
            else
                unsetenv("XDG_CONFIG_HOME");
            return Body();
        });
    }
};

// Which file, and which file it starts from, for the program's path and an environment:
// the choice alone, made as the player (an ordinary user when the tests run as root), for
// the build run from its folder and the installed one.
TEST_F(PerUserTest, TheChoiceOfFileAndSeedFollowsTheBuildTheFolderAndTheEnvironment) {
    const fs::path config = Dir() / "config", sysA = Dir() / "xdg-a", sysB = Dir() / "xdg-b";
    fs::create_directories(sysA / "slide-puzzle");
    fs::create_directories(sysB / "slide-puzzle");
    WriteAll(sysB / "slide-puzzle" / "game.ini", "[Options]\nSlide Size=8\n");
    const std::string both = sysA.string() + ":" + sysB.string(), home = Home().string();
    const fs::path copy = config / "slide-puzzle" / "game.ini";
    const fs::path inHome = Home() / ".config" / "slide-puzzle" / "game.ini";
    const fs::path seedB = sysB / "slide-puzzle" / "game.ini";
    struct Case {
        const char* what;
        bool installed, folderProtected;
        FileThere file;
        // XDG_CONFIG_HOME, HOME, XDG_CONFIG_DIRS and the user database's home; null: none
        const char *configHome, *home, *dirs, *account;
        fs::path chosen, seed,
            start; // the answer: the file, its seed (none: empty), the walk's start
    };
    const Case cases[] = {
        {"a folder the player may write", false, false, None, config.c_str(), home.c_str(), nullptr,
         nullptr, Beside(), "", Install()},
        {"a protected folder, a writable file", false, true, Writable, config.c_str(), home.c_str(),
         nullptr, nullptr, Beside(), "", Install()},
        {"a protected folder, a read-only file", false, true, ReadOnly, config.c_str(),
         home.c_str(), nullptr, nullptr, copy, Beside(), config},
        {"a protected folder, no file", false, true, None, config.c_str(), home.c_str(),
         both.c_str(), nullptr, copy, Beside(), config},
        {"XDG_CONFIG_HOME relative: HOME's", false, true, None, "relative/config", home.c_str(),
         nullptr, nullptr, inHome, Beside(), Home() / ".config"},
        {"HOME unset: the user database's", false, true, None, nullptr, nullptr, nullptr, "/acct",
         "/acct/.config/slide-puzzle/game.ini", Beside(), "/acct/.config"},
        {"HOME relative: the user database's", false, true, None, nullptr, "relative", nullptr,
         "/acct", "/acct/.config/slide-puzzle/game.ini", Beside(), "/acct/.config"},
        {"no home at all: the file beside stands alone", false, true, None, nullptr, nullptr,
         nullptr, nullptr, Beside(), "", Install()},
        {"installed, however writable: the copy, from the first default", true, false, Writable,
         config.c_str(), home.c_str(), both.c_str(), nullptr, copy, seedB, config},
        {"installed, no default in the folders listed: the file beside", true, false, None, nullptr,
         home.c_str(), sysA.c_str(), nullptr, inHome, Beside(), Home() / ".config"},
        {"installed, a relative folder is not taken", true, false, None, config.c_str(),
         home.c_str(), "xdg-b", nullptr, copy, Beside(), config},
        {"installed, no home: the file beside, which is its own seed", true, false, Writable,
         nullptr, nullptr, both.c_str(), nullptr, Beside(), Beside(), Install()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlaceBeside(c.file, c.folderProtected);
        const IniStore::Environment env{c.installed,
                                        [&](const char* Name) -> const char* {
                                            const std::string_view name = Name;
                                            return name == "XDG_CONFIG_HOME"   ? c.configHome
                                                   : name == "HOME"            ? c.home
                                                   : name == "XDG_CONFIG_DIRS" ? c.dirs
                                                                               : nullptr;
                                        },
                                        [&] { return c.account; }};
        int answer[2];
        ASSERT_EQ(::pipe(answer), 0);
        const int code = RunUnprivileged([&] {
            // A relative folder would be looked for from here, where it is.
            if (::chdir(Dir().c_str()) != 0) return 2;
            const IniStore::Location where = IniStore::Locate(Beside().string(), env);
            const std::string text =
                where.File + '\n' + where.Seed + '\n' + where.Walk.Start + '\n';
            return ::write(answer[1], text.data(), text.size()) == static_cast<ssize_t>(text.size())
                       ? 0
                       : 1;
        });
        ::close(answer[1]);
        std::string text(4096, '\0');
        const ssize_t n = ::read(answer[0], text.data(), text.size());
        ::close(answer[0]);
        ASSERT_EQ(code, 0);
        text.resize(static_cast<size_t>(std::max<ssize_t>(n, 0)));
        EXPECT_EQ(text,
                  c.chosen.string() + '\n' + c.seed.string() + '\n' + c.start.string() + '\n');
        EXPECT_FALSE(fs::exists(config / "slide-puzzle")) << "choosing made a folder";
    }
}

TEST_F(PerUserTest, TheFileBesideIsUsedUnlessNeitherItNorItsFolderMayBeWritten) {
    const fs::path config = Dir() / "config";
    fs::create_directory(config);
    GiveAway(config);
    const fs::path perUser = config / "slide-puzzle" / "game.ini";
    const fs::path inHome = Home() / ".config" / "slide-puzzle" / "game.ini";
    struct Case {
        const char* what;
        bool folderProtected;
        FileThere file;
        const char* configHome; // XDG_CONFIG_HOME, null for unset
        fs::path expected;
    } cases[] = {
        {"a folder the player may write", false, None, config.c_str(), Beside()},
        {"a protected folder, a writable file", true, Writable, config.c_str(), Beside()},
        {"a protected folder, no file", true, None, config.c_str(), perUser},
        {"a protected folder, a read-only file", true, ReadOnly, config.c_str(), perUser},
        {"XDG_CONFIG_HOME unset", true, None, nullptr, inHome},
        {"XDG_CONFIG_HOME relative", true, None, "relative/config", inHome},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(config / "slide-puzzle");
        fs::remove_all(Home() / ".config");
        PlaceBeside(c.file, c.folderProtected);
        const std::string shipped = c.file != None ? ReadAll(Beside()) : "";
        const int code = AsPlayer(c.configHome, [&] {
            TIniFile ini(Beside().string());
            if (ini.FileName() != c.expected.string()) return 1;
            try {
                ini.WriteInteger("Options", "Slide Size", 4);
            } catch (const Exception&) {
                return 2;
            }
            return ini.ReadInteger("Options", "Slide Size", 3) == 4 ? 0 : 3;
        });
        EXPECT_EQ(code, 0) << "1: another path chosen, 2: the write refused, 3: read back wrong";
        if (c.expected != Beside()) {
            EXPECT_EQ(ReadAll(Beside()), shipped) << "the file beside was changed";
            EXPECT_EQ(fs::status(c.expected.parent_path()).permissions(), fs::perms::owner_all);
        }
    }
}

TEST_F(PerUserTest, TheCopyStartsOnceFromTheFileBeside) {
    const std::string shipped = "; shipped with the game\n[Options]\nSlide Size=6\n";
    WriteAll(Beside(), shipped);
    Protect(Install());
    const fs::path copy = Home() / ".config" / "slide-puzzle" / "game.ini";
    // Before the first write the file beside stands for the copy.
    EXPECT_EQ(AsPlayer(nullptr,
                       [&] {
                           TIniFile ini(Beside().string());
                           if (ini.ReadInteger("Options", "Slide Size", 3) != 6) return 1;
                           ini.WriteBool("Options", "SlideSound", false);
                           return 0;
                       }),
              0);
    EXPECT_EQ(ReadAll(copy), shipped + "SlideSound=0\n");
    EXPECT_EQ(ReadAll(Beside()), shipped);

    // Later changes beside the game do not reach a copy already made.
    fs::permissions(Install(), fs::perms::owner_all);
    WriteAll(Beside(), "[Options]\nSlide Size=8\n");
    Protect(Install());
    EXPECT_EQ(AsPlayer(nullptr,
                       [&] {
                           TIniFile ini(Beside().string());
                           ini.WriteInteger("WindowPos\\SlideWindow", "Top", 5);
                           return ini.ReadInteger("Options", "Slide Size", 3) == 6 ? 0 : 1;
                       }),
              0);
    EXPECT_EQ(ReadAll(copy), shipped + "SlideSound=0\n\n[WindowPos\\SlideWindow]\nTop=5\n");
}

// An installed build keeps its settings in the player's own copy, for root as for anyone,
// however writable the folder beside the program is; the copy starts from the first
// system-wide default in $XDG_CONFIG_DIRS that there is, else from the file beside.
TEST_F(PerUserTest, AnInstalledBuildKeepsItsSettingsByTheXdgRules) {
    const fs::path config = Dir() / "config", sysA = Dir() / "xdg-a", sysB = Dir() / "xdg-b";
    const fs::path copy = config / "slide-puzzle" / "game.ini";
    const std::string beside = "; beside the game\n[Options]\nSlide Size=6\n";
    const std::string fromA = "; system-wide, first\n[Options]\nSlide Size=7\n";
    const std::string fromB = "; system-wide, second\n[Options]\nSlide Size=8\n";
    const std::string both = sysA.string() + ":" + sysB.string();
    struct Case {
        const char* what;
        bool asPlayer;    // as another user; else as this one (root, when run as root)
        bool inA, inB;    // which system folders hold a default
        const char* dirs; // XDG_CONFIG_DIRS, null for unset
        const std::string& seed;
        int size; // read before the first write
    } cases[] = {
        {"no system default: the file beside", false, false, false, both.c_str(), beside, 6},
        {"the first folder that has one", false, false, true, both.c_str(), fromB, 8},
        {"the first of two", true, true, true, both.c_str(), fromA, 7},
        {"a relative folder is not taken", true, false, true, "xdg-a", beside, 6},
        {"XDG_CONFIG_DIRS unset: /etc/xdg", false, false, false, nullptr, beside, 6},
    };
    fs::create_directory(config);
    GiveAway(config);
    for (const fs::path& sys : {sysA, sysB})
        fs::create_directories(sys / "slide-puzzle");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.dirs && fs::exists("/etc/xdg/slide-puzzle/game.ini")) continue;
        fs::remove_all(config / "slide-puzzle");
        WriteAll(Beside(), beside);
        GiveAway(Beside());
        fs::permissions(Beside(), fs::perms::all);
        fs::permissions(Install(), fs::perms::all);
        fs::remove(sysA / "slide-puzzle" / "game.ini");
        fs::remove(sysB / "slide-puzzle" / "game.ini");
        if (c.inA) WriteAll(sysA / "slide-puzzle" / "game.ini", fromA);
        if (c.inB) WriteAll(sysB / "slide-puzzle" / "game.ini", fromB);
        auto play = [&] {
            IniStore::InstalledBuild() = true;
            if (c.dirs)
                setenv("XDG_CONFIG_DIRS", c.dirs, 1);
            else
                unsetenv("XDG_CONFIG_DIRS");
            setenv("XDG_CONFIG_HOME", config.c_str(), 1);
            TIniFile ini(Beside().string());
            if (ini.FileName() != copy.string()) return 1;
            if (ini.ReadInteger("Options", "Slide Size", 3) != c.size) return 2;
            try {
                ini.WriteBool("Options", "SlideSound", false);
            } catch (const Exception&) {
                return 3;
            }
            return 0;
        };
        const int code = c.asPlayer ? AsPlayer(config.c_str(), play) : RunInChild(play);
        EXPECT_EQ(code, 0) << "1: another path, 2: read wrong, 3: the write was refused";
        EXPECT_EQ(ReadAll(copy), c.seed + "SlideSound=0\n");
        EXPECT_EQ(ReadAll(Beside()), beside);
        EXPECT_EQ(Listing(Install()), std::vector<std::string>{"game.ini"});
        EXPECT_EQ(fs::status(copy.parent_path()).permissions(), fs::perms::owner_all);
        EXPECT_EQ(ReadAll(sysA / "slide-puzzle" / "game.ini"), c.inA ? fromA : "");
        EXPECT_EQ(ReadAll(sysB / "slide-puzzle" / "game.ini"), c.inB ? fromB : "");
    }
}

// An installed build run by a user with no home (HOME unset and no entry in the user
// database) has nowhere to keep a copy: it reads the file beside the program and never
// writes there, even where it could.
TEST_F(PerUserTest, WithNoHomeAnInstalledBuildWritesNothingBesideTheProgram) {
    if (!IsRoot()) GTEST_SKIP() << "a user with no entry is played by root";
    constexpr uid_t Homeless = 54321;
    if (::getpwuid(Homeless)) GTEST_SKIP() << "uid " << Homeless << " has an entry here";
    fs::permissions(Install(), fs::perms::all);
    for (const bool fileBeside : {true, false}) {
        SCOPED_TRACE(fileBeside ? "a file beside the program" : "no file beside");
        fs::remove(Beside());
        if (fileBeside) WriteAll(Beside(), "[Options]\nSlide Size=5\n");
        const auto before = Listing(Install());
        const int code = RunInChild([&] {
            if (setgid(Homeless) != 0 || setuid(Homeless) != 0) return 100;
            unsetenv("HOME");
            unsetenv("XDG_CONFIG_HOME");
            IniStore::InstalledBuild() = true;
            TIniFile ini(Beside().string());
            if (ini.ReadInteger("Options", "Slide Size", 3) != (fileBeside ? 5 : 3)) return 1;
            try {
                ini.WriteInteger("Options", "Slide Size", 6);
                return 2;
            } catch (const Exception&) {
                return 0;
            }
        });
        EXPECT_EQ(code, 0) << "1: read wrong, 2: the write went through";
        EXPECT_EQ(Listing(Install()), before);
        if (fileBeside) {
            EXPECT_EQ(ReadAll(Beside()), "[Options]\nSlide Size=5\n");
        }
    }
}

// A copy that can be neither read nor made: the file beside is read, and every write is
// reported with the copy's path.
TEST_F(PerUserTest, ARefusedCopyIsReportedWithItsOwnPath) {
    const std::string shipped = "[Options]\nSlide Size=6\n";
    WriteAll(Beside(), shipped);
    Protect(Install());
    WriteAll(Home() / ".config", "a file where the folder should be");
    GiveAway(Home() / ".config");
    const std::string expected = "Unable to write to " +
                                 (Home() / ".config" / "slide-puzzle" / "game.ini").string() +
                                 ": Not a directory";
    EXPECT_EQ(AsPlayer(nullptr,
                       [&] {
                           TIniFile ini(Beside().string());
                           if (ini.ReadInteger("Options", "Slide Size", 3) != 6) return 3;
                           try {
                               ini.WriteInteger("Options", "Slide Size", 4);
                               return 1;
                           } catch (const Exception& e) {
                               return e.Message() == expected ? 0 : 2;
                           }
                       }),
              0)
        << "1: no error, 2: another message, 3: the file beside was not read";
    EXPECT_EQ(ReadAll(Beside()), shipped);
}

} // namespace
