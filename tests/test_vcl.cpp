// The platform layer on its own: ownership, the application's error reporting, timers,
// menus and fonts, on Qt's offscreen platform. The forms, the display and the shut-down
// have programs of their own (test_vcl_*.cpp).
#include "TestUtil.h"
#include "vcl/ErrorBox.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/Menus.h"
#include "vcl/Widgets.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QFontInfo>
#include <QMenu>
#include <QStyleOptionMenuItem>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

void Dismiss(QMessageBox* Box) {
    Box->button(QMessageBox::Ok)->click();
    ASSERT_TRUE(WaitFor([] { return OpenErrorBox() == nullptr; }));
}

// A component that writes its name into a log when it is freed.
class Probe : public TComponent {
  public:
    Probe(TComponent* AOwner, const String& AName, std::vector<String>& ALog)
        : TComponent(AOwner), log(ALog) {
        Name = AName;
    }
    ~Probe() override { log.push_back(Name); }

  private:
    std::vector<String>& log;
};

} // namespace

TEST(ComponentTest, OwnerFreesInReverseOrderAndEarlyFreeLeavesTheList) {
    std::vector<String> log;
    auto owner = std::make_unique<TComponent>(nullptr);
    auto* a = new Probe(owner.get(), "A", log);
    auto* b = new Probe(owner.get(), "B", log);
    auto* c = new Probe(owner.get(), "C", log);
    new Probe(c, "C1", log); // owned by C, freed with it
    ASSERT_EQ(owner->ComponentCount(), 3);
    EXPECT_EQ(c->Owner(), owner.get());

    FreeAndNil(b);
    EXPECT_EQ(b, nullptr);
    EXPECT_EQ(log, std::vector<String>{"B"});
    ASSERT_EQ(owner->ComponentCount(), 2);
    EXPECT_EQ(owner->Components(0), a);
    EXPECT_EQ(owner->Components(1), c);
    EXPECT_EQ(owner->FindComponent("B"), nullptr);

    owner.reset();
    EXPECT_EQ(log, (std::vector<String>{"B", "C", "C1", "A"}));
}

TEST(ComponentTest, FindComponentIgnoresCaseAndFindsWholeNamesOnly) {
    std::vector<String> log;
    TComponent owner(nullptr);
    auto* btn1 = new Probe(&owner, "Btn1", log);
    auto* btn12 = new Probe(&owner, "Btn12", log);
    const struct {
        const char* name;
        TComponent* found;
    } cases[] = {{"Btn1", btn1},    {"BTN1", btn1},      {"btn12", btn12}, {"Btn", nullptr},
                 {"Btn2", nullptr}, {"Btn123", nullptr}, {"", nullptr}};
    for (const auto& c : cases)
        EXPECT_EQ(owner.FindComponent(c.name), c.found) << c.name;
    EXPECT_EQ(IntToStr(-42), "-42");
}

TEST(ApplicationTest, AnErrorLeavingAHandlerIsShownAndTheLoopGoesOn) {
    const struct {
        std::function<void()> handler;
        const char* message;
    } cases[] = {
        {[] { throw Exception("Unable to write to /x.ini"); }, "Unable to write to /x.ini"},
        {[] { throw std::out_of_range("index"); }, "index"},
        {[] { throw 42; }, "Unknown error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        GuardedCall(c.handler);
        EXPECT_EQ(OpenErrorBox(), nullptr) << "the box waits for the event loop";
        QMessageBox* box = WaitForErrorBox();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text().toStdString(), c.message);
        EXPECT_EQ(box->windowTitle().toStdString(), Application->Title());
        EXPECT_EQ(box->icon(), QMessageBox::Critical);
        EXPECT_EQ(box->windowModality(), Qt::ApplicationModal);
        Dismiss(box);
    }
    EXPECT_EQ(Application->Title(), "test_vcl");

    // A timer whose first tick fails keeps ticking; Then runs once the box is gone.
    TTimer timer(nullptr);
    timer.Enabled = false;
    timer.Interval = 5;
    int ticks = 0;
    timer.OnTimer = [&](TObject*) {
        if (++ticks == 1) throw Exception("first tick");
    };
    timer.Enabled = true;
    QMessageBox* box = WaitForErrorBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), "first tick");
    ASSERT_TRUE(WaitFor([&] { return ticks >= 3; })) << "the loop runs on under the box";
    Dismiss(box);

    int thens = 0;
    Application->ShowException("after", [&] { ++thens; });
    box = WaitForErrorBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(thens, 0);
    Dismiss(box);
    EXPECT_EQ(thens, 1);
}

