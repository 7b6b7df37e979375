// Tile moves through real mouse presses, the move counter and the key "D".
#include "GameFixture.h"

TEST_F(GameTest, PressBesideTheEmptyCellSlidesAndCounts) {
    StartUp(); // 1 7 2 / 3 8 4 / 5 _ 6
    Press(8);  // above the empty cell
    const std::vector<int> first = Moved(FirstBoard(3), 8);
    EXPECT_EQ(Board(), first);
    EXPECT_EQ(Count(), 1);
    EXPECT_EQ(w->Panel3->Caption, "1");
    Press(4); // right of the empty cell
    EXPECT_EQ(Board(), Moved(first, 4));
    EXPECT_EQ(w->Panel3->Caption, "2");
}

TEST_F(GameTest, PressesThatCannotMoveChangeNothing) {
    StartUp();
    const std::vector<int> start = Board();
    struct Case {
        int tile;
        Qt::MouseButton button;
    };
    for (Case c : {Case{1, Qt::LeftButton}, Case{2, Qt::LeftButton}, Case{8, Qt::RightButton},
                   Case{8, Qt::MiddleButton}, Case{5, Qt::RightButton}}) {
        Press(c.tile, c.button);
        EXPECT_EQ(Board(), start) << "tile " << c.tile;
        EXPECT_EQ(Count(), 0);
    }
    // While solved nothing moves until "D".
    SlideWindowProbe::Busy(w) = true;
    Press(8);
    EXPECT_EQ(Board(), start);
}

// The cells past the grid's edges are vacant; the edge tests keep tiles on the grid, at
// size 7 too, where the grid is 238 pixels wide.
TEST_F(GameTest, TilesNeverLeaveTheGrid) {
    StartUp();
    for (int n : {3, 7}) {
        SCOPED_TRACE(n);
        w->MakeArray(n);
        // Empty cell in a corner and on each border in turn: only the neighbours on the
        // grid may slide into it, and nothing at the far edges wraps around.
        for (int empty : {0, n - 1, n * (n - 1), n * n - 1, n / 2, n * (n / 2)}) {
            std::vector<int> c = Solved(n);
            std::swap(c[static_cast<size_t>(empty)], c[static_cast<size_t>(n * n - 1)]);
            for (int i = 0; i < n * n; i++) {
                if (i == empty) continue;
                SlideWindowProbe::Busy(w) = false;
                Arrange(c);
                const int tile = c[static_cast<size_t>(i)];
                Press(tile);
                const int dr = std::abs(i / n - empty / n), dc = std::abs(i % n - empty % n);
                const bool adjacent = dr + dc == 1;
                std::vector<int> expect = c;
                if (adjacent)
                    std::swap(expect[static_cast<size_t>(i)], expect[static_cast<size_t>(empty)]);
                ASSERT_EQ(Board(), expect) << "empty " << empty << " pressed cell " << i;
            }
        }
    }
}

TEST_F(GameTest, WinningMoveCountsFreezesAndDLetsPlayGoOn) {
    StartUp();
    Arrange({1, 2, 3, 4, 5, 6, 7, 0, 8});
    Press(8);
    EXPECT_EQ(Board(), Solved(3));
    EXPECT_EQ(Count(), 1);
    EXPECT_TRUE(Busy());
    Press(6); // frozen
    EXPECT_EQ(Board(), Solved(3));

    Type('d'); // lower case does nothing
    EXPECT_TRUE(Busy());
    EXPECT_EQ(Count(), 1);
    Type('D');
    EXPECT_FALSE(Busy());
    EXPECT_EQ(Count(), 0);
    EXPECT_EQ(w->Panel3->Caption, "0");
    EXPECT_EQ(Board(), Solved(3)) << "D moves no tile";
    Press(6);
    EXPECT_EQ(Count(), 1);
    EXPECT_EQ(EmptyCell(), 5);
}

TEST_F(GameTest, DWhilePlayingResetsTheCounterOnly) {
    StartUp();
    Press(8);
    const std::vector<int> b = Board();
    Type('x');
    EXPECT_EQ(Count(), 1);
    Type('D');
    EXPECT_EQ(Count(), 0);
    EXPECT_EQ(Board(), b);
}

TEST_F(GameTest, CounterDoesNotWrap) {
    StartUp();
    w->Panel3->Tag = 2147483646;
    w->AddMove();
    w->AddMove();
    EXPECT_EQ(Count(), 2147483647);
    EXPECT_EQ(w->Panel3->Caption, "2147483647");
}
