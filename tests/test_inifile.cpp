// The INI file: reading with defaults, writing in place, number conversion, and the
// file surviving failed writes and garbage.
#include "FileUtil.h"
#include "vcl/IniFiles.h"
#include "vcl/IniText.h" // IniMaxLine
#include "vcl/Translate.h"
#include <climits>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

fs::path Fixture(const char* Name) {
    return fs::path(__FILE__).parent_path() / "fixtures" / Name;
}

class IniFileTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(dir.Valid()); }
    fs::path Dir() const { return dir.Path(); }
    fs::path Path() const { return Dir() / "settings.ini"; }
    TIniFile Ini() const { return TIniFile(Path().string()); }
    // The message of a write refused for Cause (the C library's text for the error).
    String WriteError(const char* Cause) const {
        return "Unable to write to " + Path().string() + ": " + Cause;
    }

    // Runs Write and expects it to fail with the settings file's path and the cause in the
    // message.
    template <typename F> void ExpectWriteError(F Write, const char* Cause) {
        try {
            Write();
            ADD_FAILURE() << "the write did not fail";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), WriteError(Cause));
        }
    }

    ScratchDir dir;
};

TEST(StrToIntDef, ConvertsDecimalAndHexOrGivesDefault) {
    const int D = 777;
    struct Case {
        std::string text;
        int expected;
    } cases[] = {
        {"6", 6},
        {"0x6", 6},
        {"0X6", 6},
        {"$6", 6},
        {"x6", 6},
        {"X6", 6},
        {"   6", 6},
        {"  $1f", 31},
        {"+6", 6},
        {"-12", -12},
        {"007", 7},
        {"0", 0},
        {"-0", 0},
        {"2147483647", INT_MAX},
        {"-2147483648", INT_MIN},
        {"2147483648", D},
        {"-2147483649", D},
        {"99999999999999999999999", D},
        {"$FFFFFFFF", -1},
        {"$80000000", INT_MIN},
        {"0x7fffffff", INT_MAX},
        {"$000000001", 1}, // leading zeros do not count towards the eight digits
        {"$100000000", D},
        {"0x1FFFFFFFF", D},
        {"", D},
        {"   ", D},
        {"6a", D},
        {"6 ", D},
        {"\t6", D},
        {"- 5", D},
        {"0x", D},
        {"$", D},
        {"x", D},
        {"-", D},
        {"+", D},
        {"-$6", D},
        {"$-6", D},
        {"0x-6", D},
        {"$6G", D},
        {"00x6", D},
        {"1.0", D},
        {std::string("6\0", 2), D},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StrToIntDef(c.text, D), c.expected) << "text \"" << c.text << "\"";
}

TEST(ChangeFileExt, ReplacesOnlyTheFileNamesExtension) {
    EXPECT_EQ(ChangeFileExt("build/slide-puzzle", ".ini"), "build/slide-puzzle.ini");
    EXPECT_EQ(ChangeFileExt("/a/My.Games/game", ".ini"), "/a/My.Games/game.ini");
    EXPECT_EQ(ChangeFileExt("/a/b/game.exe", ".ini"), "/a/b/game.ini");
    EXPECT_EQ(ChangeFileExt("/a/b/game.tar.gz", ".ini"), "/a/b/game.tar.ini");
    EXPECT_EQ(ChangeFileExt("game", ".ini"), "game.ini");
}

TEST_F(IniFileTest, ReadsDefaultsWithoutCreatingAFile) {
    EXPECT_EQ(Ini().ReadString("Options", "Slide Size", "dflt"), "dflt");
    EXPECT_EQ(Ini().ReadInteger("Options", "Slide Size", 3), 3);
    EXPECT_TRUE(Ini().ReadBool("Options", "SlideSound", true));
    EXPECT_FALSE(fs::exists(Path()));

    WriteAll(Path(), "[Options]\nOther=1\n");
    EXPECT_EQ(Ini().ReadString("Options", "Slide Size", "dflt"), "dflt");
    EXPECT_EQ(Ini().ReadString("Missing", "Other", "dflt"), "dflt");
}

