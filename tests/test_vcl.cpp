// The platform layer on its own: ownership, controls, forms, menus, timers and the
// application's error reporting, on Qt's offscreen platform.
#include "TestUtil.h"
#include "vcl/DisplayCheck.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/Menus.h"
#include "vcl/Resources.h"
#include "vcl/Widgets.h"
#include "vcl/WindowSystem.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QFontInfo>
#include <QMenu>
#include <QPushButton>
#include <QStyleOptionMenuItem>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <initializer_list>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>
#include <xcb/xcb.h>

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

// Sets environment variables for a test and puts them back as they were when it goes.
class ScopedEnvironment {
  public:
    explicit ScopedEnvironment(std::initializer_list<const char*> Names) {
        for (const char* name : Names)
            saved.emplace_back(name, qgetenv(name));
    }
    ~ScopedEnvironment() {
        for (const auto& [name, value] : saved)
            value.isNull() ? qunsetenv(name.c_str()) : qputenv(name.c_str(), value);
    }
    // Value nullptr unsets the variable.
    static void Set(const char* Name, const char* Value) {
        Value ? qputenv(Name, Value) : qunsetenv(Name);
    }

  private:
    std::vector<std::pair<std::string, QByteArray>> saved;
};

TEST(ApplicationTest, AnXDisplayIsChosenUnlessAPlatformIsNamed) {
    ScopedEnvironment kept{"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"};
    const struct {
        const char* platform; // nullptr: not set
        const char* display;
        const char* wayland;
        const char* chosen;
    } cases[] = {
        {nullptr, ":7", nullptr, "xcb;wayland"},
        {"", ":7", nullptr, "xcb;wayland"},
        {nullptr, ":7", "wayland-1", "xcb;wayland"},
        {nullptr, nullptr, nullptr, nullptr},
        {nullptr, "", nullptr, nullptr},
        {nullptr, nullptr, "wayland-1", "wayland"}, // else the toolkit would try X11
        {"wayland", ":7", nullptr, "wayland"},
        {"offscreen", nullptr, "wayland-1", "offscreen"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.platform ? c.platform : "(unset)") + " / " +
                     (c.display ? c.display : "(unset)") + " / " +
                     (c.wayland ? c.wayland : "(unset)"));
        ScopedEnvironment::Set("QT_QPA_PLATFORM", c.platform);
        ScopedEnvironment::Set("DISPLAY", c.display);
        ScopedEnvironment::Set("WAYLAND_DISPLAY", c.wayland);
        WindowSystem::ChoosePlatform();
        if (c.chosen)
            EXPECT_EQ(qgetenv("QT_QPA_PLATFORM"), c.chosen);
        else
            EXPECT_TRUE(qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"));
    }
}

// What the one line says when the display cannot be opened: each display the platform
// choice was to try, named with the variable it came from.
TEST(DisplayCheckTest, TheDisplayToOpenIsNamedWithItsVariable) {
    ScopedEnvironment kept{"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"};
    const struct {
        const char* platform;
        const char* display;
        const char* wayland;
        const char* said;
    } cases[] = {
        {"xcb;wayland", ":619", nullptr, "the X display \":619\" (DISPLAY)"},
        {"xcb;wayland", "garbage", "w-9",
         "the X display \"garbage\" (DISPLAY) or the Wayland display \"w-9\" (WAYLAND_DISPLAY)"},
        {"wayland", ":0", nullptr,
         "the Wayland display \"wayland-0\" (WAYLAND_DISPLAY is not set)"},
        {"wayland", nullptr, "bogus", "the Wayland display \"bogus\" (WAYLAND_DISPLAY)"},
        {"xcb", nullptr, nullptr, "the X display (DISPLAY is not set)"},
        {"bogus", ":0", nullptr, "a display through the platform \"bogus\" (QT_QPA_PLATFORM)"},
        {";;", ":0", nullptr, "a display through the platform \";;\" (QT_QPA_PLATFORM)"},
        {"linuxfb", ":0", nullptr, "a display through the platform \"linuxfb\" (QT_QPA_PLATFORM)"},
        {"wayland-egl:option=1", nullptr, "w", "the Wayland display \"w\" (WAYLAND_DISPLAY)"},
        {"xcb", "\x1b[2J\n:1", nullptr, "the X display \"?[2J?:1\" (DISPLAY)"}, // one line
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.said);
        ScopedEnvironment::Set("QT_QPA_PLATFORM", c.platform);
        ScopedEnvironment::Set("DISPLAY", c.display);
        ScopedEnvironment::Set("WAYLAND_DISPLAY", c.wayland);
        EXPECT_EQ(DisplayCheck::Described(), c.said);
    }
}

