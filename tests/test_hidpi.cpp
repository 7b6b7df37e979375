// The window on a screen that scales by two (this program runs with QT_SCALE_FACTOR=2):
// the Start button shows the picture drawn for it, not the 1x one enlarged, and the
// window's outer bounds are in screen pixels.
#include "GameFixture.h"
#include "TestUtil.h"

#include <QPixmap>

TEST_F(GameTest, StartShowsItsTwiceAsFinePicture) {
    StartUp();
    const QPixmap shot = w->BitBtn1->Widget()->grab();
    ASSERT_EQ(shot.devicePixelRatio(), 2.0) << "the screen scales by two";
    const QImage img = shot.toImage();
    const QPoint at = FindGlyph(img, "STARTGLYPH@2X", 36);
    EXPECT_NE(at, NoGlyph) << "the 2x picture, pixel for pixel";
    EXPECT_EQ(FindGlyph(img, "STARTGLYPH", 18), NoGlyph);
    // Where the 1x picture stands on the button, in device-independent pixels.
    EXPECT_EQ(at.y() / 2, (w->BitBtn1->Height - 18) / 2);

    // The board is laid out as ever: positions and sizes are device-independent.
    EXPECT_EQ(w->BtnPanel->Width, 240);
    EXPECT_EQ(Tile(8)->Width, 80);
}

TEST_F(GameTest, TheWindowsOuterBoundsAreInScreenPixels) {
    // What the settings file holds is where the window stands on the screen, so that it
    // means the same at any scale; odd pixels too, which logical ones cannot name here.
    StartUp();
    ASSERT_EQ(w->ClientWidth, 252) << "the client area is in logical pixels";
    EXPECT_EQ(w->Width, 2 * 252) << "the outer width, in screen pixels";
    EXPECT_EQ(w->Height, 2 * 285);
    const struct { int left, top; } places[] = {{301, 177}, {300, 176}, {1, 1}};
    for (const auto& p : places) {
        w->Left = p.left;
        w->Top = p.top;
        EXPECT_EQ(w->Left, p.left);
        EXPECT_EQ(w->Top, p.top);
    }
    // A restore keeps an odd place as it was written.
    w->WindowState = wsMaximized;
    w->WindowState = wsNormal;
    EXPECT_EQ(w->Left, 1);
    EXPECT_EQ(w->Top, 1);
}
