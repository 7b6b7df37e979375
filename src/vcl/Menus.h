#pragma once
// The popup menu and its items.
#include "vcl/Classes.h"
#include <memory>

class QMenu;

class TMenuItem : public TComponent {
  public:
    explicit TMenuItem(TComponent* AOwner);
    ~TMenuItem() override;
    String GetCaption() const { return caption; }
    void SetCaption(String V);
    bool GetChecked() const { return checked; }
    void SetChecked(bool V);
    Property<TMenuItem, String, &TMenuItem::GetCaption, &TMenuItem::SetCaption> Caption{this};
    Property<TMenuItem, bool, &TMenuItem::GetChecked, &TMenuItem::SetChecked> Checked{this};
    TNotifyEvent OnClick;
    // Chooses the item, as the player does from the menu.
    void Click();

  private:
    friend class TPopupMenu;
    void Sync();
    String caption;
    bool checked = false;
    struct Impl;
    std::unique_ptr<Impl> d;
};

class TPopupMenu : public TComponent {
  public:
    explicit TPopupMenu(TComponent* AOwner);
    ~TPopupMenu() override;
    void Add(TMenuItem* Item);
    int Count() const;
    TMenuItem* Items(int Index) const;
    // Opens the menu with its top-left corner at the screen point (X, Y).
    void Popup(int X, int Y);
    QMenu* Menu() const; // layer and tests only

  private:
    friend class TMenuItem; // an item freed first leaves the menu
    struct Impl;
    std::unique_ptr<Impl> d;
};
