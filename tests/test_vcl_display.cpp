// Opening the display: which platform the toolkit is given, the one line for a display
// that is missing or cannot be opened, the scale variables kept within range, and the
// X11 property news the window follows.
#include "TestUtil.h"
#include "vcl/DisplayCheck.h"
#include "vcl/WindowSystem.h"

#include <QByteArray>
#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>
#include <xcb/xcb.h>

namespace {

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

} // namespace

TEST(ApplicationTest, AnXDisplayIsChosenUnlessAPlatformIsNamed) {
    ScopedEnvironment kept{"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"};
    const struct {
        const char* platform; // nullptr: not set
        const char* display;
        const char* wayland;
        const char* chosen; // nullptr: none, and the program ends saying so
    } cases[] = {
        {nullptr, ":7", nullptr, "xcb;wayland"},
        {"", ":7", nullptr, "xcb;wayland"},
        {nullptr, ":7", "wayland-1", "xcb;wayland"},
        {nullptr, nullptr, nullptr, nullptr},
        {nullptr, "", nullptr, nullptr},
        {"", "", "", nullptr},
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
        if (c.chosen) {
            DisplayCheck::ChoosePlatform("slide-puzzle", "/opt/sp/slide-puzzle");
            EXPECT_EQ(qgetenv("QT_QPA_PLATFORM"), c.chosen);
        } else {
            EXPECT_EXIT(DisplayCheck::ChoosePlatform("slide-puzzle", "/opt/sp/slide-puzzle"),
                        ::testing::ExitedWithCode(1),
                        "^slide-puzzle: no display to open the window on: neither DISPLAY nor "
                        "WAYLAND_DISPLAY is set; .* \"xvfb-run -a /opt/sp/slide-puzzle\"\n$");
        }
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
