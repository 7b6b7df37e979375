#include "vcl/DisplayCheck.h"
#include "vcl/Translate.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QList>
#include <QScreen>
#include <QString>
#include <QtGlobal>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace DisplayCheck {

namespace {

// A value from the environment as it may be shown on one line: printable ASCII, short.
std::string Shown(const QByteArray& Value) {
    std::string shown;
    for (char c : Value.left(64))
        shown += c >= 0x20 && c < 0x7F ? c : '?';
    if (Value.size() > 64) shown += "...";
    return shown;
}

std::string XDisplay() {
    const QByteArray name = qgetenv("DISPLAY");
    //: Completes "cannot open %1", alone or joined by "%1 or %2".
    if (name.isEmpty()) return Translate("Errors", "the X display (DISPLAY is not set)");
    //: Completes "cannot open %1"; %1 is the display's name (":0").
    return Format(Translate("Errors", "the X display \"%1\" (DISPLAY)"), {Shown(name)});
}

std::string WaylandDisplay() {
    const QByteArray name = qgetenv("WAYLAND_DISPLAY");
    if (name.isEmpty())
        //: Completes "cannot open %1", alone or joined by "%1 or %2".
        return Translate("Errors",
                         "the Wayland display \"wayland-0\" (WAYLAND_DISPLAY is not set)");
    //: Completes "cannot open %1"; %1 is the display's name ("wayland-1").
    return Format(Translate("Errors", "the Wayland display \"%1\" (WAYLAND_DISPLAY)"),
                  {Shown(name)});
}

// A message of the toolkit's, kept with its context until it may be passed on.
struct HeldMessage {
    QtMsgType type;
    QByteArray file, function, category;
    int line;
    QString text;
};

std::mutex heldLock; // the toolkit's threads may report too
std::vector<HeldMessage> held;
QtMessageHandler previous = nullptr;
std::string fatalLine; // what is said in place of a fatal message
// The libraries under the toolkit write to stderr themselves (libwayland's "error:
// XDG_RUNTIME_DIR ..."): while the guard lives, stderr is a file in memory, and the real
// one waits under another descriptor.
int realStderr = -1;
int heldStderr = -1;

void Hold(QtMsgType Type, const QMessageLogContext& Context, const QString& Text) {
    if (Type == QtFatalMsg) {
        // Quit at once: the toolkit is half made, and its exit handlers expect it whole.
        const int to = realStderr >= 0 ? realStderr : STDERR_FILENO;
        [[maybe_unused]] ssize_t n = ::write(to, fatalLine.data(), fatalLine.size());
        std::_Exit(1);
    }
    const std::lock_guard<std::mutex> lock(heldLock);
    held.push_back({Type, QByteArray(Context.file), QByteArray(Context.function),
                    QByteArray(Context.category), Context.line, Text});
}

} // namespace

void ChoosePlatform(const std::string& Program, const std::string& Path) {
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) return;
    if (!qEnvironmentVariableIsEmpty("DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", "xcb;wayland"); // Wayland only if the X display fails
    } else if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", "wayland"); // the toolkit would try X11 all the same
    } else {
        // Left to itself, the toolkit would abort with a page of its own.
        std::fprintf(
            stderr, "%s: %s\n", Program.c_str(),
            Format(Translate("Errors", "no display to open the window on: neither DISPLAY nor "
                                       "WAYLAND_DISPLAY is set; start it from a desktop session, "
                                       "or on a virtual screen with \"xvfb-run -a %1\""),
                   {Path})
                .c_str());
        std::exit(1);
    }
}

namespace {

// The range of the whole scale, the product of every factor the environment asks for.
constexpr double LeastScale = 0.25, MostScale = 8;
// The font DPI that is no scale at all.
constexpr double PlainDpi = 96;

// What is said of a value dropped: one line, naming the variable and the value.
void Dropped(const std::string& Program, const char* Name, const QByteArray& Value,
             const std::string& Why) {
    std::fprintf(
        stderr, "%s: %s\n", Program.c_str(),
        Format(Translate("Errors", "%1=\"%2\" ignored: %3"), {Name, Shown(Value), Why}).c_str());
    qunsetenv(Name);
}

// The factors of a QT_SCREEN_SCALE_FACTORS list ("2", "1;2" or "HDMI-1=2;DP-1=1"), or
// none when an entry is no number above zero.
bool ScreenFactors(const QByteArray& Text, double& Least, double& Most) {
    Least = MostScale * 2;
    Most = 0;
    bool any = false;
    for (QByteArray entry : Text.split(Text.contains(';') ? ';' : ',')) {
        entry = entry.trimmed();
        if (entry.isEmpty()) continue;
        if (const qsizetype eq = entry.lastIndexOf('='); eq >= 0) entry = entry.mid(eq + 1);
        bool ok = false;
        const double factor = entry.toDouble(&ok);
        if (!ok || !(factor > 0)) return false;
        Least = std::min(Least, factor);
        Most = std::max(Most, factor);
        any = true;
    }
    return any;
}

} // namespace

