#include "vcl/Forms.h"
#include "vcl/ErrorBox.h"
#include "vcl/IniFiles.h"
#include "vcl/MMSystem.h"
#include "vcl/Menus.h"
#include "vcl/ScreenReader.h"
#include "vcl/Translate.h"
#include "vcl/Widgets.h"
#include "vcl/WindowSystem.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QMoveEvent>
#include <QPalette>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cstdlib>

namespace {

// Qt keeps window bounds in ints and overflows on sums near the ends of their range.
// No screen reaches this far, so holding a bound within it changes nothing that a
// screen shows, whatever a settings file asks for.
constexpr int Farthest = 1 << 24;
int Position(int V) {
    return std::clamp(V, -Farthest, Farthest);
}
int Extent(int V) {
    return std::clamp(V, 0, Farthest);
}
// A window with no client area is not shown at all, and then cannot even be closed.
int ClientExtent(int V) {
    return std::clamp(V, 1, QWIDGETSIZE_MAX);
}

bool NormalState(Qt::WindowStates State) {
    return !(State & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen));
}

// How long the window manager may go on moving, sizing or restyling a window before
// the form takes what it sees as settled. A maximise or restore comes as a few events
// in no fixed order (new size, new state, new frame); the form must not answer the
// first of them as if it were the whole change.
constexpr int SettleMs = 100;
// How many times the normal size is asked back, each wait twice the one before (about
// 25 s in all), while the window manager leaves the window at another size. Some window
// managers ignore the request during a drag of the frame and send nothing once the drag
// is over; a tiling one never grants it, and is not to be asked forever.
constexpr int PutBackTries = 8;
// The most a window manager is taken to be off, either way, when it places a window a
// little away from where it was asked (its frame's border counted twice); farther is
// its own choice or the player's, and stands. Asked again at most this many times.
constexpr int MaxPlacementSkew = 4;
constexpr int PlacementRetries = 2;

} // namespace

// ---- FormWidget

FormWidget::FormWidget(TForm* Form) : ControlLink(Form) {
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setAutoFillBackground(true);
    settle = new QTimer(this);
    settle->setSingleShot(true);
    settle->setInterval(SettleMs);
    QObject::connect(settle, &QTimer::timeout, this, [this] { Settle(); });
    settleLater = new QTimer(this);
    settleLater->setSingleShot(true);
    QObject::connect(settleLater, &QTimer::timeout, this, [this] { Settle(); });
    setMinimumSize(fixedClient);
    resize(fixedClient);
    normalClient = geometry();
}

TForm* FormWidget::Form() const {
    return static_cast<TForm*>(control);
}

bool FormWidget::InNormalState() const {
    return NormalState(windowState());
}

QMargins FormWidget::Frame() const {
    if (!InNormalState()) return normalFrame;
    const QRect outer = WindowSystem::OuterBounds(this);
    const QRect inner = geometry();
    return QMargins(inner.left() - outer.left(), inner.top() - outer.top(),
                    outer.right() - inner.right(), outer.bottom() - inner.bottom());
}

void FormWidget::RecordNormal() {
    if (!InNormalState()) return;
    normalClient = QRect(geometry().topLeft(), fixedClient);
    normalFrame = Frame();
}

QRect FormWidget::NormalBounds() const {
    if (!WindowSystem::CanPlaceWindows() && unplacedSet) return unplaced;
    if (!InNormalState()) return normalClient.marginsAdded(normalFrame);
    // A tiling window manager holds the window at the size of its tile; the normal size
    // is still the window's own, in the frame it has.
    QPoint outer = WindowSystem::OuterBounds(this).topLeft();
    QRect client;
    QMargins frame;
    if (size() != fixedClient && isVisible() && WindowSystem::ScreenBounds(this, client, frame)) {
        // Held at another size, the window stands where the window manager keeps it. A
        // place asked for since, and refused with the tile's own bounds unchanged, left
        // the toolkit holding the place asked for: the server's is the one.
        outer = ToLogical(client.topLeft() - QPoint(frame.left(), frame.top()));
    } else if (placedAt && !placementAnswered && outer == *placedAt - placementSkew) {
        // Asked less the learnt difference, the window stands where it was placed as soon
        // as the window manager has answered.
        outer = *placedAt;
    }
    return QRect(outer, fixedClient.grownBy(Frame()));
}

