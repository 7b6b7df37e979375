#include "vcl/Forms.h" // TApplication and TScreen are declared with the form

#include "vcl/Accessible.h"
#include "vcl/CloseSignals.h"
#include "vcl/DisplayCheck.h"
#include "vcl/ErrorBox.h"
#include "vcl/MMSystem.h"
#include "vcl/Resources.h"
#include "vcl/ScreenReader.h"
#include "vcl/Translate.h"
#include "vcl/Widgets.h"
#include "vcl/WindowSystem.h"

#include <QApplication>
#include <QFileInfo>
#include <QIcon>
#include <QImage>
#include <QKeyEvent>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

TApplication* Application = nullptr;
TScreen* Screen = nullptr;

namespace {

// The code a key-down handler sees for a Qt key, or 0 for a key it is not told about.
// Qt numbers the printable keys by their upper-case ASCII character.
WORD KeyCode(int Key) {
    switch (Key) {
    case Qt::Key_Left:
        return VK_LEFT;
    case Qt::Key_Up:
        return VK_UP;
    case Qt::Key_Right:
        return VK_RIGHT;
    case Qt::Key_Down:
        return VK_DOWN;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return VK_TAB;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return VK_RETURN;
    case Qt::Key_Escape:
        return VK_ESCAPE;
    default:
        return Key >= Qt::Key_Space && Key <= Qt::Key_Z ? static_cast<WORD>(Key) : 0;
    }
}

// A form with KeyPreview sees each key before the control with the focus: its code,
// then the character it types. Returns true when a handler swallowed the key by
// clearing it.
bool PreviewKey(QWidget* Receiver, QKeyEvent* Event) {
    auto* window = dynamic_cast<FormWidget*>(Receiver->window());
    TForm* form = window ? window->Form() : nullptr;
    if (!form || !form->KeyPreview) return false;
    if (form->OnKeyDown) {
        if (WORD code = KeyCode(Event->key())) {
            CallHandler(form->OnKeyDown, form, code, ShiftOf(Event->modifiers()));
            if (code == 0) return true;
        }
    }
    if (!form->OnKeyPress) return false;
    const QString text = Event->text();
    if (text.size() != 1) return false;
    char key = 0;
    if (text[0].unicode() >= 0x20 && text[0].unicode() <= 0x7E) {
        key = static_cast<char>(text[0].unicode());
    } else if (text[0].isLetter()) {
        // A letter of another script (a Russian layout's "В"): the letter the key carries
        // on the Latin layout, in the case typed, as the desktop's shortcuts take it.
        const char latin = WindowSystem::LatinLetterOfKey(Event->nativeScanCode());
        if (!latin) return false;
        const bool upper = text[0].isUpper() ||
                           (!text[0].isLower() && Event->modifiers().testFlag(Qt::ShiftModifier));
        key = upper ? static_cast<char>(latin - 'a' + 'A') : latin;
    } else {
        return false;
    }
    CallHandler(form->OnKeyPress, form, key);
    return key == 0;
}

// The Qt application. Its notify sees a key once as it goes to the focused widget;
// the offers of an ignored key to the widget's parents happen inside the base class
// (an event filter would see each of them as well).
class SlideApplication : public QApplication {
  public:
    using QApplication::QApplication;
    bool notify(QObject* Receiver, QEvent* Event) override {
        if (Event->type() == QEvent::KeyPress && Receiver->isWidgetType() &&
            PreviewKey(static_cast<QWidget*>(Receiver), static_cast<QKeyEvent*>(Event)))
            return true;
        return QApplication::notify(Receiver, Event);
    }
};

// The main icon with the sizes drawn for the desktop's lists and title bars beside it.
QIcon MainIcon() {
    QIcon icon;
    if (HRSRC res = FindResource("MAINICON", "BMP")) {
        const QImage image = ReadBmp(LockResource(LoadResource(res)), SizeofResource(res));
        if (!image.isNull()) icon.addPixmap(QPixmap::fromImage(image));
    }
    for (const char* name : {"MAINICON16", "MAINICON24", "MAINICON48", "MAINICON64", "MAINICON128"})
        if (HRSRC res = FindResource(name, "PNG")) {
            QImage image;
            if (image.loadFromData(static_cast<const uchar*>(LockResource(LoadResource(res))),
                                   static_cast<int>(SizeofResource(res)), "PNG"))
                icon.addPixmap(QPixmap::fromImage(image));
        }
    return icon;
}

// A sanitized build tears everything down before it ends, so that its checks at exit see
// whatever was not freed.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool TearDownAtExit = true;
#else
constexpr bool TearDownAtExit = false;
#endif

// Ends the process with the status main returned, before any other exit work.
void EndProcess(int Status, void*) {
    std::fflush(nullptr);
    std::_Exit(Status);
}

} // namespace

