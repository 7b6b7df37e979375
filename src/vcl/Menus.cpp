#include "vcl/Menus.h"
#include "vcl/ErrorBox.h"
#include "vcl/Widgets.h"

#include <QAction>
#include <QMenu>
#include <QStyleOptionMenuItem>

#include <algorithm>
#include <vector>

struct TMenuItem::Impl {
    std::unique_ptr<QAction> action;
    TPopupMenu* menu = nullptr; // the menu that lists the item, if any
};

void MenuWidget::initStyleOption(QStyleOptionMenuItem* Option, const QAction* Action) const {
    QMenu::initStyleOption(Option, Action);
    if (Option->checkType != QStyleOptionMenuItem::NotCheckable && !Option->checked)
        Option->checkType = QStyleOptionMenuItem::NotCheckable;
}

struct TPopupMenu::Impl {
    std::unique_ptr<QMenu> menu;
    std::vector<TMenuItem*> items;
};

TMenuItem::TMenuItem(TComponent* AOwner) : TComponent(AOwner), d(std::make_unique<Impl>()) {
    d->action = std::make_unique<QAction>();
    QObject::connect(d->action.get(), &QAction::triggered, d->action.get(), [this] {
        // Qt has just toggled a checkable action by itself; the item's own state wins.
        Sync();
        CallHandler(OnClick, this);
    });
    Sync();
}

TMenuItem::~TMenuItem() {
    if (d->menu) std::erase(d->menu->d->items, this);
}

void TMenuItem::SetCaption(String V) {
    caption = std::move(V);
    Sync();
}

void TMenuItem::SetChecked(bool V) {
    checked = V;
    Sync();
}

void TMenuItem::SetCheckItem(bool V) {
    checkItem = V;
    Sync();
}

void TMenuItem::Click() {
    d->action->trigger();
}

void TMenuItem::Sync() {
    // "&" marks the mnemonic in Qt as well. A check item is checkable ticked or not, so
    // that a screen reader says "not checked" of it; the menu draws no empty box.
    d->action->setText(QString::fromStdString(caption));
    d->action->setCheckable(checked || checkItem);
    d->action->setChecked(checked);
}

TPopupMenu::TPopupMenu(TComponent* AOwner) : TComponent(AOwner), d(std::make_unique<Impl>()) {
    d->menu = std::make_unique<MenuWidget>();
}

TPopupMenu::~TPopupMenu() {
    for (TMenuItem* item : d->items)
        item->d->menu = nullptr;
}

void TPopupMenu::Add(TMenuItem* Item) {
    if (Item->d->menu) std::erase(Item->d->menu->d->items, Item);
    Item->d->menu = this;
    d->items.push_back(Item);
    d->menu->addAction(Item->d->action.get());
}

int TPopupMenu::Count() const {
    return static_cast<int>(d->items.size());
}

TMenuItem* TPopupMenu::Items(int Index) const {
    return d->items.at(static_cast<size_t>(Index));
}

void TPopupMenu::Popup(int X, int Y) {
    d->menu->popup(QPoint(X, Y));
}

QMenu* TPopupMenu::Menu() const {
    return d->menu.get();
}