void FormWidget::PlaceOuter(QPoint Outer) {
    placedAt = Outer;
    placementAnswered = false;
    placementRetries = 0;
    move(Outer - placementSkew);
}

void FormWidget::CheckPlacement() {
    if (!placedAt || !placementAnswered) return;
    const QPoint off = WindowSystem::OuterBounds(this).topLeft() - *placedAt;
    // Logical pixels at another scale than 1 are rounded from the screen's: a pixel or
    // two off is the rounding, not the window manager.
    const bool small = std::abs(off.x()) <= MaxPlacementSkew &&
                       std::abs(off.y()) <= MaxPlacementSkew && devicePixelRatioF() == 1.0;
    if (off.isNull() || !small || placementRetries >= PlacementRetries ||
        WindowSystem::PointerHeld(this)) {
        placedAt.reset();
        return;
    }
    placementSkew += off;
    placementAnswered = false;
    ++placementRetries;
    move(*placedAt - placementSkew);
}

void FormWidget::SetNormalPosition(QPoint Outer) {
    if (!WindowSystem::CanPlaceWindows()) {
        unplaced = QRect(Outer, NormalBounds().size());
        unplacedSet = true;
    } else if (InNormalState()) {
        AwaitFramed();
        PlaceOuter(Outer);
        RecordNormal();
    } else {
        normalClient.moveTopLeft(Outer + QPoint(normalFrame.left(), normalFrame.top()));
    }
}

// The toolkit keeps a screen's top left corner where it is in the screen's pixels and
// scales what lies beyond it.
QPoint FormWidget::ToScreen(QPoint Logical) const {
    const QPoint origin = screen() ? screen()->geometry().topLeft() : QPoint();
    return origin + (Logical - origin) * devicePixelRatioF();
}

QPoint FormWidget::ToLogical(QPoint Screen) const {
    const QPoint origin = screen() ? screen()->geometry().topLeft() : QPoint();
    return origin + (Screen - origin) / devicePixelRatioF();
}

QSize FormWidget::ToScreen(QSize Logical) const {
    return (QSizeF(Logical) * devicePixelRatioF()).toSize();
}

QRect FormWidget::ScreenNormalBounds() const {
    if (devicePixelRatioF() == 1.0) return NormalBounds();
    if (!WindowSystem::CanPlaceWindows() && unplacedSet) return unplaced;
    const QRect logical = NormalBounds();
    QRect bounds(ToScreen(logical.topLeft()), ToScreen(logical.size()));
    QRect client;
    QMargins frame;
    if (InNormalState() && isVisible() && WindowSystem::ScreenBounds(this, client, frame)) {
        // Held at another size (a tile), the window still has its own.
        const QSize own = size() == fixedClient ? client.size() : ToScreen(fixedClient);
        bounds = QRect(client.topLeft() - QPoint(frame.left(), frame.top()), own.grownBy(frame));
    }
    if (screenPlaced && logical.topLeft() == screenPlacedLogical) bounds.moveTopLeft(*screenPlaced);
    return bounds;
}

void FormWidget::SetScreenPosition(QPoint Outer) {
    if (devicePixelRatioF() == 1.0) return SetNormalPosition(Outer);
    if (!WindowSystem::CanPlaceWindows()) {
        unplaced = QRect(Outer, ScreenNormalBounds().size());
        unplacedSet = true;
        return;
    }
    SetNormalPosition(ToLogical(Outer));
    screenPlaced = Outer;
    screenPlacedLogical = NormalBounds().topLeft();
    PlaceOnScreenPixel();
}

