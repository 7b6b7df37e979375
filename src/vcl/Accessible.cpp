#include "vcl/Accessible.h"
#include "vcl/Controls.h"
#include "vcl/ErrorBox.h"
#include "vcl/ScreenReader.h"
#include "vcl/ScreenReaderGate.h"
#include "vcl/Widgets.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <vector>

namespace {

class PanelAccessible;

// A cell of a grid that is no widget: it has no children, takes no text and is never
// selected; what it reads as, where it lies and its place are its subclass's.
class GridCell : public QAccessibleInterface, public QAccessibleTableCellInterface {
  public:
    explicit GridCell(PanelWidget* Grid) : grid(Grid) {}

    bool isValid() const override { return !grid.isNull(); }
    QObject* object() const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    void setText(QAccessible::Text, const QString&) override {}
    QAccessible::Role role() const override { return QAccessible::Cell; }
    void* interface_cast(QAccessible::InterfaceType T) override {
        return T == QAccessible::TableCellInterface
                   ? static_cast<QAccessibleTableCellInterface*>(this)
                   : nullptr;
    }

    bool isSelected() const override { return false; }
    QList<QAccessibleInterface*> columnHeaderCells() const override { return {}; }
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    QAccessibleInterface* table() const override { return parent(); }

  protected:
    QPointer<PanelWidget> grid;
};

// A cell of a grid that no child lies on. The k-th empty cell, counted row by row, is
// the same object wherever it is, so that a screen reader that keeps what it read learns
// of a move from the cell's new description.
class EmptyCell : public GridCell {
  public:
    EmptyCell(PanelWidget* Grid, int Index) : GridCell(Grid), index(Index) {}

    QAccessibleInterface* parent() const override;
    QString text(QAccessible::Text T) const override;
    QRect rect() const override;
    QAccessible::State state() const override;
    int columnIndex() const override { return Place().x(); }
    int rowIndex() const override { return Place().y(); }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }

  private:
    PanelAccessible* Grid() const;
    // (column, row) of this cell now, or (-1, -1) when fewer cells are empty.
    QPoint Place() const;
    int index;
};

// What a grid answers for a cell off its rows and columns. Qt's AT-SPI bridge asks the
// table for such a cell (a screen reader that still holds a larger board's places does)
// and uses the answer without checking it, so there is always one: it lies nowhere, is
// no child of the grid, and spans nothing.
class OffGridCell : public GridCell {
  public:
    explicit OffGridCell(PanelWidget* Grid) : GridCell(Grid) {}

    QAccessibleInterface* parent() const override {
        return grid ? QAccessible::queryAccessibleInterface(grid.data()) : nullptr;
    }
    QString text(QAccessible::Text) const override { return {}; }
    QRect rect() const override { return {}; }
    QAccessible::State state() const override {
        QAccessible::State s;
        s.invisible = true;
        s.offscreen = true;
        return s;
    }
    int columnIndex() const override { return -1; }
    int rowIndex() const override { return -1; }
    int columnExtent() const override { return 0; }
    int rowExtent() const override { return 0; }
};