TEST(DisplayCheckTest, AScaleFactorOutsideTheSaneRangeIsDroppedWithAWarning) {
    ScopedEnvironment kept{"QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS", "QT_FONT_DPI"};
    qunsetenv("QT_SCREEN_SCALE_FACTORS");
    qunsetenv("QT_FONT_DPI");
    const struct {
        const char* factor;
        bool kept;
    } cases[] = {
        {"1", true},    {"0.25", true}, {"8", true},        {"1.5", true},   {"-1", false},
        {"0", false},   {"0.1", false}, {"0.2499", false},  {"8.01", false}, {"1e9", false},
        {"nan", false}, {"inf", false}, {"garbage", false}, {"2x", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.factor);
        qputenv("QT_SCALE_FACTOR", c.factor);
        testing::internal::CaptureStderr();
        DisplayCheck::DropBadScales("slide-puzzle");
        const std::string said = testing::internal::GetCapturedStderr();
        if (c.kept) {
            EXPECT_EQ(qgetenv("QT_SCALE_FACTOR"), c.factor);
            EXPECT_EQ(said, "");
        } else {
            EXPECT_FALSE(qEnvironmentVariableIsSet("QT_SCALE_FACTOR"));
            EXPECT_EQ(said, std::string("slide-puzzle: QT_SCALE_FACTOR=\"") + c.factor +
                                "\" ignored: a scale factor lies between 0.25 and 8\n");
        }
    }
}

// Every scale the environment asks for together: the product stays between 0.25 and 8,
// each variable that would take it out (or is no number) dropped in turn with one line.
TEST(DisplayCheckTest, TheScalesTogetherStayWithinTheRange) {
    ScopedEnvironment kept{"QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS", "QT_FONT_DPI"};
    const struct {
        const char *scale, *screens, *dpi; // nullptr: unset
        const char* dropped;               // the variables dropped, in order, by spaces
    } cases[] = {
        {nullptr, "1000", nullptr, "QT_SCREEN_SCALE_FACTORS"},
        {nullptr, nullptr, "100000", "QT_FONT_DPI"},
        {"8", "8", nullptr, "QT_SCREEN_SCALE_FACTORS"},
        {"8", nullptr, "192", "QT_FONT_DPI"},
        {"2", "2", "192", ""},
        {"2", "2", "384", "QT_FONT_DPI"},
        {"4", "HDMI-1=1;DP-1=2", nullptr, ""},
        {"4", "HDMI-1=1;DP-1=3", nullptr, "QT_SCREEN_SCALE_FACTORS"},
        {"0.5", "0.5", nullptr, ""},
        {"0.5", "0.25", nullptr, "QT_SCREEN_SCALE_FACTORS"},
        {nullptr, "2,1", "96", ""},
        {nullptr, "0", nullptr, "QT_SCREEN_SCALE_FACTORS"},
        {nullptr, "-2", nullptr, "QT_SCREEN_SCALE_FACTORS"},
        {nullptr, "DP-1=big", nullptr, "QT_SCREEN_SCALE_FACTORS"},
        {nullptr, "nan", nullptr, "QT_SCREEN_SCALE_FACTORS"},
        {nullptr, nullptr, "0", "QT_FONT_DPI"},
        {nullptr, nullptr, "23", "QT_FONT_DPI"},
        {nullptr, nullptr, "24", ""},
        {nullptr, nullptr, "768", ""},
        {nullptr, nullptr, "96dpi", "QT_FONT_DPI"},
        {"100", "2", "192", "QT_SCALE_FACTOR"},
        {"100", "1000", "100000", "QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS QT_FONT_DPI"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.scale ? c.scale : "-") + " / " + (c.screens ? c.screens : "-") +
                     " / " + (c.dpi ? c.dpi : "-"));
        ScopedEnvironment::Set("QT_SCALE_FACTOR", c.scale);
        ScopedEnvironment::Set("QT_SCREEN_SCALE_FACTORS", c.screens);
        ScopedEnvironment::Set("QT_FONT_DPI", c.dpi);
        testing::internal::CaptureStderr();
        DisplayCheck::DropBadScales("slide-puzzle");
        const std::string said = testing::internal::GetCapturedStderr();
        std::string dropped;
        for (const auto& [name, value] : {std::pair{"QT_SCALE_FACTOR", c.scale},
                                          {"QT_SCREEN_SCALE_FACTORS", c.screens},
                                          {"QT_FONT_DPI", c.dpi}}) {
            if (!value) continue;
            if (qEnvironmentVariableIsSet(name)) {
                EXPECT_EQ(qgetenv(name), value) << name << " was changed";
                continue;
            }
            dropped += (dropped.empty() ? "" : " ") + std::string(name);
            const std::string line =
                std::string("slide-puzzle: ") + name + "=\"" + value + "\" ignored: ";
            EXPECT_NE(said.find(line), std::string::npos) << said;
        }
        EXPECT_EQ(dropped, c.dropped);
        // One line for each variable dropped.
        const auto words =
            dropped.empty() ? 0 : std::count(dropped.begin(), dropped.end(), ' ') + 1;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), words) << said;
    }
}

