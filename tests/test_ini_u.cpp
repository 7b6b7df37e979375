// The one-key settings routines on the settings file beside this test program, the
// section name of a form, and the system services they stand on.
#include "FileUtil.h"
#include "Ini_U.h"
#include "vcl/Windows.h"
#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Every test starts and ends without a settings file.
class SettingsTest : public ::testing::Test {
  protected:
    void SetUp() override { fs::remove_all(path); }
    void TearDown() override { fs::remove_all(path); }
    void WriteFile(const std::string& Text) { WriteAll(path, Text); }

    const fs::path path = GetModuleFileName() + ".ini";
};

TEST(ModuleFileName, IsThisProgram) {
    const fs::path exe = GetModuleFileName();
    EXPECT_TRUE(exe.is_absolute());
    EXPECT_EQ(exe.filename(), "test_ini_u");
    EXPECT_TRUE(fs::equivalent(exe, "/proc/self/exe"));
}

TEST(SystemTime, IsTheTimeOfDayInUtc) {
    SYSTEMTIME t{};
    const std::time_t before = std::time(nullptr);
    GetSystemTime(t);
    const std::time_t after = std::time(nullptr);

    std::tm tm{};
    tm.tm_year = t.wYear - 1900;
    tm.tm_mon = t.wMonth - 1;
    tm.tm_mday = t.wDay;
    tm.tm_hour = t.wHour;
    tm.tm_min = t.wMinute;
    tm.tm_sec = t.wSecond;
    const std::time_t seconds = timegm(&tm);
    EXPECT_GE(seconds, before);
    EXPECT_LE(seconds, after);
    EXPECT_LT(t.wMilliseconds, 1000);
    std::tm check{};
    gmtime_r(&seconds, &check);
    EXPECT_EQ(t.wDayOfWeek, check.tm_wday);
}

TEST_F(SettingsTest, TheObjectIsMadeForTheFileBesideTheProgram) {
    std::unique_ptr<TIniFile> ini;
    ASSERT_TRUE(OpenSettings(ini));
    ASSERT_TRUE(ini);
    EXPECT_EQ(ini->FileName(), path.string());
    EXPECT_EQ(fs::path(ini->FileName()).filename(), "test_ini_u.ini");
    EXPECT_FALSE(fs::exists(path)); // making it touches no file
}

TEST_F(SettingsTest, DefaultsWithoutAFileThenTheFirstWriteMakesIt) {
    EXPECT_EQ(ReadSettingInt("Options", "Slide Size", 3), 3);
    EXPECT_TRUE(ReadSettingBool("Options", "SlideSound", true));
    EXPECT_FALSE(fs::exists(path));
    EXPECT_FALSE(SettingsIni);

    WriteSettingInt("Options", "Slide Size", 5);
    EXPECT_FALSE(SettingsIni);
    EXPECT_EQ(ReadAll(path), "[Options]\nSlide Size=5\n");
    EXPECT_EQ(ReadSettingInt("Options", "Slide Size", 3), 5);
}

TEST_F(SettingsTest, WritesIntegersAndBooleansAsText) {
    WriteSettingInt("Options", "Slide Size", 4);
    WriteSettingInt("Options", "Slide Size", -12);
    WriteSettingBool("Options", "SlideSound", false);
    WriteSettingBool("WindowPos\\SlideWindow", "Max", true);
    EXPECT_EQ(ReadAll(path), "[Options]\nSlide Size=-12\nSlideSound=0\n\n"
                             "[WindowPos\\SlideWindow]\nMax=1\n");
    EXPECT_EQ(ReadSettingInt("Options", "Slide Size", 3), -12);
    EXPECT_FALSE(ReadSettingBool("Options", "SlideSound", true));
    EXPECT_TRUE(ReadSettingBool("WindowPos\\SlideWindow", "Max", false));
}

TEST_F(SettingsTest, ReadsTheFilesTextsAsNumbers) {
    WriteFile("[Options]\nA=0x6\nB=$6\nC=x6\nD=   6\nE=6a\nF=\nG=0x\nH=7\nI=-1\nJ=yes\n");
    for (const char* key : {"A", "B", "C", "D"})
        EXPECT_EQ(ReadSettingInt("Options", key, 3), 6) << key;
    for (const char* key : {"E", "F", "G"})
        EXPECT_EQ(ReadSettingInt("Options", key, 3), 3) << key;
    EXPECT_TRUE(ReadSettingBool("Options", "H", false));
    EXPECT_TRUE(ReadSettingBool("Options", "I", false));
    EXPECT_FALSE(ReadSettingBool("Options", "J", false));
    EXPECT_TRUE(ReadSettingBool("Options", "J", true));
}

TEST_F(SettingsTest, AFailedWriteReachesTheCallerAndTheObjectIsReleased) {
    fs::create_directory(path); // the settings path cannot be a file now
    const std::string expected = "Unable to write to " + path.string() + ": Is a directory";
    for (int i = 0; i < 2; ++i) {
        try {
            if (i == 0)
                WriteSettingInt("Options", "Slide Size", 4);
            else
                WriteSettingBool("Options", "SlideSound", true);
            ADD_FAILURE() << "the write did not fail";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), expected);
        }
        EXPECT_FALSE(SettingsIni);
    }
    EXPECT_EQ(ReadSettingInt("Options", "Slide Size", 3), 3);
    EXPECT_TRUE(ReadSettingBool("Options", "SlideSound", true));
    EXPECT_FALSE(SettingsIni);
}