// ---- TApplication

struct TApplication::Impl {
    // The toolkit's own command line: the program's name alone. Qt keeps a reference to
    // the count, so both live as long as the toolkit.
    std::string name;
    int argc = 1;
    char* argv[2] = {nullptr, nullptr};
    std::unique_ptr<SlideApplication> app;
    TScreen screen;
    std::unique_ptr<TErrorBoxes> errors;
    // The sound device opens once, after the main form first shows.
    bool soundDeviceRequested = false;
    bool running = false;
    bool terminated = false;
    std::unique_ptr<TCloseSignals> closeSignals;
    bool closeAsked = false;
};

TApplication::TApplication(int& argc, char** argv)
    : TComponent(nullptr), d(std::make_unique<Impl>()) {
    // Qt's own event dispatcher wakes its loop once per pass; the GLib one writes to its
    // wake-up descriptor for every posted event, and showing the board posts one per tile.
    if (!qEnvironmentVariableIsSet("QT_NO_GLIB")) qputenv("QT_NO_GLIB", "1");
    // The program takes nothing on its command line; the toolkit would read its own
    // switches there (-reverse, -platform, -geometry ...).
    d->name = argc > 0 && argv && argv[0] ? argv[0] : "slide-puzzle";
    d->argv[0] = d->name.data();
    {
        const std::string path = d->name.empty() ? "slide-puzzle" : d->name;
        const std::string program =
            QFileInfo(QString::fromStdString(path)).fileName().toStdString();
        DisplayCheck::ChoosePlatform(program, path);
        DisplayCheck::DropBadScales(program);
        DisplayCheck::TGuard guard(program); // a display that cannot be opened: one line, status 1
        d->app = std::make_unique<SlideApplication>(d->argc, d->argv);
        // A platform may start with no screen at all (linuxfb without a framebuffer), where
        // the window would abort the program, or make no window the program can paint.
        if (!DisplayCheck::ShowsWindows()) guard.Fail();
        // A scale out of range from a source read only as the toolkit starts (the X
        // resources, the screen's DPI): started again, with each screen's scale held.
        if (DisplayCheck::HoldScreenScales(program)) {
            d->app.reset();
            d->app = std::make_unique<SlideApplication>(d->argc, d->argv);
            if (!DisplayCheck::ShowsWindows()) guard.Fail();
        }
    }
    // The window's class and the desktop entry's name: docks group the window with its
    // launcher and show the launcher's icon.
    QCoreApplication::setApplicationName(QStringLiteral(SLIDE_APP_ID));
    QGuiApplication::setDesktopFileName(QStringLiteral(SLIDE_APP_ID));
    // Only closing the main form ends the program.
    QApplication::setQuitOnLastWindowClosed(false);
    InstallToolkitTranslations();
    InstallAccessibility();
    d->errors = std::make_unique<TErrorBoxes>(d->app.get(), Title());
    Application = this;
    Screen = &d->screen;
    QApplication::setWindowIcon(MainIcon());
    // Asked to end by a signal (a logout, Ctrl+C in a terminal), the program closes its
    // main window, as the player would, so that what closing saves is saved. Further
    // signals (a logout may send SIGTERM and SIGHUP together) leave that close to finish;
    // only while the close waits on its error box, which no one may be there to dismiss,
    // or with no window to close, a signal ends the program at once.
    d->closeSignals = std::make_unique<TCloseSignals>([this](int Signal) {
        if (!mainForm || mainForm->closeWaitsOnBox) return TCloseSignals::Default(Signal);
        if (d->closeAsked || d->terminated) return;
        d->closeAsked = true;
        mainForm->Close();
    });
}

TApplication::~TApplication() {
    // Every OnDestroy runs while all forms and their controls still exist.
    for (int i = 0; i < ComponentCount(); ++i)
        if (auto* form = dynamic_cast<TForm*>(Components(i))) form->DoDestroy();
    d->closeSignals.reset();
    if (TearDownAtExit) {
        DestroyComponents();
        d->errors.reset(); // and the error boxes still open with it
        CloseSoundDevice();
        Screen = nullptr;
        Application = nullptr;
        d->app.reset();
        return;
    }
    // What closing saves is saved and every OnDestroy has run. Freeing the forms, their
    // controls and windows, the toolkit and the sound device would only give back memory
    // and handles that the system takes back anyway: destroying a window costs a round
    // trip to the X server, freeing the controls touches memory long paged out, and
    // closing the device waits for it to drain (about 50 ms). A player closing and
    // starting again, or a desktop logging out, would wait for that. So the process ends
    // as soon as main returns, with main's status; a cue still playing is cut off.
    AbandonComponents();
    Screen = nullptr;
    Application = nullptr;
    on_exit(EndProcess, nullptr);
    static_cast<void>(d->app.release());
}

