#pragma once
// The form (a top-level window), the application object and the screen. The form and its
// window live in Forms.cpp; the application and the screen in Application.cpp.
#include "vcl/Controls.h"
#include "vcl/Windows.h"
#include <functional>
#include <vector>

class TPopupMenu;

enum TWindowState { wsNormal, wsMinimized, wsMaximized };
enum TCloseAction { caNone, caHide, caFree, caMinimize };
using TCloseEvent = std::function<void(TObject* Sender, TCloseAction& Action)>;
using TKeyPressEvent = std::function<void(TObject* Sender, char& Key)>;
using TKeyEvent = std::function<void(TObject* Sender, WORD& Key, TShiftState Shift)>;

// A window with a fixed frame. Left, Top, Width and Height are its outer bounds
// (frame included) in screen pixels; the client area holds the controls.
class TForm : public TControl {
  public:
    explicit TForm(TComponent* AOwner);
    ~TForm() override;

    int GetLeft() const override;
    void SetLeft(int V) override;
    int GetTop() const override;
    void SetTop(int V) override;
    int GetWidth() const override;
    void SetWidth(int V) override;
    int GetHeight() const override;
    void SetHeight(int V) override;
    bool GetVisible() const override;
    void SetVisible(bool V) override;
    String GetCaption() const override;
    void SetCaption(String V) override;
    int GetClientWidth() const;
    void SetClientWidth(int V);
    int GetClientHeight() const;
    void SetClientHeight(int V);
    TWindowState GetWindowState() const;
    void SetWindowState(TWindowState V);

    Property<TForm, int, &TForm::GetClientWidth, &TForm::SetClientWidth> ClientWidth{this};
    Property<TForm, int, &TForm::GetClientHeight, &TForm::SetClientHeight> ClientHeight{this};
    Property<TForm, TWindowState, &TForm::GetWindowState, &TForm::SetWindowState> WindowState{this};

    // With KeyPreview the form sees each key before the control with the focus: first
    // OnKeyDown with the key's code, then OnKeyPress with the character it types, if
    // any. A handler that clears the key keeps it from the control (and a key cleared
    // in OnKeyDown types no character).
    bool KeyPreview = false;
    TPopupMenu* PopupMenu = nullptr;

    TNotifyEvent OnCreate;
    TCloseEvent OnClose;
    TNotifyEvent OnDestroy;
    TKeyEvent OnKeyDown;
    TKeyPressEvent OnKeyPress;
    TNotifyEvent OnResize;

    void BringToFront();
    // Asks the form to close, as its frame's close button does.
    void Close();

    // Run by the application around the form's life.
    void DoCreate();
    void DoDestroy();

  private:
    friend class FormWidget;
    friend class TApplication;
    void AppearanceChanged() override;
    // Runs OnClose; false keeps the window open.
    bool HandleClose();
    void HandleResize();
    void FinishClose(TCloseAction Action);
    bool destroyed = false;
    // A close whose OnClose failed waits on its error box until the player dismisses it.
    bool closeWaitsOnBox = false;
    // A form made by the application shows only once OnCreate has run.
    bool showDeferred = false;
    bool visibleWanted = false;
};

// The application object: runs the event loop and reports errors that leave handlers.
class TApplication : public TComponent {
  public:
    TApplication(int& argc, char** argv);
    ~TApplication() override;

    void Initialize();
    // Creates a form owned by the application, runs its OnCreate and shows it. The
    // first form made is the main form.
    template <typename T> void CreateForm(T*& Reference) {
        Reference = new T(this); // owned by the application
        AddForm(Reference);
    }
    void Run();
    // Ends the event loop; Run returns at once when called after this.
    void Terminate();
    bool Terminated() const;
    // Handles every event already waiting, without waiting for more.
    void ProcessMessages();
    TForm* MainForm() const { return mainForm; }
    String Title() const;

    // Called from a catch block: reports the error being handled in the standard error
    // box, so that the code that caught it can go on.
    void HandleException(TObject* Sender);
    // Shows the standard error box for the error, queued on the event loop; Then runs
    // once the box has been dismissed.
    void ShowException(const String& Message, std::function<void()> Then = {});

  private:
    friend class TForm;
    friend class FormWidget;
    void AddForm(TForm* Form);
    // Opens the sound device once the main form has first shown.
    void FormShown(TForm* Form);
    struct Impl;
    std::unique_ptr<Impl> d;
    TForm* mainForm = nullptr;
};

class TScreen : public TObject {
  public:
    // The primary screen's size in pixels, asked anew each time.
    int GetWidth() const;
    int GetHeight() const;
    ReadOnlyProperty<TScreen, int, &TScreen::GetWidth> Width{this};
    ReadOnlyProperty<TScreen, int, &TScreen::GetHeight> Height{this};
    // The bounds of every monitor of the desktop, the primary one first, asked anew
    // each time.
    std::vector<TRect> MonitorBounds() const;
    // Where a window of that outer size asked to stand at Place is whole on the desktop
    // as its monitors are now (KeepOnMonitors).
    TPoint KeepOnDesktop(TPoint Place, int Width, int Height) const;
    // Whether anyone sees the windows: false on the platforms that draw them nowhere
    // (offscreen, minimal), where a window's place means nothing.
    bool HasWindowSystem() const;
};

// Where a window of the outer size Width x Height, asked to stand at Place, stands on the
// desktop made of Monitors (the primary one first). A window wholly on the desktop stays
// where it is asked to, also across the seam between two monitors, and so does one
// across the seam of monitors of different sizes that hangs into the corner none of them
// covers (within the box around them), while at least half of its top edge, where its
// title bar is, lies on a monitor. One that is not, in
// part or at all (its monitor is gone, or the desktop is smaller), is pulled whole onto
// the monitor it overlaps most, or failing that the nearest one, the primary one on a
// tie; where it is larger than that monitor, its top and left edges win. Without any
// monitor the desktop is taken as one of no size at 0, 0.
TPoint KeepOnMonitors(const std::vector<TRect>& Monitors, TPoint Place, int Width, int Height);

// Puts back all the layer keeps for the whole run as a run starts with it: what the
// settings store has learnt of its files (IniStore::ResetRunState), no screen-reader or
// sound observer, the texts in English. For the tests, which play many runs' worth in
// one process: each test starts from it (tests/TestMain.cpp). Never while a settings
// object lives.
void ResetRunState();

extern TApplication* Application;
extern TScreen* Screen;
