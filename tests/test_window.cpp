// The window's layout, its menu and its small handlers, and the cue routine.
#include "GameFixture.h"
#include "TestUtil.h"

#include <QMenu>
#include <QPushButton>

namespace {

// One expected control. Left and top are relative to the parent named in the row, and the bevels
// are compared only where the control turns out to be a TPanel, so for buttons those two values
// have no effect.
struct ControlRow {
    const char* name;
    const char* parent;
    int left, top, width, height;
    const char* caption;
    TColor color;
    const char* font;
    int fontHeight;
    TColor fontColor;
    TBevelCut outer, inner;
};

// Positions add up along the parents: BtnPanel stands at (5, 40) in Panel1, so Btn1's (0, 0) is
// (5, 40) in the window.
const ControlRow Layout[] = {
    {"Panel1", "SlideWindow", 0, 0, 252, 285, " ", clBtnFace, "System", 13, clWindowText, bvRaised,
     bvNone},
    {"BitBtn1", "Panel1", 5, 5, 75, 30, "Start", clBtnFace, "System", 13, clWindowText, bvNone,
     bvNone},
    {"BitBtn2", "Panel1", 88, 5, 75, 30, "Options", clBtnFace, "System", 13, clWindowText, bvNone,
     bvNone},
    {"Panel3", "Panel1", 170, 5, 75, 30, "0", clBlack, "Arial Narrow", 19, clRed, bvLowered,
     bvLowered},
    {"BtnPanel", "Panel1", 5, 40, 240, 240, " ", clGray, "System", 13, clWindowText, bvNone,
     bvNone},
    {"Btn1", "BtnPanel", 0, 0, 30, 30, "1", clBtnFace, "Arial", 15, clBlack, bvRaised, bvNone},
};

} // namespace

TEST_F(GameTest, LayoutMatchesTheDesign) {
    EXPECT_EQ(w->Caption, "Slide Puzzle");
    EXPECT_EQ(w->ClientWidth, 252);
    EXPECT_EQ(w->ClientHeight, 285);
    EXPECT_EQ(w->Color, clBlack);
    EXPECT_TRUE(w->KeyPreview);
    EXPECT_EQ(w->PopupMenu, w->PopupMenu1);
    EXPECT_EQ(w->Widget()->windowTitle().toStdString(), "Slide Puzzle");
    for (const ControlRow& r : Layout) {
        SCOPED_TRACE(r.name);
        // The cast yields null both for an unknown name and for a component that is not a control;
        // the assertion below ends the test before the pointer is used.
        auto* c = dynamic_cast<TControl*>(w->FindComponent(r.name));
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->Owner(), w);
        EXPECT_EQ(c->GetParent()->Name, r.parent);
        EXPECT_EQ(c->Left, r.left);
        EXPECT_EQ(c->Top, r.top);
        EXPECT_EQ(c->Width, r.width);
        EXPECT_EQ(c->Height, r.height);
        // The Qt widget is checked beside the properties, so a property that merely stored its
        // value without moving the widget would fail here.
        EXPECT_EQ(c->Widget()->geometry(), QRect(r.left, r.top, r.width, r.height));
        EXPECT_EQ(c->Caption, r.caption);
        EXPECT_EQ(c->Color, r.color);
        const TFont f = c->Font;
        EXPECT_EQ(f.Name, r.font);
        EXPECT_EQ(f.Height, r.fontHeight);
        EXPECT_EQ(f.Color, r.fontColor);
        if (auto* p = dynamic_cast<TPanel*>(c)) {
            EXPECT_EQ(p->BevelOuter(), r.outer);
            EXPECT_EQ(p->BevelInner(), r.inner);
            EXPECT_EQ(p->Widget()->focusPolicy(), Qt::NoFocus) << "panels are no tab stops";
        }
    }
    // The table has no column for the font style, so bold is checked apart.
    EXPECT_EQ(w->Btn1->GetFont().Style, static_cast<unsigned>(fsBold));
    EXPECT_EQ(w->BitBtn1->TabOrder(), 0);
    EXPECT_EQ(w->BitBtn2->TabOrder(), 1);
    EXPECT_FALSE(static_cast<QPushButton*>(w->BitBtn1->Widget())->icon().isNull());
    EXPECT_TRUE(static_cast<QPushButton*>(w->BitBtn2->Widget())->icon().isNull());
    // Tab goes from "Start" to "Options" and back.
    w->BitBtn1->Widget()->setFocus();
    // Qt's focus chain also holds widgets that take no focus, so the two buttons must be direct
    // neighbours in it.
    EXPECT_EQ(w->BitBtn1->Widget()->nextInFocusChain(), w->BitBtn2->Widget());
    EXPECT_EQ(w->Timer1->Interval, 500);
}

