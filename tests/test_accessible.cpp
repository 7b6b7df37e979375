// What a screen reader is told of the window: tiles as buttons named by their number
// and described by their place, the move counter, the board as a table of its cells, the
// press on a tile, and what the window announces while a screen reader listens.
#include "GameFixture.h"
#include "vcl/ScreenReader.h"
#include "vcl/ScreenReaderGate.h"
#include "vcl/Translate.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <climits>
#include <map>
#include <set>
#include <utility>

namespace {

QAccessibleInterface* Accessible(TControl* Control) {
    return QAccessible::queryAccessibleInterface(Control->Widget());
}

std::string Text(TControl* Control, QAccessible::Text T) {
    return Accessible(Control)->text(T).toStdString();
}

class AccessibleTest : public GameTest {
  protected:
    // A place off an n x n grid has a cell all the same (Qt's AT-SPI bridge uses the
    // answer unchecked), which spans nothing, is not selected, and is no child of the
    // grid.
    void ExpectOffGrid(QAccessibleTableInterface* Table, int n) {
        QAccessibleInterface* board = Accessible(w->BtnPanel);
        const std::vector<std::pair<int, int>> places = {
            {n, 0}, {0, n}, {-1, -1}, {0, -1}, {-1, 0}, {n, n}, {1000, 1000}, {INT_MIN, INT_MAX},
        };
        for (const auto& [r, c] : places) {
            QAccessibleInterface* cell = Table->cellAt(r, c);
            ASSERT_TRUE(cell) << r << "," << c;
            QAccessibleTableCellInterface* place = cell->tableCellInterface();
            ASSERT_TRUE(place) << r << "," << c;
            EXPECT_FALSE(place->isSelected());
            EXPECT_EQ(place->rowExtent(), 0);
            EXPECT_EQ(place->columnExtent(), 0);
            EXPECT_EQ(place->rowIndex(), -1);
            EXPECT_EQ(place->columnIndex(), -1);
            EXPECT_EQ(place->table(), board);
            EXPECT_EQ(board->indexOfChild(cell), -1) << r << "," << c;
            EXPECT_TRUE(cell->state().invisible);
            EXPECT_EQ(cell->text(QAccessible::Name), "");
        }
    }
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
    // The tiles of an n x n board and its empty cell.
    std::multiset<std::string> Cells(int n) {
        std::multiset<std::string> names = Numbers(n * n - 1);
        names.insert("empty");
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
    EXPECT_EQ(BoardChildren(), Cells(3));
    for (int k : {9, 40, 63}) {
        EXPECT_TRUE(Accessible(Tile(k))->state().invisible) << k;
        EXPECT_EQ(Accessible(w->BtnPanel)->indexOfChild(Accessible(Tile(k))), -1) << k;
    }
    EXPECT_FALSE(Accessible(Tile(8))->state().invisible);
    for (int n : {8, 4, 7}) {
        w->MakeArray(n);
        EXPECT_EQ(BoardChildren(), Cells(n)) << n;
    }
}

// Row by row, the name and place of each cell of the table.
TEST_F(AccessibleTest, TheBoardIsATableOfItsCellsTheEmptyOneIncluded) {
    StartUp();
    QAccessibleInterface* board = Accessible(w->BtnPanel);
    EXPECT_EQ(board->role(), QAccessible::Table);
    auto read = [&](int n) {
        QAccessibleTableInterface* table = board->tableInterface();
        EXPECT_TRUE(table);
        if (!table) return std::vector<int>{};
        EXPECT_EQ(table->rowCount(), n);
        EXPECT_EQ(table->columnCount(), n);
        ExpectOffGrid(table, n);
        std::vector<int> cells;
        for (int r = 0; r < n; r++)
            for (int c = 0; c < n; c++) {
                QAccessibleInterface* cell = table->cellAt(r, c);
                EXPECT_TRUE(cell) << r << "," << c;
                if (!cell) return cells;
                const std::string name = cell->text(QAccessible::Name).toStdString();
                cells.push_back(name == "empty" ? 0 : std::stoi(name));
                EXPECT_EQ(cell->text(QAccessible::Description).toStdString(),
                          "row " + IntToStr(r + 1) + ", column " + IntToStr(c + 1));
                QAccessibleTableCellInterface* place = cell->tableCellInterface();
                EXPECT_TRUE(place && place->rowIndex() == r && place->columnIndex() == c)
                    << name << " at " << r << "," << c;
                EXPECT_FALSE(cell->state().invisible || cell->state().offscreen) << name;
                EXPECT_EQ(cell->parent(), board) << name;
                EXPECT_GE(board->indexOfChild(cell), 0) << name;
                EXPECT_TRUE(cell->rect().isValid()) << name;
            }
        return cells;
    };
    EXPECT_EQ(read(3), FirstBoard(3));
    GameTest::Press(6); // into the empty cell on its left: the empty cell follows
    EXPECT_EQ(read(3), Moved(FirstBoard(3), 6));
    const QRect gap = Accessible(w->BtnPanel)->tableInterface()->cellAt(2, 2)->rect();
    EXPECT_EQ(gap, QRect(Tile(6)->Widget()->mapToGlobal(QPoint(0, 0)), Tile(6)->Widget()->size())
                       .translated(80, 0))
        << "the empty cell lies where tile 6 stood";

    for (int n : {4, 8}) {
        w->MakeArray(n);
        Arrange(Solved(n));
        EXPECT_EQ(read(n), Solved(n)) << n;
    }
    w->MakeArray(3);
    Arrange(Solved(3));
    EXPECT_EQ(read(3), Solved(3)) << "no parked tile shows on the smaller board";
}

// A client that still holds the tiles of a larger board presses them after a change to
// a smaller one: a parked tile offers no press, and a press that reaches it anyway moves
// nothing and counts nothing.
TEST_F(AccessibleTest, AParkedTileCannotBePressed) {
    StartUp();
    w->MakeArray(8);
    w->MakeArray(3);
    const std::vector<int> start = Board();
    for (int k : {9, 10, 40, 63}) {
        EXPECT_FALSE(Press(Tile(k))) << k;
        Accessible(Tile(k))->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        GameTest::Press(k);
        w->Btn1MouseDown(Tile(k), mbLeft, ssLeft, 5, 5);
        EXPECT_EQ(Board(), start) << k;
        EXPECT_EQ(Count(), 0) << k;
        EXPECT_EQ(Tile(k)->Left, -150) << k;
        EXPECT_EQ(Text(Tile(k), QAccessible::Description), "") << "a parked tile has no place";
    }
    EXPECT_TRUE(Press(Tile(6))) << "the tiles in play still offer it";
}

// The menu as a screen reader reads it: the sizes and Sound are check items, ticked or
// not, whatever the player chose last; Save and Open are plain items.
TEST_F(AccessibleTest, TheMenuReadsItsCheckItemsWithTheirState) {
    StartUp();
    QAccessibleInterface* menu = QAccessible::queryAccessibleInterface(w->PopupMenu1->Menu());
    ASSERT_TRUE(menu);
    auto read = [&](int Size, bool Sound) {
        const std::vector<std::string> names = {"3x3", "4x4",  "5x5",  "6x6",  "7x7",
                                                "8x8", "Save", "Open", "Sound"};
        ASSERT_EQ(menu->childCount(), static_cast<int>(names.size()));
        for (int i = 0; i < menu->childCount(); i++) {
            QAccessibleInterface* item = menu->child(i);
            ASSERT_TRUE(item) << i;
            const std::string name = names[static_cast<size_t>(i)];
            SCOPED_TRACE(name + " at size " + IntToStr(Size) + (Sound ? ", sound on" : ""));
            const bool check = i < 6 || name == "Sound";
            const bool ticked = name == "Sound" ? Sound : i == Size - 3;
            EXPECT_EQ(item->text(QAccessible::Name).toStdString(), name);
            EXPECT_EQ(item->role(), check ? QAccessible::CheckBox : QAccessible::MenuItem);
            EXPECT_EQ(item->state().checkable, check);
            EXPECT_EQ(item->state().checked, ticked);
            EXPECT_EQ(menu->indexOfChild(item), i);
            EXPECT_EQ(item->parent(), menu);
            ASSERT_TRUE(item->actionInterface());
            EXPECT_EQ(item->actionInterface()->actionNames(),
                      QStringList{QAccessibleActionInterface::pressAction()});
        }
    };
    read(3, true);
    w->N8x8->Click();
    read(8, true);
    w->Sound1->Click();
    read(8, false);
    // A press through the screen reader chooses the item, as the player does.
    menu->child(1)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(Size(), 4);
    read(4, false);
    // Indexes off the list of items, as a careless client sends them, name no item.
    for (int off : {-1, menu->childCount(), menu->childCount() + 1, INT_MIN, INT_MAX})
        EXPECT_EQ(menu->child(off), nullptr) << "child(" << off << ")";
}

// What the gate before Qt's AT-SPI bridge lets through: only the interfaces an object
// offers (a tile or the empty cell is a table's cell, not a table; nothing is editable
// text), each method with its own argument types, known kinds of coordinates, property
// reads of the interfaces offered, and no property writes but the application's id.
TEST_F(AccessibleTest, TheGateLetsThroughOnlyWhatTheObjectOffers) {
    StartUp();
    auto path = [](QAccessibleInterface* Object) {
        return "/org/a11y/atspi/accessible/" + QString::number(QAccessible::uniqueId(Object));
    };
    QAccessibleInterface* board = Accessible(w->BtnPanel);
    const QString root = "/org/a11y/atspi/accessible/root";
    const QString tile = path(Accessible(Tile(5))), table = path(board),
                  empty = path(board->tableInterface()->cellAt(2, 1)),
                  start = path(Accessible(w->BitBtn1));
    ASSERT_EQ(board->tableInterface()->cellAt(2, 1)->text(QAccessible::Name), "empty");
    const QString a = "org.a11y.atspi.", properties = "org.freedesktop.DBus.Properties";
    const struct {
        QString path, interface, method;
        QVariantList args;
        bool passes;
    } cases[] = {
        {tile, a + "Table", "GetAccessibleAt", {0, 0}, false},
        {empty, a + "Table", "GetSelectedRows", {}, false},
        {table, a + "Table", "GetAccessibleAt", {0, 0}, true},
        {table, a + "Table", "GetAccessibleAt", {0}, false},
        {table, a + "Table", "GetAccessibleAt", {"0", "0"}, false},
        {tile, a + "TableCell", "GetRowColumnSpan", {}, true},
        {start, a + "EditableText", "InsertText", {0, "x", INT_MAX}, false},
        {start, a + "Text", "GetText", {0, -1}, false},
        {start, a + "Value", "GetCurrentValue", {}, false},
        {start, a + "Action", "DoAction", {0}, true},
        {start, a + "Action", "DoAction", {}, false},
        {start, a + "Component", "GetExtents", {0u}, true},
        {start, a + "Component", "GetExtents", {99u}, false},
        {start, a + "Component", "SetPosition", {0, 0, 0u}, false},
        {start, a + "Accessible", "GetChildAtIndex", {-1}, true},
        {start, a + "Accessible", "NoSuchMethod", {}, false},
        {start, "org.example.Other", "GetChildAtIndex", {0}, false},
        {start, properties, "Get", {a + "Accessible", "Name"}, true},
        {start, properties, "Get", {a + "Table", "NRows"}, false},
        {tile, properties, "Get", {a + "Table", "NRows"}, false},
        {table, properties, "Get", {a + "Table", "NRows"}, true},
        {start, properties, "GetAll", {a + "Accessible"}, false},
        {start, properties, "Get", {a + "Accessible"}, false},
        {start,
         properties,
         "Set",
         {a + "Accessible", "Name", QVariant::fromValue(QDBusVariant("x"))},
         false},
        {root,
         properties,
         "Set",
         {a + "Application", "Id", QVariant::fromValue(QDBusVariant(7))},
         true},
        {root,
         properties,
         "Set",
         {a + "Application", "Id", QVariant::fromValue(QDBusVariant("7"))},
         false},
        {root, a + "Application", "GetLocale", {0u}, true},
        {start, a + "Application", "GetLocale", {0u}, false},
        {"/org/a11y/atspi/accessible/1", a + "Accessible", "GetRole", {}, false},
        {"/org/a11y/atspi/accessible/x", a + "Accessible", "GetRole", {}, false},
    };
    for (const auto& c : cases) {
        QDBusMessage call = QDBusMessage::createMethodCall(":1.1", c.path, c.interface, c.method);
        call.setArguments(c.args);
        const char* why = ScreenReaderCallRefusal(call);
        EXPECT_EQ(why == nullptr, c.passes)
            << c.path.toStdString() << " " << c.interface.toStdString() << "."
            << c.method.toStdString() << " with " << c.args.size()
            << " arguments: " << (why ? why : "let through");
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

// What a screen reader hears while it listens: each event the window tells it, with the
// name and role of its object read at that moment.
struct Heard {
    QAccessible::Event type;
    QAccessible::Role role;
    std::string name;
    std::string description;
};
std::vector<Heard> heard;

void Hear(QAccessibleEvent* Event) {
    QAccessibleInterface* object = Event->accessibleInterface();
    if (!object) return;
    heard.push_back({Event->type(), object->role(), object->text(QAccessible::Name).toStdString(),
                     object->text(QAccessible::Description).toStdString()});
}

class ListeningTest : public AccessibleTest {
  protected:
    void SetUp() override {
        AccessibleTest::SetUp();
        heard.clear();
        SetScreenReaderObserver(Hear);
        SetScreenReaderPause(1); // the changes come a few at a time all the same
    }
    void TearDown() override {
        SetScreenReaderPause(250);
        SetScreenReaderObserver({});
        heard.clear();
        AccessibleTest::TearDown();
    }
    // What was announced since last asked: the notices that appeared.
    std::vector<std::string> Announced() {
        DrainScreenReader(); // announcements wait for the end of the turn
        std::vector<std::string> said;
        for (const Heard& h : heard)
            if (h.type == QAccessible::ObjectShow && h.role == QAccessible::Notification)
                said.push_back(h.name);
        heard.clear();
        return said;
    }
    // Lets the end of the turn come; forgets what was heard unless told to keep it.
    void Settle(bool Forget = true) {
        DrainScreenReader();
        if (Forget) heard.clear();
    }
    bool HeardOf(QAccessible::Event Type, QAccessible::Role Role, const std::string& Name) {
        return std::any_of(heard.begin(), heard.end(), [&](const Heard& h) {
            return h.type == Type && h.role == Role && h.name == Name;
        });
    }
};

using Lines = std::vector<std::string>;

TEST_F(ListeningTest, MovesWinsDealsAndResetsAreAnnounced) {
    StartUp(); // 1 7 2 / 3 8 4 / 5 _ 6
    EXPECT_EQ(Announced(), Lines{}) << "the start-up deal is not announced";
    const std::vector<std::pair<std::function<void()>, Lines>> acts = {
        {[&] { GameTest::Press(6); }, {"6, row 3, column 2"}},
        {[&] { QTest::keyClick(w->BitBtn1->Widget(), Qt::Key_Down); }, {"4, row 3, column 3"}},
        {[&] { Press(Tile(8)); }, {"8, row 2, column 3"}},
        {[&] { GameTest::Press(1); }, {}},
        {[&] { Type('D'); }, {"Moves: 0"}},
        {[&] { QTest::keyClick(w->BitBtn1->Widget(), Qt::Key_Space); }, {"New 3 by 3 board"}},
        {[&] { w->N4x4->Click(); }, {"New 4 by 4 board"}},
    };
    for (const auto& [act, said] : acts) {
        act();
        EXPECT_EQ(Announced(), said) << (said.empty() ? "nothing" : said[0]);
    }
    EXPECT_EQ(QApplication::focusWidget(), w->BitBtn1->Widget()) << "the focus stays on Start";

    // The winning move and the win are said as one, once; after it nothing moves.
    w->MakeArray(3);
    Arrange(Exchanged(Solved(3), 8, 0)); // 1 2 3 / 4 5 6 / 7 _ 8
    Announced();
    GameTest::Press(8);
    EXPECT_EQ(Announced(), Lines{"8, row 3, column 2. Solved in 1 move"});
    GameTest::Press(8);
    EXPECT_EQ(Announced(), Lines{});
    for (const auto& [act, said] : std::vector<std::pair<std::function<void()>, Lines>>{
             {[&] { Type('D'); }, {"Moves: 0"}},
             {[&] { GameTest::Press(8); }, {"8, row 3, column 3"}},
             {[&] { GameTest::Press(8); }, {"8, row 3, column 2. Solved in 2 moves"}},
         }) {
        act();
        EXPECT_EQ(Announced(), said) << said[0];
    }
}

// A screen reader that keeps what it read learns of each change: the empty cell's new
// place after a move, and which tiles and empty cells come and go with a new size, as
// children added to the board or taken from it, which is what keeps its list of the
// board's children right.
TEST_F(ListeningTest, TheChangesOfTheCellsAreAnnounced) {
    StartUp();
    Settle();
    GameTest::Press(6);
    Settle(false);
    EXPECT_TRUE(HeardOf(QAccessible::DescriptionChanged, QAccessible::Cell, "empty"));
    EXPECT_TRUE(HeardOf(QAccessible::DescriptionChanged, QAccessible::Button, "6"));

    for (const auto& [from, to] :
         std::vector<std::pair<int, int>>{{3, 4}, {4, 3}, {3, 8}, {8, 5}}) {
        w->MakeArray(from);
        Settle();
        w->MakeArray(to);
        Settle(false);
        const bool grows = to > from;
        const int low = std::min(from, to), high = std::max(from, to);
        for (int k = low * low; k < high * high; k++) {
            const std::string tile = IntToStr(k);
            EXPECT_TRUE(HeardOf(grows ? QAccessible::ObjectCreated : QAccessible::ObjectDestroyed,
                                QAccessible::Button, tile))
                << from << " to " << to << ": " << k;
            EXPECT_FALSE(HeardOf(grows ? QAccessible::ObjectDestroyed : QAccessible::ObjectCreated,
                                 QAccessible::Button, tile))
                << from << " to " << to << ": " << k;
        }
        for (int k = 1; k < low * low; k++)
            EXPECT_FALSE(HeardOf(QAccessible::ObjectCreated, QAccessible::Button, IntToStr(k)) ||
                         HeardOf(QAccessible::ObjectDestroyed, QAccessible::Button, IntToStr(k)))
                << "tile " << k << " stays on the board from " << from << " to " << to;
        EXPECT_EQ(BoardChildren(), Cells(to));
    }
}

// After a deal, and after a new size, each tile that moved is told its own new place,
// and nothing that did not change is told.
TEST_F(ListeningTest, EveryTileThatMovedIsToldItsNewPlace) {
    StartUp();
    Settle();
    // The start-up seeds the deal from the clock; a fixed state makes every deal below
    // the same each run, one that moves most tiles (a random one leaves half of them in
    // place now and then).
    RandomState = 12345;
    for (const auto& [what, act] : std::vector<std::pair<std::string, std::function<void()>>>{
             {"Start at 3 x 3", [&] { QTest::keyClick(w->BitBtn1->Widget(), Qt::Key_Space); }},
             {"size 8", [&] { w->N8x8->Click(); }},
             {"Start at 8 x 8", [&] { QTest::keyClick(w->BitBtn1->Widget(), Qt::Key_Space); }},
             {"size 4", [&] { w->N4x4->Click(); }},
         }) {
        const int before = w->BtnPanel->AccessibleRows();
        std::map<int, std::string> was;
        for (int k = 1; k < before * before; k++)
            was[k] = Text(Tile(k), QAccessible::Description);
        act();
        Settle(false);
        const int n = w->BtnPanel->AccessibleRows();
        int moved = 0;
        for (int k = 1; k < n * n; k++) {
            const std::string now = Text(Tile(k), QAccessible::Description);
            // Told its new place, or, new on the board, told it is there: a screen reader
            // then reads it afresh.
            const bool told = std::any_of(heard.begin(), heard.end(), [&](const Heard& h) {
                return h.name == IntToStr(k) &&
                       ((h.type == QAccessible::DescriptionChanged && h.description == now) ||
                        (h.type == QAccessible::ObjectCreated && k >= before * before));
            });
            if (was.count(k) && was[k] == now) {
                EXPECT_FALSE(told) << what << ": tile " << k << " stayed at " << now;
                continue;
            }
            moved++;
            EXPECT_TRUE(told) << what << ": tile " << k << " moved to " << now;
        }
        EXPECT_GT(moved, n * n / 2) << what << ": the deal moved few tiles";
        for (int k = std::max(n, before) * std::max(n, before); k <= 63; k++)
            EXPECT_FALSE(HeardOf(QAccessible::DescriptionChanged, QAccessible::Button, IntToStr(k)))
                << what << ": tile " << k << ", parked all along, has no place to tell of";
        heard.clear();
    }
}

TEST_F(AccessibleTest, NothingIsMadeToAnnounceWithoutAScreenReader) {
    ASSERT_FALSE(ScreenReaderListens());
    StartUp();
    const int children = Accessible(w)->childCount();
    GameTest::Press(6);
    Type('D');
    QTest::keyClick(w->BitBtn1->Widget(), Qt::Key_Space);
    for (int i = 0; i < 5; i++)
        QApplication::processEvents();
    w->N8x8->Click();
    w->N3x3->Click();
    // Nor through a control's own announcement, words already made.
    w->Panel3->Announce("Moves: 7");
    w->BtnPanel->Announce("New 3 by 3 board");
    EXPECT_EQ(AnnouncementsOf(w->Widget()), nullptr);
    EXPECT_EQ(Accessible(w)->childCount(), children) << "no status bar was made";
    EXPECT_FALSE(ScreenReaderBusy()) << "no change waits to be told";
}

// What is announced is worded only for a screen reader: without one, a move, a win, a
// reset and a deal look up no text in the player's language. With one (the second
// round) the same acts do, which shows the count sees them.
TEST_F(AccessibleTest, AnnouncementsAreWordedOnlyForAScreenReader) {
    ASSERT_FALSE(ScreenReaderListens());
    StartUp();
    const std::vector<std::pair<std::string, std::function<void()>>> acts = {
        {"a move", [&] { GameTest::Press(6); }},
        {"an arrow key", [&] { QTest::keyClick(w->BitBtn1->Widget(), Qt::Key_Right); }},
        {"D", [&] { Type('D'); }},
        {"Start", [&] { QTest::keyClick(w->BitBtn1->Widget(), Qt::Key_Space); }},
        {"the winning move",
         [&] {
             Arrange(Exchanged(Solved(3), 8, 0)); // 1 2 3 / 4 5 6 / 7 _ 8
             GameTest::Press(8);
         }},
    };
    for (bool listening : {false, true}) {
        if (listening) SetScreenReaderObserver([](QAccessibleEvent*) {});
        Arrange(FirstBoard(3)); // 1 7 2 / 3 8 4 / 5 _ 6, and moves taken again
        SlideWindowProbe::Busy(w) = false;
        for (const auto& [what, act] : acts) {
            const long before = TranslationLookups();
            act();
            if (listening)
                EXPECT_GT(TranslationLookups(), before) << what << ", with a screen reader";
            else
                EXPECT_EQ(TranslationLookups(), before) << what << ", without a screen reader";
        }
        DrainScreenReader();
    }
    SetScreenReaderObserver({});
}

// Start pressed before the start-up has read the settings, by the mouse, the keyboard
// or a screen reader, deals nothing and says nothing (a deal of no tiles would read as
// a board of 0 by 0, solved); the start-up then deals the board of the settings.
TEST_F(ListeningTest, StartBeforeTheStartUpDoesNothing) {
    ASSERT_TRUE(w->Timer1->Enabled) << "the start-up has not run";
    QTest::mouseClick(w->BitBtn1->Widget(), Qt::LeftButton);
    QTest::keyClick(w->BitBtn1->Widget(), Qt::Key_Space);
    EXPECT_TRUE(Press(w->BitBtn1));
    // A screen reader's press shows the button down a moment, and clicks it after.
    auto* start = static_cast<QAbstractButton*>(w->BitBtn1->Widget());
    ASSERT_TRUE(WaitFor([&] { return !start->isDown(); }));
    EXPECT_EQ(Announced(), std::vector<std::string>{});
    EXPECT_EQ(Tile(2), nullptr) << "no tiles before the start-up";
    EXPECT_EQ(SlideWindowProbe::TileCount(w), 0);
    EXPECT_EQ(w->Panel3->Caption, "0");
    EXPECT_TRUE(w->Timer1->Enabled);
    StartUp();
    EXPECT_EQ(Size(), 3);
    EXPECT_EQ(SlideWindowProbe::TileCount(w), 8);
    EXPECT_EQ(Announced(), std::vector<std::string>{}) << "the start-up's deal is not announced";
    QTest::keyClick(w->BitBtn1->Widget(), Qt::Key_Space);
    EXPECT_EQ(Announced(), std::vector<std::string>{"New 3 by 3 board"});
}

TEST_F(ListeningTest, TheWindowAnnouncesFromAStatusBarThatIsNeverShown) {
    StartUp();
    const int children = Accessible(w)->childCount();
    GameTest::Press(6);
    Announced();
    QAccessibleInterface* window = Accessible(w);
    ASSERT_EQ(window->childCount(), children + 1);
    QAccessibleInterface* bar = window->child(children);
    EXPECT_EQ(bar->role(), QAccessible::StatusBar);
    EXPECT_TRUE(bar->state().invisible);
    EXPECT_EQ(bar->parent(), window);
    EXPECT_EQ(window->indexOfChild(bar), children);
    ASSERT_EQ(bar->childCount(), 1);
    EXPECT_EQ(bar->child(0)->role(), QAccessible::Notification);
    EXPECT_EQ(bar->child(0)->text(QAccessible::Name).toStdString(), "6, row 3, column 2");
    EXPECT_EQ(bar->child(0)->parent(), bar);
}

} // namespace