TEST_F(IniFileTest, FirstWriteCreatesTheFileWithOneSectionAndKey) {
    Ini().WriteInteger("Options", "Slide Size", 3);
    EXPECT_EQ(ReadAll(Path()), "[Options]\nSlide Size=3\n");
}

TEST_F(IniFileTest, ReadsBackExactlyWhatItWrites) {
    const std::string values[] = {"",           "plain",           "inner  blanks",
                                  "a=b=c",      "[not a section]", ";semi",
                                  "\"quoted\"", "\xE9\xFF\x01",    std::string("n\0ul", 4)};
    TIniFile ini = Ini();
    int n = 0;
    for (const std::string& v : values) {
        const std::string key = "Key" + std::to_string(n++);
        ini.WriteString("WindowPos\\SlideWindow", key, v);
        EXPECT_EQ(ini.ReadString("WindowPos\\SlideWindow", key, "dflt"), v);
    }
    // The earlier keys are still there after the later writes.
    EXPECT_EQ(ini.ReadString("WindowPos\\SlideWindow", "Key1", "dflt"), "plain");
}

TEST_F(IniFileTest, WritesNumbersAsPlainText) {
    TIniFile ini = Ini();
    ini.WriteInteger("S", "Neg", -12);
    ini.WriteInteger("S", "Min", INT_MIN);
    ini.WriteBool("S", "On", true);
    ini.WriteBool("S", "Off", false);
    EXPECT_EQ(ReadAll(Path()), "[S]\nNeg=-12\nMin=-2147483648\nOn=1\nOff=0\n");
    EXPECT_EQ(ini.ReadInteger("S", "Min", 0), INT_MIN);
    EXPECT_TRUE(ini.ReadBool("S", "On", false));
    EXPECT_FALSE(ini.ReadBool("S", "Off", true));
}

TEST_F(IniFileTest, BooleansReadThroughTheIntegerConversion) {
    struct Case {
        const char* text;
        bool withDefaultTrue, withDefaultFalse;
    } cases[] = {
        {"0", false, false},  {"1", true, true},    {"7", true, true},     {"-1", true, true},
        {"$0", false, false}, {"yes", true, false}, {"true", true, false}, {"", true, false},
    };
    for (const Case& c : cases) {
        WriteAll(Path(), std::string("[S]\nB=") + c.text + "\n");
        EXPECT_EQ(Ini().ReadBool("S", "B", true), c.withDefaultTrue) << c.text;
        EXPECT_EQ(Ini().ReadBool("S", "B", false), c.withDefaultFalse) << c.text;
    }
}

TEST_F(IniFileTest, EditsLeaveEveryOtherLineAsItWas) {
    const std::string original = ReadAll(Fixture("crlf_comments.ini"));
    ASSERT_FALSE(original.empty());
    auto replaced = [&](const std::string& From, const std::string& To) {
        std::string s = original;
        size_t at = s.find(From);
        EXPECT_NE(at, std::string::npos) << From;
        return at == std::string::npos ? s : s.replace(at, From.size(), To);
    };

    WriteAll(Path(), original);
    Ini().WriteInteger("Options", "Slide Size", 7);
    EXPECT_EQ(ReadAll(Path()), replaced("Slide Size=4\r\n", "Slide Size=7\r\n"));

    // A new key goes after the last key of its section, with the file's line ends.
    WriteAll(Path(), original);
    Ini().WriteBool("Options", "SlideSound", true);
    EXPECT_EQ(ReadAll(Path()), replaced("Theme = dark \r\n", "Theme = dark \r\nSlideSound=1\r\n"));

    WriteAll(Path(), original);
    Ini().WriteString("New", "k", "v");
    EXPECT_EQ(ReadAll(Path()), original + "\r\n[New]\r\nk=v\r\n");

    WriteAll(Path(), original);
    EXPECT_EQ(Ini().ReadString("Options", "Theme", ""), "dark");
    EXPECT_EQ(Ini().ReadInteger("WindowPos\\SlideWindow", "Top", 0), 10);
    EXPECT_EQ(ReadAll(Path()), original); // reading writes nothing
}

