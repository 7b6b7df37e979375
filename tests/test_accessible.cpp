// What a screen reader is told of the window: tiles as buttons named by their number
// and described by their place, the move counter, the board, and the press on a tile.
#include "GameFixture.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <map>
#include <set>

namespace {

QAccessibleInterface* Accessible(TControl* Control) {
    return QAccessible::queryAccessibleInterface(Control->Widget());
}

std::string Text(TControl* Control, QAccessible::Text T) {
    return Accessible(Control)->text(T).toStdString();
}

class AccessibleTest : public GameTest {
  protected:
    // The names of the board's children, as a screen reader lists them.
    std::multiset<std::string> BoardChildren() {
        QAccessibleInterface* board = Accessible(w->BtnPanel);
        std::multiset<std::string> names;
        for (int i = 0; i < board->childCount(); i++) {
            QAccessibleInterface* child = board->child(i);
            EXPECT_EQ(board->indexOfChild(child), i);
            names.insert(child->text(QAccessible::Name).toStdString());
        }
        return names;
    }
    std::multiset<std::string> Numbers(int Count) {
        std::multiset<std::string> names;
        for (int k = 1; k <= Count; k++)
            names.insert(IntToStr(k));
        return names;
    }
    bool Press(TControl* Control) {
        QAccessibleActionInterface* actions = Accessible(Control)->actionInterface();
        if (!actions || !actions->actionNames().contains(QAccessibleActionInterface::pressAction()))
            return false;
        actions->doAction(QAccessibleActionInterface::pressAction());
        return true;
    }
};

TEST_F(AccessibleTest, TilesAreButtonsNamedByTheirNumberAndDescribedByTheirPlace) {
    StartUp(); // 1 7 2 / 3 8 4 / 5 _ 6
    const std::map<int, std::string> places = {
        {1, "row 1, column 1"}, {7, "row 1, column 2"}, {2, "row 1, column 3"},
        {3, "row 2, column 1"}, {8, "row 2, column 2"}, {4, "row 2, column 3"},
        {5, "row 3, column 1"}, {6, "row 3, column 3"},
    };
    for (const auto& [k, place] : places) {
        EXPECT_EQ(Accessible(Tile(k))->role(), QAccessible::Button) << k;
        EXPECT_EQ(Text(Tile(k), QAccessible::Name), IntToStr(k));
        EXPECT_EQ(Text(Tile(k), QAccessible::Description), place) << k;
    }
    GameTest::Press(8);
    EXPECT_EQ(Text(Tile(8), QAccessible::Description), "row 3, column 2");
    GameTest::Press(4);
    EXPECT_EQ(Text(Tile(4), QAccessible::Description), "row 2, column 2");

    // At size 7 the places still count from 1 up to 7.
    w->MakeArray(7);
    Arrange(Solved(7));
    EXPECT_EQ(Text(Tile(48), QAccessible::Description), "row 7, column 6");
    EXPECT_EQ(Text(Tile(14), QAccessible::Description), "row 2, column 7");
}

TEST_F(AccessibleTest, TheBoardListsTheTilesInPlayAlone) {
    EXPECT_EQ(Text(w->BtnPanel, QAccessible::Name), "Board");
    EXPECT_EQ(BoardChildren(), Numbers(1)) << "before the start-up: the template tile";
    StartUp();
    EXPECT_EQ(BoardChildren(), Numbers(8));
    for (int k : {9, 40, 63}) {
        EXPECT_TRUE(Accessible(Tile(k))->state().invisible) << k;
        EXPECT_EQ(Accessible(w->BtnPanel)->indexOfChild(Accessible(Tile(k))), -1) << k;
    }
    EXPECT_FALSE(Accessible(Tile(8))->state().invisible);
    for (int n : {8, 4, 7}) {
        w->MakeArray(n);
        EXPECT_EQ(BoardChildren(), Numbers(n * n - 1)) << n;
    }
}

TEST_F(AccessibleTest, TheCounterReadsMovesAndFollowsTheDigits) {
    StartUp();
    EXPECT_EQ(Accessible(w->Panel3)->role(), QAccessible::StaticText);
    EXPECT_EQ(Text(w->Panel3, QAccessible::Name), "Moves: 0");
    GameTest::Press(8);
    EXPECT_EQ(Text(w->Panel3, QAccessible::Name), "Moves: 1");
    GameTest::Press(8);
    EXPECT_EQ(Text(w->Panel3, QAccessible::Name), "Moves: 2");
    Type('D');
    EXPECT_EQ(Text(w->Panel3, QAccessible::Name), "Moves: 0");
    EXPECT_EQ(Text(w, QAccessible::Name), "Slide Puzzle");
    EXPECT_EQ(Accessible(w)->role(), QAccessible::Window);
}

TEST_F(AccessibleTest, ATilesPressIsALeftPress) {
    StartUp();
    const std::vector<int> start = Board();
    const int calls = SoundTrace().Calls;
    ASSERT_TRUE(Press(Tile(1)));
    EXPECT_EQ(Board(), start) << "tile 1 is not beside the empty cell";
    EXPECT_EQ(Count(), 0);

    ASSERT_TRUE(Press(Tile(6)));
    EXPECT_EQ(Board(), Moved(FirstBoard(3), 6));
    EXPECT_EQ(Count(), 1);
    EXPECT_EQ(SoundTrace().Calls, calls + 1) << "the click";

    SlideWindowProbe::Busy(w) = true;
    ASSERT_TRUE(Press(Tile(6)));
    EXPECT_EQ(EmptyCell(), 8) << "nothing moves while the board takes no moves";

    // Only what takes presses offers one.
    for (TControl* c : std::vector<TControl*>{w->BtnPanel, w->Panel3, w->Panel1})
        EXPECT_FALSE(Press(c)) << c->Name;
}

} // namespace