TEST_F(GameTest, MenuHoldsNineItemsInOrder) {
    struct Item {
        TMenuItem* item;
        const char* caption;
        int tag;
        bool checked;
    };
    // The size items carry their board size in Tag. This test runs without StartUp, and no size is
    // ticked yet; Sound alone is.
    const Item items[] = {
        {w->N3x3, "&3x3", 3, false},   {w->N4x4, "&4x4", 4, false},  {w->N5x5, "&5x5", 5, false},
        {w->N6x6, "&6x6", 6, false},   {w->N7x7, "&7x7", 7, false},  {w->N8x8, "&8x8", 8, false},
        {w->Save2, "&Save", 0, false}, {w->Open1, "Open", 0, false}, {w->Sound1, "Sound", 0, true}};
    ASSERT_EQ(w->PopupMenu1->Count(), 9);
    const QList<QAction*> actions = w->PopupMenu1->Menu()->actions();
    // Both counts are asserted first, so the loop cannot index past the end of either list.
    ASSERT_EQ(actions.size(), 9);
    for (int i = 0; i < 9; i++) {
        SCOPED_TRACE(items[i].caption);
        EXPECT_EQ(w->PopupMenu1->Items(i), items[i].item);
        EXPECT_EQ(items[i].item->Caption, items[i].caption);
        EXPECT_EQ(items[i].item->Tag, items[i].tag);
        EXPECT_EQ(items[i].item->Checked, items[i].checked);
        EXPECT_EQ(actions[i]->text().toStdString(), items[i].caption);
        EXPECT_EQ(actions[i]->isChecked(), items[i].checked);
    }
}

TEST_F(GameTest, OptionsOpensTheMenuUnderTheButtonWherever) {
    // Two places, so that a menu opened at a fixed screen point would fail at one of them.
    for (QPoint at : {QPoint(40, 30), QPoint(300, 200)}) {
        w->Left = at.x();
        w->Top = at.y();
        QApplication::processEvents();
        QTest::mouseClick(w->BitBtn2->Widget(), Qt::LeftButton);
        QMenu* menu = w->PopupMenu1->Menu();
        // The menu may need a few turns of the event loop to appear. The limit of 50 turns makes a
        // menu that stays shut a failure, not a hang.
        for (int i = 0; i < 50 && !menu->isVisible(); i++)
            QApplication::processEvents();
        ASSERT_TRUE(menu->isVisible());
        // The button is 30 pixels high, so (0, 30) is the point just under its left edge.
        EXPECT_EQ(menu->pos(), w->BitBtn2->Widget()->mapToGlobal(QPoint(0, 30)));
        // Closed here, so the next round cannot pass on a menu still open from this one.
        menu->hide();
    }
}

TEST_F(GameTest, RightClickOnATileOpensTheMenuAtThePointer) {
    StartUp();
    const std::vector<int> before = Board();
    QWidget* tile = Tile(2)->Widget();
    QTest::mouseClick(tile, Qt::RightButton, Qt::NoModifier, QPoint(10, 12));
    // The context-menu event is built and sent by hand. It carries the same point twice, in the
    // tile's coordinates and in the screen's.
    QContextMenuEvent ev(QContextMenuEvent::Mouse, QPoint(10, 12),
                         tile->mapToGlobal(QPoint(10, 12)));
    QApplication::sendEvent(tile, &ev);
    QMenu* menu = w->PopupMenu1->Menu();
    for (int i = 0; i < 50 && !menu->isVisible(); i++)
        QApplication::processEvents();
    ASSERT_TRUE(menu->isVisible());
    EXPECT_EQ(menu->pos(), tile->mapToGlobal(QPoint(10, 12)));
    // The right click must open the menu without also sliding the tile or counting a move.
    EXPECT_EQ(Board(), before);
    EXPECT_EQ(Count(), 0);
    menu->hide();
}

TEST_F(GameTest, SoundSaveAndOpenItems) {
    StartUp();
    const std::vector<int> board = Board();
    // Brings the counter to 1, so that an item which reset the game would show up in the count as
    // well as on the board.
    w->AddMove();
    const std::string settings = ReadSettingsText();
    w->Save2->Click();
    w->Open1->Click();
    EXPECT_EQ(Board(), board);
    EXPECT_EQ(Count(), 1);
    EXPECT_EQ(ReadSettingsText(), settings);
    EXPECT_FALSE(w->Save2->Checked);

    w->Sound1->Click();
    EXPECT_FALSE(w->Sound1->Checked);
    // Index 8 is Sound, the last of the nine items; the Qt action has to follow the item's own
    // Checked.
    EXPECT_FALSE(w->PopupMenu1->Menu()->actions()[8]->isChecked());
    w->Sound1->Click();
    EXPECT_TRUE(w->Sound1->Checked);
    EXPECT_TRUE(w->PopupMenu1->Menu()->actions()[8]->isChecked());
    EXPECT_EQ(ReadSettingsText(), settings) << "the switch is saved only on close";
}

TEST_F(GameTest, ResizeKeepsPanel1Centred) {
    struct Case {
        int width, height, left, top;
    };
    // The expected values fit halving the two sizes separately. For 253 x 286, 253/2 - 252/2 = 126
    // - 126 = 0, but 286/2 - 285/2 = 143 - 142 = 1. A window smaller than the panel gives negative
    // places: 100/2 - 142 = -92.
    for (Case c : {Case{252, 285, 0, 0}, Case{253, 286, 0, 1}, Case{1280, 971, 514, 343},
                   Case{200, 100, -26, -92}}) {
        SCOPED_TRACE(c.width);
        w->ClientWidth = c.width;
        w->ClientHeight = c.height;
        QApplication::processEvents();
        EXPECT_EQ(w->ClientWidth, c.width);
        EXPECT_EQ(w->Panel1->Left, c.left);
        EXPECT_EQ(w->Panel1->Top, c.top);
    }
}

