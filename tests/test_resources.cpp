// The embedded recordings and pictures, read back from the executable's own bytes.
#include "vcl/Resources.h"

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QSet>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace {

// Reads a little-endian unsigned number by starting at its last byte and shifting each earlier
// byte in below it. For the sample rate the bytes 11 2B 00 00 (hex) build up to 2B, then 2B11,
// which is 11025. A Width above 4 would push the high bytes out of the result.
std::uint32_t Field(const unsigned char* P, int Offset, int Width) {
    std::uint32_t V = 0;
    for (int i = Width - 1; i >= 0; --i)
        V = V << 8 | P[Offset + i];
    return V;
}

// The length is given because chunk tags carry no terminating zero; the trailing space in "fmt "
// counts as one of the four.
std::string Tag(const unsigned char* P, int Offset) {
    return std::string(reinterpret_cast<const char*>(P) + Offset, 4);
}

// Gives only the start of the data; the length has to come from SizeofResource. Callers rule out a
// null Res first, since nothing here stops them from reading through a null pointer.
const unsigned char* Bytes(HRSRC Res) {
    return static_cast<const unsigned char*>(LockResource(LoadResource(Res)));
}

struct TWaveCase {
    const char* Name;
    // Also the length of the data in bytes, as the format is one channel of 8 bits.
    std::uint32_t Samples;
};

class EmbeddedWave : public ::testing::TestWithParam<TWaveCase> {};

TEST_P(EmbeddedWave, IsAPlainRiffImageInOurFormat) {
    const TWaveCase C = GetParam();
    HRSRC Res = FindResource(C.Name, "WAVE");
    ASSERT_NE(Res, nullptr);
    const unsigned char* P = Bytes(Res);
    // 44 is the 12-byte RIFF header, the 24-byte format chunk and the 8-byte data chunk header, so
    // CLICK takes 1264 bytes. A wrong size ends the test here, before the reads below could run
    // past the data.
    ASSERT_EQ(SizeofResource(Res), 44 + C.Samples);

    EXPECT_EQ(Tag(P, 0), "RIFF");
    EXPECT_EQ(Tag(P, 8), "WAVE");
    EXPECT_EQ(Tag(P, 12), "fmt ");
    EXPECT_EQ(Tag(P, 36), "data");
    // The RIFF size leaves out its own tag and size field: 1264 - 8 = 1256 for CLICK, the same as
    // 36 + 1220. Bytes per second equals samples per second because a block is one byte.
    struct {
        int Offset, Width;
        std::uint32_t Value;
        const char* What;
    } const Fields[] = {
        {4, 4, 36 + C.Samples, "RIFF size"},
        {16, 4, 16, "format chunk size"},
        {20, 2, 1, "PCM"},
        {22, 2, 1, "channels"},
        {24, 4, 11025, "samples per second"},
        {28, 4, 11025, "bytes per second"},
        {32, 2, 1, "block align"},
        {34, 2, 8, "bits per sample"},
        {40, 4, C.Samples, "data size"},
    };
    for (const auto& F : Fields)
        EXPECT_EQ(Field(P, F.Offset, F.Width), F.Value) << F.What;

    // Real sound, not silence, that ends at rest.
    const unsigned char* Samples = P + 44;
    // 8-bit PCM is unsigned with its rest level at 128, so a sample must lie more than 28 steps
    // from the middle to count as sound. One such sample is enough.
    bool Sounds = false;
    for (std::uint32_t i = 0; i < C.Samples; ++i)
        Sounds |= Samples[i] < 100 || Samples[i] > 156;
    EXPECT_TRUE(Sounds);
    EXPECT_EQ(Samples[C.Samples - 1], 128);
}

// The generator ends each test's name in CLICK or WIN instead of an index. GoogleTest accepts only
// letters, digits and underscores there, and the names must be unique.
INSTANTIATE_TEST_SUITE_P(Cues, EmbeddedWave,
                         ::testing::Values(TWaveCase{"CLICK", 1220}, TWaveCase{"WIN", 5188}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST(FindResource, IgnoresLetterCaseOfNameAndType) {
    // Both handles are proved non-null and different first; otherwise the comparisons below could
    // pass on two failed lookups or on the wrong recording.
    HRSRC Click = FindResource("CLICK", "WAVE");
    HRSRC Win = FindResource("WIN", "WAVE");
    ASSERT_NE(Click, nullptr);
    ASSERT_NE(Win, nullptr);
    EXPECT_NE(Click, Win);
    struct {
        const char *Name, *Type;
        HRSRC Expected;
    } const Cases[] = {
        {"click", "wave", Click}, {"Click", "Wave", Click}, {"cLiCk", "WAVE", Click},
        {"win", "wave", Win},     {"Win", "wAVE", Win},
    };
    for (const auto& C : Cases)
        EXPECT_EQ(FindResource(C.Name, C.Type), C.Expected) << C.Name;
}

TEST(FindResource, GivesNothingForWhatIsNotThere) {
    // Near misses: a name cut short, one with a letter or a space too many, and an existing name
    // under another type. A lookup that compared only prefixes would fail here.
    const char* const Misses[][2] = {
        {"BOOM", "WAVE"},   {"CLIC", "WAVE"},       {"CLICKS", "WAVE"},   {"", "WAVE"},
        {"CLICK", "BMP"},   {"CLICK", "WAV"},       {"MAINICON", "WAVE"}, {"STARTGLYPH", ""},
        {"click ", "wave"}, {"STARTGLYPH", "BMPX"},
    };
    for (const auto& M : Misses)
        EXPECT_EQ(FindResource(M[0], M[1]), nullptr) << M[0] << "/" << M[1];
    // Null passes through the whole chain, so a failed lookup ends in a null pointer and size 0.
    EXPECT_EQ(FindResource(nullptr, "WAVE"), nullptr);
    EXPECT_EQ(LockResource(LoadResource(nullptr)), nullptr);
    EXPECT_EQ(SizeofResource(nullptr), 0u);
}

TEST(FindResource, HandsOutTheBytesInPlace) {
    for (int i = 0; i < ResourceCount; ++i) {
        const TResourceEntry& E = ResourceTable[i];
        HRSRC Res = FindResource(E.Name, E.Type);
        // The handle is the address of the table entry itself. This also keeps name and type pairs
        // unique: of two entries with the same pair, the lookup could return only one.
        ASSERT_EQ(Res, &E) << E.Name;
        EXPECT_EQ(LockResource(LoadResource(Res)), E.Data) << E.Name;
        EXPECT_EQ(LockResource(LoadResource(FindResource(E.Name, E.Type))), E.Data) << E.Name;
        EXPECT_EQ(SizeofResource(Res), E.Size) << E.Name;
    }
}

// The depth is read from the header at offset 28, because the decoded image may use another
// format. When the resource is missing the result is a null image and BitsPerPixel stays as it
// was, so callers set it beforehand.
QImage Picture(const char* Name, int& BitsPerPixel) {
    HRSRC Res = FindResource(Name, "BMP");
    if (!Res) return {};
    const unsigned char* P = Bytes(Res);
    BitsPerPixel = int(Field(P, 28, 2));
    return QImage::fromData(P, int(SizeofResource(Res)), "BMP");
}

TEST(EmbeddedPictures, StartGlyphHoldsTwoTicksOnOlive) {
    int Bits = 0;
    const QImage Glyph = Picture("STARTGLYPH", Bits);
    ASSERT_FALSE(Glyph.isNull());
    EXPECT_EQ(Glyph.size(), QSize(36, 18));
    EXPECT_EQ(Bits, 24);
    EXPECT_EQ(Glyph.pixel(0, 17), qRgb(127, 127, 0)); // the transparent colour

    // Enabled image on the left: green with a dark blue shadow. Disabled on the
    // right: white and grey only.
    auto Count = [&](int From, QRgb Colour) {
        // Scans one 18 by 18 half, columns From to From + 17. pixel() returns opaque alpha for
        // this picture, as qRgb() does, so whole values can be compared.
        int N = 0;
        for (int y = 0; y < 18; ++y)
            for (int x = From; x < From + 18; ++x)
                N += Glyph.pixel(x, y) == Colour;
        return N;
    };
    EXPECT_GT(Count(0, qRgb(0, 160, 0)), 20);
    EXPECT_GT(Count(0, qRgb(0, 0, 128)), 5);
    EXPECT_EQ(Count(18, qRgb(0, 160, 0)), 0);
    EXPECT_GT(Count(18, qRgb(255, 255, 255)), 5);
    EXPECT_GT(Count(18, qRgb(128, 128, 128)), 20);
}

// The picture for screens that scale by two: the same design on a grid twice as fine,
// so each colour covers about four times the pixels, and the same transparent colour.
TEST(EmbeddedPictures, StartGlyphAt2xIsTheSameDesignTwiceAsFine) {
    int Bits1 = 0, Bits2 = 0;
    const QImage One = Picture("STARTGLYPH", Bits1);
    const QImage Two = Picture("STARTGLYPH@2X", Bits2);
    ASSERT_FALSE(Two.isNull());
    EXPECT_EQ(Two.size(), One.size() * 2);
    EXPECT_EQ(Bits2, 24);
    EXPECT_EQ(Two.pixel(0, Two.height() - 1), One.pixel(0, One.height() - 1));

    auto Count = [](const QImage& Glyph, int Half, QRgb Colour) {
        // Half the width is 18 in the small picture and 36 in the large one, so Half picks the
        // matching image in both.
        const int w = Glyph.width() / 2;
        int N = 0;
        for (int y = 0; y < Glyph.height(); ++y)
            for (int x = Half * w; x < (Half + 1) * w; ++x)
                N += Glyph.pixel(x, y) == Colour;
        return N;
    };
    const QRgb Colours[] = {qRgb(0, 160, 0), qRgb(0, 0, 128), qRgb(255, 255, 255),
                            qRgb(128, 128, 128), qRgb(127, 127, 0)};
    for (int Half : {0, 1})
        for (QRgb C : Colours) {
            const int N1 = Count(One, Half, C), N2 = Count(Two, Half, C);
            if (N1 == 0) {
                EXPECT_EQ(N2, 0) << "image " << Half << " colour " << std::hex << C;
            } else {
                // Finer edges do not cover exactly four times the pixels, hence the margin: 20
                // pixels may become 60 to 100.
                EXPECT_GE(N2, 3 * N1) << "image " << Half << " colour " << std::hex << C;
                EXPECT_LE(N2, 5 * N1) << "image " << Half << " colour " << std::hex << C;
            }
        }
}

TEST(EmbeddedPictures, MainIconIs32By32In16Colours) {
    int Bits = 0;
    const QImage Icon = Picture("MAINICON", Bits);
    ASSERT_FALSE(Icon.isNull());
    EXPECT_EQ(Icon.size(), QSize(32, 32));
    EXPECT_EQ(Bits, 4);
    EXPECT_LE(Icon.colorCount(), 16);
    // colorCount() is 0 for an image without a palette, so this shows the icon was decoded as an
    // indexed one.
    EXPECT_GT(Icon.colorCount(), 0);
}

// The icons installed for the desktop are the main icon's design drawn at each size:
// only its colours (a scaled-up picture would blend them), the navy frame, the empty
// cell bottom right, and at 32 pixels the main icon itself. The window's own icon
// carries the smaller ones.
TEST(EmbeddedPictures, DesktopIconsAreTheMainIconDrawnAtEachSize) {
    int Bits = 0;
    // Everything compared below is brought to RGB32, so palette, PNG and pixmap images can be
    // matched pixel by pixel.
    const QImage Main = Picture("MAINICON", Bits).convertToFormat(QImage::Format_RGB32);
    const QList<QSize> WindowSizes = QApplication::windowIcon().availableSizes();
    const QRgb Navy = qRgb(0, 0, 128), Black = qRgb(0, 0, 0);
    const QSet<QRgb> Design = {
        Navy,           Black, qRgb(255, 255, 255), qRgb(128, 128, 128), qRgb(192, 192, 192),
        qRgb(255, 0, 0)};
    const struct {
        int Size;
        bool InWindowIcon;
    } Cases[] = {{16, true}, {24, true},  {32, true},  {48, true},
                 {64, true}, {128, true}, {256, false}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Size);
        // Read from the source tree at run time, not from the executable.
        const QString Path = QString(SOURCE_DIR "/resources/icons/icon-%1.png").arg(C.Size);
        const QImage File = QImage(Path).convertToFormat(QImage::Format_RGB32);
        ASSERT_FALSE(File.isNull()) << Path.toStdString();
        ASSERT_EQ(File.size(), QSize(C.Size, C.Size));
        QSet<QRgb> Seen;
        for (int y = 0; y < C.Size; ++y)
            for (int x = 0; x < C.Size; ++x)
                Seen.insert(File.pixel(x, y));
        // Set equality works both ways: no blended colour may appear, and none of the six may be
        // missing.
        EXPECT_TRUE(Seen == Design) << Seen.size() << " colours";
        EXPECT_EQ(File.pixel(0, 0), Navy);
        EXPECT_EQ(File.pixel(C.Size - 1, C.Size - 1), Navy);
        // Five sixths along is the middle of the last third, one sixth the middle of the first:
        // pixels 26 and 5 at size 32.
        EXPECT_EQ(File.pixel(C.Size * 5 / 6, C.Size * 5 / 6), Black) << "the empty cell";
        EXPECT_NE(File.pixel(C.Size / 6, C.Size / 6), Black) << "tile 1";
        if (C.Size == 32) {
            EXPECT_TRUE(File == Main) << "the main icon itself";
        }
        // Checked in both directions, so 256 must be absent from the window's icon.
        EXPECT_EQ(WindowSizes.contains(QSize(C.Size, C.Size)), C.InWindowIcon);
        if (C.InWindowIcon) {
            const QImage Shown = QApplication::windowIcon()
                                     .pixmap(QSize(C.Size, C.Size))
                                     .toImage()
                                     .convertToFormat(QImage::Format_RGB32);
            EXPECT_TRUE(Shown == File) << "the window's icon at this size";
        }
    }
}

} // namespace
