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

void Send(QWidget* Widget, QAccessible::Event Type) {
    QAccessibleEvent event(Widget, Type);
    Tell(event);
}

void Send(QAccessibleInterface* Interface, QAccessible::Event Type) {
    QAccessibleEvent event(Interface, Type);
    Tell(event);
}

// Changes told once at the end of the turn of the event loop, however often they came
// in it: a deal moves every tile, a size change parks dozens, and a screen reader that
// is flooded with events drops the ones it finds least urgent, announcements among them.
struct Change {
    QPointer<QWidget> widget;
    QAccessible::Event type;
};
std::vector<Change> soon;

void SendSoon(QWidget* Widget, QAccessible::Event Type) {
    if (!QCoreApplication::instance()) return Send(Widget, Type); // no event loop to wait for
    for (const Change& c : soon)
        if (c.widget == Widget && c.type == Type) return;
    if (soon.empty())
        QTimer::singleShot(0, QCoreApplication::instance(), [] {
            const std::vector<Change> due = std::exchange(soon, {});
            for (const Change& c : due)
                if (c.widget && ScreenReaderListens()) Send(c.widget, c.type);
        });
    soon.push_back({Widget, Type});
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
            QTimer::singleShot(0, this, [this] { Say(); });
        else
            pending += QStringLiteral(". ");
        pending += Text;
    }

  private:
    // A screen reader may ask about a notice a while after it appeared.
    static constexpr size_t NoticesKept = 8;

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
        Send(notice, QAccessible::ObjectShow);
    }

    QString pending;
    QAccessible::Id barId = 0;
    std::deque<QAccessible::Id> notices; // the last few, newest last
};

} // namespace

bool ScreenReaderListens() {
    return QAccessible::isActive() || Observer;
}

void Tell(QAccessibleEvent& Event) {
    if (Observer) Observer(&Event);
    QAccessible::updateAccessibility(&Event);
}

void SetScreenReaderObserver(std::function<void(QAccessibleEvent* Event)> AObserver) {
    Observer = std::move(AObserver);
}

bool LiesOnParent(const QWidget* Widget, const QRect& Geometry) {
    const QWidget* parent = Widget->parentWidget();
    return !parent || Geometry.intersects(parent->rect());
}

void AnnounceNameChange(QWidget* Widget) {
    if (Widget && ScreenReaderListens()) Send(Widget, QAccessible::NameChanged);
}

void AnnounceMove(QWidget* Widget, const QRect& Old, bool Described) {
    if (!Widget || !ScreenReaderListens() || Widget->isWindow()) return;
    const QRect now = Widget->geometry();
    if (now == Old) return;
    const bool was = LiesOnParent(Widget, Old), is = LiesOnParent(Widget, now);
    if (was != is) {
        Send(Widget, is ? QAccessible::ObjectShow : QAccessible::ObjectHide);
        SendSoon(Widget->parentWidget(), QAccessible::ObjectReorder);
    }
    Send(Widget, QAccessible::LocationChanged);
    if (Described) SendSoon(Widget, QAccessible::DescriptionChanged);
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