// Code that catches an error to go on hands it to the application, which reports it as
// it reports an error leaving a handler; with no error being handled it reports nothing.
TEST(ApplicationTest, HandleExceptionReportsTheCaughtErrorAndTheCallerGoesOn) {
    const struct {
        std::function<void()> fail;
        const char* message;
    } cases[] = {
        {[] { throw Exception("Unable to write to /x.ini"); }, "Unable to write to /x.ini"},
        {[] { throw std::runtime_error("disk"); }, "disk"},
        {[] { throw 7; }, "Unknown error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        try {
            c.fail();
        } catch (...) {
            Application->HandleException(nullptr);
        }
        QMessageBox* box = WaitForErrorBox();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text().toStdString(), c.message);
        EXPECT_EQ(box->icon(), QMessageBox::Critical);
        Dismiss(box);
    }
    Application->HandleException(nullptr);
    for (int i = 0; i < 50; i++)
        QApplication::processEvents();
    EXPECT_EQ(OpenErrorBox(), nullptr) << "no error, no box";
}

TEST(ApplicationTest, TheToolkitSeesNoCommandLine) {
    // tests/CMakeLists.txt runs this once more with the toolkit's own switches after it.
    EXPECT_EQ(QCoreApplication::arguments().size(), 1)
        << QCoreApplication::arguments().join(' ').toStdString();
    EXPECT_EQ(QGuiApplication::layoutDirection(), Qt::LeftToRight);
    EXPECT_EQ(QGuiApplication::platformName(), "offscreen");
}

TEST(ApplicationTest, TimerTicksOnlyWhileEnabledWithAnInterval) {
    TTimer timer(nullptr);
    int ticks = 0;
    timer.OnTimer = [&](TObject*) { ++ticks; };
    timer.Enabled = false;
    timer.Interval = 5;
    QTest::qWait(40);
    EXPECT_EQ(ticks, 0);
    timer.Enabled = true;
    ASSERT_TRUE(WaitFor([&] { return ticks >= 2; }));
    timer.Interval = 0;
    const int before = ticks;
    QTest::qWait(40);
    EXPECT_EQ(ticks, before);
    EXPECT_TRUE(timer.Enabled);
}

