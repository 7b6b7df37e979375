#include "probe_image.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>

uint64_t Image::Hash() const {
    uint64_t h = 1469598103934665603ull; // FNV-1a
    auto mix = [&h](uint64_t v) { h = (h ^ v) * 1099511628211ull; };
    mix(static_cast<uint64_t>(width));
    mix(static_cast<uint64_t>(height));
    for (const Rgb& p : pixels)
        mix(static_cast<uint64_t>(p.R) << 16 | static_cast<uint64_t>(p.G) << 8 | p.B);
    return h;
}

void Image::WritePpm(const std::string& Path) const {
    std::ofstream f(Path, std::ios::binary);
    f << "P6\n" << width << " " << height << "\n255\n";
    for (const Rgb& p : pixels) {
        const char c[3] = {static_cast<char>(p.R), static_cast<char>(p.G), static_cast<char>(p.B)};
        f.write(c, 3);
    }
}

Image Image::ReadPpm(const std::string& Path) {
    std::ifstream f(Path, std::ios::binary);
    std::string magic;
    int w = 0, h = 0, maxval = 0;
    if (!(f >> magic >> w >> h >> maxval) || magic != "P6" || maxval != 255 || w <= 0 || h <= 0)
        return {};
    f.get(); // the one blank after the header
    Image img(w, h);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            char c[3];
            if (!f.read(c, 3)) return {};
            img.Set(x, y,
                    Rgb{static_cast<uint8_t>(c[0]), static_cast<uint8_t>(c[1]),
                        static_cast<uint8_t>(c[2])});
        }
    return img;
}

namespace {

// Our window's controls stand on a 252 x 285 panel, centred in the client area.
constexpr int OursPanelW = 252, OursPanelH = 285;
constexpr Point OursBoard{5, 40}; // the board panel's corner on that panel
constexpr int OursTile = 80;      // a 3 x 3 board
constexpr Rgb BoardGrey{128, 128, 128};

Point OursCell(const Image& Client, int Col, int Row) {
    const int ox = (Client.Width() - OursPanelW) / 2, oy = (Client.Height() - OursPanelH) / 2;
    return {ox + OursBoard.X + Col * OursTile + OursTile / 2,
            oy + OursBoard.Y + Row * OursTile + OursTile / 2};
}

struct Rect {
    int X0 = 0, Y0 = 0, X1 = -1, Y1 = -1; // inclusive
    bool Empty() const { return X1 < X0 || Y1 < Y0; }
};

// The smallest rectangle holding every pixel of the colour.
Rect BoundsOf(const Image& I, Rgb C) {
    Rect r{I.Width(), I.Height(), -1, -1};
    for (int y = 0; y < I.Height(); y++)
        for (int x = 0; x < I.Width(); x++)
            if (I.At(x, y) == C) {
                r.X0 = std::min(r.X0, x);
                r.Y0 = std::min(r.Y0, y);
                r.X1 = std::max(r.X1, x);
                r.Y1 = std::max(r.Y1, y);
            }
    return r;
}

// The hole in a frame of the colour: the rows and columns that cross it meet the
// colour only at the frame's two sides, far less than those that run along the frame.
Rect InsideFrame(const Image& I, Rgb Frame) {
    std::vector<int> rows(static_cast<size_t>(I.Height())), cols(static_cast<size_t>(I.Width()));
    for (int y = 0; y < I.Height(); y++)
        for (int x = 0; x < I.Width(); x++)
            if (I.At(x, y) == Frame) {
                rows[static_cast<size_t>(y)]++;
                cols[static_cast<size_t>(x)]++;
            }
    auto hole = [](const std::vector<int>& counts, int& From, int& To) {
        const int most = *std::max_element(counts.begin(), counts.end());
        const int n = static_cast<int>(counts.size());
        int first = 0, last = n - 1;
        while (first < n && counts[static_cast<size_t>(first)] * 2 < most)
            first++; // before
        while (last >= 0 && counts[static_cast<size_t>(last)] * 2 < most)
            last--; // after
        From = first;
        while (From <= last && counts[static_cast<size_t>(From)] * 2 >= most)
            From++;
        To = last;
        while (To >= From && counts[static_cast<size_t>(To)] * 2 >= most)
            To--;
    };
    Rect r;
    if (rows.empty() || cols.empty()) return r;
    hole(rows, r.Y0, r.Y1);
    hole(cols, r.X0, r.X1);
    return r;
}

// In an N x N grid over the rectangle: the centre of a tile beside the one empty cell
// (a cell all of one colour, of the colour given when there is one), taking the tile
// above it first, then left, right, below. Nothing when no single empty cell is seen.
std::optional<Point> BesideEmptyCell(const Image& I, Rect Board, int N,
                                     std::optional<Rgb> Colour = std::nullopt) {
    if (Board.Empty() || N < 2) return std::nullopt;
    const double cw = (Board.X1 - Board.X0 + 1) / static_cast<double>(N);
    const double ch = (Board.Y1 - Board.Y0 + 1) / static_cast<double>(N);
    auto centre = [&](int Col, int Row) {
        return Point{Board.X0 + static_cast<int>((Col + 0.5) * cw),
                     Board.Y0 + static_cast<int>((Row + 0.5) * ch)};
    };
    auto plain = [&](int Col, int Row) {
        const Point c = centre(Col, Row);
        const int rx = static_cast<int>(cw * 0.35), ry = static_cast<int>(ch * 0.35);
        const Rgb first = I.At(c.X, c.Y);
        if (Colour && first != *Colour) return false;
        for (int y = c.Y - ry; y <= c.Y + ry; y++)
            for (int x = c.X - rx; x <= c.X + rx; x++)
                if (!I.Inside(x, y) || I.At(x, y) != first) return false;
        return true;
    };
    std::optional<Point> empty;
    for (int row = 0; row < N; row++)
        for (int col = 0; col < N; col++)
            if (plain(col, row)) {
                if (empty) return std::nullopt; // two plain cells: not a board we know
                empty = Point{col, row};
            }
    if (!empty) return std::nullopt;
    const Point steps[] = {{0, -1}, {-1, 0}, {1, 0}, {0, 1}};
    for (const Point& s : steps) {
        const int col = empty->X + s.X, row = empty->Y + s.Y;
        if (col >= 0 && row >= 0 && col < N && row < N) return centre(col, row);
    }
    return std::nullopt;
}

} // namespace

