#include "vcl/ScreenReader.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <deque>
#include <utility>
#include <vector>

namespace {

std::function<void(QAccessibleEvent*)> Observer;
QAccessible::UpdateHandler Before = nullptr; // the handler that was there before ours

// Hands an event to the observer and to the screen readers, past our own handler.
void Forward(QAccessibleEvent* Event) {
    if (Observer) Observer(Event);
    if (!QAccessible::isActive()) return;
    const QAccessible::UpdateHandler ours = QAccessible::installUpdateHandler(Before);
    QAccessible::updateAccessibility(Event);
    QAccessible::installUpdateHandler(ours);
}

void Send(QAccessibleInterface* Interface, QAccessible::Event Type) {
    QAccessibleEvent event(Interface, Type);
    Forward(&event);
}

// A change told soon: of a widget, or of an object no widget stands behind, by its id.
// A change of visibility remembers whether the widget was seen before it; a change of a
// widget's name or description is told only when the text differs from the one last told.
struct Change {
    QPointer<QObject> object;
    QAccessible::Id id = 0;
    QAccessible::Event type = QAccessible::InvalidEvent;
    bool seenBefore = false;
};

constexpr QAccessible::Event VisibilityChanged = QAccessible::ObjectShow;

// Changes wait for the end of the turn of the event loop and are then told once each,
// however often they came in it, a few at a time: a deal moves every tile, a size change
// brings or parks dozens, and a screen reader that is flooded with events drops the ones
// it finds least urgent, announcements among them (Orca starts at 50 waiting events).
constexpr size_t ToldAtOnce = 8;
int pauseMs = 250;
std::deque<Change> soon;
bool flushing = false;

void SayPending(); // the announcements made in this turn, first of all

bool Seen(const QWidget* Widget) {
    return Widget->isVisibleTo(Widget->window()) && LiesOnParent(Widget, Widget->geometry());
}

QAccessibleInterface* InterfaceOf(const Change& C) {
    if (C.id) return QAccessible::accessibleInterface(C.id);
    return C.object ? QAccessible::queryAccessibleInterface(C.object.data()) : nullptr;
}

// Tells one change, if it still is one; returns whether anything was told.
bool TellNow(const Change& C) {
    if (!C.id && !C.object) return false; // gone meanwhile
    if (C.type == VisibilityChanged && !C.id) {
        auto* widget = qobject_cast<QWidget*>(C.object.data());
        const bool seen = widget && Seen(widget);
        if (!widget || seen == C.seenBefore) return false;
        QAccessibleEvent event(widget, seen ? QAccessible::ObjectShow : QAccessible::ObjectHide);
        Forward(&event);
        return true;
    }
    // A widget off its parent is no child of it: its place, name and description wait
    // until it is back, and are told then if they changed. (A screen reader that heard of
    // it now would read its states, "not visible" among them, and keep them.)
    if ((C.type == QAccessible::DescriptionChanged || C.type == QAccessible::NameChanged ||
         C.type == QAccessible::LocationChanged) &&
        !C.id)
        if (auto* widget = qobject_cast<QWidget*>(C.object.data());
            widget && !LiesOnParent(widget, widget->geometry()))
            return false;
    QAccessibleInterface* object = InterfaceOf(C);
    if (!object) return false;
    const char* told = C.type == QAccessible::NameChanged          ? "toldName"
                       : C.type == QAccessible::DescriptionChanged ? "toldDescription"
                                                                   : nullptr;
    if (told && C.object) {
        const QString text = object->text(
            C.type == QAccessible::NameChanged ? QAccessible::Name : QAccessible::Description);
        const QVariant before = C.object->property(told);
        if (before.isValid() && before.toString() == text) return false;
        C.object->setProperty(told, text);
    }
    if (C.object && !C.id) {
        QAccessibleEvent event(C.object.data(), C.type);
        Forward(&event);
        return true;
    }
    Send(object, C.type);
    // A screen reader keeps what it read of an object, "not visible" among its states,
    // and Qt's AT-SPI bridge tells it when "showing" changes but never "visible": a
    // widget taken from its parent's children is therefore forgotten here, so that when
    // it comes back it is a new object, read afresh.
    if (C.type == QAccessible::ObjectDestroyed)
        if (auto* widget = qobject_cast<QWidget*>(object->object());
            widget && !LiesOnParent(widget, widget->geometry()))
            QAccessible::deleteAccessibleInterface(C.id);
    return true;
}

int holds = 0; // TScreenReaderHold objects alive

void Flush() {
    if (holds > 0) { // told once the hold ends
        flushing = false;
        return;
    }
    SayPending();
    size_t told = 0;
    while (!soon.empty() && told < ToldAtOnce) {
        const Change c = soon.front();
        soon.pop_front();
        if (ScreenReaderListens() && TellNow(c)) told++;
    }
    flushing = !soon.empty();
    if (flushing) QTimer::singleShot(pauseMs, QCoreApplication::instance(), Flush);
}

void FlushSoon() {
    if (flushing || !QCoreApplication::instance()) return;
    flushing = true;
    QTimer::singleShot(0, QCoreApplication::instance(), Flush);
}

bool Same(const Change& A, const Change& B) {
    return A.type == B.type && A.id == B.id && A.object == B.object;
}

// Returns whether the change now waits to be told (or was told at once).
bool TellSoon(Change C, bool First = false) {
    if (!QCoreApplication::instance()) { // no event loop to wait for
        TellNow(C);
        return true;
    }
    // An object made and unmade (or the other way round) before either was told: nothing
    // changed for a screen reader.
    const QAccessible::Event opposite =
        C.type == QAccessible::ObjectCreated     ? QAccessible::ObjectDestroyed
        : C.type == QAccessible::ObjectDestroyed ? QAccessible::ObjectCreated
                                                 : QAccessible::InvalidEvent;
    for (auto i = soon.begin(); i != soon.end(); ++i) {
        if (Same(*i, C)) return true;
        if (opposite != QAccessible::InvalidEvent && i->type == opposite && i->id == C.id &&
            i->object == C.object) {
            soon.erase(i);
            return false;
        }
    }
    if (First)
        soon.push_front(C);
    else
        soon.push_back(C);
    FlushSoon();
    return true;
}

// Qt tells of every child of a widget hidden or shown with it. A panel hidden and shown
// again within a turn of the event loop (as the board is for a deal) has changed nothing
// a screen reader could see, so such changes wait for the end of the turn, and only a
// change that lasted is told.
void Filter(QAccessibleEvent* Event) {
    if (!ScreenReaderListens()) return; // nobody to tell, nothing to keep
    const QAccessible::Event type = Event->type();
    if (type == QAccessible::ObjectShow || type == QAccessible::ObjectHide)
        if (auto* widget = qobject_cast<QWidget*>(Event->object());
            widget && !widget->isWindow() && widget->parentWidget()) {
            TellSoon({widget, 0, VisibilityChanged, type == QAccessible::ObjectHide});
            return;
        }
    Forward(Event);
}

// An object a screen reader knows of that no widget stands behind; it lies nowhere on
// screen and has no children unless it says so.
class Unseen : public QAccessibleInterface {
  public:
    bool isValid() const override { return true; }
    QObject* object() const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text) const override { return {}; }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override { return {}; }
    QAccessible::State state() const override {
        QAccessible::State s;
        s.invisible = true;
        s.offscreen = true;
        return s;
    }
};

