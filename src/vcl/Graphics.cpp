#include "vcl/Graphics.h"

#include <cmath>

namespace {
// Relative luminance of an sRGB colour: each channel linearised, then weighted as the eye is.
double Luminance(TColor C) {
    auto channel = [](unsigned Value) {
        const double c = Value / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel((C >> 16) & 0xFF) + 0.7152 * channel((C >> 8) & 0xFF) +
           0.0722 * channel(C & 0xFF);
}

// What the guidelines ask of text in a normal size.
constexpr double ReadableContrast = 4.5;
} // namespace

double ContrastRatio(TColor A, TColor B) {
    const double a = Luminance(A), b = Luminance(B);
    return a > b ? (a + 0.05) / (b + 0.05) : (b + 0.05) / (a + 0.05);
}

TColor ReadableTextColor(TColor Text, TColor Face, TColor Fallback) {
    if (ContrastRatio(Text, Face) >= ReadableContrast) return Text;
    if (ContrastRatio(Fallback, Face) >= ReadableContrast) return Fallback;
    // One of the two always reaches 4.5 to 1: they meet at about 4.58 on a mid grey.
    return ContrastRatio(clWhite, Face) >= ContrastRatio(clBlack, Face) ? clWhite : clBlack;
}
