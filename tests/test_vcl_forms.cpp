// Forms and their controls on Qt's offscreen platform: bounds that read back at once,
// the normal bounds of a window maximised or sized from outside, keys, the right-click
// menu, painting, buttons, and the handlers the controls call.
#include "TestUtil.h"
#include "vcl/Forms.h"
#include "vcl/Menus.h"
#include "vcl/Resources.h"
#include "vcl/Widgets.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

// A shown window 252 x 285 with a panel and, on it, a tile and a button.
class FormTest : public ::testing::Test {
  protected:
    void SetUp() override {
        form = std::make_unique<TForm>(nullptr);
        form->ClientWidth = 252;
        form->ClientHeight = 285;
        form->Left = 100;
        form->Top = 50;
        form->OnResize = [this](TObject*) {
            resizes.push_back({form->ClientWidth, form->ClientHeight});
        };
        panel = new TPanel(form.get()); // owned by the form
        panel->Parent = form.get();
        panel->SetBounds(20, 30, 200, 200);
        tile = new TPanel(form.get());
        tile->Parent = panel;
        tile->SetBounds(10, 10, 30, 30);
        button = new TBitBtn(form.get());
        button->Parent = panel;
        button->SetBounds(100, 10, 75, 30);
        form->Show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form->Widget()));
    }

    QWindow* Window() const { return form->Widget()->windowHandle(); }
    // A point of a control, in the window's coordinates.
    QPoint InWindow(TControl* C, QPoint P) const { return C->Widget()->mapTo(form->Widget(), P); }

    std::unique_ptr<TForm> form;
    TPanel* panel = nullptr;
    TPanel* tile = nullptr;
    TBitBtn* button = nullptr;
    std::vector<TPoint> resizes; // client size at each OnResize
};

} // namespace

TEST_F(FormTest, ControlBoundsReadBackAtOnceAlsoWhenHidden) {
    tile->Visible = false;
    tile->Left = -150;
    tile->Top = -150;
    tile->Width = 48;
    tile->Height = 47;
    EXPECT_EQ(QRect(tile->Left, tile->Top, tile->Width, tile->Height), QRect(-150, -150, 48, 47));
    EXPECT_FALSE(tile->Widget()->isVisible());
    tile->Visible = true;
    EXPECT_FALSE(tile->Widget()->isVisible()) << "wholly outside its parent, it stays hidden";
    tile->Left = 0;
    tile->Top = 0;
    EXPECT_TRUE(tile->Widget()->isVisible());

    // A control waits hidden, not as a window of its own, until it has a parent; its
    // bounds survive the change of parent.
    auto* loose = new TPanel(form.get());
    loose->SetBounds(7, 8, 9, 10);
    EXPECT_TRUE(loose->Visible);
    EXPECT_FALSE(loose->Widget()->isVisible());
    loose->Parent = tile;
    EXPECT_TRUE(loose->Widget()->isVisible());
    EXPECT_EQ(loose->Widget()->geometry(), QRect(7, 8, 9, 10));
    EXPECT_EQ(loose->GetParent(), tile);

    // The window's outer bounds: the test screen has no frame margins.
    EXPECT_EQ(form->Left, 100);
    EXPECT_EQ(form->Top, 50);
    EXPECT_EQ(form->Width, 252);
    EXPECT_EQ(form->Height, 285);
    form->Width = 300;
    form->Height = 200;
    form->Left = 10;
    EXPECT_EQ(QRect(form->Left, form->Top, form->Width, form->Height), QRect(10, 50, 300, 200));
    EXPECT_EQ(form->ClientWidth, 300);
    EXPECT_EQ(form->Widget()->minimumSize(), QSize(300, 200)) << "the frame stays fixed";
    EXPECT_EQ(form->Widget()->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX))
        << "no largest size, so that the window can be maximised";
    ASSERT_TRUE(WaitFor([&] { return form->Widget()->geometry().topLeft() == QPoint(10, 50); }));
    EXPECT_EQ(button->ClientToScreen({0, 30}), (TPoint{10 + 20 + 100, 50 + 30 + 10 + 30}));
}