// A panel as a screen reader sees it: the name, role and description its control
// gives, a press for a panel that takes mouse presses while it lies on its parent, and
// only the children that lie on it. A panel in the role of a grid is a table whose
// cells are its children and its empty cells; its children are then the table's cells.
class PanelAccessible : public QAccessibleWidget,
                        public QAccessibleTableInterface,
                        public QAccessibleTableCellInterface {
  public:
    explicit PanelAccessible(PanelWidget* Widget) : QAccessibleWidget(Widget) {}
    ~PanelAccessible() override {
        for (QAccessible::Id id : emptyIds)
            QAccessible::deleteAccessibleInterface(id);
        if (offGridId) QAccessible::deleteAccessibleInterface(offGridId);
    }

    PanelWidget* Panel() const { return static_cast<PanelWidget*>(widget()); }
    TControl* Control() const { return Panel()->Control(); }

    QAccessible::Role role() const override {
        if (TControl* c = Control()) switch (c->AccessibleRole) {
            case arButton:
                return QAccessible::Button;
            case arLabel:
                return QAccessible::StaticText;
            case arGrid:
                return QAccessible::Table;
            case arDefault:
                break;
            }
        return QAccessible::Pane;
    }

    QString text(QAccessible::Text T) const override {
        TControl* c = Control();
        if (!c) return QAccessibleWidget::text(T);
        switch (T) {
        case QAccessible::Name:
            return QString::fromStdString(c->GetAccessibleName());
        case QAccessible::Description:
            return QString::fromStdString(c->GetAccessibleDescription());
        default:
            return QAccessibleWidget::text(T);
        }
    }

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        if (!OnParent()) {
            s.invisible = true;
            s.offscreen = true;
        }
        return s;
    }

    void* interface_cast(QAccessible::InterfaceType T) override {
        if (T == QAccessible::TableInterface)
            return IsGrid() ? static_cast<QAccessibleTableInterface*>(this) : nullptr;
        if (T == QAccessible::TableCellInterface)
            return GridAround() ? static_cast<QAccessibleTableCellInterface*>(this) : nullptr;
        return QAccessibleWidget::interface_cast(T);
    }

    int childCount() const override {
        return static_cast<int>(Shown().size() + EmptyPlaces().size());
    }
    QAccessibleInterface* child(int Index) const override {
        const QList<QWidget*> shown = Shown();
        if (Index >= 0 && Index < shown.size())
            return QAccessible::queryAccessibleInterface(shown[Index]);
        const int k = Index - static_cast<int>(shown.size());
        return k >= 0 && k < static_cast<int>(EmptyPlaces().size()) ? Empty(k) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* Child) const override {
        if (!Child) return -1;
        const QList<QWidget*> shown = Shown();
        if (QObject* o = Child->object())
            return static_cast<int>(shown.indexOf(qobject_cast<QWidget*>(o)));
        for (int k = 0; k < static_cast<int>(EmptyPlaces().size()); k++)
            if (Empty(k) == Child) return static_cast<int>(shown.size()) + k;
        return -1;
    }

    QStringList actionNames() const override {
        TControl* c = Control();
        return c && c->OnMouseDown && OnParent() ? QStringList{pressAction()} : QStringList{};
    }
    void doAction(const QString& Name) override {
        if (Name == pressAction() && actionNames().contains(Name)) Panel()->PressLeft();
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    // ---- as a table, when a grid

    int rowCount() const override { return IsGrid() ? Control()->AccessibleRows() : 0; }
    int columnCount() const override { return IsGrid() ? Control()->AccessibleColumns() : 0; }
    // Never null: a place off the grid has the stand-in cell.
    QAccessibleInterface* cellAt(int Row, int Column) const override {
        if (Row < 0 || Column < 0 || Row >= rowCount() || Column >= columnCount()) return OffGrid();
        const QPoint place(Column, Row);
        for (QWidget* w : Shown())
            if (PlaceOf(w) == place) return QAccessible::queryAccessibleInterface(w);
        const std::vector<QPoint> empty = EmptyPlaces();
        for (size_t k = 0; k < empty.size(); k++)
            if (empty[k] == place) return Empty(static_cast<int>(k));
        return OffGrid();
    }
    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    QString columnDescription(int) const override { return {}; }
    QString rowDescription(int) const override { return {}; }
    int selectedCellCount() const override { return 0; }
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return 0; }
    QList<QAccessibleInterface*> selectedCells() const override { return {}; }
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override { return {}; }
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int) const override { return false; }
    bool selectRow(int) override { return false; }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    // Something on the grid changed: at the end of this turn of the event loop, tell a
    // screen reader which cells appeared or went, and which empty cells moved.
    void modelChange(QAccessibleTableModelChangeEvent*) override {
        if (notePending) return;
        notePending = true;
        QTimer::singleShot(0, widget(), [grid = Panel()] {
            if (auto* a =
                    dynamic_cast<PanelAccessible*>(QAccessible::queryAccessibleInterface(grid)))
                a->NoteCells();
        });
    }

    // ---- as a cell, when on a grid

    bool isSelected() const override { return false; }
    QList<QAccessibleInterface*> columnHeaderCells() const override { return {}; }
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    int columnIndex() const override {
        return GridAround() ? GridAround()->PlaceOf(widget()).x() : -1;
    }
    int rowIndex() const override {
        return GridAround() ? GridAround()->PlaceOf(widget()).y() : -1;
    }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override { return GridAround(); }

    // ---- for the empty cells

    bool IsGrid() const {
        TControl* c = Control();
        return c && c->AccessibleRole == arGrid;
    }
    // The rectangle of a cell (column, row) on the panel.
    QRect CellRect(QPoint Place) const {
        const int w = columnCount() > 0 ? widget()->width() / columnCount() : 0;
        const int h = rowCount() > 0 ? widget()->height() / rowCount() : 0;
        return QRect(Place.x() * w, Place.y() * h, w, h);
    }
    // The cell (column, row) a child's centre lies on, or (-1, -1).
    QPoint PlaceOf(const QWidget* Child) const {
        const QPoint centre = Child->geometry().center();
        const int w = columnCount() > 0 ? widget()->width() / columnCount() : 0;
        const int h = rowCount() > 0 ? widget()->height() / rowCount() : 0;
        if (w <= 0 || h <= 0 || centre.x() < 0 || centre.y() < 0) return {-1, -1};
        const QPoint place(centre.x() / w, centre.y() / h);
        if (place.x() >= columnCount() || place.y() >= rowCount()) return {-1, -1};
        return place;
    }
    // The cells no child lies on, row by row.
    std::vector<QPoint> EmptyPlaces() const {
        std::vector<QPoint> empty;
        if (!IsGrid()) return empty;
        const int rows = rowCount(), columns = columnCount();
        std::vector<bool> taken(static_cast<size_t>(rows * columns), false);
        for (QWidget* w : Shown())
            if (const QPoint p = PlaceOf(w); p.x() >= 0)
                taken[static_cast<size_t>(p.y() * columns + p.x())] = true;
        for (int r = 0; r < rows; r++)
            for (int c = 0; c < columns; c++)
                if (!taken[static_cast<size_t>(r * columns + c)]) empty.emplace_back(c, r);
        return empty;
    }
    // The k-th empty cell's object, made when first asked for.
    QAccessibleInterface* Empty(int K) const {
        return QAccessible::accessibleInterface(EmptyId(K));
    }
    QAccessible::Id EmptyId(int K) const {
        while (static_cast<int>(emptyIds.size()) <= K)
            emptyIds.push_back(QAccessible::registerAccessibleInterface(
                new EmptyCell(Panel(), static_cast<int>(emptyIds.size()))));
        return emptyIds[static_cast<size_t>(K)];
    }
    QAccessibleInterface* OffGrid() const {
        if (!offGridId)
            offGridId = QAccessible::registerAccessibleInterface(new OffGridCell(Panel()));
        return QAccessible::accessibleInterface(offGridId);
    }

  private:
    bool OnParent() const { return LiesOnParent(widget(), widget()->geometry()); }

    // The grid this panel is a cell of, if any.
    PanelAccessible* GridAround() const {
        auto* parent = qobject_cast<PanelWidget*>(widget()->parentWidget());
        auto* grid =
            parent ? dynamic_cast<PanelAccessible*>(QAccessible::queryAccessibleInterface(parent))
                   : nullptr;
        return grid && grid->IsGrid() && OnParent() ? grid : nullptr;
    }

    // The child widgets a screen reader is told about, in the order they were made.
    QList<QWidget*> Shown() const {
        QList<QWidget*> shown;
        for (QObject* o : widget()->children())
            if (auto* w = qobject_cast<QWidget*>(o);
                w && !w->isWindow() && LiesOnParent(w, w->geometry()))
                shown.append(w);
        return shown;
    }

    // Tells what changed of the cells since last told: the cells that went are taken from
    // the grid's children and those that came are added (so that a screen reader that
    // keeps the list of children keeps it right), and an empty cell that moved has a new
    // description. Nothing is told while the panel is hidden.
    void NoteCells() {
        notePending = false;
        if (!ScreenReaderListens() || !widget()->isVisible()) return;
        std::vector<QAccessible::Id> children;
        for (QWidget* w : Shown())
            children.push_back(QAccessible::uniqueId(QAccessible::queryAccessibleInterface(w)));
        const std::vector<QPoint> now = EmptyPlaces();
        for (size_t k = 0; k < now.size(); k++)
            children.push_back(EmptyId(static_cast<int>(k)));
        auto among = [](const std::vector<QAccessible::Id>& List, QAccessible::Id Id) {
            return std::find(List.begin(), List.end(), Id) != List.end();
        };
        // A tile that comes or goes is told as a child added or taken, and of nothing else
        // (a tile taken is forgotten: see TellNow), which keeps the count of events low.
        auto tile = [](QAccessible::Id Id) {
            QAccessibleInterface* object = QAccessible::accessibleInterface(Id);
            return object ? qobject_cast<QWidget*>(object->object()) : nullptr;
        };
        for (QAccessible::Id id : notedChildren)
            if (!among(children, id)) {
                if (IsEmptyCell(id)) TellSoon(id, QAccessible::ObjectHide);
                QWidget* gone = tile(id);
                if (TellSoon(id, QAccessible::ObjectDestroyed) && gone) ForgetChanges(gone);
            }
        for (QAccessible::Id id : children)
            if (!among(notedChildren, id)) {
                QWidget* come = tile(id);
                if (TellSoon(id, QAccessible::ObjectCreated) && come) ForgetChanges(come);
                if (IsEmptyCell(id)) TellSoon(id, QAccessible::ObjectShow);
            }
        for (size_t k = 0; k < std::min(noted.size(), now.size()); k++)
            if (noted[k] != now[k])
                TellSoon(EmptyId(static_cast<int>(k)), QAccessible::DescriptionChanged);
        noted = now;
        notedChildren = std::move(children);
    }

    bool IsEmptyCell(QAccessible::Id Id) const {
        return std::find(emptyIds.begin(), emptyIds.end(), Id) != emptyIds.end();
    }

    mutable std::vector<QAccessible::Id> emptyIds;
    mutable QAccessible::Id offGridId = 0;
    std::vector<QPoint> noted; // the empty cells as a screen reader was last told of them
    std::vector<QAccessible::Id> notedChildren; // and the children
    bool notePending = false;
};