void FormWidget::SetScreenOuterSize(QSize Outer) {
    const double dpr = devicePixelRatioF();
    const QRect now = ScreenNormalBounds();
    if (dpr != 1.0 && !WindowSystem::CanPlaceWindows()) {
        unplaced = QRect(now.topLeft(), Outer);
        unplacedSet = true;
        return;
    }
    const QSize logical = dpr == 1.0 ? Outer : (QSizeF(Outer) / dpr).toSize();
    if (Outer.width() != now.width()) SetNormalOuterWidth(logical.width());
    if (Outer.height() != now.height()) SetNormalOuterHeight(logical.height());
}

void FormWidget::PlaceOnScreenPixel() {
    QRect client;
    QMargins frame;
    if (screenPlaced && InNormalState() && isVisible() &&
        WindowSystem::ScreenBounds(this, client, frame))
        WindowSystem::MoveClientTo(this, *screenPlaced + QPoint(frame.left(), frame.top()));
}

void FormWidget::SetNormalOuterWidth(int V) {
    if (!WindowSystem::CanPlaceWindows()) {
        unplaced = QRect(NormalBounds().topLeft(), QSize(V, NormalBounds().height()));
        unplacedSet = true;
        return;
    }
    AwaitFramed();
    const QMargins frame = Frame();
    SetClientSize(QSize(ClientExtent(V - frame.left() - frame.right()), fixedClient.height()));
}

void FormWidget::SetNormalOuterHeight(int V) {
    if (!WindowSystem::CanPlaceWindows()) {
        unplaced = QRect(NormalBounds().topLeft(), QSize(NormalBounds().width(), V));
        unplacedSet = true;
        return;
    }
    AwaitFramed();
    const QMargins frame = Frame();
    SetClientSize(QSize(fixedClient.width(), ClientExtent(V - frame.top() - frame.bottom())));
}

void FormWidget::SetClientSize(QSize Size) {
    // On a screen that scales it up, never larger than the screen can show at that scale:
    // such a window is never seen whole, and every pixel of it costs memory. Unscaled, a
    // size given is kept, larger than the screen or not.
    // (Not asked of the widget before it has a native window: asking it there left the
    // window unmapped now and then under a window manager.)
    // The screen's size at that scale is rounded to whole pixels, up as often as down: a
    // window held to it may come out a few screen pixels larger than the screen. One
    // pixel less always fits.
    const QScreen* s = windowHandle() ? windowHandle()->screen() : QGuiApplication::primaryScreen();
    if (s && s->devicePixelRatio() > 1 && !s->availableGeometry().isEmpty()) {
        const QSize room = s->availableGeometry().size();
        if (Size.width() > room.width()) Size.setWidth(std::max(room.width() - 1, 1));
        if (Size.height() > room.height()) Size.setHeight(std::max(room.height() - 1, 1));
    }
    fixedClient = Size;
    if (!InNormalState()) {
        normalClient.setSize(Size);
        return;
    }
    setMinimumSize(Size);
    resize(Size);
    RecordNormal();
}

void FormWidget::FitFrame() {
    if (InNormalState()) resizableWhileAway = false;
    WindowSystem::DeclareFrame(this, resizableWhileAway);
    if (InNormalState() && minimumSize() != fixedClient) setMinimumSize(fixedClient);
}

void FormWidget::Settle() {
    if (!isVisible() || !InNormalState()) return;
    if (size() != fixedClient) {
        // Made larger by a maximise (or a half maximise) that the toolkit has not heard
        // of yet: the window manager's word on the state comes with its own event.
        if (WindowSystem::AwayOnServer(this)) return;
        // Given another size from outside: put the normal one back, leaving the window
        // where it is. The answer brings another resize event and another settle.
        if (WindowSystem::RequestClientSize(this, ToScreen(fixedClient)))
            SettleLater();
        else
            resize(fixedClient);
        return;
    }
    // A window manager may give the window the frame of its maximised state (and move it)
    // a moment before it resizes it: those bounds are not the normal ones, whatever the
    // toolkit has heard of the state so far.
    if (WindowSystem::AwayOnServer(this)) return;
    putBackTries = 0;
    CheckPlacement();
    RecordNormal();
}

