#pragma once
// The Qt widgets behind the controls; private to the platform layer.
#include "vcl/Graphics.h"

#include <QImage>
#include <QPushButton>
#include <QSize>
#include <QWidget>
#include <cstddef>

class TControl;
class TPanel;
class TForm;

QColor ToQColor(TColor Color);
// Decodes a BMP image held in memory with Qt's built-in reader alone: QImage asked to
// load "BMP" data first loads every image-format plugin to ask whether it reads BMP.
QImage ReadBmp(const void* Data, std::size_t Size);
QFont ToQFont(const TFont& Font);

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
    void mousePressEvent(QMouseEvent* Event) override;
};

// The buttons of a window in the order Tab visits them: by TabOrder, then by creation.
QList<ButtonWidget*> TabStops(QWidget* Window);

// The top-level window of a form; its whole area is the form's client area. A class of
// its own to Qt, so that screen readers learn of it as a window.
class TFormWidget : public QWidget, public ControlLink {
    Q_OBJECT
  public:
    explicit TFormWidget(TForm* Form);
    TForm* Form() const;
    // Sets the client size of the normal window, which the player cannot change by
    // dragging; while maximised the size waits for the window's return to normal.
    void SetClientSize(QSize Size);
    QSize NormalClientSize() const { return fixedClient; }
    // Where the client area stood before the window was maximised. The window manager
    // restores it late, and the bounds must read right as soon as code restores.
    QPoint NormalPos;
    // Lifts the size limits for a maximised window, or puts the fixed size back.
    void FitSizeLimits();

  protected:
    void resizeEvent(QResizeEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;
    void contextMenuEvent(QContextMenuEvent* Event) override;
    void showEvent(QShowEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void changeEvent(QEvent* Event) override;
    bool focusNextPrevChild(bool Next) override;

  private:
    QSize fixedClient{320, 240};
};