TEST_F(GameTest, PlayWaveFollowsTheSwitchAndIgnoresCase) {
    struct Case {
        const char* name;
        const char* cue;
    };
    for (Case c : {Case{"click", "CLICK"}, Case{"Click", "CLICK"}, Case{"CLICK", "CLICK"},
                   Case{"win", "WIN"}, Case{"wIN", "WIN"}}) {
        PlayWave(c.name);
        EXPECT_EQ(SoundTrace().LastWave, Cue(c.cue)) << c.name;
    }
    PlayWave("click");
    PlayWave("win");
    EXPECT_EQ(SoundTrace().LastWave, Cue("WIN")) << "the latest cue wins";

    w->Sound1->Checked = false;
    // A copy, taken while the last cue is still "win". Both halves below compare with it, so
    // neither the switched-off calls nor the unknown names may add to Calls.
    const TSoundTrace before = SoundTrace();
    PlayWave("click");
    PlayWave(std::string(500, 'x')); // longer than any name: cut, not overrun
    EXPECT_EQ(SoundTrace().Calls, before.Calls);
    w->Sound1->Checked = true;
    // Repeated with the sound on, so that the silence now comes from the name and not from the
    // switch.
    PlayWave(std::string(500, 'x'));
    PlayWave("nothing");
    EXPECT_EQ(SoundTrace().Calls, before.Calls) << "an unknown cue is silence";
}

// The cues as the player hears them, in the order they were started.
class CueTest : public GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        // Waves are recognised by address, by comparing with what Cue returns; one that matches
        // neither is recorded as "?" and fails the comparison.
        SetSoundObserver([this](const void* wave) {
            heard.push_back(wave == Cue("CLICK") ? "click" : wave == Cue("WIN") ? "win" : "?");
        });
    }
    void TearDown() override {
        // Removed before the base class cleans up, because the observer holds a pointer to this
        // fixture and must not outlive it.
        SetSoundObserver({});
        GameTest::TearDown();
    }
    // Grows with each cue, so the test clears it before an action to see that action's cues alone.
    std::vector<std::string> heard;
    using Cues = std::vector<std::string>;
};

TEST_F(CueTest, EachActionStartsItsCuesInOrder) {
    StartUp();
    EXPECT_EQ(heard, Cues{"click"}) << "the start-up's deal";

    heard.clear();
    Press(8);
    EXPECT_EQ(heard, Cues{"click"}) << "a move";

    heard.clear();
    Press(1); // cannot move
    EXPECT_EQ(heard, Cues{});

    heard.clear();
    // The gap is left of tile 8; sliding 8 into it completes the order 1 to 8 with the gap last.
    Arrange({1, 2, 3, 4, 5, 6, 7, 0, 8});
    Press(8);
    EXPECT_EQ(heard, (Cues{"click", "win"})) << "the winning move";

    heard.clear();
    QTest::mouseClick(w->BitBtn1->Widget(), Qt::LeftButton);
    EXPECT_EQ(heard, Cues{"click"}) << "a deal";

    heard.clear();
    w->N5x5->Click();
    EXPECT_EQ(heard, (Cues{"click", "click"})) << "a size change: the deal's, then its own";

    heard.clear();
    w->N5x5->Click();
    EXPECT_EQ(heard, Cues{}) << "the size in play";

    // A deal that leaves every tile home: the solved check's win, then the deal's click.
    w->MakeArray(3);
    heard.clear();
    // A fixed start makes the search find the same seed in each run.
    RandomState = 0;
    for (int i = 0; i < 1000000; i++) {
        const std::uint32_t before = RandomState;
        bool home = true;
        std::array<bool, 9> used{};
        // Rehearses a deal: nine draws from 0 to 8, drawing again while a value is taken. The deal
        // is home when each cell c receives the value c, one order out of 9! = 362880.
        for (int c = 0; c < 9; c++) {
            int r = w->DrawRandom(9);
            while (used[static_cast<size_t>(r)])
                r = w->DrawRandom(9);
            used[static_cast<size_t>(r)] = true;
            home = home && r == c;
        }
        if (home) {
            // Rewound to the state before the rehearsal, so the real deal below makes the same
            // draws.
            RandomState = before;
            break;
        }
        RandomState = before;
        // A single draw moves the next attempt on by one step, however many draws the rehearsal
        // used.
        w->DrawRandom(1);
    }
    w->ScrambleBtnClick(w);
    // Also fails if the search ran out of attempts, or if the real deal draws differently from the
    // rehearsal above.
    ASSERT_EQ(Board(), Solved(3)) << "the search found a seed that deals every tile home";
    EXPECT_EQ(heard, (Cues{"win", "click"}));
    EXPECT_TRUE(Busy());
}