void FormWidget::SettleLater() {
    // A held button may be a drag of the frame still going on: it does not count.
    if (WindowSystem::PointerHeld(this)) {
        settleLater->start(SettleMs);
    } else if (putBackTries < PutBackTries) {
        settleLater->start(SettleMs << putBackTries);
        ++putBackTries;
    }
}

void FormWidget::AwaitFramed() {
    if (frameAwaited || !isVisible() || (windowState() & Qt::WindowMinimized)) return;
    frameAwaited = true;
    WindowSystem::AwaitFrame(this);
}

void FormWidget::Maximise() {
    AwaitFramed();
    if (InNormalState()) RecordNormal();
    // Some window managers maximise only a window they may resize (and then offer no
    // maximise): for them the frame says so until the window is back to normal.
    if (!WindowSystem::MaximiseOffered(this)) resizableWhileAway = true;
    WindowSystem::DeclareFrame(this, resizableWhileAway);
    if (isVisible())
        showMaximized();
    else
        setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
}

void FormWidget::Minimise() {
    if (InNormalState()) RecordNormal();
    if (isVisible())
        showMinimized();
    else
        setWindowState(windowState() | Qt::WindowMinimized);
}

void FormWidget::Restore() {
    const bool away = windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen);
    // Fixed before the window manager restores it, so that it comes back in the frame of
    // the normal state rather than first in the frame of a resizable window.
    resizableWhileAway = false;
    WindowSystem::DeclareFrame(this, false);
    if (isVisible())
        showNormal();
    else
        setWindowState(Qt::WindowNoState);
    FitFrame();
    if (!away || !WindowSystem::CanPlaceWindows()) return;
    // The window manager puts the window back in its own time and where it thinks best;
    // the bounds must read right as soon as the program has restored it.
    const QRect normal(normalClient.topLeft(), fixedClient);
    placedAt = normal.topLeft() - QPoint(normalFrame.left(), normalFrame.top());
    placementAnswered = false;
    placementRetries = 0;
    setGeometry(normal.translated(-placementSkew));
    if (isVisible()) WindowSystem::SettleAt(this, normal, placementSkew);
    RecordNormal();
    if (screenPlaced && NormalBounds().topLeft() == screenPlacedLogical) PlaceOnScreenPixel();
}

void FormWidget::resizeEvent(QResizeEvent* Event) {
    QWidget::resizeEvent(Event);
    putBackTries = 0;
    if (isVisible()) settle->start();
    if (Form() && Event->size() != Event->oldSize()) Form()->HandleResize();
}

void FormWidget::moveEvent(QMoveEvent* Event) {
    QWidget::moveEvent(Event);
    if (isVisible()) settle->start();
}