void TApplication::Initialize() {
    // Nothing to prepare: the constructor has made the Qt application already.
}

void TApplication::AddForm(TForm* Form) {
    if (!mainForm) mainForm = Form;
    Form->DoCreate();
    Form->showDeferred = false;
    if (Form->visibleWanted) Form->Show();
}

void TApplication::Run() {
    if (d->terminated) return;
    if (mainForm && !mainForm->GetVisible()) mainForm->Show();
    d->running = true;
    d->app->exec();
    d->running = false;
}

void TApplication::Terminate() {
    d->terminated = true;
    // Asked outside the loop, exit would make the next event loop end at once.
    if (d->running) QCoreApplication::exit(0);
}

bool TApplication::Terminated() const {
    return d->terminated;
}

void TApplication::ProcessMessages() {
    const TScreenReaderHold hold;
    QCoreApplication::processEvents();
}

String TApplication::Title() const {
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName().toStdString();
}

void TApplication::HandleException(TObject*) {
    if (std::exception_ptr error = std::current_exception()) ShowException(MessageOf(error));
}

void TApplication::ShowException(const String& Message, std::function<void()> Then) {
    d->errors->Show(Message, std::move(Then));
}

void TApplication::FormShown(TForm* Form) {
    if (d->soundDeviceRequested || Form != mainForm) return;
    d->soundDeviceRequested = true;
    // Queued, so that the window is mapped before audio is touched.
    QTimer::singleShot(0, qApp, [] { GuardedCall(OpenSoundDevice); });
}

// ---- TScreen

int TScreen::GetWidth() const {
    const QScreen* s = QGuiApplication::primaryScreen();
    return s ? s->geometry().width() : 0;
}

int TScreen::GetHeight() const {
    const QScreen* s = QGuiApplication::primaryScreen();
    return s ? s->geometry().height() : 0;
}

bool TScreen::HasWindowSystem() const {
    return WindowSystem::ShowsWindows();
}

std::vector<TRect> TScreen::MonitorBounds() const {
    std::vector<TRect> monitors;
    const QScreen* primary = QGuiApplication::primaryScreen();
    QList<QScreen*> screens = QGuiApplication::screens();
    std::stable_partition(screens.begin(), screens.end(),
                          [primary](const QScreen* s) { return s == primary; });
    for (const QScreen* s : screens) {
        // In the screen's own pixels, as a window's bounds are: the toolkit keeps a
        // screen's top left corner there and scales its size.
        const QRect g = s->geometry();
        const QSize size = (QSizeF(g.size()) * s->devicePixelRatio()).toSize();
        monitors.push_back({g.left(), g.top(), g.left() + size.width(), g.top() + size.height()});
    }
    return monitors;
}

TPoint TScreen::KeepOnDesktop(TPoint Place, int Width, int Height) const {
    return KeepOnMonitors(MonitorBounds(), Place, Width, Height);
}

// ---- keeping a window on the desktop