TEST(MenuTest, CheckMarksFollowTheItemAndClickRunsTheHandlerOnce) {
    TComponent owner(nullptr);
    auto* menu = new TPopupMenu(&owner);
    auto* size = new TMenuItem(&owner);
    auto* sound = new TMenuItem(&owner);
    size->Caption = "&4x4";
    sound->Caption = "Sound";
    sound->Checked = true;
    menu->Add(size);
    menu->Add(sound);
    ASSERT_EQ(menu->Count(), 2);
    EXPECT_EQ(menu->Items(1), sound);
    const QList<QAction*> actions = menu->Menu()->actions();
    ASSERT_EQ(actions.size(), 2);
    EXPECT_EQ(actions[0]->text(), "&4x4");
    EXPECT_FALSE(actions[0]->isCheckable()) << "an unticked item shows no box";
    EXPECT_TRUE(actions[1]->isChecked());

    int soundClicks = 0;
    sound->OnClick = [&](TObject* Sender) {
        ++soundClicks;
        auto* item = static_cast<TMenuItem*>(Sender);
        item->Checked = !item->Checked;
    };
    sound->Click();
    EXPECT_EQ(soundClicks, 1);
    EXPECT_FALSE(sound->Checked);
    EXPECT_FALSE(actions[1]->isCheckable());
    actions[1]->trigger(); // as the player chooses it from the open menu
    EXPECT_EQ(soundClicks, 2);
    EXPECT_TRUE(sound->Checked);
    EXPECT_TRUE(actions[1]->isChecked());

    // Without a handler choosing changes nothing; code alone moves the marks.
    size->Click();
    EXPECT_FALSE(size->Checked);
    size->Checked = true;
    actions[0]->trigger();
    EXPECT_TRUE(size->Checked);
    EXPECT_TRUE(actions[0]->isChecked());

    // A check item is checkable ticked or not, for a screen reader to say "not checked";
    // a command is checkable only while ticked. Neither draws an empty box.
    sound->CheckItem = true;
    const struct {
        bool checkItem, checked;
    } cases[] = {{false, false}, {false, true}, {true, false}, {true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "check item " << c.checkItem << ", ticked " << c.checked);
        size->CheckItem = c.checkItem;
        size->Checked = c.checked;
        EXPECT_EQ(actions[0]->isCheckable(), c.checkItem || c.checked);
        EXPECT_EQ(actions[0]->isChecked(), c.checked);
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(menu->Menu());
        QAccessibleInterface* read = list->child(0);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->state().checkable, c.checkItem || c.checked);
        EXPECT_EQ(read->state().checked, c.checked);
        // Qt's AT-SPI bridge (6.4) passes on no "checkable" state: an item that can be
        // ticked is a check box to a screen reader, which then says "not checked".
        EXPECT_EQ(read->role(),
                  c.checkItem || c.checked ? QAccessible::CheckBox : QAccessible::MenuItem);
        EXPECT_EQ(read->text(QAccessible::Name), "4x4");
        EXPECT_EQ(read->parent(), list);
        EXPECT_EQ(list->indexOfChild(read), 0) << "a check box is a child of the menu too";
        QStyleOptionMenuItem drawn;
        drawn.initFrom(menu->Menu());
        struct Probe : QMenu {
            using QMenu::initStyleOption; // to take its address: it is protected
        };
        void (QMenu::*init)(QStyleOptionMenuItem*, const QAction*) const = &Probe::initStyleOption;
        (menu->Menu()->*init)(&drawn, actions[0]);
        EXPECT_EQ(drawn.checkType != QStyleOptionMenuItem::NotCheckable, c.checked)
            << "a box is drawn only for a tick";
    }
    size->CheckItem = false;
    size->Checked = true;

    // An item freed first leaves the menu.
    delete size;
    EXPECT_EQ(menu->Count(), 1);
    EXPECT_EQ(menu->Menu()->actions().size(), 1);

    // Popup puts the menu's top-left corner on the point.
    menu->Popup(300, 200);
    ASSERT_TRUE(WaitFor([&] { return menu->Menu()->isVisible(); }));
    EXPECT_EQ(menu->Menu()->pos(), QPoint(300, 200));
    menu->Menu()->hide();
}

TEST(FontTest, FontNamesResolveToInstalledFaces) {
    const struct {
        TFont font;
        const char* family;
        bool bold;
    } cases[] = {
        {TFont{}, "DejaVu Sans", false},
        {TFont{"Arial", 15, clBlack, fsBold}, "Liberation Sans", true},
        {TFont{"Arial Narrow", 19, clRed, fsNone}, "Liberation Sans Narrow", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.font.Name);
        const QFontInfo info(ToQFont(c.font));
        EXPECT_EQ(info.family().toStdString(), c.family);
        EXPECT_EQ(info.pixelSize(), c.font.Height);
        EXPECT_EQ(info.bold(), c.bold);
    }
}