bool FormWidget::focusNextPrevChild(bool Next) {
    // Tab and Backtab go round the buttons by their TabOrder.
    QList<ButtonWidget*> stops = TabStops(this);
    stops.removeIf([](const ButtonWidget* b) {
        return !b->isVisible() || !b->isEnabled() || !(b->focusPolicy() & Qt::TabFocus);
    });
    if (stops.isEmpty()) return QWidget::focusNextPrevChild(Next);
    const qsizetype n = stops.size();
    const qsizetype at = stops.indexOf(dynamic_cast<ButtonWidget*>(focusWidget()));
    const qsizetype to = at < 0 ? (Next ? 0 : n - 1) : (at + (Next ? 1 : n - 1)) % n;
    stops[to]->setFocus(Next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void FormWidget::closeEvent(QCloseEvent* Event) {
    if (!Form() || Form()->HandleClose())
        Event->accept();
    else
        Event->ignore();
}

void FormWidget::contextMenuEvent(QContextMenuEvent* Event) {
    // Controls ignore the event, so a right-click anywhere in the window ends here.
    TForm* form = Form();
    if (!form || !form->PopupMenu) {
        Event->ignore();
        return;
    }
    // Opened once the press has been handled: the second press of a double click comes
    // after its context menu event and would otherwise land on the new menu and close it.
    const QPoint at = Event->globalPos();
    QTimer::singleShot(0, this, [this, at] {
        if (Form() && Form()->PopupMenu) Form()->PopupMenu->Popup(at.x(), at.y());
    });
    Event->accept();
}

void FormWidget::showEvent(QShowEvent* Event) {
    QWidget::showEvent(Event);
    frameAwaited = false;
    FitFrame(); // before the window is mapped: window managers read the frame then
    settle->start();
    if (Application && Form()) Application->FormShown(Form());
}

void FormWidget::mousePressEvent(QMouseEvent* Event) {
    MouseDown(Event);
    Event->accept();
}

void FormWidget::changeEvent(QEvent* Event) {
    QWidget::changeEvent(Event);
    // The window manager may maximise, restore or fill the screen with the window by
    // itself; the normal bounds stay as last recorded.
    if (Event->type() == QEvent::WindowStateChange) {
        FitFrame();
        settle->start();
    }
}

bool FormWidget::nativeEvent(const QByteArray& EventType, void* Message, qintptr* Result) {
    WindowSystem::FollowDeletedState(this, EventType, Message);
    if (placedAt && WindowSystem::ConfigureNotified(this, EventType, Message))
        placementAnswered = true;
    return QWidget::nativeEvent(EventType, Message, Result);
}

// ---- TForm

TForm::TForm(TComponent* AOwner) : TControl(AOwner) {
    SetWidget(std::make_unique<FormWidget>(this));
    showDeferred = AOwner != nullptr && AOwner == Application;
    AppearanceChanged();
}

TForm::~TForm() {
    if (Application && Application->mainForm == this) Application->mainForm = nullptr;
}

namespace {
FormWidget* FormWidgetOf(const TForm* Form) {
    return static_cast<FormWidget*>(Form->Widget());
}
// A window just shown has no frame until the window manager has framed it, and its outer
// bounds read as its client's until then. A placement waits for the frame before it
// reads the bounds it keeps (the top when only the left changes); a read alone never
// waits, and never runs the event loop.
FormWidget* FramedWidgetOf(const TForm* Form) {
    FormWidget* w = FormWidgetOf(Form);
    if (w) w->AwaitFramed();
    return w;
}
} // namespace

int TForm::GetLeft() const {
    const FormWidget* w = FormWidgetOf(this);
    return w ? w->ScreenNormalBounds().x() : 0;
}

void TForm::SetLeft(int V) {
    V = Position(V);
    if (FormWidget* w = FramedWidgetOf(this); w && V != GetLeft())
        w->SetScreenPosition(QPoint(V, GetTop()));
}

int TForm::GetTop() const {
    const FormWidget* w = FormWidgetOf(this);
    return w ? w->ScreenNormalBounds().y() : 0;
}

void TForm::SetTop(int V) {
    V = Position(V);
    if (FormWidget* w = FramedWidgetOf(this); w && V != GetTop())
        w->SetScreenPosition(QPoint(GetLeft(), V));
}

int TForm::GetWidth() const {
    const FormWidget* w = FormWidgetOf(this);
    return w ? w->ScreenNormalBounds().width() : 0;
}

void TForm::SetWidth(int V) {
    if (FormWidget* w = FramedWidgetOf(this); w && V != GetWidth())
        w->SetScreenOuterSize(QSize(Extent(V), GetHeight()));
}

int TForm::GetHeight() const {
    const FormWidget* w = FormWidgetOf(this);
    return w ? w->ScreenNormalBounds().height() : 0;
}

void TForm::SetHeight(int V) {
    if (FormWidget* w = FramedWidgetOf(this); w && V != GetHeight())
        w->SetScreenOuterSize(QSize(GetWidth(), Extent(V)));
}

int TForm::GetClientWidth() const {
    const QWidget* w = Widget();
    return w ? w->width() : 0;
}

void TForm::SetClientWidth(int V) {
    if (FormWidget* w = FormWidgetOf(this))
        w->SetClientSize(QSize(ClientExtent(V), w->NormalClientSize().height()));
}

int TForm::GetClientHeight() const {
    const QWidget* w = Widget();
    return w ? w->height() : 0;
}

void TForm::SetClientHeight(int V) {
    if (FormWidget* w = FormWidgetOf(this))
        w->SetClientSize(QSize(w->NormalClientSize().width(), ClientExtent(V)));
}

bool TForm::GetVisible() const {
    if (showDeferred) return visibleWanted;
    const QWidget* w = Widget();
    return w && w->isVisible();
}

void TForm::SetVisible(bool V) {
    if (showDeferred) {
        visibleWanted = V;
        return;
    }
    if (QWidget* w = Widget()) w->setVisible(V);
}

String TForm::GetCaption() const {
    return caption;
}

void TForm::SetCaption(String V) {
    caption = std::move(V);
    if (QWidget* w = Widget()) w->setWindowTitle(QString::fromStdString(caption));
}

void TForm::AppearanceChanged() {
    QWidget* w = Widget();
    if (!w) return;
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, ToQColor(color));
    w->setPalette(pal);
}

TWindowState TForm::GetWindowState() const {
    const QWidget* w = Widget();
    if (!w) return wsNormal;
    const Qt::WindowStates state = w->windowState();
    if (state & Qt::WindowMinimized) return wsMinimized;
    if (state & Qt::WindowMaximized) return wsMaximized;
    return wsNormal;
}

void TForm::SetWindowState(TWindowState V) {
    FormWidget* w = FormWidgetOf(this);
    if (!w) return;
    switch (V) {
    case wsMaximized:
        w->Maximise();
        break;
    case wsMinimized:
        w->Minimise();
        break;
    case wsNormal:
        w->Restore();
        break;
    }
}

void TForm::BringToFront() {
    if (QWidget* w = Widget()) {
        w->raise();
        w->activateWindow();
    }
}

void TForm::Close() {
    if (QWidget* w = Widget()) w->close();
}

void TForm::DoCreate() {
    CallHandler(OnCreate, this);
}

void TForm::DoDestroy() {
    if (destroyed) return;
    destroyed = true;
    CallHandler(OnDestroy, this);
}

void TForm::HandleResize() {
    CallHandler(OnResize, this);
}

bool TForm::HandleClose() {
    TCloseAction action = caHide;
    if (OnClose) {
        TCloseEvent handler = OnClose;
        try {
            handler(this, action);
        } catch (...) {
            // The player must always be able to quit: once the error has been seen, the
            // window closes as if the handler had left the action alone.
            if (!Application) {
                FinishClose(caHide);
                return true;
            }
            QPointer<QWidget> window = Widget();
            closeWaitsOnBox = true;
            Application->ShowException(MessageOf(std::current_exception()), [this, window] {
                if (!window) return;
                closeWaitsOnBox = false;
                FinishClose(caHide);
            });
            return false;
        }
    }
    FinishClose(action);
    return action == caHide || action == caFree;
}

void TForm::FinishClose(TCloseAction Action) {
    QWidget* w = Widget();
    if (Action == caNone || !w) return;
    if (Action == caMinimize) {
        w->showMinimized();
        return;
    }
    w->hide();
    if (Application && Application->MainForm() == this) Application->Terminate();
}

void ResetRunState() {
    IniStore::ResetRunState();
    SetScreenReaderObserver(nullptr);
    SetSoundObserver(nullptr);
    UseLanguage("en");
}
