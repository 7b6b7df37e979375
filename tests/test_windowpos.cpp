// Saving and restoring a window's place on the 1024 x 768 test screen through the
// settings file beside this test program.
#include "Ini_U.h"
#include "vcl/Windows.h"
#include <QTest>
#include <QWindow>
#include <climits>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

// How a failed expectation shows a point (found by the argument's namespace).
void PrintTo(const TPoint& P, std::ostream* Out) {
    *Out << "(" << P.X << ", " << P.Y << ")";
}

namespace {

// A window's place and outer size. Braced values go left, top, width, height, whereas the settings
// file lists Top before Left.
struct Bounds {
    int Left, Top, Width, Height;
    bool operator==(const Bounds&) const = default;
};

// Lets GoogleTest print readable bounds when a comparison fails; it is found because it shares the
// namespace of Bounds.
std::ostream& operator<<(std::ostream& Out, const Bounds& B) {
    return Out << "(" << B.Left << ", " << B.Top << ") " << B.Width << " x " << B.Height;
}

// Binary mode keeps line ends as they are in the file, since tests compare the text exactly. A
// missing file gives an empty string.
std::string ReadAll(const fs::path& Path) {
    std::ifstream in(Path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every test starts and ends without a settings file, with a shown 260 x 312 window.
class WindowPosTest : public ::testing::Test {
  protected:
    // The screen size is asserted because the expected places are worked out from 1024 x 768: a
    // 260 x 312 window can go no further than 1024 - 260 = 764 and 768 - 312 = 456.
    void SetUp() override {
        // Removes a directory as well as a file, since one test puts a directory at this path.
        fs::remove_all(path);
        ASSERT_EQ(Screen->Width, 1024);
        ASSERT_EQ(Screen->Height, 768);
        form->Name = "SlideWindow";
        form->Show();
        Settle();
        Place({100, 50, 260, 312});
        ASSERT_EQ(Get(), (Bounds{100, 50, 260, 312}));
    }
    void TearDown() override { fs::remove_all(path); }

    // Handles the pending window events, so that a test reads the form after a change of place or
    // state has reached it.
    void Settle() { Application->ProcessMessages(); }
    Bounds Get() const { return {form->Left, form->Top, form->Width, form->Height}; }
    TWindowState State() const { return form->WindowState; }
    // Meant for a window in the normal state; tests that maximise it set wsNormal before calling
    // this again.
    void Place(Bounds B) {
        form->Width = B.Width;
        form->Height = B.Height;
        form->Left = B.Left;
        form->Top = B.Top;
        Settle();
    }
    // Replaces the whole file. The stream is a temporary that closes at the end of the statement,
    // so the text is on disk before a load. Keys is written as given and must bring its own line
    // ends.
    void WriteSection(const std::string& Keys) {
        std::ofstream(path, std::ios::binary) << "[WindowPos\\SlideWindow]\n" << Keys;
    }
    // Besides loading, checks that LoadWindowPos leaves no settings object behind in SettingsIni.
    void Load(bool WithSize) {
        LoadWindowPos(form.get(), WithSize);
        Settle();
        EXPECT_FALSE(SettingsIni);
    }

    const fs::path path = GetModuleFileName() + ".ini";
    // Created without an owner, so this pointer alone deletes the form. GoogleTest builds a new
    // fixture for each test, and with it a new form.
    std::unique_ptr<TForm> form = std::make_unique<TForm>(nullptr);
};

TEST(KeepOnMonitors, KeepsAPlaceOnTheDesktopAndPullsOneOffItOntoTheNearestMonitor) {
    // Two monitors side by side, the left one primary; W x H is the window's outer size.
    const TRect left{0, 0, 1280, 1024}, right{1280, 0, 2560, 1024};
    // The order matters: the first monitor in the list is the primary one, which settles ties.
    const std::vector<TRect> pair{left, right};
    // With this size the furthest place on the right monitor is 2560 - 254 = 2306 across and 1024
    // - 306 = 718 down.
    constexpr int W = 254, H = 306;
    // The function takes its monitors as an argument, so these layouts need neither a real screen
    // nor a form.
    struct Case {
        const char* what;
        std::vector<TRect> monitors;
        TPoint place;
        int width, height;
        TPoint expected;
    } cases[] = {
        {"on the right monitor", pair, {1799, 300}, W, H, {1799, 300}},
        {"touching the far corner", pair, {2560 - W, 1024 - H}, W, H, {2560 - W, 1024 - H}},
        {"across the seam", pair, {1200, 300}, W, H, {1200, 300}},
        {"past the right monitor's edge", pair, {2400, 300}, W, H, {2560 - W, 300}},
        {"on a monitor gone from the right", pair, {3000, 300}, W, H, {2560 - W, 300}},
        {"on a monitor gone from below", pair, {1799, 1500}, W, H, {1799, 1024 - H}},
        {"across the seam and past the bottom: more of it on the right",
         pair,
         {1200, 900},
         W,
         H,
         {1280, 1024 - H}},
        {"above and left of the desktop", pair, {-7, -40}, W, H, {0, 0}},
        {"below both, as near to each: the primary one",
         pair,
         {1280 - W / 2, 2000},
         W,
         H,
         {1280 - W, 1024 - H}},
        {"below both, the right one primary",
         {right, left},
         {1280 - W / 2, 2000},
         W,
         H,
         {1280, 1024 - H}},
        {"with the whole screen as a monitor too",
         {{0, 0, 2560, 1024}, left, right},
         {1799, 300},
         W,
         H,
         {1799, 300}},
        {"larger than a monitor: top and left edges win", pair, {100, 100}, 3000, 2000, {1280, 0}},
        {"a tile of the whole desktop", pair, {0, 0}, 2560, 1024, {0, 0}},
        // Monitors of different sizes: the corner below the smaller one is off the desktop.
        {"below the smaller monitor",
         {{0, 0, 1920, 1080}, {1920, 0, 3200, 1024}},
         {2000, 900},
         W,
         H,
         {2000, 1024 - H}},
        {"across the seam, into the corner below the smaller monitor: onto the larger",
         {{0, 0, 1920, 1080}, {1920, 0, 3200, 1024}},
         {1700, 900},
         W,
         H,
         {1920 - W, 1080 - H}},
        // Monitors of different heights, 1280 x 1024 and 1920 x 1200 on its right: a window
        // across their seam may hang into the corner below the smaller one and stays there
        // while its top edge (the title bar) is on the monitors; past the box around them,
        // it is pulled whole onto the one it overlaps most.
        {"across the seam, into the corner below the smaller monitor: kept",
         {left, {1280, 0, 3200, 1200}},
         {1140, 880},
         W,
         H,
         {1140, 880}},
        {"across the seam, down to the corner's bottom: kept",
         {left, {1280, 0, 3200, 1200}},
         {1030, 1200 - H},
         W,
         H,
         {1030, 1200 - H}},
        {"the same, the larger monitor primary",
         {{1280, 0, 3200, 1200}, left},
         {1140, 880},
         W,
         H,
         {1140, 880}},
        {"across the seam, past the bottom of both: onto the larger",
         {left, {1280, 0, 3200, 1200}},
         {1140, 1200 - H + 1},
         W,
         H,
         {1280, 1200 - H}},
        {"in the corner, on the smaller monitor alone: onto it",
         {left, {1280, 0, 3200, 1200}},
         {900, 880},
         W,
         H,
         {900, 1024 - H}},
        // The smaller monitor at the bottom: the corner is above it, where the title bar is.
        {"across the seam, half the title bar on a monitor: kept",
         {{0, 176, 1280, 1200}, {1280, 0, 3200, 1200}},
         {1280 - W / 2, 50},
         W,
         H,
         {1280 - W / 2, 50}},
        {"across the seam, too little of the title bar on a monitor: onto the larger",
         {{0, 176, 1280, 1200}, {1280, 0, 3200, 1200}},
         {1280 - W / 2 - 1, 50},
         W,
         H,
         {1280, 50}},
        {"on a monitor left of the primary one",
         {left, {-1280, 0, 0, 1024}},
         {-1000, 100},
         W,
         H,
         {-1000, 100}},
        {"left of the monitor left of the primary one",
         {left, {-1280, 0, 0, 1024}},
         {-2000, 100},
         W,
         H,
         {-1280, 100}},
        {"in a gap between monitors: onto the one it overlaps",
         {left, {1500, 0, 2780, 1024}},
         {1300, 100},
         W,
         H,
         {1500, 100}},
        {"overlapping neither: onto the nearer one",
         {left, {1280, 0, 2560, 768}},
         {2000, 900},
         W,
         H,
         {2000, 768 - H}},
        // One monitor: the window wholly on it, else against its edges.
        {"one monitor: on it", {{0, 0, 1024, 768}}, {385, 231}, 260, 312, {385, 231}},
        {"one monitor: past the bottom right",
         {{0, 0, 1024, 768}},
         {900, 700},
         260,
         312,
         {764, 456}},
        {"one monitor: wider than it", {{0, 0, 1024, 768}}, {300, 10}, 2000, 312, {0, 10}},
        {"one monitor: extremes",
         {{0, 0, 1024, 768}},
         {INT_MAX, INT_MIN},
         INT_MAX,
         INT_MAX,
         {0, 0}},
        {"one monitor: a window of no size", {{0, 0, 1024, 768}}, {1024, 768}, 0, -5, {1023, 767}},
        {"a monitor of no size is none",
         {{0, 0, 0, 0}, left},
         {5000, 5000},
         W,
         H,
         {1280 - W, 1024 - H}},
        {"no monitor at all", {}, {300, 200}, W, H, {0, 0}},
    };
    // The monitor with the largest overlap wins. At (1200, 900) the window spans 1200 to 1454, 80
    // pixels on the left monitor and 174 on the right, so it goes to (1280, 718). The 3000 x 2000
    // window at (100, 100) covers 1180 pixels of the left monitor's width and 1280 of the right's,
    // hence x = 1280.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Half the title bar is the limit for staying across a seam. At x = 1280 - 127 = 1153, 127
        // of its 254 pixels lie on the right monitor and the window stays; one pixel further left
        // leaves 126 and it is moved. A width or height of zero or less counts as one pixel, so
        // (1024, 768) becomes (1023, 767).
        EXPECT_EQ(KeepOnMonitors(c.monitors, c.place, c.width, c.height), c.expected);
    }
}

TEST_F(WindowPosTest, SaveWritesTheKeysInOrder) {
    SaveWindowPos(form.get(), true);
    EXPECT_FALSE(SettingsIni);
    // The order in a new file: state first, then place, then size.
    EXPECT_EQ(ReadAll(path), "[WindowPos\\SlideWindow]\nVisible=1\nMax=0\n"
                             "Top=50\nLeft=100\nWidth=260\nHeight=312\n");

    // Without the size, on a window that was hidden: its place is taken as it stands, and
    // it stays hidden.
    fs::remove(path);
    form->Hide();
    Settle();
    SaveWindowPos(form.get(), false);
    // Without the size, the Width and Height lines are left out altogether, not written as zero.
    EXPECT_EQ(ReadAll(path), "[WindowPos\\SlideWindow]\nVisible=0\nMax=0\nTop=50\nLeft=100\n");
    EXPECT_FALSE(form->Visible);
}

TEST_F(WindowPosTest, TheSectionIsNamedAfterTheFormsBaseName) {
    // The underscore and what follows it are dropped from the section name, so Form1_2 uses the
    // section of Form1.
    form->Name = "Form1_2";
    SaveWindowPos(form.get(), false);
    // Searching backwards from position 0 can match only at the start of the text, so this is a
    // "starts with" test.
    EXPECT_EQ(ReadAll(path).rfind("[WindowPos\\Form1]\n", 0), 0u) << ReadAll(path);
}

TEST_F(WindowPosTest, RestoresWhatWasSaved) {
    Place({123, 45, 260, 312});
    SaveWindowPos(form.get(), true);
    // Moved away first, so that the load itself has to bring the window back.
    Place({10, 20, 260, 312});
    Load(true);
    EXPECT_EQ(Get(), (Bounds{123, 45, 260, 312}));
}

TEST_F(WindowPosTest, TheWindowKeepsItsOwnSizeWhateverTheFileHolds) {
    // Sizes stored under another frame, scale or window manager, or typed in. The stored
    // size still keeps the window on the screen where it is the larger.
    struct Case {
        // The clamp takes the larger of the stored and the real size. The moved tile is held by
        // its stored 1024 x 748, which gives (0, 768 - 748) = (0, 20). With 252 x 285 stored, the
        // real 260 x 312 counts and gives (764, 456).
        const char* what;
        std::string keys;
        Bounds expected;
    } cases[] = {
        {"another frame's size",
         "Top=400\nLeft=700\nWidth=270\nHeight=340\n",
         {700, 400, 260, 312}},
        {"a tile", "Top=0\nLeft=0\nWidth=1024\nHeight=748\n", {0, 0, 260, 312}},
        {"a tile, moved", "Top=700\nLeft=900\nWidth=1024\nHeight=748\n", {0, 20, 260, 312}},
        {"a smaller frame", "Top=700\nLeft=900\nWidth=252\nHeight=285\n", {764, 456, 260, 312}},
        {"no size", "Top=700\nLeft=900\nWidth=0\nHeight=0\n", {764, 456, 260, 312}},
        {"a negative size", "Top=10\nLeft=10\nWidth=-50\nHeight=-50\n", {10, 10, 260, 312}},
        {"larger than the screen",
         "Top=300\nLeft=300\nWidth=5000\nHeight=5000\n",
         {0, 0, 260, 312}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Undoes the previous case, so a place left over from it cannot pass for a loaded one.
        Place({100, 50, 260, 312});
        WriteSection(c.keys);
        Load(true);
        EXPECT_EQ(Get(), c.expected);
        // In this test environment the client area is as large as the whole window, so the same
        // numbers hold for both.
        EXPECT_EQ(form->ClientWidth, 260);
        EXPECT_EQ(form->ClientHeight, 312);
        // The next save writes the bounds the window really has.
        SaveWindowPos(form.get(), true);
        // Keys already in the file keep their lines and get new values; Visible and Max were not
        // there and are added at the end. That is why the order differs from that of a new file.
        EXPECT_EQ(ReadAll(path), "[WindowPos\\SlideWindow]\nTop=" + std::to_string(c.expected.Top) +
                                     "\nLeft=" + std::to_string(c.expected.Left) +
                                     "\nWidth=260\nHeight=312\nVisible=1\nMax=0\n");
    }
}

TEST_F(WindowPosTest, PullsTheWindowOntoTheScreen) {
    struct Case {
        // Top and Left are clamped separately: a stored width of 2000 forces Left to 0 but leaves
        // Top at 10. A key that is missing falls back to the window's present value, here Top = 50
        // from Place.
        const char* what;
        std::string keys;
        bool withSize;
        Bounds expected;
    } cases[] = {
        {"past the bottom right",
         "Top=700\nLeft=900\nWidth=260\nHeight=312\n",
         true,
         {764, 456, 260, 312}},
        {"wider than the screen",
         "Top=10\nLeft=300\nWidth=2000\nHeight=312\n",
         true,
         {0, 10, 260, 312}},
        {"taller than the screen",
         "Top=300\nLeft=10\nWidth=260\nHeight=1000\n",
         true,
         {10, 0, 260, 312}},
        {"above and left of it",
         "Top=-40\nLeft=-7\nWidth=260\nHeight=312\n",
         true,
         {0, 0, 260, 312}},
        // Without the size the window keeps its own and nothing else is read.
        {"without the size",
         "Top=700\nLeft=900\nWidth=500\nHeight=500\nMax=1\n",
         false,
         {764, 456, 260, 312}},
        {"missing keys keep the window's", "Left=30\n", true, {30, 50, 260, 312}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Place({100, 50, 260, 312});
        WriteSection(c.keys);
        Load(c.withSize);
        EXPECT_EQ(Get(), c.expected);
        // Holds for the case with Max=1 too, because Max is read only when the size is asked for.
        EXPECT_EQ(State(), wsNormal);
    }
}

TEST_F(WindowPosTest, WithoutASectionOnlyTheScreenLimitsApply) {
    // The file exists but has no section for this window, so the window's own place is used, and
    // it already fits.
    std::ofstream(path) << "[Options]\nSlide Size=4\n";
    Load(true);
    EXPECT_EQ(Get(), (Bounds{100, 50, 260, 312}));

    // With no file at all the clamp still runs: 900 and 700 become 764 and 456.
    Place({900, 700, 260, 312});
    fs::remove(path);
    Load(true);
    EXPECT_EQ(Get(), (Bounds{764, 456, 260, 312}));
}

TEST_F(WindowPosTest, AWindowWiderThanTheScreenEndsAtTheLeftEdge) {
    form->Width = 1500;
    Settle();
    // Makes sure the window system granted the width; otherwise the checks below would prove
    // nothing.
    ASSERT_EQ(form->Width, 1500);
    WriteSection("Top=10\nLeft=100\n");
    Load(false);
    // Fitting the right edge would need Left = 1024 - 1500 = -476, so the left edge takes
    // precedence.
    EXPECT_EQ(form->Left, 0);
    EXPECT_EQ(form->Width, 1500);
}

TEST_F(WindowPosTest, AMaximisedWindowSavesItsNormalPlaceAndIsMaximisedAgain) {
    Place({200, 100, 260, 312});
    form->WindowState = wsMaximized;
    Settle();
    ASSERT_EQ(State(), wsMaximized);
    // The client area shows the maximised size, while Left, Top, Width and Height go on giving the
    // normal bounds. The save relies on this difference.
    ASSERT_EQ(form->ClientWidth, 1024) << "the window fills the screen";
    ASSERT_EQ(Get(), (Bounds{200, 100, 260, 312})) << "the bounds it returns to";

    SaveWindowPos(form.get(), true);
    EXPECT_EQ(ReadAll(path), "[WindowPos\\SlideWindow]\nVisible=1\nMax=1\n"
                             "Top=100\nLeft=200\nWidth=260\nHeight=312\n");
    EXPECT_EQ(State(), wsMaximized);

    form->WindowState = wsNormal;
    // A different normal place, so that (200, 100) can later come only from the file.
    Place({10, 10, 260, 312});
    Load(true);
    EXPECT_EQ(State(), wsMaximized);
    EXPECT_GE(form->Left, 0);
    EXPECT_GE(form->Top, 0);

    // Back to normal, the window has the saved place.
    form->WindowState = wsNormal;
    Settle();
    // Not (10, 10), where the window stood before the load: loading must set the normal bounds as
    // well as maximise.
    EXPECT_EQ(Get(), (Bounds{200, 100, 260, 312}));
}

TEST_F(WindowPosTest, MaximisedStartsStayMaximisedAndKeepTheClampedNormalBounds) {
    // Clamping moves only the bounds the window returns to; what a maximised start read
    // is what its close writes, once on the screen.
    struct Case {
        // In "just past the bottom" the stored height is 306 but the window's is 312. 500 + 312 =
        // 812 passes 768, so Top becomes 768 - 312 = 456; the stored height would have given 462.
        const char* what;
        std::string keys;
        Bounds expected;
    } cases[] = {
        {"on the screen", "Top=231\nLeft=385\nWidth=254\nHeight=306\n", {385, 231, 260, 312}},
        {"past the bottom right",
         "Top=700\nLeft=900\nWidth=260\nHeight=312\n",
         {764, 456, 260, 312}},
        {"past the bottom", "Top=600\nLeft=100\nWidth=260\nHeight=312\n", {100, 456, 260, 312}},
        {"past the right", "Top=100\nLeft=900\nWidth=260\nHeight=312\n", {764, 100, 260, 312}},
        {"just past the bottom",
         "Top=500\nLeft=299\nWidth=254\nHeight=306\n",
         {299, 456, 260, 312}},
        {"far past the bottom right",
         "Top=5000\nLeft=5000\nWidth=260\nHeight=312\n",
         {764, 456, 260, 312}},
        {"above and left of it", "Top=-40\nLeft=-7\nWidth=260\nHeight=312\n", {0, 0, 260, 312}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Place has to act on a normal window, so the state is reset before the bounds.
        form->WindowState = wsNormal;
        Place({100, 50, 260, 312});
        // Max stands first here, and the save keeps it there. Visible is missing, so the expected
        // text below has it last.
        WriteSection("Max=1\n" + c.keys);
        Load(true);
        EXPECT_EQ(State(), wsMaximized);
        EXPECT_EQ(Get(), c.expected);
        SaveWindowPos(form.get(), true);
        const Bounds& e = c.expected;
        // The clamped place and the real size replace the stored values, even where the file held
        // 254 x 306.
        EXPECT_EQ(ReadAll(path), "[WindowPos\\SlideWindow]\nMax=1\nTop=" + std::to_string(e.Top) +
                                     "\nLeft=" + std::to_string(e.Left) +
                                     "\nWidth=" + std::to_string(e.Width) +
                                     "\nHeight=" + std::to_string(e.Height) + "\nVisible=1\n");
        EXPECT_EQ(State(), wsMaximized) << "the save leaves the state alone";
        form->WindowState = wsNormal;
        Settle();
        // The same bounds as while maximised, but now they are where the window really stands.
        EXPECT_EQ(Get(), c.expected) << "back in the normal state";
    }
}

TEST_F(WindowPosTest, AMaximisedStartRestoredByTheWindowManagerLandsOnTheScreen) {
    WriteSection("Max=1\nTop=5000\nLeft=5000\nWidth=260\nHeight=312\n");
    Load(true);
    ASSERT_EQ(State(), wsMaximized);
    // The window manager, not the program, restores it: to where it stood before.
    form->Widget()->windowHandle()->setWindowStates(Qt::WindowNoState);
    // The change was asked of the Qt window, not of the form, so the test waits until the form has
    // noticed it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return State() == wsNormal; }));
    Settle();
    // The widget and the form are compared separately, to show that the restored window itself is
    // on the screen and not just the form's record of it.
    EXPECT_EQ(form->Widget()->geometry(), QRect(764, 456, 260, 312));
    EXPECT_EQ(Get(), (Bounds{764, 456, 260, 312}));
}

TEST_F(WindowPosTest, AWindowTheWindowManagerMovedAwaySavesItsNormalBounds) {
    // The window manager maximises it or gives it the whole screen, not the program.
    const struct {
        // Full screen is not the maximised state: it is saved as Max=0, with the normal bounds.
        const char* what;
        Qt::WindowStates state;
        const char* max;
    } cases[] = {{"maximised", Qt::WindowMaximized, "1"},
                 {"full-screen", Qt::WindowFullScreen, "0"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(path);
        form->WindowState = wsNormal;
        Place({200, 100, 260, 312});
        QTest::qWait(300);
        // Goes past the form's WindowState property, so the form has to learn of the change from
        // the window system.
        form->Widget()->windowHandle()->setWindowStates(c.state);
        // A client width of 1024 shows that the new state has arrived; saving earlier could still
        // catch the normal window.
        ASSERT_TRUE(QTest::qWaitFor([&] { return form->ClientWidth == 1024; }));
        SaveWindowPos(form.get(), true);
        EXPECT_EQ(ReadAll(path), std::string("[WindowPos\\SlideWindow]\nVisible=1\nMax=") + c.max +
                                     "\nTop=100\nLeft=200\nWidth=260\nHeight=312\n");
    }
}

// The save reads the normal bounds the form keeps, without restoring the window first:
// a minimised window is never exposed, and waiting for it would hold the close.
TEST_F(WindowPosTest, AWindowAwayFromTheNormalStateIsSavedAsItStands) {
    // Minimised is stored as Max=0, so the file does not tell it from a normal window.
    const struct {
        TWindowState state;
        const char* max;
    } cases[] = {{wsMinimized, "0"}, {wsMaximized, "1"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.max);
        // A fresh file each time, so the expected key order is that of a first save.
        fs::remove(path);
        form->WindowState = wsNormal;
        Place({100, 50, 260, 312});
        form->WindowState = c.state;
        Settle();
        ASSERT_EQ(State(), c.state);
        SaveWindowPos(form.get(), true);
        EXPECT_EQ(ReadAll(path), std::string("[WindowPos\\SlideWindow]\nVisible=1\nMax=") + c.max +
                                     "\nTop=50\nLeft=100\nWidth=260\nHeight=312\n");
        // Saving must neither restore nor otherwise change the window.
        EXPECT_EQ(State(), c.state);
    }
}

TEST_F(WindowPosTest, ExtremeValuesStillEndOnTheScreen) {
    // Both ends of the 32-bit range, the upper one also in hexadecimal with a $ prefix, and the
    // values around zero. Adding a position to a size can pass that range, as 2147483647 +
    // 2147483647 does.
    const std::string extremes[] = {"2147483647", "-2147483648", "$7FFFFFFF", "0", "-1"};
    // Top and Left share one value, Width and Height another: 5 x 5 = 25 combinations.
    for (const std::string& pos : extremes)
        for (const std::string& size : extremes) {
            SCOPED_TRACE("position " + pos + ", size " + size);
            Place({100, 50, 260, 312});
            WriteSection("Top=" + pos + "\nLeft=" + pos + "\nWidth=" + size + "\nHeight=" + size +
                         "\n");
            Load(true);
            // The places differ from case to case, so the limits are checked in place of exact
            // bounds.
            const Bounds b = Get();
            EXPECT_GE(b.Left, 0);
            EXPECT_GE(b.Top, 0);
            EXPECT_LE(b.Width, 1024);
            EXPECT_LE(b.Height, 768);
            EXPECT_LE(b.Left + b.Width, 1024);
            EXPECT_LE(b.Top + b.Height, 768);
            // With no client area the window system would not show it at all.
            EXPECT_GE(form->ClientWidth, 1);
            EXPECT_GE(form->ClientHeight, 1);
        }
}

TEST_F(WindowPosTest, AFailedSaveLeavesTheWindowAlone) {
    form->WindowState = wsMaximized;
    Settle();
    // Makes opening the file for writing fail. TearDown removes the directory again.
    fs::create_directory(path); // the settings path cannot be a file now
    try {
        SaveWindowPos(form.get(), true);
        // Reached only if the save returns normally, which would otherwise let the test pass
        // without a check of the message.
        ADD_FAILURE() << "the save did not fail";
    } catch (const Exception& e) {
        // The message names the file and ends with the system's own reason, so the text is
        // compared whole.
        EXPECT_EQ(e.Message(), "Unable to write to " + path.string() + ": Is a directory");
    }
    // The settings object must be gone even when the save ends in an exception.
    EXPECT_FALSE(SettingsIni);
    EXPECT_EQ(State(), wsMaximized);
}

} // namespace