PanelAccessible* EmptyCell::Grid() const {
    return grid ? dynamic_cast<PanelAccessible*>(QAccessible::queryAccessibleInterface(grid.data()))
                : nullptr;
}

QAccessibleInterface* EmptyCell::parent() const {
    return Grid();
}

QPoint EmptyCell::Place() const {
    const PanelAccessible* g = Grid();
    if (!g) return {-1, -1};
    const std::vector<QPoint> empty = g->EmptyPlaces();
    return index < static_cast<int>(empty.size()) ? empty[static_cast<size_t>(index)]
                                                  : QPoint(-1, -1);
}

QString EmptyCell::text(QAccessible::Text T) const {
    const QPoint place = Place();
    TControl* c = grid ? grid->Control() : nullptr;
    if (!c || place.x() < 0 || !c->OnGetAccessibleEmptyCell) return {};
    String name, description;
    CallHandler(c->OnGetAccessibleEmptyCell, c, place.y(), place.x(), name, description);
    if (T == QAccessible::Name) return QString::fromStdString(name);
    if (T == QAccessible::Description) return QString::fromStdString(description);
    return {};
}

QRect EmptyCell::rect() const {
    const PanelAccessible* g = Grid();
    const QPoint place = Place();
    if (!g || place.x() < 0) return {};
    return g->CellRect(place).translated(g->rect().topLeft());
}

