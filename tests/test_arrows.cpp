// The arrow keys: each slides the tile beyond the empty cell into it, as a left press
// on that tile would, whichever button has the focus, and never moves the focus.
#include "GameFixture.h"

#include <QAbstractButton>

namespace {

struct Arrow {
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    const char* name;
};

// The main block's arrows and the keypad's (Num Lock off), in the order of the table's
// columns: Left, Right, Up, Down.
const Arrow MainArrows[] = {{Qt::Key_Left, Qt::NoModifier, "Left"},
                            {Qt::Key_Right, Qt::NoModifier, "Right"},
                            {Qt::Key_Up, Qt::NoModifier, "Up"},
                            {Qt::Key_Down, Qt::NoModifier, "Down"}};
const Arrow KeypadArrows[] = {{Qt::Key_Left, Qt::KeypadModifier, "KP_Left"},
                              {Qt::Key_Right, Qt::KeypadModifier, "KP_Right"},
                              {Qt::Key_Up, Qt::KeypadModifier, "KP_Up"},
                              {Qt::Key_Down, Qt::KeypadModifier, "KP_Down"}};

class ArrowTest : public GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        w->BringToFront();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w->Widget()));
        w->BitBtn1->Widget()->setFocus();
        ASSERT_TRUE(w->BitBtn1->Widget()->hasFocus());
    }
    // The key goes where the player's key goes: to the control with the focus.
    void Key(const Arrow& a) { QTest::keyClick(QApplication::focusWidget(), a.key, a.mods); }
    void Key(Qt::Key k) { QTest::keyClick(QApplication::focusWidget(), k); }

    // The solved board of size n with its empty cell moved to cell Empty.
    std::vector<int> WithEmptyAt(int n, int Empty) {
        std::vector<int> c = Solved(n);
        std::swap(c[static_cast<size_t>(Empty)], c[static_cast<size_t>(n * n - 1)]);
        return c;
    }

    // Plays one arrow on the arrangement Cells and checks that exactly the tile on cell
    // From (or none, for -1) slid into the empty cell, counted and clicked.
    void Check(const std::vector<int>& Cells, const Arrow& A, int From) {
        SlideWindowProbe::Busy(w) = false;
        w->Panel3->Tag = 0;
        Arrange(Cells);
        const int empty = EmptyCell();
        const int calls = SoundTrace().Calls;
        Key(A);
        std::vector<int> expect = Cells;
        if (From >= 0)
            std::swap(expect[static_cast<size_t>(From)], expect[static_cast<size_t>(empty)]);
        EXPECT_EQ(Board(), expect) << A.name << " with the empty cell at " << empty;
        EXPECT_EQ(Count(), From >= 0 ? 1 : 0) << A.name << " with the empty cell at " << empty;
        EXPECT_EQ(SoundTrace().Calls > calls, From >= 0) << A.name << ": a click for a move only";
        EXPECT_TRUE(w->BitBtn1->Widget()->hasFocus()) << A.name << " moved the focus";
    }
};

TEST_F(ArrowTest, EachArrowTakesTheTileBeyondTheEmptyCell) {
    StartUp();
    // For each place of the empty cell on a 3 x 3 board, the cell whose tile slides in
    // for Left, Right, Up and Down; -1 where no tile lies on that side.
    const int Table[9][4] = {
        {1, -1, 3, -1}, {2, 0, 4, -1}, {-1, 1, 5, -1}, //
        {4, -1, 6, 0},  {5, 3, 7, 1},  {-1, 4, 8, 2},  //
        {7, -1, -1, 3}, {8, 6, -1, 4}, {-1, 7, -1, 5},
    };
    for (int empty = 0; empty < 9; empty++)
        for (int a = 0; a < 4; a++) {
            Check(WithEmptyAt(3, empty), MainArrows[a], Table[empty][a]);
            Check(WithEmptyAt(3, empty), KeypadArrows[a], Table[empty][a]);
        }
}

// The same rule on the other sizes, size 7 included, whose grid is 238 pixels wide on a
// board panel that may be wider: nothing wraps round or comes in from beyond an edge.
TEST_F(ArrowTest, EveryEmptyCellAndArrowOnLargerBoards) {
    StartUp();
    for (int n : {4, 7, 8}) {
        SCOPED_TRACE(n);
        w->MakeArray(n);
        const int step[4][2] = {{0, 1}, {0, -1}, {1, 0}, {-1, 0}}; // row, column of the source
        for (int empty = 0; empty < n * n; empty++)
            for (int a = 0; a < 4; a++) {
                const int r = empty / n + step[a][0], c = empty % n + step[a][1];
                const int from = r >= 0 && r < n && c >= 0 && c < n ? r * n + c : -1;
                Check(WithEmptyAt(n, empty), MainArrows[a], from);
            }
    }
}

TEST_F(ArrowTest, ArrowsTakeNoMoveWhileThePressWouldNot) {
    // Before the start-up's board exists: only the template tile, and no empty cell.
    for (const Arrow& a : MainArrows)
        Key(a);
    EXPECT_EQ(w->Btn1->Left, 0);
    EXPECT_EQ(w->Btn1->Top, 0);
    EXPECT_EQ(Count(), 0);

    StartUp();
    Arrange({1, 2, 3, 4, 5, 6, 7, 0, 8});
    Key(MainArrows[0]); // Left: tile 8 slides in and solves the board
    EXPECT_EQ(Board(), Solved(3));
    EXPECT_EQ(Count(), 1);
    EXPECT_TRUE(Busy());
    EXPECT_EQ(SoundTrace().LastWave, Cue("WIN"));

    // Solved: frozen until "D", typed while Start still has the focus.
    Key(MainArrows[1]);
    EXPECT_EQ(Board(), Solved(3));
    EXPECT_EQ(Count(), 1);
    Type('D');
    EXPECT_EQ(Count(), 0);
    Key(MainArrows[3]); // Down: tile 6 slides into the empty last cell
    EXPECT_EQ(EmptyCell(), 5);
    EXPECT_EQ(Count(), 1);

    // A hidden board takes no presses, so no arrows either.
    w->BtnPanel->Visible = false;
    const std::vector<int> before = Board();
    Key(MainArrows[2]);
    EXPECT_EQ(Board(), before);
    EXPECT_EQ(Count(), 1);
}

TEST_F(ArrowTest, TabSpaceAndDKeepTheirMeaning) {
    StartUp();
    QWidget* start = w->BitBtn1->Widget();
    QWidget* options = w->BitBtn2->Widget();
    Key(Qt::Key_Tab);
    EXPECT_TRUE(options->hasFocus());
    for (const Arrow& a : MainArrows) {
        Key(a);
        EXPECT_TRUE(options->hasFocus()) << a.name << " moved the focus";
    }
    // From 1 7 2 / 3 8 4 / 5 _ 6: Left, Right and Down each find a tile, Up meets the edge.
    EXPECT_EQ(Count(), 3);
    Key(Qt::Key_Tab);
    EXPECT_TRUE(start->hasFocus());

    // Space presses Start: a deal, which sets the counter back to 0.
    auto* button = static_cast<QAbstractButton*>(start);
    QTest::keyPress(start, Qt::Key_Space);
    EXPECT_TRUE(button->isDown());
    QTest::keyRelease(start, Qt::Key_Space);
    EXPECT_EQ(Count(), 0);
    Key(MainArrows[2]);
    Type('D');
    EXPECT_EQ(Count(), 0);
}

} // namespace