TEST_F(FormTest, MoveWindowPlacesTheControlAndRepaintsAtOnce) {
    int paints = 0;
    struct PaintCounter : QObject {
        int& count;
        explicit PaintCounter(int& C) : count(C) {}
        bool eventFilter(QObject*, QEvent* E) override {
            if (E->type() == QEvent::Paint) ++count;
            return false;
        }
    } counter(paints);
    QTest::qWait(20);
    tile->Widget()->installEventFilter(&counter);
    MoveWindow(tile, 6, 40, 34, 34, true);
    EXPECT_GT(paints, 0) << "painted before the call returned";
    EXPECT_EQ(QRect(tile->Left, tile->Top, tile->Width, tile->Height), QRect(6, 40, 34, 34));
    EXPECT_EQ(tile->Widget()->geometry(), QRect(6, 40, 34, 34));
    tile->Widget()->removeEventFilter(&counter);
}

// The callbacks a screen reader's questions reach run inside the same guard as every
// handler: an error in one is shown, and never unwinds through Qt's accessibility code;
// the answer is given without it.
TEST_F(FormTest, AnErrorInAnAccessibilityCallbackIsShownAndTheAnswerGoesOn) {
    tile->Caption = "7";
    tile->OnGetAccessibleName = [](TObject*, String&) { throw Exception("no name"); };
    tile->OnGetAccessibleDescription = [](TObject*, String&) { throw std::out_of_range("cell"); };
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(tile->Widget());
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->text(QAccessible::Name), "7") << "the caption, as without a callback";
    EXPECT_TRUE(OneErrorBoxSaying("no name"));
    EXPECT_EQ(accessible->text(QAccessible::Description), "");
    EXPECT_TRUE(OneErrorBoxSaying("cell"));
}

// A handler that assigns its own event runs on to its end: what it captured lives on in
// the copy the layer calls (a sanitized build sees the use after free otherwise).
TEST_F(FormTest, AHandlerThatReplacesItselfRunsToItsEnd) {
    std::vector<std::string> seen;
    const std::string mine = "first handler, after its replacement";
    button->OnClick = [&, mine](TObject*) {
        button->OnClick = [&](TObject*) { seen.push_back("second"); };
        seen.push_back(mine);
    };
    QTest::mouseClick(static_cast<QPushButton*>(button->Widget()), Qt::LeftButton);
    QTest::mouseClick(static_cast<QPushButton*>(button->Widget()), Qt::LeftButton);
    EXPECT_EQ(seen, (std::vector<std::string>{mine, "second"}));
}

TEST_F(FormTest, CloseActsOnTheActionTheHandlerLeaves) {
    TCloseAction seen = caFree;
    TCloseAction answer = caNone;
    form->OnClose = [&](TObject* Sender, TCloseAction& Action) {
        EXPECT_EQ(Sender, form.get());
        seen = Action;
        Action = answer;
    };
    form->Close();
    EXPECT_EQ(seen, caHide) << "the action is preset to hide";
    EXPECT_TRUE(form->Visible) << "caNone keeps the window open";
    answer = caFree;
    form->Close();
    EXPECT_FALSE(form->Visible);
    EXPECT_FALSE(Application->Terminated()) << "only the main form ends the program";
}

TEST_F(FormTest, KeyPreviewSeesEachTypedCharacterOnceBeforeTheFocusedButton) {
    form->KeyPreview = true;
    std::vector<char> keys;
    bool buttonWasDown = true;
    auto* qbutton = static_cast<QAbstractButton*>(button->Widget());
    form->OnKeyPress = [&](TObject* Sender, char& Key) {
        EXPECT_EQ(Sender, form.get());
        keys.push_back(Key);
        buttonWasDown = qbutton->isDown();
    };
    form->BringToFront();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form->Widget()));
    qbutton->setFocus();
    ASSERT_TRUE(qbutton->hasFocus());

    QTest::keyClick(Window(), 'D');
    QTest::keyClick(Window(), 'D');
    QTest::keyClick(Window(), Qt::Key_Left);
    QTest::keyPress(Window(), Qt::Key_Space);
    EXPECT_EQ(keys, (std::vector<char>{'D', 'D', ' '}));
    EXPECT_FALSE(buttonWasDown) << "the form sees the key before the button";
    EXPECT_TRUE(qbutton->isDown());
    QTest::keyRelease(Window(), Qt::Key_Space);

    // A handler that clears the key keeps it from the control.
    form->OnKeyPress = [](TObject*, char& Key) { Key = 0; };
    QTest::keyPress(Window(), Qt::Key_Space);
    EXPECT_FALSE(qbutton->isDown());
    QTest::keyRelease(Window(), Qt::Key_Space);

    form->KeyPreview = false;
    form->OnKeyPress = [&](TObject*, char& Key) { keys.push_back(Key); };
    QTest::keyClick(Window(), 'D');
    EXPECT_EQ(keys.size(), 3u);
}

