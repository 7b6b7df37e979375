#include "vcl/ScreenReader.h"

#include <QAccessible>
#include <QWidget>

namespace {

void Send(QWidget* Widget, QAccessible::Event Type) {
    QAccessibleEvent event(Widget, Type);
    QAccessible::updateAccessibility(&event);
}

} // namespace

bool LiesOnParent(const QWidget* Widget, const QRect& Geometry) {
    const QWidget* parent = Widget->parentWidget();
    return !parent || Geometry.intersects(parent->rect());
}

void AnnounceNameChange(QWidget* Widget) {
    if (Widget && QAccessible::isActive()) Send(Widget, QAccessible::NameChanged);
}

void AnnounceMove(QWidget* Widget, const QRect& Old, bool Described) {
    if (!Widget || !QAccessible::isActive() || Widget->isWindow()) return;
    const QRect now = Widget->geometry();
    if (now == Old) return;
    const bool was = LiesOnParent(Widget, Old), is = LiesOnParent(Widget, now);
    if (was != is) {
        Send(Widget, is ? QAccessible::ObjectShow : QAccessible::ObjectHide);
        Send(Widget->parentWidget(), QAccessible::ObjectReorder);
    }
    Send(Widget, QAccessible::LocationChanged);
    if (Described) Send(Widget, QAccessible::DescriptionChanged);
}