// While the toolkit starts, its messages wait; a fatal one (no display) becomes the
// program's own line and status 1, and the others are passed on afterwards. In a child
// process, which the fatal message ends.
TEST(DisplayCheckTest, AFatalMessageBecomesOneLineAndTheOthersWait) {
    int err[2];
    ASSERT_EQ(::pipe(err), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        ::dup2(err[1], STDERR_FILENO);
        qputenv("QT_QPA_PLATFORM", "xcb;wayland");
        qputenv("DISPLAY", ":619");
        qunsetenv("WAYLAND_DISPLAY");
        {
            DisplayCheck::TGuard guard("slide-puzzle");
            qWarning("a warning while the toolkit starts");
            std::fputs("-- guard still up\n", stderr);
        }
        std::fputs("-- guard gone\n", stderr);
        DisplayCheck::TGuard guard("slide-puzzle");
        qWarning("not to be seen");
        qFatal("This application failed to start because no Qt platform plugin could be "
               "initialized. Reinstalling the application may fix this problem.");
    }
    ::close(err[1]);
    std::string said;
    char buffer[256];
    for (ssize_t n; (n = ::read(err[0], buffer, sizeof buffer)) > 0;)
        said.append(buffer, static_cast<size_t>(n));
    ::close(err[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "status " << status;
    EXPECT_EQ(said, "-- guard still up\n"
                    "a warning while the toolkit starts\n"
                    "-- guard gone\n"
                    "slide-puzzle: cannot open the X display \":619\" (DISPLAY)\n");
}

TEST(WindowSystemTest, ADeletedStateIsToldFromOtherPropertyNews) {
    // A window manager that restores a window by deleting its state sends this; the
    // same news of another window, of another property, or of a new value is no restore.
    constexpr std::uint32_t window = 0x1a00007, state = 301, other = 302;
    const struct {
        const char* what;
        std::uint8_t type;
        std::uint32_t window, atom;
        std::uint8_t change;
        bool deleted;
    } cases[] = {
        {"the state deleted", XCB_PROPERTY_NOTIFY, window, state, XCB_PROPERTY_DELETE, true},
        {"the same, sent by a client", XCB_PROPERTY_NOTIFY | 0x80, window, state,
         XCB_PROPERTY_DELETE, true},
        {"the state set", XCB_PROPERTY_NOTIFY, window, state, XCB_PROPERTY_NEW_VALUE, false},
        {"another property deleted", XCB_PROPERTY_NOTIFY, window, other, XCB_PROPERTY_DELETE,
         false},
        {"another window's state deleted", XCB_PROPERTY_NOTIFY, window + 1, state,
         XCB_PROPERTY_DELETE, false},
        {"another event", XCB_CLIENT_MESSAGE, window, state, XCB_PROPERTY_DELETE, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Every X event comes in 32 bytes, whatever its type.
        xcb_generic_event_t event{};
        auto* notify = reinterpret_cast<xcb_property_notify_event_t*>(&event);
        notify->response_type = c.type;
        notify->window = c.window;
        notify->atom = c.atom;
        notify->state = c.change;
        EXPECT_EQ(WindowSystem::StateDeleted(&event, window, state), c.deleted);
    }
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
    panel->Font = TFont{"Arial", 40, clRed, fsBold};
    img = panel->Widget()->grab().toImage();
    EXPECT_EQ(img.pixelColor(0, 0), dark);
    EXPECT_EQ(img.pixelColor(1, 1), dark);
    EXPECT_EQ(img.pixelColor(2, 2), fill);
    EXPECT_EQ(img.pixelColor(199, 199), white);
    EXPECT_EQ(img.pixelColor(198, 198), white);
    QRect ink;
    for (int y = 2; y < 198; ++y)
        for (int x = 2; x < 198; ++x)
            if (img.pixelColor(x, y) == QColor(255, 0, 0)) ink |= QRect(x, y, 1, 1);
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

// How a child that reports on a pipe (a byte each time) ended: its wait status, and the
// bytes it wrote. Closes both ends of the pipe.
namespace {
struct ChildEnd {
    int status = -1;
    ssize_t reports = -1;
};
ChildEnd AwaitChild(pid_t Pid, int (&Report)[2]) {
    ::close(Report[1]);
    ChildEnd end;
    if (::waitpid(Pid, &end.status, 0) != Pid) end.status = -1;
    char bytes[8] = {};
    end.reports = ::read(Report[0], bytes, sizeof bytes);
    ::close(Report[0]);
    return end;
}
} // namespace

// A signal to end the program closes its main form as the player would; a second one,
// while that close waits on an error box, ends the program at once. Played in a child
// process, which the second signal ends.
TEST(ShutdownTest, ASignalClosesTheMainFormAndASecondEndsTheProgram) {
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        TForm* main = nullptr;
        Application->CreateForm(main);
        main->OnClose = [&](TObject*, TCloseAction&) {
            if (::write(report[1], "c", 1) != 1) _exit(3);
            throw Exception("Unable to write to /x.ini"); // the close waits on its box
        };
        for (int i = 0; i < 20; ++i)
            QTest::qWait(5);
        ::raise(SIGTERM);
        if (!WaitForErrorBox()) _exit(4);
        ::raise(SIGTERM);
        for (int i = 0; i < 200; ++i)
            QTest::qWait(5);
        _exit(0);
    }
    const ChildEnd end = AwaitChild(pid, report);
    EXPECT_EQ(end.reports, 1) << "the main form's close handler ran " << end.reports << " times";
    EXPECT_TRUE(WIFSIGNALED(end.status) && WTERMSIG(end.status) == SIGTERM)
        << "the child ended with status " << end.status;
}

// Once a close is under way and no error box holds it up, further signals (a logout's
// SIGTERM and SIGHUP together, a burst) let it finish: its handler runs once, to the
// end, and the program ends as closing does. Each case in a child process.
TEST(ShutdownTest, SignalsDuringACloseLetItFinish) {
    struct Case {
        const char* what;
        int first; // the signal that starts the close; 0: the player closes the window
        std::vector<std::pair<int, int>> during; // signals raised in the close, and how often
    };
    const Case cases[] = {
        {"SIGTERM, then SIGHUP", SIGTERM, {{SIGHUP, 1}}},
        {"SIGHUP, then a thousand SIGTERM", SIGHUP, {{SIGTERM, 1000}}},
        {"the player's close, then SIGTERM, then SIGINT", 0, {{SIGTERM, 1}, {SIGINT, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int report[2];
        ASSERT_EQ(::pipe(report), 0);
        const pid_t pid = fork();
        if (pid == 0) {
            TForm* main = nullptr;
            Application->CreateForm(main);
            main->OnClose = [&](TObject*, TCloseAction& Action) {
                for (auto [signal, times] : c.during) {
                    for (int i = 0; i < times; ++i)
                        ::raise(signal);
                    QTest::qWait(20); // as saving the window's place lets events through
                }
                if (::write(report[1], "c", 1) != 1) _exit(3);
                Action = caFree;
            };
            QTest::qWait(20);
            if (c.first)
                ::raise(c.first);
            else
                main->Close();
            WaitFor([] { return Application->Terminated(); }, 2000);
            _exit(Application->Terminated() ? 0 : 4);
        }
        const ChildEnd end = AwaitChild(pid, report);
        EXPECT_EQ(end.reports, 1) << "the close handler finished " << end.reports << " times";
        EXPECT_TRUE(WIFEXITED(end.status) && WEXITSTATUS(end.status) == 0)
            << "the child ended with status " << end.status;
    }
}

// Last of all, as it ends the program's event loop for good.
TEST(ShutdownTest, MainFormClosesEvenWhenOnCloseFails) {
    struct MainForm : TForm {
        explicit MainForm(TComponent* AOwner) : TForm(AOwner) {
            Visible = true;
            OnCreate = [this](TObject*) { visibleAtCreate = Widget()->isVisible(); };
        }
        bool visibleAtCreate = true;
    };
    MainForm* main = nullptr;
    Application->CreateForm(main);
    ASSERT_EQ(Application->MainForm(), main);
    EXPECT_FALSE(main->visibleAtCreate) << "shown only after OnCreate";
    ASSERT_TRUE(QTest::qWaitForWindowExposed(main->Widget()));

    main->OnClose = [](TObject*, TCloseAction&) { throw Exception("Unable to write to /x.ini"); };
    main->Close();
    QMessageBox* box = WaitForErrorBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), "Unable to write to /x.ini");
    EXPECT_TRUE(main->Visible) << "open while the error is shown";
    EXPECT_FALSE(Application->Terminated());
    Dismiss(box);
    EXPECT_FALSE(main->Visible);
    EXPECT_TRUE(Application->Terminated());
    Application->Run(); // returns at once: the program has been told to end
}