TEST_F(FormTest, KeyDownSeesTheKeysCodeBeforeItsCharacterAndCanSwallowIt) {
    form->KeyPreview = true;
    std::vector<std::string> seen;
    WORD swallow = 0;
    form->OnKeyDown = [&](TObject* Sender, WORD& Key, TShiftState Shift) {
        EXPECT_EQ(Sender, form.get());
        seen.push_back("down " + std::to_string(Key) + (Shift & ssShift ? " shift" : ""));
        if (Key == swallow) Key = 0;
    };
    form->OnKeyPress = [&](TObject*, char& Key) { seen.push_back(std::string("press ") + Key); };
    form->BringToFront();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form->Widget()));
    auto* qbutton = static_cast<QAbstractButton*>(button->Widget());
    qbutton->setFocus();

    QTest::keyClick(Window(), Qt::Key_Left);
    QTest::keyClick(Window(), Qt::Key_Down, Qt::KeypadModifier);
    QTest::keyClick(Window(), 'D', Qt::ShiftModifier);
    QTest::keyClick(Window(), Qt::Key_Space);
    QTest::keyClick(Window(), Qt::Key_F5); // no code of ours: not reported
    EXPECT_EQ(seen, (std::vector<std::string>{"down 37", "down 40", "down 68 shift", "press D",
                                              "down 32", "press  "}));

    // A key cleared on its way down types nothing and never reaches the button.
    seen.clear();
    swallow = VK_SPACE;
    QTest::keyPress(Window(), Qt::Key_Space);
    EXPECT_FALSE(qbutton->isDown());
    QTest::keyRelease(Window(), Qt::Key_Space);
    swallow = VK_RIGHT;
    QTest::keyClick(Window(), Qt::Key_Right);
    EXPECT_TRUE(qbutton->hasFocus()) << "a swallowed arrow moves no focus";
    EXPECT_EQ(seen, (std::vector<std::string>{"down 32", "down 39"}));
}

