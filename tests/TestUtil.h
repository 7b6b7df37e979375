#pragma once
// Small helpers shared by the tests.
#include <QApplication>
#include <QMessageBox>
#include <QString>

// The error box the application shows, if one is open now.
inline QMessageBox* OpenErrorBox() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) return box;
    return nullptr;
}