// One announcement: a notification, named by its text. Each is a new object, so that a
// screen reader that reads it late still reads its own text.
class Notice : public Unseen {
  public:
    Notice(QAccessibleInterface* Bar, const QString& Text) : bar(Bar), said(Text) {}
    QAccessibleInterface* parent() const override { return bar; }
    QAccessible::Role role() const override { return QAccessible::Notification; }
    QString text(QAccessible::Text T) const override {
        return T == QAccessible::Name ? said : QString();
    }

  private:
    QAccessibleInterface* bar;
    QString said;
};

// The window's status bar that is never shown, holding the notice.
class Bar : public Unseen {
  public:
    explicit Bar(QWidget* Window) : window(Window) {}
    QAccessibleInterface* parent() const override {
        return window ? QAccessible::queryAccessibleInterface(window) : nullptr;
    }
    QAccessible::Role role() const override { return QAccessible::StatusBar; }
    // The last notice.
    QAccessibleInterface* child(int Index) const override {
        return Index == 0 && last ? QAccessible::accessibleInterface(last) : nullptr;
    }
    int childCount() const override { return last ? 1 : 0; }
    int indexOfChild(const QAccessibleInterface* Child) const override {
        return Child && Child == child(0) ? 0 : -1;
    }
    QAccessible::Id last = 0;

  private:
    QPointer<QWidget> window;
};

// A window's announcements: what waits to be said in this turn of the event loop, and
// the status bar it is said from. A child of the window, gone with it.
class Announcer : public QObject {
  public:
    explicit Announcer(QWidget* Window) : QObject(Window) {
        // Qt's registry of accessible objects owns them from here; the ids free them.
        auto* bar = new Bar(Window);
        barId = QAccessible::registerAccessibleInterface(bar);
        Send(bar, QAccessible::ObjectCreated);
    }
    ~Announcer() override {
        for (QAccessible::Id id : notices)
            QAccessible::deleteAccessibleInterface(id);
        QAccessible::deleteAccessibleInterface(barId);
    }

    static Announcer* Of(const QWidget* Window) {
        for (QObject* child : Window->children())
            if (auto* announcer = dynamic_cast<Announcer*>(child)) return announcer;
        return nullptr;
    }

    QAccessibleInterface* BarInterface() const { return QAccessible::accessibleInterface(barId); }

    void Add(const QString& Text) {
        if (Text.isEmpty()) return;
        if (pending.isEmpty())
            speakers.push_back(this);
        else
            pending += QStringLiteral(". ");
        pending += Text;
        FlushSoon();
    }