TEST_F(FormTest, RightClickAnywhereOpensTheFormsMenuAtThePointer) {
    auto* menu = new TPopupMenu(form.get());
    auto* item = new TMenuItem(form.get());
    item->Caption = "&3x3";
    int chosen = 0;
    item->OnClick = [&](TObject*) { ++chosen; };
    menu->Add(item);
    form->PopupMenu = menu;
    std::vector<TMouseButton> tilePresses;
    tile->OnMouseDown = [&](TObject* Sender, TMouseButton Button, TShiftState, int X, int Y) {
        EXPECT_EQ(Sender, tile);
        EXPECT_EQ(QPoint(X, Y), QPoint(5, 6));
        tilePresses.push_back(Button);
    };
    int panelPresses = 0;
    panel->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) { ++panelPresses; };

    const struct {
        const char* where;
        TControl* control;
    } targets[] = {{"tile", tile}, {"button", button}, {"panel", panel}};
    for (const auto& t : targets) {
        SCOPED_TRACE(t.where);
        const QPoint at = InWindow(t.control, QPoint(5, 6));
        QTest::mouseClick(Window(), Qt::RightButton, {}, at);
        ASSERT_TRUE(WaitFor([&] { return menu->Menu()->isVisible(); }));
        EXPECT_EQ(menu->Menu()->pos(), form->Widget()->mapToGlobal(at));
        menu->Menu()->hide();
        ASSERT_TRUE(WaitFor([&] { return !menu->Menu()->isVisible(); }));
    }
    EXPECT_EQ(tilePresses, std::vector<TMouseButton>{mbRight});
    EXPECT_EQ(panelPresses, 1) << "a press on a child is not the parent's";
    EXPECT_EQ(chosen, 0);

    // A left press reaches the tile as mbLeft and opens no menu.
    QTest::mousePress(Window(), Qt::LeftButton, {}, InWindow(tile, QPoint(5, 6)));
    QTest::mouseRelease(Window(), Qt::LeftButton, {}, InWindow(tile, QPoint(5, 6)));
    EXPECT_EQ(tilePresses, (std::vector<TMouseButton>{mbRight, mbLeft}));
    EXPECT_FALSE(menu->Menu()->isVisible());

    // Two quick right-clicks on one spot make a double click to Qt: the second still
    // reaches the tile and opens the menu. The clicks carry their own time stamps.
    const QPoint at = InWindow(tile, QPoint(5, 6));
    const QPoint global = form->Widget()->mapToGlobal(at);
    int time = QTest::lastMouseTimestamp + 1000;
    for (int click = 0; click < 2; ++click) {
        SCOPED_TRACE(click);
        qt_handleMouseEvent(Window(), at, global, Qt::RightButton, Qt::RightButton,
                            QEvent::MouseButtonPress, {}, time += 50);
        qt_handleMouseEvent(Window(), at, global, Qt::NoButton, Qt::RightButton,
                            QEvent::MouseButtonRelease, {}, time += 50);
        ASSERT_TRUE(WaitFor([&] { return menu->Menu()->isVisible(); }));
        menu->Menu()->hide();
        ASSERT_TRUE(WaitFor([&] { return !menu->Menu()->isVisible(); }));
    }
    QTest::lastMouseTimestamp = time + 1000; // later QTest clicks are single ones
    EXPECT_EQ(tilePresses, (std::vector<TMouseButton>{mbRight, mbLeft, mbRight, mbRight}));
    EXPECT_EQ(chosen, 0);
}

TEST_F(FormTest, OnResizeFollowsTheClientSize) {
    ASSERT_FALSE(resizes.empty()) << "the first sizing counts";
    EXPECT_EQ(resizes.back(), (TPoint{252, 285}));
    resizes.clear();
    form->ClientWidth = 253;
    form->ClientHeight = 286;
    ASSERT_TRUE(WaitFor([&] { return resizes.size() >= 2; }));
    EXPECT_EQ(resizes.back(), (TPoint{253, 286}));
    form->Left = 0;
    form->ClientWidth = 253;
    QTest::qWait(20);
    EXPECT_EQ(resizes.size(), 2u) << "moves and unchanged sizes raise nothing";
}

TEST_F(FormTest, MaximisedTheBoundsAreTheNormalOnesAndNormalRestoresThem) {
    EXPECT_EQ(form->WindowState, wsNormal);
    form->WindowState = wsMaximized;
    EXPECT_EQ(form->WindowState, wsMaximized);
    ASSERT_TRUE(WaitFor([&] { return form->ClientWidth == 1024 && form->ClientHeight == 768; }));
    EXPECT_EQ(resizes.back(), (TPoint{1024, 768}));
    EXPECT_EQ(QRect(form->Left, form->Top, form->Width, form->Height), QRect(100, 50, 252, 285));

    // Bounds set while maximised change only where the window returns to.
    form->ClientHeight = 300;
    form->Left = 120;
    EXPECT_EQ(form->ClientHeight, 768);
    EXPECT_EQ(form->WindowState, wsMaximized) << "placing the normal bounds restored the window";
    EXPECT_EQ(QRect(form->Left, form->Top, form->Width, form->Height), QRect(120, 50, 252, 300));
    form->WindowState = wsNormal;
    EXPECT_EQ(form->WindowState, wsNormal);
    // The normal bounds read back at once, before the platform has caught up.
    EXPECT_EQ(QRect(form->Left, form->Top, form->Width, form->Height), QRect(120, 50, 252, 300));
    QTest::qWait(50);
    EXPECT_EQ(QRect(form->Left, form->Top, form->Width, form->Height), QRect(120, 50, 252, 300));
    EXPECT_EQ(form->Widget()->minimumSize(), QSize(252, 300));
    EXPECT_EQ(resizes.back(), (TPoint{252, 300}));
}