void DropBadScales(const std::string& Program) {
    // The scale so far, as a range: screens of one list may scale differently.
    double least = 1, most = 1;
    auto within = [&](double Low, double High) {
        return least * Low >= LeastScale && most * High <= MostScale;
    };

    if (const QByteArray text = qgetenv("QT_SCALE_FACTOR"); !text.isEmpty()) {
        bool ok = false;
        const double factor = text.toDouble(&ok);
        if (ok && within(factor, factor)) { // NaN fails both
            least *= factor;
            most *= factor;
        } else {
            Dropped(Program, "QT_SCALE_FACTOR", text,
                    Translate("Errors", "a scale factor lies between 0.25 and 8"));
        }
    }
    if (const QByteArray text = qgetenv("QT_SCREEN_SCALE_FACTORS"); !text.isEmpty()) {
        double low = 0, high = 0;
        if (ScreenFactors(text, low, high) && within(low, high)) {
            least *= low;
            most *= high;
        } else {
            Dropped(Program, "QT_SCREEN_SCALE_FACTORS", text,
                    Translate("Errors", "the scale factors together lie between 0.25 and 8"));
        }
    }
    // The toolkit scales by the font DPI too, in steps of 96.
    if (const QByteArray text = qgetenv("QT_FONT_DPI"); !text.isEmpty()) {
        bool ok = false;
        const int dpi = text.trimmed().toInt(&ok);
        if (!ok || dpi <= 0 || !within(dpi / PlainDpi, dpi / PlainDpi))
            Dropped(
                Program, "QT_FONT_DPI", text,
                Translate("Errors", "with the scale factors, a font DPI lies between 24 and 768"));
    }
}

std::string Described() {
    std::string said;
    const QList<QByteArray> platforms = qgetenv("QT_QPA_PLATFORM").split(';');
    for (qsizetype i = 0; i < platforms.size(); ++i) {
        const QByteArray name = platforms[i].split(':').first().trimmed(); // options follow ':'
        if (name.isEmpty()) continue;
        std::string one;
        if (name == "xcb")
            one = XDisplay();
        else if (name.startsWith("wayland")) {
            // Wayland as the fallback after X11 is worth naming only when one was given.
            if (i > 0 && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) continue;
            one = WaylandDisplay();
        } else
            //: Completes "cannot open %1"; %1 is the toolkit's platform plugin ("eglfs").
            one = Format(
                Translate("Errors", "a display through the platform \"%1\" (QT_QPA_PLATFORM)"),
                {Shown(name)});
        //: Two of the displays that complete "cannot open %1" ("the X display ... or the
        //: Wayland display ..."); %1 may itself be two joined so.
        said = said.empty() ? one : Format(Translate("Errors", "%1 or %2"), {said, one});
    }
    if (!said.empty()) return said;
    // Set, but naming no platform: the toolkit finds none to load.
    if (const QByteArray given = qgetenv("QT_QPA_PLATFORM"); !given.trimmed().isEmpty())
        return Format(
            Translate("Errors", "a display through the platform \"%1\" (QT_QPA_PLATFORM)"),
            {Shown(given)});
    return qEnvironmentVariableIsEmpty("DISPLAY") ? WaylandDisplay() : XDisplay();
}

