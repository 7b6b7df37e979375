#pragma once
// The Qt widgets behind the controls; private to the platform layer.
#include "vcl/Graphics.h"

#include <QImage>
#include <QMargins>
#include <QMenu>
#include <QPushButton>
#include <QRect>
#include <QSize>
#include <QWidget>
#include <cstddef>
#include <optional>

class QTimer;

class TControl;
class TPanel;
class TForm;

QColor ToQColor(TColor Color);
// The colour text meant to be Text is drawn in on Face, so that it reads in any palette the
// desktop gives (ReadableTextColor); black on a light button face stays black.
QColor TextColorOn(TColor Text, TColor Face);
// Decodes a BMP image held in memory with Qt's built-in reader alone: QImage asked to
// load "BMP" data first loads every image-format plugin to ask whether it reads BMP.
QImage ReadBmp(const void* Data, std::size_t Size);
QFont ToQFont(const TFont& Font);
// The keys held down (ssShift, ssAlt, ssCtrl) among Qt's modifiers.
TShiftState ShiftOf(Qt::KeyboardModifiers Mods);

// A widget that knows its control until the control lets go of it, so that no event
// reaches a control that is being destroyed.
class ControlLink {
  public:
    explicit ControlLink(TControl* Control) : control(Control) {}
    virtual ~ControlLink() = default;
    TControl* Control() const { return control; }
    void Detach() { control = nullptr; }

  protected:
    // Reports a mouse press to the control's OnMouseDown.
    void MouseDown(QMouseEvent* Event);
    TControl* control;
};

// A panel: filled with its colour, framed by its bevels, caption centred. A class of
// its own to Qt, so that screen readers learn of it from its control.
class PanelWidget : public QWidget, public ControlLink {
    Q_OBJECT
  public:
    explicit PanelWidget(TPanel* Panel);
    // A press of the left button in the middle of the panel, as the mouse makes it.
    void PressLeft();

  protected:
    void paintEvent(QPaintEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;

  private:
    TPanel* panel;
};

class ButtonWidget : public QPushButton, public ControlLink {
  public:
    explicit ButtonWidget(TControl* Button);
    int TabOrder = 0;

  protected:
    void changeEvent(QEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;

  private:
    bool choosingColours = false;
};

// The menu behind a TPopupMenu. A class of its own to Qt, so that screen readers learn of
// it and its items from the layer. It draws no empty box beside an unticked check item:
// such an item looks as a plain one does, while a screen reader still reads it as a
// check item.
class MenuWidget : public QMenu {
    Q_OBJECT
  protected:
    void initStyleOption(QStyleOptionMenuItem* Option, const QAction* Action) const override;
};

// The buttons of a window in the order Tab visits them: by TabOrder, then by creation.
QList<ButtonWidget*> TabStops(QWidget* Window);

// The top-level window of a form; its whole area is the form's client area. A class of
// its own to Qt, so that screen readers learn of it as a window.
//
// The frame is fixed but maximisable: in the normal state the client area keeps the size
// the program gave it (the window manager is told the smallest size and no largest, and
// that the frame cannot be resized; a size given from outside is put back). The window
// keeps its normal bounds while it is maximised, minimised or full-screen, whoever put
// it there, and returns to them.
class FormWidget : public QWidget, public ControlLink {
    Q_OBJECT
  public:
    explicit FormWidget(TForm* Form);
    TForm* Form() const;
    // Sets the client size of the normal window; while the window is in another state
    // the size waits for its return to normal.
    void SetClientSize(QSize Size);
    QSize NormalClientSize() const { return fixedClient; }
    // The outer bounds (frame included) of the window in its normal state: live while it
    // is in that state, else the ones it will return to. Setting them in another state
    // changes only where it returns to.
    QRect NormalBounds() const;
    void SetNormalPosition(QPoint Outer);
    // The same in the screen's own pixels, which are the logical ones at a scale of 1.
    // At another scale the window stands at the screen pixel asked for, where logical
    // pixels could only take it to the nearest one of theirs.
    QRect ScreenNormalBounds() const;
    void SetScreenPosition(QPoint Outer);
    void SetScreenOuterSize(QSize Outer);
    void SetNormalOuterWidth(int V);
    void SetNormalOuterHeight(int V);
    // Neither maximised, minimised nor full-screen.
    bool InNormalState() const;
    // The one wait for the window manager after each show: the first placement of a shown
    // window waits (two seconds at most) until it has been framed, since its outer bounds
    // read as its client's until then. Not for a minimised window, which is never exposed;
    // a window manager slower than that is not waited for again until the next show.
    void AwaitFramed();
    // State changes asked for by the program.
    void Maximise();
    void Minimise();
    void Restore();

  protected:
    void resizeEvent(QResizeEvent* Event) override;
    void moveEvent(QMoveEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;
    void contextMenuEvent(QContextMenuEvent* Event) override;
    void showEvent(QShowEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void changeEvent(QEvent* Event) override;
    bool nativeEvent(const QByteArray& EventType, void* Message, qintptr* Result) override;
    bool focusNextPrevChild(bool Next) override;

  private:
    // The frame as the window manager draws it now, or as it was in the normal state.
    QMargins Frame() const;
    // Declares the frame for the present state and fits the size limits to it.
    void FitFrame();
    // Runs a moment after the window manager last moved, sized or restyled the window:
    // puts the normal size back, or records the normal bounds once it holds.
    void Settle();
    // Looks again a while after the normal size was asked back, until it holds.
    void SettleLater();
    void RecordNormal();
    // Moves the normal window's outer top left corner to Outer, less what the window
    // manager is known to add, and checks its answer once it comes (CheckPlacement).
    void PlaceOuter(QPoint Outer);
    // Some window managers place a window a few pixels off from where it asked to be
    // (Window Maker counts its frame's own border twice): once the answer to a placement
    // is in, such a difference is learnt and the window asked again, less it.
    void CheckPlacement();
    QSize fixedClient{320, 240};
    QRect normalClient;   // where the client area stands in the normal state
    QMargins normalFrame; // the frame around it in that state
    // Where a window that cannot be placed (Wayland) was told to stand, and its outer
    // size as the program set it; the compositor decides the rest.
    QRect unplaced;
    bool unplacedSet = false;
    // The frame is declared resizable while the program keeps the window maximised, for
    // window managers that maximise only a window they may resize.
    bool resizableWhileAway = false;
    bool frameAwaited = false; // since the window was last shown
    QTimer* settle = nullptr;
    QTimer* settleLater = nullptr;
    int putBackTries = 0; // since the window manager last sized the window
    // The outer top left corner last asked for by the program, until the window
    // manager's answer to it has been checked; and whether that answer has come.
    std::optional<QPoint> placedAt;
    bool placementAnswered = false;
    int placementRetries = 0;
    // What the window manager adds to every place asked for, as learnt.
    QPoint placementSkew;
    // At a scale other than 1: the outer top left corner last asked for in screen pixels,
    // and the logical one it gave, which holds while the window has not moved since.
    std::optional<QPoint> screenPlaced;
    QPoint screenPlacedLogical;
    QPoint ToScreen(QPoint Logical) const;
    QPoint ToLogical(QPoint Screen) const;
    QSize ToScreen(QSize Logical) const;
    // Puts the client area at the screen pixel asked for last (SetScreenPosition).
    void PlaceOnScreenPixel();
};
