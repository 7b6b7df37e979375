// The window on a screen that scales by two (this program runs with QT_SCALE_FACTOR=2):
// the Start button shows the picture drawn for it, not the 1x one enlarged.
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
