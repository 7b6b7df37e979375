#pragma once
// Pictures of a window as the probe takes them, and what it reads from them: whether
// our board has been dealt and where to click so that a tile moves.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct Rgb {
    uint8_t R = 0, G = 0, B = 0;
    bool operator==(const Rgb&) const = default;
};

struct Point {
    int X = 0, Y = 0;
};

class Image {
  public:
    Image() = default;
    Image(int W, int H) : width(W), height(H), pixels(static_cast<size_t>(W) * H) {}

    bool Empty() const { return pixels.empty(); }
    int Width() const { return width; }
    int Height() const { return height; }
    Rgb At(int X, int Y) const { return pixels[Index(X, Y)]; }
    void Set(int X, int Y, Rgb C) { pixels[Index(X, Y)] = C; }
    bool Inside(int X, int Y) const { return X >= 0 && Y >= 0 && X < width && Y < height; }
    uint64_t Hash() const;
    void WritePpm(const std::string& Path) const;
    static Image ReadPpm(const std::string& Path);

  private:
    size_t Index(int X, int Y) const { return static_cast<size_t>(Y) * width + X; }
    int width = 0, height = 0;
    std::vector<Rgb> pixels;
};

// True once our window shows a dealt 3 x 3 board rather than the lone template tile.
bool OursDealt(const Image& Client);

// Where to press so that a tile moves, by the program's kind:
//   "fixed:X,Y"  that point;
//   "ours"       our first board's tile 8, which has the empty cell below it;
//   "sgt:N"      a tile beside the empty cell of an N x N board of raised tiles;
//   "taquin:N"   a tile beside the empty cell of an N x N board in a dark frame.
// The tile taken is the one above the empty cell, else left, right or below it.
std::optional<Point> ClickPoint(const std::string& Mode, const Image& Client);
