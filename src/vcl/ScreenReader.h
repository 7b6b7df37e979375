#pragma once
// Tells a listening screen reader what changed on screen; private to the platform layer.
#include <QAccessible>
#include <QRect>
#include <QString>
#include <functional>

class QAccessibleEvent;
class QAccessibleInterface;
class QWidget;

// Whether any of the widget lies on its parent's area. A widget wholly outside it is
// hidden from screen readers, as it is from the eye.
bool LiesOnParent(const QWidget* Widget, const QRect& Geometry);

// Whether a screen reader listens: the desktop's accessibility service is active, or an
// observer is set.
bool ScreenReaderListens();
// Hands an event to a listening screen reader (and to the observer) at once.
void Tell(QAccessibleEvent& Event);
// Tells a listening screen reader of a change of a widget, or of an object no widget
// stands behind (by its id), at the end of this turn of the event loop, once however
// often it came, and a few changes at a time; a name or description is told only when it
// differs from the one last told. An object made and unmade before either was told is
// not told of at all.
void TellSoon(QWidget* Widget, QAccessible::Event Type);
// Returns whether the change waits to be told, or was told at once.
bool TellSoon(QAccessible::Id Object, QAccessible::Event Type);
// A widget that a screen reader is to be told came on its parent's children, or went:
// what waits to be told of it is dropped, since a new child is read afresh and one that
// went is not read at all, and its name and description count as told.
void ForgetChanges(QWidget* Widget);
// While one lives, the changes wait: a turn of the event loop run from inside a handler
// (ProcessMessages) does not end the change the handler is making.
class TScreenReaderHold {
  public:
    TScreenReaderHold();
    ~TScreenReaderHold();
    TScreenReaderHold(const TScreenReaderHold&) = delete;
    TScreenReaderHold& operator=(const TScreenReaderHold&) = delete;
};
// Whether changes still wait to be told.
bool ScreenReaderBusy();
// The pause between one few changes told and the next (250 ms unless set), for tests.
void SetScreenReaderPause(int Ms);
// Lets a child widget's being hidden and shown again within one turn of the event loop,
// as Qt tells of it, reach a screen reader only as the change that lasted; the
// application calls it once.
void InstallScreenReaderFilter();
// Hears every event the layer hands screen readers, for tests; while one is set, a
// screen reader counts as listening. An empty function removes it.
void SetScreenReaderObserver(std::function<void(QAccessibleEvent* Event)> Observer);

// Announce changes to a listening screen reader; nothing happens while none listens.
void AnnounceNameChange(QWidget* Widget);
// After a widget moved from Old; Described says whether its description follows it.
void AnnounceMove(QWidget* Widget, const QRect& Old, bool Described);
// After the cells of a widget read as a table may have changed (a child moved, the grid
// changed, the widget was shown again); the table finds out which.
void AnnounceCellsChanged(QWidget* Widget);

// Has a listening screen reader say Text soon, from Widget's window, wherever the focus
// is: what is announced during one turn of the event loop is said as one utterance, in
// order. The window says it through a status bar that is never shown (a screen reader
// speaks a notice that appears there whatever has the focus); it is made at the first
// announcement, and nothing is made while no screen reader listens.
void Announce(QWidget* Widget, const QString& Text);
// That status bar of a window, once the window has announced something; else null.
QAccessibleInterface* AnnouncementsOf(const QWidget* Window);