bool OursDealt(const Image& Client) {
    // Before the deal the template tile alone stands in the top-left corner of a grey
    // board; after it, the first start's board has tiles on every cell but (1, 2).
    const Point tile = OursCell(Client, 1, 0), empty = OursCell(Client, 1, 2);
    if (!Client.Inside(tile.X, tile.Y) || !Client.Inside(empty.X, empty.Y)) return false;
    // The middle of a tile may be its caption, so a little to its side.
    return Client.At(tile.X + 20, tile.Y) != BoardGrey &&
           Client.At(empty.X + 20, empty.Y) == BoardGrey;
}

std::optional<Point> ClickPoint(const std::string& Mode, const Image& Client) {
    if (Mode.rfind("fixed:", 0) == 0) {
        Point p;
        if (std::sscanf(Mode.c_str() + 6, "%d,%d", &p.X, &p.Y) != 2) return std::nullopt;
        return p;
    }
    if (Mode == "ours") return OursCell(Client, 1, 1);
    int n = 0;
    // A 3D-look board whose tiles have white upper-left edges: they span the board.
    if (std::sscanf(Mode.c_str(), "sgt:%d", &n) == 1)
        return BesideEmptyCell(Client, BoundsOf(Client, Rgb{255, 255, 255}), n);
    // A board of pictures inside a dark grey frame; a picture may hold a plain patch,
    // so the empty cell is known by its light grey too.
    if (std::sscanf(Mode.c_str(), "taquin:%d", &n) == 1)
        return BesideEmptyCell(Client, InsideFrame(Client, Rgb{76, 76, 76}), n, Rgb{204, 204, 204});
    return std::nullopt;
}
