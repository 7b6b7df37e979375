#pragma once
// Tells a listening screen reader what changed on screen; private to the platform layer.
#include <QRect>

class QWidget;

// Whether any of the widget lies on its parent's area. A widget wholly outside it is
// hidden from screen readers, as it is from the eye.
bool LiesOnParent(const QWidget* Widget, const QRect& Geometry);

// Announce changes to a listening screen reader; nothing happens while none listens.
void AnnounceNameChange(QWidget* Widget);
// After a widget moved from Old; Described says whether its description follows it.
void AnnounceMove(QWidget* Widget, const QRect& Old, bool Described);