TEST_F(FormTest, ASizeGivenFromOutsideIsPutBackWhereTheWindowStands) {
    // As a window manager that lets the player drag an edge would do it.
    form->Widget()->windowHandle()->resize(400, 330);
    ASSERT_TRUE(WaitFor([&] { return !resizes.empty() && resizes.back() == TPoint{400, 330}; }));
    ASSERT_TRUE(WaitFor([&] { return form->ClientWidth == 252 && form->ClientHeight == 285; }));
    EXPECT_EQ(resizes.back(), (TPoint{252, 285}));
    EXPECT_EQ(QRect(form->Left, form->Top, form->Width, form->Height), QRect(100, 50, 252, 285));

    // Maximised and restored by the window manager: the normal size comes back.
    Window()->setWindowStates(Qt::WindowMaximized);
    ASSERT_TRUE(WaitFor([&] { return form->ClientWidth == 1024; }));
    QTest::qWait(300);
    EXPECT_EQ(form->ClientWidth, 1024) << "a maximised window keeps the size it is given";
    Window()->setWindowStates(Qt::WindowNoState);
    ASSERT_TRUE(WaitFor([&] { return form->ClientWidth == 252 && form->ClientHeight == 285; }));
    EXPECT_EQ(form->WindowState, wsNormal);
}

TEST_F(FormTest, TheNormalBoundsHoldWhoeverLeavesTheNormalState) {
    // Moved and then maximised or made full-screen by the window manager, not by code:
    // the bounds read are still those of the normal window.
    const struct {
        const char* what;
        Qt::WindowStates state;
        TWindowState reads;
    } cases[] = {
        {"maximised", Qt::WindowMaximized, wsMaximized},
        {"full-screen", Qt::WindowFullScreen, wsNormal},
        {"minimised", Qt::WindowMinimized, wsMinimized},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Window()->setWindowStates(Qt::WindowNoState);
        Window()->setPosition(130, 60);
        ASSERT_TRUE(WaitFor([&] { return form->Left == 130 && form->WindowState == wsNormal; }));
        QTest::qWait(300); // the window manager's own pace
        Window()->setWindowStates(c.state);
        ASSERT_TRUE(WaitFor([&] { return form->WindowState == c.reads; }));
        QTest::qWait(300);
        EXPECT_EQ(QRect(form->Left, form->Top, form->Width, form->Height),
                  QRect(130, 60, 252, 285));
        form->WindowState = wsNormal;
        EXPECT_EQ(form->Widget()->geometry(), QRect(130, 60, 252, 285));
    }
}

TEST_F(FormTest, PanelsPaintFillBevelsAndCentredCaption) {
    delete tile;
    delete button;
    panel->Color = 0x102030;
    panel->Caption = " ";
    const QColor fill(0x10, 0x20, 0x30), white(255, 255, 255), dark(128, 128, 128);
    QImage img = panel->Widget()->grab().toImage();
    EXPECT_EQ(img.pixelColor(0, 0), white); // raised: light top and left
    EXPECT_EQ(img.pixelColor(0, 100), white);
    EXPECT_EQ(img.pixelColor(199, 199), dark); // dark bottom and right
    EXPECT_EQ(img.pixelColor(100, 199), dark);
    for (int y = 1; y < 199; ++y)
        for (int x = 1; x < 199; ++x)
            ASSERT_EQ(img.pixelColor(x, y), fill)
                << "a blank caption shows nothing at " << x << "," << y;

    panel->SetBevelOuter(bvLowered);
    panel->SetBevelInner(bvLowered);
    panel->Caption = "8";
    // Yellow reads on the dark fill (a colour that would not is replaced: test_colors).
    panel->Font = TFont{"Arial", 40, 0xFFFF00, fsBold};
    img = panel->Widget()->grab().toImage();
    EXPECT_EQ(img.pixelColor(0, 0), dark);
    EXPECT_EQ(img.pixelColor(1, 1), dark);
    EXPECT_EQ(img.pixelColor(2, 2), fill);
    EXPECT_EQ(img.pixelColor(199, 199), white);
    EXPECT_EQ(img.pixelColor(198, 198), white);
    QRect ink;
    for (int y = 2; y < 198; ++y)
        for (int x = 2; x < 198; ++x)
            if (img.pixelColor(x, y) == QColor(255, 255, 0)) ink |= QRect(x, y, 1, 1);
    ASSERT_FALSE(ink.isEmpty()) << "the caption is drawn in the font's colour";
    EXPECT_NEAR(ink.center().x(), 100, 2);
    EXPECT_NEAR(ink.center().y(), 100, 3);
}

