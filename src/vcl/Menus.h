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
    // Whether the item is one that is ticked or not (a choice, a switch), which a screen
    // reader then reads as "checked" or "not checked"; an item that is not, a command,
    // is read as a plain item unless it is ticked. Either way only a tick is drawn.
    bool GetCheckItem() const { return checkItem; }
    void SetCheckItem(bool V);
    Property<TMenuItem, String, &TMenuItem::GetCaption, &TMenuItem::SetCaption> Caption{this};
    Property<TMenuItem, bool, &TMenuItem::GetChecked, &TMenuItem::SetChecked> Checked{this};
    Property<TMenuItem, bool, &TMenuItem::GetCheckItem, &TMenuItem::SetCheckItem> CheckItem{this};
    TNotifyEvent OnClick;
    // Chooses the item, as the player does from the menu.
    void Click();

  private:
    friend class TPopupMenu;
    void Sync();
    String caption;
    bool checked = false;
    bool checkItem = false;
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
