// The deferred start-up and the closing of the window, against a real settings file.
#include "GameFixture.h"
#include "TestUtil.h"
#include "vcl/ErrorBox.h"

namespace {
std::uint32_t MillisecondOfDay() {
    SYSTEMTIME t;
    GetSystemTime(t);
    return ((t.wHour * 60u + t.wMinute) * 60u + t.wSecond) * 1000u + t.wMilliseconds;
}
TMenuItem* const* SizeItems(TSlideWindow* w) {
    static TMenuItem* items[6];
    TMenuItem* all[] = {w->N3x3, w->N4x4, w->N5x5, w->N6x6, w->N7x7, w->N8x8};
    std::copy(std::begin(all), std::end(all), items);
    return items;
}
} // namespace

TEST_F(GameTest, WindowShowsBeforeTheTilesExistAndTheTimerStartsUp) {
    EXPECT_TRUE(w->Timer1->Enabled);
    EXPECT_EQ(w->Timer1->Interval, 500);
    EXPECT_EQ(Tile(2), nullptr);
    EXPECT_TRUE(w->Widget()->isVisible());
    // The real tick, from the event loop.
    ASSERT_TRUE(WaitFor([&] { return Tile(63) != nullptr; }));
    EXPECT_FALSE(w->Timer1->Enabled);
    EXPECT_EQ(Size(), 3);
}

TEST_F(GameTest, FirstStartWithoutSettingsUsesTheDefaults) {
    StartUp();
    EXPECT_TRUE(w->Sound1->Checked);
    EXPECT_EQ(Size(), 3);
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(SizeItems(w)[i]->Checked, i == 0);
    EXPECT_EQ(ReadSettingsText(), "[Options]\nSlide Size=3\n");
    EXPECT_FALSE(Busy());
    EXPECT_LE(RandomState, 86399999u) << "seeded from the clock after the deal";
}

TEST_F(GameTest, StoredSizeIsRestoredAndBadSizesBecomeThree) {
    struct Case {
        const char* stored;
        int size;
    };
    for (Case c : {Case{"8", 8}, Case{"4", 4}, Case{"2", 3}, Case{"9", 3}, Case{"0", 3},
                   Case{"-1", 3}, Case{"x", 3}, Case{"2147483647", 3}}) {
        SCOPED_TRACE(c.stored);
        TearDown();
        SetUp();
        WriteSettingsText(std::string("[Options]\nSlide Size=") + c.stored + "\n");
        StartUp();
        EXPECT_EQ(Size(), c.size);
        EXPECT_EQ(SlideWindowProbe::TileCount(w), c.size * c.size - 1);
        for (int i = 0; i < 6; i++)
            EXPECT_EQ(SizeItems(w)[i]->Checked, i == c.size - 3);
        EXPECT_EQ(ReadSettingInt("Options", "Slide Size", 0), c.size);
    }
}

TEST_F(GameTest, StoredSoundOffSilencesTheFirstDeal) {
    WriteSettingsText("[Options]\nSlideSound=0\n");
    const int calls = SoundTrace().Calls;
    StartUp();
    EXPECT_FALSE(w->Sound1->Checked);
    EXPECT_EQ(SoundTrace().Calls, calls);
    Press(8);
    EXPECT_EQ(SoundTrace().Calls, calls);
}

TEST_F(GameTest, ClosingSavesTheSoundAndNoPlaceWhereNoOneSeesTheWindow) {
    // The tests' platform draws windows nowhere: the place the player had stays as it is.
    const std::string placed = "[WindowPos\\SlideWindow]\nVisible=1\nMax=1\nTop=500\n"
                               "Left=600\nWidth=254\nHeight=306\n";
    WriteSettingsText("[Options]\nSlide Size=3\nSlideSound=1\n\n" + placed);
    StartUp();
    w->Sound1->Click(); // off
    w->Left = 100;
    w->Top = 50;
    w->Close();
    QApplication::processEvents();
    EXPECT_FALSE(w->Widget()->isVisible());
    EXPECT_EQ(ReadSettingsText(), "[Options]\nSlide Size=3\nSlideSound=0\n\n" + placed);
}