QAccessible::State EmptyCell::state() const {
    QAccessible::State s;
    const PanelAccessible* g = Grid();
    if (!g || Place().x() < 0 || g->state().invisible) {
        s.invisible = true;
        s.offscreen = true;
    }
    return s;
}

// A form's window, and the status bar it announces from once it has announced anything.
class FormAccessible : public QAccessibleWidget {
  public:
    explicit FormAccessible(FormWidget* Form) : QAccessibleWidget(Form, QAccessible::Window) {}

    int childCount() const override {
        return QAccessibleWidget::childCount() + (AnnouncementsOf(widget()) ? 1 : 0);
    }
    QAccessibleInterface* child(int Index) const override {
        const int widgets = QAccessibleWidget::childCount();
        if (Index < widgets) return QAccessibleWidget::child(Index);
        return Index == widgets ? AnnouncementsOf(widget()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* Child) const override {
        if (Child && Child == AnnouncementsOf(widget())) return QAccessibleWidget::childCount();
        return QAccessibleWidget::indexOfChild(Child);
    }
};

// The menu a menu item of the layer lies on, if any.
MenuWidget* MenuOf(const QAction* Action) {
    if (!Action) return nullptr;
    for (QObject* o : Action->associatedObjects())
        if (auto* menu = qobject_cast<MenuWidget*>(o)) return menu;
    return nullptr;
}

// An item of a menu. One that can be ticked is a check box, ticked or not: Qt's AT-SPI
// bridge (6.4) passes neither a "checkable" state nor a check menu item's role, so a
// screen reader would read an unticked one as a plain command. A plain item is a menu
// item, with "checked" while it is ticked.
class MenuItemAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
  public:
    explicit MenuItemAccessible(QAction* Action) : action(Action) {}