// Within a batch, writes are held and the file is left as it was until the batch is
// committed, which writes them all at once; a
// batch that goes uncommitted writes nothing, and a failed commit reaches the caller.
TEST_F(SettingsTest, ABatchWritesItsKeysOnceWhenCommitted) {
    WriteFile("; kept\n[Options]\nSlide Size=5\n");
    {
        TSettingsBatch batch;
        WriteSettingBool("Options", "SlideSound", false);
        WriteSettingInt("WindowPos\\SlideWindow", "Top", 12);
        WriteSettingInt("WindowPos\\SlideWindow", "Left", 34);
        EXPECT_FALSE(SettingsIni) << "a held write opened the file";
        EXPECT_EQ(ReadAll(path), "; kept\n[Options]\nSlide Size=5\n");
        // Reads are not held back: they see the file as it stands.
        EXPECT_EQ(ReadSettingInt("Options", "Slide Size", 3), 5);
        EXPECT_TRUE(ReadSettingBool("Options", "SlideSound", true));
        batch.Commit();
        EXPECT_FALSE(SettingsIni);
    }
    EXPECT_EQ(ReadAll(path), "; kept\n[Options]\nSlide Size=5\nSlideSound=0\n\n"
                             "[WindowPos\\SlideWindow]\nTop=12\nLeft=34\n");

    {
        TSettingsBatch dropped;
        WriteSettingInt("Options", "Slide Size", 8);
    }
    EXPECT_EQ(ReadSettingInt("Options", "Slide Size", 3), 5);
    // Once the batch has gone, writes go to the file again.
    WriteSettingInt("Options", "Slide Size", 6);
    EXPECT_EQ(ReadSettingInt("Options", "Slide Size", 3), 6);

    fs::remove(path);
    fs::create_directory(path); // the settings path cannot be a file now
    TSettingsBatch failing;
    WriteSettingInt("Options", "Slide Size", 4);
    EXPECT_THROW(failing.Commit(), Exception);
    EXPECT_FALSE(SettingsIni);
}

// The close's batch writes exactly the bytes its keys would give written one routine at a
// time, in the order the close gives them (the sound switch, then the window's place as
// SaveWindowPos writes it), over files as a player's editor or another program leaves
// them: the batch only saves writes, it never changes what is written.
TEST_F(SettingsTest, TheClosesBatchWritesWhatSeparateWritesWould) {
    using namespace std::string_literals;
    constexpr size_t Chunk = 64 * 1024; // the size the file is read in
    // A file of exactly Size bytes, its window section at the end, padded by a comment.
    auto sized = [](size_t Size) {
        const std::string head = "[Options]\nSlideSound=0\n; ",
                          tail = "\n[WindowPos\\SlideWindow]\nTop=5\nLeft=6\n";
        return head + std::string(Size - head.size() - tail.size(), 'x') + tail;
    };
    const struct {
        const char* what;
        std::string text; // empty: no file
    } cases[] = {
        {"no file", ""},
        {"CRLF line ends",
         "[Options]\r\nSlideSound=0\r\n\r\n[WindowPos\\SlideWindow]\r\nTop=1\r\n"},
        {"lone CR line ends", "[Options]\rSlide Size=5\r[Other]\rName=value\r"},
        {"no line end at the end", "[WindowPos\\SlideWindow]\nLeft=3"},
        {"duplicate sections and keys",
         "[Options]\nSlideSound=1\nSlideSound=0\n[WindowPos\\SlideWindow]\nTop=3\n[Options]\n"
         "SlideSound=1\n[WindowPos\\SlideWindow]\nLeft=9\nLeft=10\n"},
        {"comments", "; mine\n# also mine\n[Options] ; a note\n; SlideSound=0\nSlideSound = 1 \n"},
        {"a byte-order mark", "\xEF\xBB\xBF[Options]\nSlideSound=0\n[WindowPos\\SlideWindow]\n"},
        {"NUL bytes", "[Options]\nSlideSound=\0\0"
                      "1\n\0\0[WindowPos\\SlideWindow]\nTop=\0\n"s},
        {"a line over 1 MiB", "[Options]\nSlide Size=" + std::string((1 << 20) + 10, '9') +
                                  "\n[WindowPos\\SlideWindow]\nTop=4\n"},
        {"a key's line over 1 MiB",
         "[WindowPos\\SlideWindow]\nTop=" + std::string(1 << 20, '7') + "\nLeft=2\n"},
        {"one byte short of the read's size", sized(Chunk - 1)},
        {"the read's size", sized(Chunk)},
        {"one byte over the read's size", sized(Chunk + 1)},
        {"twice the read's size", sized(2 * Chunk)},
    };
    // The close's keys, in its order.
    auto close = [] {
        WriteSettingBool("Options", "SlideSound", true);
        const std::string window = "WindowPos\\SlideWindow";
        WriteSettingBool(window, "Visible", true);
        WriteSettingBool(window, "Max", false);
        WriteSettingInt(window, "Top", 70);
        WriteSettingInt(window, "Left", 119);
        WriteSettingInt(window, "Width", 254);
        WriteSettingInt(window, "Height", 306);
    };
    auto written = [&](const std::string& Text, bool Batched) {
        fs::remove(path);
        if (!Text.empty()) WriteFile(Text);
        if (Batched) {
            TSettingsBatch batch;
            close();
            batch.Commit();
        } else {
            close();
        }
        EXPECT_FALSE(SettingsIni);
        return ReadAll(path);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string separate = written(c.text, false);
        EXPECT_NE(separate, c.text) << "nothing was written";
        const std::string batched = written(c.text, true);
        EXPECT_EQ(batched.size(), separate.size());
        EXPECT_TRUE(batched == separate)
            << "first difference at byte "
            << std::mismatch(batched.begin(), batched.end(), separate.begin(), separate.end())
                       .first -
                   batched.begin();
    }
}