namespace {

// Edges in 64 bits: a place and size read from a settings file may be anything.
struct Span {
    std::int64_t Left, Top, Right, Bottom;
};

Span SpanOf(const TRect& R) {
    return {R.Left, R.Top, R.Right, R.Bottom};
}

bool Empty(const Span& S) {
    return S.Left >= S.Right || S.Top >= S.Bottom;
}

std::int64_t OverlapArea(const Span& A, const Span& B) {
    const std::int64_t w = std::min(A.Right, B.Right) - std::max(A.Left, B.Left);
    const std::int64_t h = std::min(A.Bottom, B.Bottom) - std::max(A.Top, B.Top);
    return w > 0 && h > 0 ? w * h : 0;
}

// The square of the gap between two rectangles that do not overlap, in doubles: it may
// be far beyond 64 bits.
double GapSquared(const Span& A, const Span& B) {
    const double dx =
        static_cast<double>(std::max<std::int64_t>({0, B.Left - A.Right, A.Left - B.Right}));
    const double dy =
        static_cast<double>(std::max<std::int64_t>({0, B.Top - A.Bottom, A.Top - B.Bottom}));
    return dx * dx + dy * dy;
}

// Whether every point of W lies on one monitor or another. The monitors' edges cut W
// into cells that each lie wholly inside or wholly outside every monitor.
bool Covered(const std::vector<Span>& Monitors, const Span& W) {
    std::vector<std::int64_t> xs{W.Left, W.Right}, ys{W.Top, W.Bottom};
    for (const Span& m : Monitors) {
        for (std::int64_t x : {m.Left, m.Right})
            if (x > W.Left && x < W.Right) xs.push_back(x);
        for (std::int64_t y : {m.Top, m.Bottom})
            if (y > W.Top && y < W.Bottom) ys.push_back(y);
    }
    std::sort(xs.begin(), xs.end());
    std::sort(ys.begin(), ys.end());
    for (size_t i = 0; i + 1 < xs.size(); ++i)
        for (size_t j = 0; j + 1 < ys.size(); ++j) {
            const Span cell{xs[i], ys[j], xs[i + 1], ys[j + 1]};
            if (Empty(cell)) continue;
            const bool onOne = std::any_of(Monitors.begin(), Monitors.end(), [&](const Span& m) {
                return m.Left <= cell.Left && cell.Right <= m.Right && m.Top <= cell.Top &&
                       cell.Bottom <= m.Bottom;
            });
            if (!onOne) return false;
        }
    return true;
}

// Whether W lies across the seam of monitors of different sizes and hangs only into a
// corner that none of them covers: it overlaps two monitors or more, stays within the
// box around them, and at least half of its top edge, where the title bar is, lies on a
// monitor, so that the player can still drag it.
bool InSeamCorner(const std::vector<Span>& Monitors, const Span& W) {
    Span box = W;
    int overlapped = 0;
    for (const Span& m : Monitors)
        if (OverlapArea(m, W) > 0) {
            box = overlapped++ ? Span{std::min(box.Left, m.Left), std::min(box.Top, m.Top),
                                      std::max(box.Right, m.Right), std::max(box.Bottom, m.Bottom)}
                               : m;
        }
    if (overlapped < 2 || W.Left < box.Left || W.Top < box.Top || W.Right > box.Right ||
        W.Bottom > box.Bottom)
        return false;
    // The top edge, cut where monitors begin and end, measured where it is on one.
    std::vector<std::int64_t> xs{W.Left, W.Right};
    for (const Span& m : Monitors)
        for (std::int64_t x : {m.Left, m.Right})
            if (x > W.Left && x < W.Right) xs.push_back(x);
    std::sort(xs.begin(), xs.end());
    std::int64_t onMonitors = 0;
    for (size_t i = 0; i + 1 < xs.size(); ++i)
        if (std::any_of(Monitors.begin(), Monitors.end(), [&](const Span& m) {
                return m.Left <= xs[i] && xs[i + 1] <= m.Right && m.Top <= W.Top &&
                       W.Top < m.Bottom;
            }))
            onMonitors += xs[i + 1] - xs[i];
    return 2 * onMonitors >= W.Right - W.Left;
}

// Start within [Low, High - Extent], Low winning where the extent does not fit.
std::int64_t Within(std::int64_t Start, std::int64_t Extent, std::int64_t Low, std::int64_t High) {
    return std::max(std::min(Start, High - Extent), Low);
}

} // namespace

TPoint KeepOnMonitors(const std::vector<TRect>& Monitors, TPoint Place, int Width, int Height) {
    std::vector<Span> monitors;
    for (const TRect& m : Monitors)
        if (!Empty(SpanOf(m))) monitors.push_back(SpanOf(m));
    if (monitors.empty()) monitors.push_back({0, 0, 0, 0});
    // A window of no size still takes a pixel on the screen.
    const std::int64_t width = std::max(Width, 1), height = std::max(Height, 1);
    const Span window{Place.X, Place.Y, Place.X + width, Place.Y + height};
    if (Covered(monitors, window) || InSeamCorner(monitors, window)) return Place;
    const Span* target = &monitors.front();
    std::int64_t bestArea = OverlapArea(*target, window);
    double bestGap = GapSquared(*target, window);
    for (const Span& m : monitors) {
        const std::int64_t area = OverlapArea(m, window);
        const double gap = GapSquared(m, window);
        if (area > bestArea || (bestArea == 0 && area == 0 && gap < bestGap)) {
            target = &m;
            bestArea = area;
            bestGap = gap;
        }
    }
    // Between the monitor's edges, so within int's range.
    return {static_cast<int>(Within(Place.X, width, target->Left, target->Right)),
            static_cast<int>(Within(Place.Y, height, target->Top, target->Bottom))};
}