    // The windows with something to say in this turn.
    static std::vector<QPointer<Announcer>> speakers;

    // A new notice appears in the status bar.
    void Say() {
        const QString text = pending;
        pending.clear();
        auto* bar = static_cast<Bar*>(QAccessible::accessibleInterface(barId));
        if (!bar || text.isEmpty() || !ScreenReaderListens()) return;
        auto* notice = new Notice(bar, text);
        bar->last = QAccessible::registerAccessibleInterface(notice);
        notices.push_back(bar->last);
        if (notices.size() > NoticesKept) {
            QAccessible::deleteAccessibleInterface(notices.front());
            notices.pop_front();
        }
        // Said before the changes that wait with it, which a screen reader cares less for.
        TellSoon({nullptr, bar->last, QAccessible::ObjectShow}, true);
    }

  private:
    // A screen reader may ask about a notice a while after it appeared.
    static constexpr size_t NoticesKept = 8;

    QString pending;
    QAccessible::Id barId = 0;
    std::deque<QAccessible::Id> notices; // the last few, newest last
};

std::vector<QPointer<Announcer>> Announcer::speakers;

void SayPending() {
    const std::vector<QPointer<Announcer>> due = std::exchange(Announcer::speakers, {});
    // Each goes to the front of the changes to be told: the last said first, so the
    // first said is told first.
    for (auto i = due.rbegin(); i != due.rend(); ++i)
        if (*i) (*i)->Say();
}

} // namespace

bool ScreenReaderListens() {
    return QAccessible::isActive() || Observer;
}

void Tell(QAccessibleEvent& Event) {
    Forward(&Event);
}

void TellSoon(QWidget* Widget, QAccessible::Event Type) {
    if (Widget && ScreenReaderListens()) TellSoon({Widget, 0, Type});
}

bool TellSoon(QAccessible::Id Object, QAccessible::Event Type) {
    return Object && ScreenReaderListens() && TellSoon({nullptr, Object, Type});
}

void ForgetChanges(QWidget* Widget) {
    std::erase_if(soon, [Widget](const Change& C) { return !C.id && C.object == Widget; });
    QAccessibleInterface* object = QAccessible::queryAccessibleInterface(Widget);
    if (!object) return;
    Widget->setProperty("toldName", object->text(QAccessible::Name));
    Widget->setProperty("toldDescription", object->text(QAccessible::Description));
}

TScreenReaderHold::TScreenReaderHold() {
    holds++;
}

TScreenReaderHold::~TScreenReaderHold() {
    if (--holds == 0 && ScreenReaderBusy()) FlushSoon();
}

bool ScreenReaderBusy() {
    return !soon.empty() || !Announcer::speakers.empty();
}

void SetScreenReaderPause(int Ms) {
    pauseMs = Ms;
}

void InstallScreenReaderFilter() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    Before = QAccessible::installUpdateHandler(Filter);
}

void SetScreenReaderObserver(std::function<void(QAccessibleEvent* Event)> AObserver) {
    Observer = std::move(AObserver);
}

bool LiesOnParent(const QWidget* Widget, const QRect& Geometry) {
    const QWidget* parent = Widget->parentWidget();
    return !parent || Geometry.intersects(parent->rect());
}

void AnnounceNameChange(QWidget* Widget) {
    TellSoon(Widget, QAccessible::NameChanged);
}

void AnnounceMove(QWidget* Widget, const QRect& Old, bool Described) {
    if (!Widget || !ScreenReaderListens() || Widget->isWindow()) return;
    const QRect now = Widget->geometry();
    if (now == Old) return;
    const bool was = LiesOnParent(Widget, Old), is = LiesOnParent(Widget, now);
    if (was != is) TellSoon({Widget, 0, VisibilityChanged, was});
    if (was || is) TellSoon(Widget, QAccessible::LocationChanged);
    if (Described) TellSoon(Widget, QAccessible::DescriptionChanged);
    AnnounceCellsChanged(Widget->parentWidget());
}
void AnnounceCellsChanged(QWidget* Widget) {
    if (!Widget || !ScreenReaderListens()) return;
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(Widget);
    if (!table || !table->tableInterface()) return;
    QAccessibleTableModelChangeEvent event(Widget, QAccessibleTableModelChangeEvent::DataChanged);
    table->tableInterface()->modelChange(&event);
}

void Announce(QWidget* Widget, const QString& Text) {
    if (!Widget || !ScreenReaderListens()) return;
    QWidget* window = Widget->window();
    Announcer* announcer = Announcer::Of(window);
    if (!announcer) announcer = new Announcer(window);
    announcer->Add(Text);
}

QAccessibleInterface* AnnouncementsOf(const QWidget* Window) {
    const Announcer* announcer = Window ? Announcer::Of(Window) : nullptr;
    return announcer ? announcer->BarInterface() : nullptr;
}
