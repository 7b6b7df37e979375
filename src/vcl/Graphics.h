#pragma once
// Colours, fonts and pictures as the controls use them.
#include "vcl/Classes.h"
#include <cstdint>

// 0xRRGGBB, or one of the system colours below.
using TColor = std::uint32_t;
constexpr TColor clBlack = 0x000000;
constexpr TColor clRed = 0xFF0000;
constexpr TColor clGray = 0x808080;
constexpr TColor clBtnFace = 0xFF000000u;    // the desktop's button face
constexpr TColor clWindowText = 0xFF000001u; // the desktop's window text
constexpr TColor clWhite = 0xFFFFFF;

// The contrast of two plain colours (0xRRGGBB) as the accessibility guidelines reckon it:
// (L1 + 0.05) / (L2 + 0.05) of their relative luminances, from 1 to 21.
double ContrastRatio(TColor A, TColor B);
// The colour that text meant to be Text is drawn in on Face (plain colours): Text itself
// where it reads there (4.5 to 1), else Fallback (the desktop's own text colour for that
// face) where that does, else white or black, whichever stands out more.
TColor ReadableTextColor(TColor Text, TColor Face, TColor Fallback);

enum TFontStyle : unsigned { fsNone = 0, fsBold = 1 };

struct TFont {
    String Name = "System";
    int Height = 13; // character height in pixels
    TColor Color = clWindowText;
    unsigned Style = fsNone;
    bool operator==(const TFont&) const = default;
};

struct TPoint {
    int X = 0;
    int Y = 0;
    bool operator==(const TPoint&) const = default;
};

// A rectangle by its edges: Right and Bottom lie just outside it.
struct TRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    bool operator==(const TRect&) const = default;
};
