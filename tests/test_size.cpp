// Choosing a board size from the menu.
#include "GameFixture.h"
#include "TestUtil.h"

namespace {
// Plain values, so EXPECT_EQ can compare a control's left, top, width and height in one go through
// the defaulted operator==.
struct Bounds {
    int left, top, width, height;
    bool operator==(const Bounds&) const = default;
};
Bounds Of(TControl* c) {
    return {c->Left, c->Top, c->Width, c->Height};
}
} // namespace

TEST_F(GameTest, SizeItemsFitAndCentreTheBoard) {
    StartUp();
    TMenuItem* items[] = {w->N3x3, w->N4x4, w->N5x5, w->N6x6, w->N7x7, w->N8x8};
    // Each row: item to choose, then the board panel's bounds within Panel1.
    struct Row {
        int n;
        Bounds board;
    };
    // Each row differs from the size before it, starting from StartUp's 3, so every click is a
    // real change; that is why 3 comes last. The panel is n whole tiles wide: 240 div 7 is 34, and
    // 7 * 34 gives 238, whose left edge is (252 - 238) / 2 = 7.
    for (Row r : {Row{8, {6, 40, 240, 240}}, Row{7, {7, 40, 238, 238}}, Row{8, {6, 40, 240, 240}},
                  Row{7, {7, 40, 238, 238}}, Row{4, {6, 40, 240, 240}}, Row{5, {6, 40, 240, 240}},
                  Row{6, {6, 40, 240, 240}}, Row{3, {6, 40, 240, 240}}}) {
        SCOPED_TRACE(r.n);
        // Takes the counter off zero, so that Count() == 0 below proves the reset.
        w->AddMove();
        items[r.n - 3]->Click();
        EXPECT_EQ(Of(w->BtnPanel), r.board);
        EXPECT_TRUE(w->BtnPanel->Visible);
        EXPECT_EQ(Size(), r.n);
        EXPECT_EQ(Count(), 0);
        EXPECT_EQ(ReadSettingInt("Options", "Slide Size", 0), r.n);
        for (TMenuItem* m : items)
            EXPECT_EQ(m->Checked, m == items[r.n - 3]);
        EXPECT_TRUE(w->Sound1->Checked);
        // The widget itself stands there, not just the recorded bounds.
        EXPECT_EQ(w->BtnPanel->Widget()->geometry(),
                  QRect(r.board.left, r.board.top, r.board.width, r.board.height));
    }
}

TEST_F(GameTest, ChoosingTheSizeInPlayOnlyMovesTheCheckMark) {
    StartUp(); // size 3, "&3x3" ticked
    Arrange(Solved(3));
    w->CheckForWin(); // frozen
    // Count() reads this tag; a value other than zero would show an unwanted reset.
    w->Panel3->Tag = 5;
    // StartUp has already written the file, so it must go first for its absence to prove that the
    // click wrote nothing.
    RemoveSettings();
    const std::vector<int> before = Board();
    const int calls = SoundTrace().Calls;
    w->N3x3->Click();
    EXPECT_TRUE(w->N3x3->Checked);
    EXPECT_EQ(Board(), before);
    EXPECT_EQ(Count(), 5);
    EXPECT_TRUE(Busy());
    EXPECT_EQ(SoundTrace().Calls, calls) << "no cue";
    EXPECT_FALSE(QFile::exists(QString::fromStdString(SettingsPath()))) << "no write";

    // At size 7 the board is 238 wide and 238 div 7 is still the tile size.
    w->N7x7->Click();
    // Taken after the first click, which does deal a new board; the second must leave that one
    // alone.
    const std::vector<int> seven = Board();
    w->N7x7->Click();
    EXPECT_EQ(Board(), seven);
}

TEST_F(GameTest, SizeChangeOnAFrozenBoardDealsAPlayableOne) {
    StartUp();
    Arrange(Solved(3));
    w->CheckForWin();
    ASSERT_TRUE(Busy());
    w->N4x4->Click();
    EXPECT_FALSE(Busy());
    EXPECT_EQ(Size(), 4);
}

TEST_F(GameTest, BeforeTheStartUpOnlyEightIsInPlay) {
    // The template tile is 30 wide: the tile size of 8 x 8.
    w->N8x8->Click();
    EXPECT_TRUE(w->N8x8->Checked);
    EXPECT_EQ(Of(w->BtnPanel), (Bounds{5, 40, 240, 240}));
    EXPECT_FALSE(QFile::exists(QString::fromStdString(SettingsPath())));
    // A real change: tiles become 240 / 5 = 48 wide, the panel is centred at 6 and the size is
    // recorded.
    w->N5x5->Click();
    EXPECT_EQ(w->Btn1->Width, 48);
    EXPECT_EQ(Of(w->BtnPanel), (Bounds{6, 40, 240, 240}));
    EXPECT_EQ(ReadSettingInt("Options", "Slide Size", 0), 5);
}

TEST_F(GameTest, MaximisedWindowKeepsTheBoardInPlaceWithinPanel1) {
    StartUp();
    w->WindowState = wsMaximized;
    // Lets the maximised size arrive before ClientWidth is read.
    QApplication::processEvents();
    EXPECT_GT(w->ClientWidth, 252);
    EXPECT_EQ(w->Panel1->Left, w->ClientWidth / 2 - 126);
    w->N7x7->Click();
    EXPECT_EQ(Of(w->BtnPanel), (Bounds{7, 40, 238, 238}));
    w->WindowState = wsNormal;
}

// A size that cannot be recorded is reported, and the new board is played all the same.
TEST_F(GameTest, RefusedSizeWriteIsReportedAndTheNewBoardShows) {
    StartUp();
    // Must follow StartUp, which writes the size itself and would otherwise raise an error box of
    // its own.
    MakeSettingsUnwritable();
    TMenuItem* items[] = {w->N3x3, w->N4x4, w->N5x5, w->N6x6, w->N7x7, w->N8x8};
    struct Row {
        int n;
        Bounds board;
    };
    for (Row r :
         {Row{5, {6, 40, 240, 240}}, Row{7, {7, 40, 238, 238}}, Row{3, {6, 40, 240, 240}}}) {
        SCOPED_TRACE(r.n);
        w->AddMove();
        items[r.n - 3]->Click();
        for (TMenuItem* m : items)
            EXPECT_EQ(m->Checked, m == items[r.n - 3]);
        EXPECT_TRUE(w->BtnPanel->Visible);
        EXPECT_EQ(Of(w->BtnPanel), r.board);
        EXPECT_EQ(Size(), r.n);
        EXPECT_EQ(SlideWindowProbe::TileCount(w), r.n * r.n - 1);
        EXPECT_EQ(Count(), 0);

        EXPECT_TRUE(OneErrorBoxSaying("Unable to write to " + SettingsPath() + ": Is a directory"))
            << "one box for the one refused write";

        // A tile beside the empty cell moves.
        const int empty = EmptyCell();
        // Takes the left neighbour, or the right one when the empty cell is in column 0, to stay
        // in the same row: at size 5, empty cell 10 gives 11 and 24 gives 23.
        const int beside = empty % r.n > 0 ? empty - 1 : empty + 1;
        Press(Board()[static_cast<size_t>(beside)]);
        EXPECT_EQ(EmptyCell(), beside);
        EXPECT_EQ(Count(), 1);
    }
}
