#include "vcl/Accessible.h"
#include "vcl/Controls.h"
#include "vcl/ScreenReader.h"
#include "vcl/Widgets.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QMouseEvent>

namespace {

// A panel as a screen reader sees it: the name, role and description its control
// gives, a press for a panel that takes mouse presses, and only the children that lie
// on it.
class PanelAccessible : public QAccessibleWidget {
  public:
    explicit PanelAccessible(PanelWidget* Widget) : QAccessibleWidget(Widget) {}

    PanelWidget* Panel() const { return static_cast<PanelWidget*>(widget()); }
    TControl* Control() const { return Panel()->Control(); }

    QAccessible::Role role() const override {
        if (TControl* c = Control()) switch (c->AccessibleRole) {
            case arButton:
                return QAccessible::Button;
            case arLabel:
                return QAccessible::StaticText;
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
        if (!LiesOnParent(widget(), widget()->geometry())) {
            s.invisible = true;
            s.offscreen = true;
        }
        return s;
    }

    int childCount() const override { return static_cast<int>(Shown().size()); }
    QAccessibleInterface* child(int Index) const override {
        const QList<QWidget*> shown = Shown();
        if (Index < 0 || Index >= shown.size()) return nullptr;
        return QAccessible::queryAccessibleInterface(shown[Index]);
    }
    int indexOfChild(const QAccessibleInterface* Child) const override {
        if (!Child) return -1;
        return static_cast<int>(Shown().indexOf(qobject_cast<QWidget*>(Child->object())));
    }

    QStringList actionNames() const override {
        TControl* c = Control();
        return c && c->OnMouseDown ? QStringList{pressAction()} : QStringList{};
    }
    void doAction(const QString& Name) override {
        if (Name == pressAction() && actionNames().contains(Name)) Panel()->PressLeft();
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

  private:
    // The child widgets a screen reader is told about, in the order they were made.
    QList<QWidget*> Shown() const {
        QList<QWidget*> shown;
        for (QObject* o : widget()->children())
            if (auto* w = qobject_cast<QWidget*>(o);
                w && !w->isWindow() && LiesOnParent(w, w->geometry()))
                shown.append(w);
        return shown;
    }
};

QAccessibleInterface* Factory(const QString& ClassName, QObject* Object) {
    if (ClassName == QLatin1String(PanelWidget::staticMetaObject.className()))
        if (auto* panel = qobject_cast<PanelWidget*>(Object)) return new PanelAccessible(panel);
    if (ClassName == QLatin1String(TFormWidget::staticMetaObject.className()))
        if (auto* form = qobject_cast<TFormWidget*>(Object))
            return new QAccessibleWidget(form, QAccessible::Window);
    return nullptr;
}

} // namespace

void InstallAccessibility() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    QAccessible::installFactory(Factory);
}