bool HoldScreenScales(const std::string& Program) {
    const QList<QScreen*> screens = QGuiApplication::screens();
    auto within = [](double Scale) { return Scale >= LeastScale && Scale <= MostScale; };
    if (std::all_of(screens.begin(), screens.end(),
                    [&](const QScreen* S) { return within(S->devicePixelRatio()); }))
        return false;
    // QT_SCALE_FACTOR, already held in range, multiplies each screen's own factor.
    double global = 1;
    if (const QByteArray text = qgetenv("QT_SCALE_FACTOR"); !text.isEmpty()) {
        bool ok = false;
        if (const double factor = text.toDouble(&ok); ok && factor > 0) global = factor;
    }
    QByteArray factors;
    double outside = 1;
    for (const QScreen* screen : screens) {
        const double scale = screen->devicePixelRatio();
        if (!within(scale)) outside = scale;
        const double held = std::clamp(scale, LeastScale, MostScale) / global;
        if (!factors.isEmpty()) factors += ';';
        // By name where the screen has one, else by its place in the list.
        if (!screen->name().isEmpty()) factors += screen->name().toUtf8() + '=';
        factors += QByteArray::number(held, 'g', 6);
    }
    // The source is the DPI the screen reports (a rounding policy never takes a scale out
    // of range: the toolkit rounds to no less than 1): where QT_USE_PHYSICAL_DPI asks for
    // it, the one its size gives; on X11 otherwise the resource Xft.dpi.
    const int dpi = static_cast<int>(outside / global * PlainDpi + 0.5);
    const bool physical = !qEnvironmentVariableIsEmpty("QT_USE_PHYSICAL_DPI");
    const char* name = physical ? "QT_USE_PHYSICAL_DPI"
                       : QGuiApplication::platformName() == QLatin1String("xcb") ? "Xft.dpi"
                                                                                 : "DPI";
    const QByteArray value = physical ? qgetenv("QT_USE_PHYSICAL_DPI") : QByteArray::number(dpi);
    std::fprintf(
        stderr, "%s: %s\n", Program.c_str(),
        Format(Translate("Errors", "%1=\"%2\" ignored: %3"),
               {name, Shown(value),
                Translate("Errors", "with the scale factors, a font DPI lies between 24 and 768")})
            .c_str());
    qputenv("QT_SCREEN_SCALE_FACTORS", factors);
    return true;
}

bool ShowsWindows() {
    if (QGuiApplication::screens().isEmpty()) return false;
    // This platform takes a window painted in memory without a word of refusal beyond a
    // warning, and never shows it: it shows Vulkan surfaces alone.
    return QGuiApplication::platformName() != QLatin1String("vkkhrdisplay");
}

void TGuard::Fail() {
    Hold(QtFatalMsg, QMessageLogContext(), QString());
    std::_Exit(1); // not reached
}

TGuard::TGuard(const std::string& Program) {
    fatalLine =
        //: After the program's name and a colon, on one line of the terminal. %1 is one of
        //: the displays above ("the X display \":0\" (DISPLAY)"), or two joined by
        //: "%1 or %2": word it so that any of them can follow.
        Program + ": " + Format(Translate("Errors", "cannot open %1"), {Described()}) + "\n";
    held.clear();
    previous = qInstallMessageHandler(Hold);
    std::fflush(stderr);
    heldStderr = ::memfd_create("held-stderr", MFD_CLOEXEC);
    if (heldStderr < 0) return; // then the libraries' own lines go out as they come
    realStderr = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    if (realStderr < 0 || ::dup2(heldStderr, STDERR_FILENO) < 0) {
        if (realStderr >= 0) ::close(realStderr);
        ::close(heldStderr);
        realStderr = heldStderr = -1;
    }
}

TGuard::~TGuard() {
    qInstallMessageHandler(previous);
    if (heldStderr >= 0) {
        std::fflush(stderr);
        ::dup2(realStderr, STDERR_FILENO);
        ::close(realStderr);
        char buffer[4096];
        off_t at = 0;
        for (ssize_t n; (n = ::pread(heldStderr, buffer, sizeof buffer, at)) > 0; at += n)
            if (::write(STDERR_FILENO, buffer, static_cast<size_t>(n)) != n) break;
        ::close(heldStderr);
        realStderr = heldStderr = -1;
    }
    std::vector<HeldMessage> messages;
    {
        const std::lock_guard<std::mutex> lock(heldLock);
        messages.swap(held);
    }
    for (const HeldMessage& m : messages) {
        const QMessageLogContext context(m.file.isEmpty() ? nullptr : m.file.constData(), m.line,
                                         m.function.isEmpty() ? nullptr : m.function.constData(),
                                         m.category.isEmpty() ? nullptr : m.category.constData());
        if (previous)
            previous(m.type, context, m.text);
        else
            std::fprintf(stderr, "%s\n", qUtf8Printable(m.text));
    }
}

} // namespace DisplayCheck
