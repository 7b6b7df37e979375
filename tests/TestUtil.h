#pragma once
// Small helpers shared by the tests.
#include "vcl/Resources.h"
#include "vcl/Widgets.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QMessageBox>
#include <QString>
#include <QTest>
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

// An embedded recording, as the program hands it to the sound device.
inline const unsigned char* Cue(const char* Name) {
    return static_cast<const unsigned char*>(
        LockResource(LoadResource(FindResource(Name, "WAVE"))));
}

// The error box the application shows, if one is open now.
inline QMessageBox* OpenErrorBox() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) return box;
    return nullptr;
}

// Runs the event loop until Done holds or Ms milliseconds have passed; whether it held.
template <typename F> bool WaitFor(F Done, int Ms = 3000) {
    QElapsedTimer clock;
    clock.start();
    while (!Done()) {
        if (clock.elapsed() > Ms) return false;
        QTest::qWait(5);
    }
    return true;
}

// The error box once the application has shown it, or nullptr after three seconds.
inline QMessageBox* WaitForErrorBox() {
    QMessageBox* box = nullptr;
    WaitFor([&] { return (box = OpenErrorBox()) != nullptr; });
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

// Where the first Width pixels of an embedded picture strip appear in Image, pixel for
// pixel, its transparent colour (the bottom-left pixel's) left out; NoGlyph if nowhere.
const QPoint NoGlyph(-1, -1);
inline QPoint FindGlyph(const QImage& Image, const char* Resource, int Width) {
    HRSRC res = FindResource(Resource, "BMP");
    if (!res) return NoGlyph;
    const QImage strip = ReadBmp(LockResource(LoadResource(res)), SizeofResource(res));
    const QRgb key = strip.pixel(0, strip.height() - 1);
    std::vector<std::pair<QPoint, QRgb>> ink;
    for (int y = 0; y < strip.height(); ++y)
        for (int x = 0; x < Width; ++x)
            if (strip.pixel(x, y) != key)
                ink.emplace_back(QPoint(x, y), strip.pixel(x, y) & 0xFFFFFF);
    const QImage image = Image.convertToFormat(QImage::Format_RGB32);
    for (int oy = 0; oy + strip.height() <= image.height(); ++oy)
        for (int ox = 0; ox + Width <= image.width(); ++ox)
            if (std::all_of(ink.begin(), ink.end(), [&](const auto& p) {
                    return (image.pixel(p.first + QPoint(ox, oy)) & 0xFFFFFF) == p.second;
                }))
                return {ox, oy};
    return NoGlyph;
}