TEST_F(IniFileTest, NamesIgnoreCaseAndSurroundingBlanks) {
    WriteAll(Path(), "[ options ]\n  slide SIZE  =  5  \nx=1\n");
    EXPECT_EQ(Ini().ReadString("Options", "Slide Size", ""), "5");
    EXPECT_EQ(Ini().ReadString(" OPTIONS", "slide size ", ""), "5");
    Ini().WriteInteger("Options", "Slide Size", 6);
    EXPECT_EQ(ReadAll(Path()), "[ options ]\nSlide Size=6\nx=1\n");
}

TEST_F(IniFileTest, RewritingAKeyKeepsOneLine) {
    Ini().WriteInteger("Options", "Slide Size", 4);
    Ini().WriteInteger("Options", "Slide Size", 5);
    EXPECT_EQ(ReadAll(Path()), "[Options]\nSlide Size=5\n");
}

TEST_F(IniFileTest, AddsLineEndsWhereTheFileHadNone) {
    WriteAll(Path(), "[A]\nx=1");
    Ini().WriteString("A", "y", "2");
    EXPECT_EQ(ReadAll(Path()), "[A]\nx=1\ny=2\n");

    WriteAll(Path(), "[A]\nx=1");
    Ini().WriteString("B", "z", "3");
    EXPECT_EQ(ReadAll(Path()), "[A]\nx=1\n\n[B]\nz=3\n");

    // A "\r\n" that lost its "\n" gets it back, not a second "\r".
    WriteAll(Path(), "[A]\r\nx=1\r");
    Ini().WriteString("A", "y", "2");
    EXPECT_EQ(ReadAll(Path()), "[A]\r\nx=1\r\ny=2\r\n");
}

TEST_F(IniFileTest, OnlyTheFirstOfRepeatedNamesCounts) {
    WriteAll(Path(), "[A]\nk=1\nk=2\n[a]\nk=3\nj=4\n");
    EXPECT_EQ(Ini().ReadString("A", "k", ""), "1");
    EXPECT_EQ(Ini().ReadString("A", "j", "none"), "none");
    Ini().WriteString("A", "k", "9");
    Ini().WriteString("A", "j", "5");
    EXPECT_EQ(ReadAll(Path()), "[A]\nk=9\nk=2\nj=5\n[a]\nk=3\nj=4\n");
    EXPECT_EQ(Ini().ReadString("A", "j", ""), "5");
}

TEST_F(IniFileTest, RefusesTextsThatWouldNotReadBackAsWritten) {
    const std::string original = "[A]\nk=1\n";
    WriteAll(Path(), original);
    struct Case {
        std::string section, key, value;
    } cases[] = {
        {"A", "k", "line\nbreak"}, {"A", "k", "cr\r"}, {"A", "k", " lead"}, {"A", "k", "trail "},
        {"A", "k", "\ttab"},       {"A", "a=b", "v"},  {"A", "[k", "v"},    {"A", ";k", "v"},
        {"A", "#k", "v"},          {"a]b", "k", "v"},  {"a\nb", "k", "v"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.section + " / " + c.key + " / " + c.value);
        ExpectWriteError([&] { Ini().WriteString(c.section, c.key, c.value); }, "Invalid argument");
    }
    EXPECT_EQ(ReadAll(Path()), original);
}

TEST_F(IniFileTest, AWriteThatCannotBeMadeThrowsWithThePath) {
    // The settings path taken by a folder.
    fs::create_directory(Path());
    ExpectWriteError([&] { Ini().WriteInteger("Options", "Slide Size", 4); }, "Is a directory");
    EXPECT_TRUE(fs::is_directory(Path()));
    EXPECT_EQ(Ini().ReadInteger("Options", "Slide Size", 3), 3);

    // A device that never runs dry.
    fs::remove(Path());
    fs::create_symlink("/dev/zero", Path());
    EXPECT_EQ(Ini().ReadInteger("Options", "Slide Size", 3), 3);
    ExpectWriteError([&] { Ini().WriteInteger("Options", "Slide Size", 4); }, "Invalid argument");

    // A folder that does not exist.
    TIniFile missing((Dir() / "missing" / "settings.ini").string());
    try {
        missing.WriteInteger("Options", "Slide Size", 4);
        ADD_FAILURE() << "the write did not fail";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(),
                  "Unable to write to " + missing.FileName() + ": No such file or directory");
    }
    EXPECT_FALSE(fs::exists(Dir() / "missing"));
}