    bool isValid() const override { return action && MenuOf(action); }
    QObject* object() const override { return action; }
    QAccessibleInterface* parent() const override {
        QMenu* menu = MenuOf(action);
        return menu ? QAccessible::queryAccessibleInterface(menu) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    QString text(QAccessible::Text T) const override {
        if (!action || T != QAccessible::Name) return {};
        // The caption without its mnemonic mark ("&&" is an ampersand).
        const QString caption = action->text();
        QString name;
        for (qsizetype i = 0; i < caption.size(); i++) {
            if (caption[i] == u'&' && i + 1 < caption.size()) i++;
            name += caption[i];
        }
        return name;
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        QMenu* menu = MenuOf(action);
        if (!menu) return {};
        const QRect place = menu->actionGeometry(action);
        return place.translated(menu->mapToGlobal(QPoint(0, 0)));
    }
    QAccessible::Role role() const override {
        if (!action) return QAccessible::MenuItem;
        if (action->isSeparator()) return QAccessible::Separator;
        return action->isCheckable() ? QAccessible::CheckBox : QAccessible::MenuItem;
    }
    QAccessible::State state() const override {
        QAccessible::State s;
        QMenu* menu = MenuOf(action);
        if (!menu) {
            s.invisible = true;
            return s;
        }
        if (!menu->isVisible() || !action->isVisible()) s.invisible = true;
        if (menu->activeAction() == action) s.focused = true;
        if (action->isSeparator() || !action->isEnabled()) s.disabled = true;
        s.checkable = action->isCheckable();
        s.checked = action->isChecked();
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType T) override {
        return T == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                 : nullptr;
    }

    QStringList actionNames() const override {
        return action && !action->isSeparator() ? QStringList{pressAction()} : QStringList{};
    }
    void doAction(const QString& Name) override {
        if (action && action->isEnabled() && actionNames().contains(Name)) action->trigger();
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

  private:
    QPointer<QAction> action;
};

// The layer's menu: its items are its children, each with the interface above (Qt's
// own menu counts as its children only those in the role of a menu item).
class MenuAccessible : public QAccessibleWidget {
  public:
    explicit MenuAccessible(MenuWidget* Menu) : QAccessibleWidget(Menu, QAccessible::PopupMenu) {}

    QMenu* Menu() const { return static_cast<QMenu*>(widget()); }
    int childCount() const override { return static_cast<int>(Menu()->actions().size()); }
    QAccessibleInterface* child(int Index) const override {
        const QList<QAction*> actions = Menu()->actions();
        return Index >= 0 && Index < actions.size()
                   ? QAccessible::queryAccessibleInterface(actions[Index])
                   : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* Child) const override {
        if (!Child) return -1;
        return static_cast<int>(Menu()->actions().indexOf(qobject_cast<QAction*>(Child->object())));
    }
    QAccessibleInterface* childAt(int X, int Y) const override {
        QAction* action = Menu()->actionAt(Menu()->mapFromGlobal(QPoint(X, Y)));
        return action && !action->isSeparator() ? QAccessible::queryAccessibleInterface(action)
                                                : nullptr;
    }
};

QAccessibleInterface* Factory(const QString& ClassName, QObject* Object) {
    if (ClassName == QLatin1String(PanelWidget::staticMetaObject.className()))
        if (auto* panel = qobject_cast<PanelWidget*>(Object)) return new PanelAccessible(panel);
    if (ClassName == QLatin1String(FormWidget::staticMetaObject.className()))
        if (auto* form = qobject_cast<FormWidget*>(Object)) return new FormAccessible(form);
    if (ClassName == QLatin1String(MenuWidget::staticMetaObject.className()))
        if (auto* menu = qobject_cast<MenuWidget*>(Object)) return new MenuAccessible(menu);
    if (ClassName == QLatin1String(QAction::staticMetaObject.className()))
        if (auto* action = qobject_cast<QAction*>(Object); MenuOf(action))
            return new MenuItemAccessible(action);
    return nullptr;
}

} // namespace

void InstallAccessibility() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    QAccessible::installFactory(Factory);
    InstallScreenReaderFilter();
    InstallScreenReaderGate();
}
