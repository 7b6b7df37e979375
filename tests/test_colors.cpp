// The tiles' numbers and the buttons' captions read on whatever face the desktop's palette
// gives, and follow the palette when it changes.
#include "GameFixture.h"
#include "vcl/Graphics.h"

#include <QImage>
#include <QPalette>
#include <QPushButton>

TEST(ContrastTest, RatioMatchesTheGuidelines) {
    EXPECT_DOUBLE_EQ(ContrastRatio(clBlack, clWhite), 21.0);
    EXPECT_DOUBLE_EQ(ContrastRatio(clWhite, clBlack), 21.0);
    EXPECT_DOUBLE_EQ(ContrastRatio(0x777777, 0x777777), 1.0);
    // Figures the guidelines' own examples give: red on black, mid grey on white.
    EXPECT_NEAR(ContrastRatio(clRed, clBlack), 5.25, 0.01);
    EXPECT_NEAR(ContrastRatio(0x767676, clWhite), 4.54, 0.01);
}

TEST(ContrastTest, NumberColourForEachFace) {
    // Black numbers wanted, the palette offering Fallback for button text on Face.
    struct Case {
        const char* face_name;
        TColor face, fallback, expected;
    } cases[] = {
        {"white", 0xFFFFFF, 0x000000, clBlack},
        {"classic grey button face", 0xD4D0C8, 0x000000, clBlack},
        {"light grey button face", 0xF0F0F0, 0x000000, clBlack},
        {"light style's button face", 0xF6F5F4, 0x2E3436, clBlack},
        {"dark style's button face", 0x323232, 0xEEEEEC, 0xEEEEEC},
        {"dark face, a palette whose button text is dark too", 0x323232, 0x202020, clWhite},
        {"black", 0x000000, 0xFFFFFF, clWhite},
        {"black, the palette's text unreadable on it", 0x000000, 0x101010, clWhite},
        // Black and white reach about 4.6 alike here: black still reads, so it stays.
        {"mid grey where neither is clearly better", 0x777777, 0xFFFFFF, clBlack},
        // Just darker: black no longer reads; the palette's white does.
        {"mid grey a shade darker", 0x737373, 0xFFFFFF, clWhite},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.face_name);
        const TColor chosen = ReadableTextColor(clBlack, c.face, c.fallback);
        EXPECT_EQ(chosen, c.expected);
        EXPECT_GE(ContrastRatio(chosen, c.face), 4.5);
    }
}

TEST(ContrastTest, AColourThatReadsIsKept) {
    // The counter's red on its black box, and white on a dark face.
    EXPECT_EQ(ReadableTextColor(clRed, clBlack, clWhite), clRed);
    EXPECT_EQ(ReadableTextColor(clWhite, 0x323232, clBlack), clWhite);
    // White wanted on a light face, the palette's text white too: black instead.
    EXPECT_EQ(ReadableTextColor(clWhite, 0xF0F0F0, clWhite), clBlack);
}

namespace {
QPalette DarkPalette() {
    QPalette pal;
    pal.setColor(QPalette::Window, QColor(0x24, 0x24, 0x24));
    pal.setColor(QPalette::WindowText, QColor(0xFF, 0xFF, 0xFF));
    pal.setColor(QPalette::Button, QColor(0x32, 0x32, 0x32));
    pal.setColor(QPalette::ButtonText, QColor(0xEE, 0xEE, 0xEC));
    pal.setColor(QPalette::Base, QColor(0x2D, 0x2D, 0x2D));
    pal.setColor(QPalette::Text, QColor(0xFF, 0xFF, 0xFF));
    return pal;
}

// The colour of the pixel that stands out most from the widget's face, inside the bevel
// rings at its edge (the face is read just inside them, above the text).
QColor MostDistinct(QWidget* Widget, QColor& Face) {
    const QImage img = Widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
    Face = img.pixelColor(img.width() / 2, 3);
    QColor best = Face;
    double most = 1.0;
    for (int y = 3; y < img.height() - 3; ++y)
        for (int x = 3; x < img.width() - 3; ++x) {
            const QColor c = img.pixelColor(x, y);
            auto plain = [](QColor q) {
                return TColor(q.red()) << 16 | TColor(q.green()) << 8 | TColor(q.blue());
            };
            const double r = ContrastRatio(plain(c), plain(Face));
            if (r > most) most = r, best = c;
        }
    return best;
}

class PaletteGuard {
  public:
    PaletteGuard() : saved(QApplication::palette()) {}
    ~PaletteGuard() { QApplication::setPalette(saved); }

  private:
    QPalette saved;
};
} // namespace

using PaletteTest = GameTest;

TEST_F(PaletteTest, ADarkPaletteWhileRunningIsFollowed) {
    PaletteGuard restore;
    StartUp();
    TPanel* tile = Tile(1);
    QPushButton* start = static_cast<QPushButton*>(w->BitBtn1->Widget());
    QColor face;
    EXPECT_EQ(MostDistinct(tile->Widget(), face), QColor(Qt::black)) << "light palette";
    EXPECT_EQ(start->palette().color(QPalette::ButtonText),
              QApplication::palette().color(QPalette::WindowText));

    QApplication::setPalette(DarkPalette());
    QApplication::processEvents();
    // The tile takes the new face; its number the palette's button text, not black.
    const QColor number = MostDistinct(tile->Widget(), face);
    EXPECT_EQ(face, QColor(0x32, 0x32, 0x32));
    EXPECT_EQ(number, QColor(0xEE, 0xEE, 0xEC));
    EXPECT_EQ(start->palette().color(QPalette::Button), QColor(0x32, 0x32, 0x32));
    EXPECT_EQ(start->palette().color(QPalette::ButtonText), QColor(0xFF, 0xFF, 0xFF));
    // The counter keeps the design's red on black.
    EXPECT_EQ(MostDistinct(w->Panel3->Widget(), face), QColor(Qt::red));

    // And back to light in the morning.
    QApplication::setPalette(QPalette(QColor(0xEF, 0xEF, 0xEF)));
    QApplication::processEvents();
    EXPECT_EQ(MostDistinct(tile->Widget(), face), QColor(Qt::black));
    EXPECT_EQ(face, QColor(0xEF, 0xEF, 0xEF));
    EXPECT_EQ(start->palette().color(QPalette::Button), QColor(0xEF, 0xEF, 0xEF));
}