// The cause is given in the player's language where the system has that language's
// messages, as the rest of the message is.
TEST_F(IniFileTest, TheCauseIsInThePlayersLanguage) {
    fs::create_directory(Path());
    const struct {
        const char *language, *message;
    } cases[] = {{"de", "Schreiben in %1 nicht möglich: Ist ein Verzeichnis"},
                 {"fr", "Impossible d’écrire dans %1\u00a0: est un dossier"},
                 {"en", "Unable to write to %1: Is a directory"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        UseLanguage(c.language);
        String message;
        try {
            Ini().WriteInteger("Options", "Slide Size", 4);
        } catch (const Exception& e) {
            message = e.Message();
        }
        UseLanguage("en");
        EXPECT_EQ(message, Format(c.message, {Path().string()}));
    }
}

// A file that exists but may not be written is not replaced either, though its folder
// would take a new file.
TEST_F(IniFileTest, AWriteProtectedFileRefusesTheWrite) {
    const std::string original = "[Options]\nSlide Size=4\n";
    WriteAll(Path(), original);
    fs::permissions(Path(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    fs::permissions(Dir(), fs::perms::all);
    int code = RunUnprivileged([&] {
        try {
            Ini().WriteInteger("Options", "Slide Size", 5);
            return 1;
        } catch (const Exception& e) {
            return e.Message() == WriteError("Permission denied") ? 0 : 2;
        }
    });
    EXPECT_EQ(code, 0) << "1: the write went through, 2: wrong message";
    EXPECT_EQ(ReadAll(Path()), original);
    EXPECT_EQ(Ini().ReadInteger("Options", "Slide Size", 3), 4);
}

// Caps the size of files this process may write, for as long as it lives.
class FileSizeCap {
  public:
    explicit FileSizeCap(rlim_t Bytes) {
        getrlimit(RLIMIT_FSIZE, &saved);
        oldHandler = std::signal(SIGXFSZ, SIG_IGN); // a short write instead of death
        rlimit capped = saved;
        capped.rlim_cur = Bytes;
        setrlimit(RLIMIT_FSIZE, &capped);
    }
    ~FileSizeCap() {
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, oldHandler);
    }
    FileSizeCap(const FileSizeCap&) = delete;
    FileSizeCap& operator=(const FileSizeCap&) = delete;

  private:
    rlimit saved{};
    void (*oldHandler)(int) = SIG_DFL;
};

TEST_F(IniFileTest, AWriteCutShortLeavesTheOldFileWhole) {
    const std::string original = "[Options]\nSlide Size=4\nSlideSound=1\n";
    WriteAll(Path(), original);
    {
        FileSizeCap cap(4096);
        ExpectWriteError([&] { Ini().WriteString("Options", "Long", std::string(65536, 'v')); },
                         "File too large");
    }
    const std::string after = ReadAll(Path());
    EXPECT_TRUE(after == original) << "the file now holds " << after.size() << " bytes";
    // No temporary file is left behind either.
    EXPECT_EQ(std::distance(fs::directory_iterator(Dir()), fs::directory_iterator()), 1);
}

// A file with a second name is written in place; a write that does not fit (the disk, or
// here the process's file size limit, has room for no byte more) is refused before the
// file is touched: room for the longer text is set aside past its end first. Both names
// keep every byte.
TEST_F(IniFileTest, AWriteThatDoesNotFitAFileWithASecondNameLeavesItByteForByte) {
    std::string comments;
    for (int i = 0; i < 2000; ++i)
        comments += "; line " + std::to_string(i) + " of what the player wrote\n";
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"a small file", "[Options]\nSlide Size=4\n" + comments.substr(0, 8000) + "[Last]\nk=v\n"},
        {"a file over 64 KiB", "[Options]\nSlide Size=4\n" + comments + "[Last]\nk=v\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteAll(Path(), c.text);
        const fs::path second = Dir() / "second.ini";
        fs::create_hard_link(Path(), second);
        {
            FileSizeCap cap(c.text.size());
            ExpectWriteError([&] { Ini().WriteString("Options", "Slide Size", "1234567"); },
                             "File too large");
            ExpectWriteError(
                [&] {
                    Ini().WriteKeys({{"Last", "k", "a longer value"}, {"New", "Key", "1"}});
                },
                "File too large");
        }
        EXPECT_TRUE(ReadAll(Path()) == c.text) << "the file was changed";
        EXPECT_TRUE(ReadAll(second) == c.text);
        EXPECT_EQ(Listing(Dir()), (std::vector<std::string>{"second.ini", "settings.ini"}));
        fs::remove(second);
    }
}

// A new file made under its own name (the temporary file's name would be too long) whose
// write fails leaves nothing behind, also where the file system makes no unnamed files and
// the file has its name from the start.
TEST_F(IniFileTest, ANewFileWhoseWriteFailsLeavesNothing) {
    const fs::path file = Dir() / (std::string(250, 'n') + ".ini");
    for (const bool unnamed : {true, false}) {
        SCOPED_TRACE(unnamed ? "unnamed files" : "no unnamed files");
        const int code = RunInChild([&] {
            if (!unnamed && !RefuseUnnamedFiles()) return 100;
            {
                FileSizeCap cap(4096);
                try {
                    TIniFile(file.string()).WriteString("Options", "Long", std::string(65536, 'v'));
                    return 1;
                } catch (const Exception&) {
                }
            }
            if (!Listing(Dir()).empty()) return 2;
            try {
                TIniFile(file.string()).WriteInteger("Options", "Slide Size", 6);
            } catch (const Exception&) {
                return 3;
            }
            return 0;
        });
        if (code == 100) continue; // no seccomp filters here to play the other file system
        EXPECT_EQ(code, 0) << "1: the write went through, 2: a file was left, 3: refused";
        const std::string text = ReadAll(file);
        EXPECT_TRUE(text == "[Options]\nSlide Size=6\n") << text.size() << " bytes";
        fs::remove(file);
    }
}

TEST_F(IniFileTest, ReplacingTheFileKeepsItsPermissions) {
    WriteAll(Path(), "[A]\nk=1\n");
    const auto mode = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
    fs::permissions(Path(), mode);
    Ini().WriteString("A", "k", "2");
    EXPECT_EQ(fs::status(Path()).permissions(), mode);
}

TEST_F(IniFileTest, ALeadingByteOrderMarkIsNotPartOfTheFirstLine) {
    const std::string bom = "\xEF\xBB\xBF";
    WriteAll(Path(), bom + "[Options]\r\nSlide Size=5\r\n");
    EXPECT_EQ(Ini().ReadInteger("Options", "Slide Size", 3), 5);
    Ini().WriteInteger("Options", "Slide Size", 6);
    Ini().WriteBool("Options", "SlideSound", false);
    EXPECT_EQ(ReadAll(Path()), bom + "[Options]\r\nSlide Size=6\r\nSlideSound=0\r\n");

    // Only at the very start: elsewhere the bytes belong to the line.
    WriteAll(Path(), "\n" + bom + "[Options]\nSlide Size=5\n");
    EXPECT_EQ(Ini().ReadInteger("Options", "Slide Size", 3), 3);
}

TEST_F(IniFileTest, ASymbolicLinkIsWrittenThroughToItsTarget) {
    // The link names its target relative to the link's own folder.
    fs::create_directory(Dir() / "kept");
    const fs::path target = Dir() / "kept" / "real.ini";
    WriteAll(target, "; mine\n[Options]\nSlide Size=5\n");
    fs::create_symlink("kept/real.ini", Path());
    EXPECT_EQ(Ini().ReadInteger("Options", "Slide Size", 3), 5);
    Ini().WriteInteger("Options", "Slide Size", 7);
    EXPECT_TRUE(fs::is_symlink(Path()));
    EXPECT_EQ(fs::read_symlink(Path()), "kept/real.ini");
    EXPECT_EQ(ReadAll(target), "; mine\n[Options]\nSlide Size=7\n");

    // A link to a file not there yet creates the file, and a chain of links is followed.
    fs::remove(Path());
    fs::remove(target);
    fs::create_symlink(Dir() / "middle.ini", Path());
    fs::create_symlink(target, Dir() / "middle.ini");
    Ini().WriteBool("Options", "SlideSound", false);
    EXPECT_TRUE(fs::is_symlink(Path()));
    EXPECT_TRUE(fs::is_symlink(Dir() / "middle.ini"));
    EXPECT_EQ(ReadAll(target), "[Options]\nSlideSound=0\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(Dir() / "kept"), fs::directory_iterator()), 1);

    // A loop of links leads nowhere: the write is refused and the links stay.
    fs::remove(Dir() / "middle.ini");
    fs::create_symlink(Path(), Dir() / "middle.ini");
    ExpectWriteError([&] { Ini().WriteBool("Options", "SlideSound", true); },
                     "Too many levels of symbolic links");
    EXPECT_EQ(fs::read_symlink(Dir() / "middle.ini"), Path());
    EXPECT_EQ(fs::read_symlink(Path()), Dir() / "middle.ini");
}

// A line longer than the limit is kept but never read as a key, however many chunks of
// the file it spans; a line of the limit's length is read.
TEST_F(IniFileTest, AKeyLineOverTheLengthLimitIsPassedOver) {
    const std::string key = "Slide Size=";
    struct Case {
        const char* what;
        size_t length; // of the line, without its line end
        const char* eol;
        bool read;
    } cases[] = {
        {"one byte over", IniMaxLine + 1, "\n", false},
        {"a few bytes over, with CRLF", IniMaxLine + 5, "\r\n", false},
        {"exactly the limit", IniMaxLine, "\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string longLine = key + std::string(c.length - key.size(), '7');
        const std::string text = "[Options]\n" + longLine + c.eol + "Slide Size=5\n[Other]\nk=v\n";
        WriteAll(Path(), text);
        const String read = Ini().ReadString("Options", "Slide Size", "dflt");
        EXPECT_TRUE(read == (c.read ? longLine.substr(key.size()) : "5"))
            << "read " << read.size() << " bytes";
        Ini().WriteString("Options", "Slide Size", "6");
        std::string expected = text;
        if (c.read)
            expected.replace(10, longLine.size(), "Slide Size=6");
        else
            expected.replace(expected.find("Slide Size=5"), 12, "Slide Size=6");
        EXPECT_TRUE(ReadAll(Path()) == expected) << "the edit landed elsewhere";
    }
}

TEST_F(IniFileTest, NothingIsCached) {
    TIniFile reader = Ini();
    TIniFile writer = Ini();
    writer.WriteInteger("Options", "Slide Size", 4);
    EXPECT_EQ(reader.ReadInteger("Options", "Slide Size", 0), 4);
    WriteAll(Path(), "[Options]\nSlide Size=8\n");
    EXPECT_EQ(reader.ReadInteger("Options", "Slide Size", 0), 8);
    {
        // Letting go of an object that has written writes nothing more.
        TIniFile last = Ini();
        last.WriteInteger("Options", "Slide Size", 5);
        WriteAll(Path(), "changed elsewhere\n");
    }
    EXPECT_EQ(ReadAll(Path()), "changed elsewhere\n");
}

TEST_F(IniFileTest, SurvivesGarbageFiles) {
    std::mt19937 random(12345);
    std::string noise(65536, '\0');
    for (char& c : noise)
        c = static_cast<char>(random() & 0xFF);
    const std::string garbage[] = {
        noise,
        std::string(1000, '\0'),
        std::string(4 << 20, 'a'),
        std::string(1 << 20, '['),
        std::string(1 << 20, '='),
        "\r\r\r\n\n\r[\n]\n=\n[]=\n",
    };
    for (const std::string& g : garbage) {
        SCOPED_TRACE("garbage of " + std::to_string(g.size()) + " bytes");
        WriteAll(Path(), g);
        EXPECT_EQ(Ini().ReadString("Garbage Check", "k", "dflt"), "dflt");
        EXPECT_EQ(Ini().ReadInteger("Garbage Check", "k", -5), -5);
        Ini().WriteInteger("Garbage Check", "k", 42);
        EXPECT_EQ(Ini().ReadInteger("Garbage Check", "k", -5), 42);
        const std::string after = ReadAll(Path());
        EXPECT_EQ(after.compare(0, g.size(), g), 0) << "the old bytes were changed";
    }
}

} // namespace
