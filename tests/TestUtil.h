#pragma once
// Small helpers shared by the tests.
#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QString>
#include <QTest>
#include <string>

// The error box the application shows, if one is open now.
inline QMessageBox* OpenErrorBox() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) return box;
    return nullptr;
}

// The error box once the application has shown it, or nullptr after three seconds.
inline QMessageBox* WaitForErrorBox() {
    QElapsedTimer waited;
    waited.start();
    QMessageBox* box = nullptr;
    while (!(box = OpenErrorBox()) && waited.elapsed() < 3000)
        QTest::qWait(1);
    return box;
}

// Whether exactly one error box comes, saying Text; it is dismissed.
inline bool OneErrorBoxSaying(const std::string& Text) {
    QMessageBox* box = WaitForErrorBox();
    if (!box || box->text().toStdString() != Text) return false;
    box->accept();
    for (int i = 0; i < 50; i++)
        QApplication::processEvents();
    return OpenErrorBox() == nullptr;
}