// The rule Ini_U.h states, clause by clause.
TEST(BaseFormName, DropsTheDigitsThatTellCopiesApart) {
    struct Case {
        const char *name, *expected;
    };
    const struct {
        const char* clause;
        std::vector<Case> cases;
    } rule[] = {
        {"a name that does not end in a digit from 1 to 9 stays whole",
         {{"SlideWindow", "SlideWindow"}, {"Form10", "Form10"}, {"Form_", "Form_"}, {"", ""}}},
        {"back to the last \"_\": the digits 1 to 9 and that \"_\" go, nothing before it",
         {{"Form1_2", "Form1"}, {"Form_12", "Form"}, {"F_1_2", "F_1"}, {"F1_x2", "F1x"}}},
        {"with no \"_\", through the whole name",
         {{"Form1", "Form"}, {"Ab1cd2", "Abcd"}, {"123", ""}}},
        {"a \"0\" stays, as every other character does",
         {{"A01", "A0"}, {"F0_1", "F0"}, {"Form_0", "Form_0"}, {"x-1.2", "x-."}}},
    };
    for (const auto& [clause, cases] : rule)
        for (const auto& [name, expected] : cases)
            EXPECT_EQ(BaseFormName(name), expected) << clause << ": " << name;
}

// Where the executable's path cannot be read (here: a mount namespace whose /proc is an
// empty file system, in which this program runs itself again), no settings object can be
// made: every write is refused as the file refuses one, with an error that says why, and
// every read gives its default.
TEST(SettingsWithoutTheProgramsPath, WritesAreRefusedAndReadsGiveDefaults) {
    if (!std::getenv("SLIDE_TEST_WITHOUT_PROC")) {
#if defined(__SANITIZE_ADDRESS__)
        GTEST_SKIP() << "AddressSanitizer takes the stack's bounds from /proc, and without it "
                        "reports errors that are not there";
#endif
        const std::string self = GetModuleFileName();
        const pid_t pid = fork();
        if (pid == 0) {
            if (::unshare(CLONE_NEWNS) != 0 && ::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
                _exit(77);
            if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                ::mount("none", "/proc", "tmpfs", 0, nullptr) != 0)
                _exit(77);
            ::setenv("SLIDE_TEST_WITHOUT_PROC", "1", 1);
            const std::string filter = "--gtest_filter=SettingsWithoutTheProgramsPath."
                                       "WritesAreRefusedAndReadsGiveDefaults";
            ::execl(self.c_str(), self.c_str(), filter.c_str(), static_cast<char*>(nullptr));
            _exit(78);
        }
        const int code = WaitForChild(pid);
        if (code == 77) GTEST_SKIP() << "no private mount namespace here";
        EXPECT_EQ(code, 0) << "the run without /proc failed (78: it could not start)";
        return;
    }
    ASSERT_THROW(GetModuleFileName(), Exception) << "/proc is still there";
    auto kept = std::make_unique<TIniFile>((fs::temp_directory_path() / "kept.ini").string());
    TIniFile* const before = kept.get();
    EXPECT_FALSE(OpenSettings(kept));
    EXPECT_EQ(kept.get(), before) << "a failed opening leaves the target as it was";
    EXPECT_EQ(ReadSettingInt("Options", "Slide Size", 3), 3);
    EXPECT_TRUE(ReadSettingBool("Options", "SlideSound", true));
    const std::string expected =
        "Unable to write to the settings file: Cannot find the path of the executable";
    const std::function<void()> writes[] = {
        [] { WriteSettingInt("Options", "Slide Size", 4); },
        [] { WriteSettingBool("Options", "SlideSound", false); },
        [] {
            TSettingsBatch batch;
            WriteSettingBool("Options", "SlideSound", false);
            WriteSettingInt("WindowPos\\SlideWindow", "Top", 12);
            batch.Commit();
        },
    };
    for (const auto& write : writes) {
        try {
            write();
            ADD_FAILURE() << "the write did not fail";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), expected);
        }
        EXPECT_FALSE(SettingsIni);
    }
}

} // namespace