TEST_F(FormTest, ButtonGlyphTabOrderAndClick) {
    auto* qbutton = static_cast<QPushButton*>(button->Widget());
    button->LoadGlyph("STARTGLYPH", 2);
    ASSERT_FALSE(qbutton->icon().isNull());
    EXPECT_EQ(qbutton->iconSize(), QSize(18, 18));
    const QImage normal = qbutton->icon().pixmap(18, 18, QIcon::Normal).toImage();
    const QImage disabled = qbutton->icon().pixmap(18, 18, QIcon::Disabled).toImage();
    EXPECT_EQ(qAlpha(normal.pixel(0, 17)), 0) << "the bottom-left colour is transparent";
    EXPECT_NE(normal, disabled) << "the second image shows while disabled";
    button->Enabled = false;
    EXPECT_FALSE(button->Enabled);
    EXPECT_FALSE(qbutton->isEnabled());
    button->Enabled = true;

    // Tab goes round the buttons by TabOrder, whatever the order of creation.
    auto* other = new TBitBtn(form.get());
    other->Parent = panel;
    button->SetTabOrder(1);
    other->SetTabOrder(0);
    form->BringToFront();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form->Widget()));
    other->Widget()->setFocus();
    QTest::keyClick(Window(), Qt::Key_Tab);
    EXPECT_TRUE(qbutton->hasFocus());
    QTest::keyClick(Window(), Qt::Key_Tab);
    EXPECT_TRUE(other->Widget()->hasFocus()) << "panels take no focus";
    QTest::keyClick(Window(), Qt::Key_Backtab);
    EXPECT_TRUE(qbutton->hasFocus());

    int clicks = 0;
    button->OnClick = [&](TObject* Sender) {
        EXPECT_EQ(Sender, button);
        ++clicks;
    };
    QTest::mouseClick(qbutton, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);

    auto* plain = new TBitBtn(form.get());
    plain->LoadGlyph("NO_SUCH_GLYPH", 2);
    EXPECT_TRUE(static_cast<QPushButton*>(plain->Widget())->icon().isNull());
}

TEST_F(FormTest, ButtonHoldsAFinerPictureForScreensThatScaleByTwo) {
    auto* qbutton = static_cast<QPushButton*>(button->Widget());
    button->LoadGlyph("STARTGLYPH", 2);
    EXPECT_EQ(qbutton->iconSize(), QSize(18, 18)) << "the size is the 1x picture's";
    EXPECT_EQ(qbutton->icon().pixmap(QSize(18, 18), 1.0).size(), QSize(18, 18));
    EXPECT_EQ(qbutton->icon().pixmap(QSize(18, 18), 2.0).size(), QSize(36, 36));
    EXPECT_EQ(qbutton->icon().pixmap(QSize(18, 18), 2.0, QIcon::Disabled).size(), QSize(36, 36));
    // On this screen (ratio 1) the button shows the 1x picture, pixel for pixel.
    const QImage shot = qbutton->grab().toImage();
    EXPECT_NE(FindGlyph(shot, "STARTGLYPH", 18), NoGlyph);
    EXPECT_EQ(FindGlyph(shot, "STARTGLYPH@2X", 36), NoGlyph);
}