// Closed before the start-up has read the settings, the window holds only the layout's
// defaults: the player's file stays byte for byte as it was (no file stays no file), and
// the start-up does not run after the close.
TEST_F(GameTest, ClosingBeforeTheFirstTickWritesNothing) {
    const std::string playersFile = "; mine\n[Options]\nSlideSound=0\nSlide Size=5\n\n"
                                    "[WindowPos\\SlideWindow]\nMax=1\nTop=100\nLeft=200\n";
    for (bool withFile : {true, false}) {
        SCOPED_TRACE(withFile ? "the player's file" : "no file");
        TearDown();
        SetUp();
        if (withFile) WriteSettingsText(playersFile);
        w->Close();
        QApplication::processEvents();
        EXPECT_FALSE(w->Widget()->isVisible());
        EXPECT_FALSE(w->Timer1->Enabled);
        EXPECT_FALSE(WaitFor([&] { return Tile(63) != nullptr; }, 800))
            << "the start-up ran after the close";
        if (withFile)
            EXPECT_EQ(ReadSettingsText(), playersFile);
        else
            EXPECT_FALSE(QFile::exists(QString::fromStdString(SettingsPath())));
        EXPECT_EQ(SlideWindowProbe::LastTile(w), nullptr);
        const int count = w->ComponentCount();
        w->FormDestroy(w); // frees nothing: only the template tile exists
        EXPECT_EQ(w->ComponentCount(), count);
        EXPECT_NE(Tile(1), nullptr);
    }
}

// A size that cannot be recorded is reported once, and the start-up goes on as if it
// had been: the first board, its size ticked, the window held on the screen, the
// generator seeded, and tiles that move.
TEST_F(GameTest, RefusedWriteAtStartUpIsReportedAndTheGameStartsAllTheSame) {
    MakeSettingsUnwritable();
    w->Timer1->Enabled = false;
    w->Left = -400; // off the screen: restoring the placement brings it back
    w->Top = -300;
    const std::uint32_t before = MillisecondOfDay();
    GuardedCall([&] { StartUp(); });
    const std::uint32_t after = MillisecondOfDay();

    EXPECT_EQ(SlideWindowProbe::TileCount(w), 8);
    EXPECT_EQ(Board(), FirstBoard(3)) << "the first board";
    EXPECT_TRUE(w->BtnPanel->Visible);
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(SizeItems(w)[i]->Checked, i == 0);
    EXPECT_EQ(w->Left, 0);
    EXPECT_EQ(w->Top, 0);
    if (before <= after) { // not across midnight
        EXPECT_GE(RandomState, before) << "seeded from the clock";
        EXPECT_LE(RandomState, after) << "seeded from the clock";
    }

    EXPECT_TRUE(OneErrorBoxSaying("Unable to write to " + SettingsPath() + ": Is a directory"))
        << "one box for the one refused write";

    EXPECT_FALSE(Busy());
    Press(8); // above the empty cell
    EXPECT_EQ(Board(), Moved(FirstBoard(3), 8));
    EXPECT_EQ(Count(), 1);
}

// A player must always be able to quit: a refused write while closing is reported, and
// the window closes once the report is dismissed.
TEST_F(GameTest, RefusedWriteWhileClosingIsReportedAndTheWindowStillCloses) {
    StartUp();
    MakeSettingsUnwritable();
    w->Close();
    QMessageBox* box = WaitForErrorBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text().toStdString(),
              "Unable to write to " + SettingsPath() + ": Is a directory");
    EXPECT_TRUE(w->Widget()->isVisible()) << "the report comes first";
    box->accept();
    for (int i = 0; i < 100 && w->Widget()->isVisible(); i++)
        QApplication::processEvents();
    EXPECT_FALSE(w->Widget()->isVisible());
}
