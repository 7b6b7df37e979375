#pragma once
// Visible controls: the panel and the button with a picture, on Qt widgets.
#include "vcl/Classes.h"
#include "vcl/Graphics.h"
#include <functional>
#include <memory>
#include <type_traits>

class QRect;
class QWidget;

enum TMouseButton { mbLeft, mbRight, mbMiddle };
using TMouseEvent =
    std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;

enum TBevelCut { bvNone, bvLowered, bvRaised };

// What a screen reader is told a control is; by default a panel is a plain pane and a
// button a push button. A grid is a panel read as a table (see SetAccessibleGrid).
enum TAccessibleRole { arDefault, arButton, arLabel, arGrid };
using TAccessibleTextEvent = std::function<void(TObject* Sender, String& Text)>;
using TAccessibleCellEvent =
    std::function<void(TObject* Sender, int Row, int Column, String& Name, String& Description)>;

// A control lives on a parent control (or directly on a form) and is owned by a
// component, usually the form; owner and parent need not be the same.
class TControl : public TComponent {
  public:
    explicit TControl(TComponent* AOwner);
    ~TControl() override;

    virtual int GetLeft() const;
    virtual void SetLeft(int V);
    virtual int GetTop() const;
    virtual void SetTop(int V);
    virtual int GetWidth() const;
    virtual void SetWidth(int V);
    virtual int GetHeight() const;
    virtual void SetHeight(int V);
    virtual bool GetVisible() const;
    virtual void SetVisible(bool V);
    virtual String GetCaption() const;
    virtual void SetCaption(String V);
    TControl* GetParent() const { return parent; }
    void SetParent(TControl* V);
    TColor GetColor() const { return color; }
    void SetColor(TColor V);
    TFont GetFont() const { return font; }
    void SetFont(TFont V);

    Property<TControl, int, &TControl::GetLeft, &TControl::SetLeft> Left{this};
    Property<TControl, int, &TControl::GetTop, &TControl::SetTop> Top{this};
    Property<TControl, int, &TControl::GetWidth, &TControl::SetWidth> Width{this};
    Property<TControl, int, &TControl::GetHeight, &TControl::SetHeight> Height{this};
    Property<TControl, bool, &TControl::GetVisible, &TControl::SetVisible> Visible{this};
    Property<TControl, String, &TControl::GetCaption, &TControl::SetCaption> Caption{this};
    Property<TControl, TControl*, &TControl::GetParent, &TControl::SetParent> Parent{this};
    Property<TControl, TColor, &TControl::GetColor, &TControl::SetColor> Color{this};
    Property<TControl, TFont, &TControl::GetFont, &TControl::SetFont> Font{this};

    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }
    void Repaint();
    TPoint ClientToScreen(TPoint P) const;

    TMouseEvent OnMouseDown;
    TNotifyEvent OnClick;

    // For screen readers (the desktop's accessibility service). The name is
    // AccessibleName or, when that is empty, the caption, which OnGetAccessibleName may
    // then rewrite; the description comes from OnGetAccessibleDescription. They are
    // asked for only while a screen reader listens, and only then is a change
    // announced: a new caption as a change of name, a move as a change of description.
    // A panel that takes mouse presses offers a press, which is a left press on it. A
    // control that lies wholly outside its parent is not shown to a screen reader.
    TAccessibleRole AccessibleRole = arDefault;
    String AccessibleName;
    TAccessibleTextEvent OnGetAccessibleName;
    TAccessibleTextEvent OnGetAccessibleDescription;
    String GetAccessibleName();
    String GetAccessibleDescription();

    // A panel in the role arGrid is read as a table of Rows x Columns equal cells over
    // its area (none until this is called): each cell is the child whose centre lies on
    // it or, where none does, an empty cell, which OnGetAccessibleEmptyCell names and
    // describes (Row and Column from 0). Screen readers learn of the cells that change.
    void SetAccessibleGrid(int Rows, int Columns);
    int AccessibleRows() const { return gridRows; }
    int AccessibleColumns() const { return gridColumns; }
    TAccessibleCellEvent OnGetAccessibleEmptyCell;

    // Has a listening screen reader say Text soon, wherever the keyboard focus is: what
    // a player who does not see the window must hear of a change. What is announced in
    // one turn of the event loop is said together, in order. Nothing happens, and
    // nothing is made, while no screen reader listens.
    void Announce(const String& Text);
    // The same for words that take work to make (a lookup in the player's language, a
    // place worded): Words() makes them, and is called only while a screen reader
    // listens, so that a player without one pays nothing for them.
    template <class F>
    requires std::is_invocable_r_v<String, F&>
    void Announce(F&& Words) {
        if (ScreenReaderListening()) Announce(String(Words()));
    }
    // Whether a screen reader listens now.
    static bool ScreenReaderListening();

    // The Qt widget behind the control; only the layer and tests use it.
    QWidget* Widget() const;
    // The desktop's palette changed: what the widget takes from it is chosen again.
    void PaletteChanged() { AppearanceChanged(); }

  protected:
    // Subclasses create their widget in their constructor.
    void SetWidget(std::unique_ptr<QWidget> W);
    // Called after the caption, colour or font changed, to update the widget.
    virtual void AppearanceChanged() {}

    TControl* parent = nullptr;
    TColor color = clBtnFace;
    TFont font;
    String caption;

  private:
    int gridRows = 0;
    int gridColumns = 0;
    // Moves the widget, and tells a listening screen reader.
    void SetGeometry(const QRect& Bounds);
    // Shows the widget while the control is visible and lies on its parent.
    void ShowIfSeen();
    struct Impl;
    std::unique_ptr<Impl> d;
};

class TPanel : public TControl {
  public:
    explicit TPanel(TComponent* AOwner);
    TBevelCut BevelOuter() const { return bevelOuter; }
    TBevelCut BevelInner() const { return bevelInner; }
    void SetBevelOuter(TBevelCut V);
    void SetBevelInner(TBevelCut V);

  private:
    void AppearanceChanged() override;
    TBevelCut bevelOuter = bvRaised;
    TBevelCut bevelInner = bvNone;
};

class TBitBtn : public TControl {
  public:
    explicit TBitBtn(TComponent* AOwner);
    // Loads the picture from an embedded bitmap; its bottom-left pixel's colour is
    // transparent. NumGlyphs images of equal width lie side by side. An embedded bitmap
    // of the same name followed by "@2X", drawn at twice the size, serves screens whose
    // device pixel ratio is above 1.
    void LoadGlyph(const char* ResourceName, int NumGlyphs);
    int TabOrder() const { return tabOrder; }
    void SetTabOrder(int V);
    bool GetEnabled() const;
    void SetEnabled(bool V);
    Property<TBitBtn, bool, &TBitBtn::GetEnabled, &TBitBtn::SetEnabled> Enabled{this};

  private:
    void AppearanceChanged() override;
    int tabOrder = 0;
};

// Places and sizes a control directly and, if asked, repaints it at once.
void MoveWindow(TControl* Control, int X, int Y, int Width, int Height, bool Repaint);
