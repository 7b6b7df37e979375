#include "Slide1.h"

#include "Ini_U.h"
#include "vcl/MMSystem.h"
#include "vcl/Resources.h"
#include "vcl/Translate.h"
#include "vcl/Windows.h"

#include <algorithm>
#include <climits>
#include <cstring>

TSlideWindow* SlideWindow = nullptr;
std::uint32_t RandomState = 0;

namespace {

const TPoint FreeSlot{1, 1}; // no cell has X = 1: cells lie on multiples of the tile size
const TPoint ParkedTile{-150, -150};

// The layout: the button row with the move counter above the board, on a panel that fills
// the window's client area.
constexpr int LayoutWidth = 252;
constexpr int LayoutHeight = 285;
constexpr int ButtonHeight = 30;
constexpr int BoardTop = 40;
// A tile's side until the board is laid out: the largest board's.
constexpr int FirstTileSide = TSlideWindow::BoardPixels / TSlideWindow::MaxSize;

constexpr int DefaultSize = 3;
// The tiles are made this long after start-up, so that the window shows first.
constexpr int TileSetDelayMs = 500;
// The deal's generator: x' = x * DealMultiplier + 1, modulo 2^32.
constexpr std::uint32_t DealMultiplier = 134775813u;

String TileName(int k) {
    return "Btn" + IntToStr(k);
}

// A cell's place as a screen reader says it, counted from 1.
String PlaceName(int Row, int Column) {
    return Format(Translate("SlideWindow", "row %1, column %2"),
                  {IntToStr(Row + 1), IntToStr(Column + 1)});
}

} // namespace

// ---------------------------------------------------------------------------------
// The window's layout: every control where the player expects it.

TSlideWindow::TSlideWindow(TComponent* AOwner) : TForm(AOwner) {
    Name = "SlideWindow";
    BuildLayout();
}

void TSlideWindow::BuildLayout() {
    Caption = Translate("SlideWindow", "Slide Puzzle");
    ClientWidth = LayoutWidth;
    ClientHeight = LayoutHeight;
    Color = clBlack;
    Font = TFont{"System", 13, clWindowText, fsNone};
    KeyPreview = true;
    OnCreate = [this](TObject* s) { FormCreate(s); };
    OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
    OnDestroy = [this](TObject* s) { FormDestroy(s); };
    OnKeyPress = [this](TObject* s, char& k) { FormKeyPress(s, k); };
    OnKeyDown = [this](TObject* s, WORD& k, TShiftState sh) { FormKeyDown(s, k, sh); };
    OnResize = [this](TObject* s) { FormResize(s); };

    // The popup menu: six sizes, two inert items and the sound switch.
    PopupMenu1 = new TPopupMenu(this);
    PopupMenu1->Name = "PopupMenu1";
    auto item = [this](const char* name, const String& caption, int tag, bool checked,
                       void (TSlideWindow::*handler)(TObject*)) {
        auto* m = new TMenuItem(this);
        m->Name = name;
        m->Caption = caption;
        m->Tag = tag;
        m->Checked = checked;
        m->OnClick = [this, handler](TObject* s) { (this->*handler)(s); };
        PopupMenu1->Add(m);
        return m;
    };
    N3x3 = item("N3x3", Translate("SlideWindow", "&3x3"), 3, false, &TSlideWindow::N3x3Click);
    N4x4 = item("N4x4", Translate("SlideWindow", "&4x4"), 4, false, &TSlideWindow::N3x3Click);
    N5x5 = item("N5x5", Translate("SlideWindow", "&5x5"), 5, false, &TSlideWindow::N3x3Click);
    N6x6 = item("N6x6", Translate("SlideWindow", "&6x6"), 6, false, &TSlideWindow::N3x3Click);
    N7x7 = item("N7x7", Translate("SlideWindow", "&7x7"), 7, false, &TSlideWindow::N3x3Click);
    N8x8 = item("N8x8", Translate("SlideWindow", "&8x8"), 8, false, &TSlideWindow::N3x3Click);
    Save2 = item("Save2", Translate("SlideWindow", "&Save"), 0, false, &TSlideWindow::Save1Click);
    //: A menu item: open a saved game (the verb).
    Open1 = item("Open1", Translate("SlideWindow", "Open", "menu item"), 0, false,
                 &TSlideWindow::Open1Click);
    Sound1 = item("Sound1", Translate("SlideWindow", "Sound"), 0, true, &TSlideWindow::Sound1Click);
    // The sizes and the sound switch are ticked or not; Save and Open are commands.
    for (TMenuItem* m : {N3x3, N4x4, N5x5, N6x6, N7x7, N8x8, Sound1})
        m->CheckItem = true;
    PopupMenu = PopupMenu1;

    Panel1 = new TPanel(this);
    Panel1->Name = "Panel1";
    Panel1->Parent = this;
    Panel1->SetBounds(0, 0, LayoutWidth, LayoutHeight);
    Panel1->Caption = " ";

    BitBtn1 = new TBitBtn(this);
    BitBtn1->Name = "BitBtn1";
    BitBtn1->Parent = Panel1;
    BitBtn1->SetBounds(5, 5, 75, ButtonHeight);
    //: The button that deals the tiles for a new game (the verb). At most about 39 pixels
    //: of text beside its picture: "make test" measures it (test_translate).
    BitBtn1->Caption = Translate("SlideWindow", "Start", "button that deals");
    BitBtn1->LoadGlyph("STARTGLYPH", 2);
    BitBtn1->SetTabOrder(0);
    BitBtn1->OnClick = [this](TObject* s) { ScrambleBtnClick(s); };

    BitBtn2 = new TBitBtn(this);
    BitBtn2->Name = "BitBtn2";
    BitBtn2->Parent = Panel1;
    BitBtn2->SetBounds(88, 5, 75, ButtonHeight);
    //: The button that opens the menu of board sizes and sound. At most about 59 pixels of
    //: text: "make test" measures it (test_translate).
    BitBtn2->Caption = Translate("SlideWindow", "Options", "button that opens the menu");
    BitBtn2->SetTabOrder(1);
    BitBtn2->OnClick = [this](TObject* s) { BitBtn2Click(s); };

    // The move counter: red digits in a sunken black box.
    Panel3 = new TPanel(this);
    Panel3->Name = "Panel3";
    Panel3->Parent = Panel1;
    Panel3->SetBounds(170, 5, 75, ButtonHeight);
    Panel3->Caption = "0";
    Panel3->SetBevelInner(bvLowered);
    Panel3->SetBevelOuter(bvLowered);
    Panel3->Color = clBlack;
    Panel3->Font = TFont{"Arial Narrow", 19, clRed, fsNone};
    Panel3->AccessibleRole = arLabel;
    Panel3->OnGetAccessibleName = [this](TObject* s, String& t) { Panel3GetAccessibleName(s, t); };

    BtnPanel = new TPanel(this);
    BtnPanel->Name = "BtnPanel";
    BtnPanel->Parent = Panel1;
    BtnPanel->SetBounds(5, BoardTop, BoardPixels, BoardPixels);
    BtnPanel->Caption = " ";
    BtnPanel->SetBevelOuter(bvNone);
    BtnPanel->Color = clGray;
    BtnPanel->AccessibleName = Translate("SlideWindow", "Board");
    // To a screen reader the board is a table of n x n cells: the tiles, and the empty cell.
    BtnPanel->AccessibleRole = arGrid;
    BtnPanel->OnGetAccessibleEmptyCell = [this](TObject* s, int r, int c, String& n, String& d) {
        BtnPanelGetAccessibleEmptyCell(s, r, c, n, d);
    };

    // Tile 1, the template of all the others.
    Btn1 = new TPanel(this);
    Btn1->Name = "Btn1";
    Btn1->Parent = BtnPanel;
    Btn1->SetBounds(0, 0, FirstTileSide, FirstTileSide);
    Btn1->Caption = "1";
    Btn1->Font = TFont{"Arial", 15, clBlack, fsBold};
    Btn1->OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
        Btn1MouseDown(s, b, sh, x, y);
    };
    // To a screen reader a tile is a button named by its number, described by its place.
    Btn1->AccessibleRole = arButton;
    Btn1->OnGetAccessibleDescription = [this](TObject* s, String& t) {
        Btn1GetAccessibleDescription(s, t);
    };

    Timer1 = new TTimer(this);
    Timer1->Name = "Timer1";
    Timer1->Enabled = false;
    Timer1->Interval = TileSetDelayMs;
    Timer1->OnTimer = [this](TObject* s) { Timer1Timer(s); };
}

// ---------------------------------------------------------------------------------
// Small handlers of the window.

void TSlideWindow::BitBtn2Click(TObject*) {
    // The menu hangs from the button's bottom-left corner.
    TPoint p = BitBtn2->ClientToScreen(TPoint{0, ButtonHeight});
    PopupMenu1->Popup(p.X, p.Y);
}

void TSlideWindow::Sound1Click(TObject*) {
    Sound1->Checked = !Sound1->Checked;
}

void TSlideWindow::Save1Click(TObject*) {}

void TSlideWindow::Open1Click(TObject*) {}

void TSlideWindow::FormResize(TObject*) {
    Panel1->Top = ClientHeight / 2 - Panel1->Height / 2;
    Panel1->Left = ClientWidth / 2 - Panel1->Width / 2;
}

// ---------------------------------------------------------------------------------
// Board set-up, deal and solved check.

void TSlideWindow::MakeArray(int n) {
    // A size that cannot be recorded is reported, and the board is built all the same:
    // the game stays playable where its settings cannot be kept.
    try {
        WriteSettingInt("Options", "Slide Size", n);
    } catch (...) {
        Application->HandleException(this);
    }
    TileCount = n * n - 1;
    const int s = BoardPixels / n;
    for (int i = 0; i < ComponentCount(); i++) {
        auto* tile = dynamic_cast<TPanel*>(Components(i));
        if (tile && tile->GetParent() == BtnPanel) {
            tile->Width = s;
            tile->Height = s;
        }
    }
    for (int row = 0; row < n; row++)
        for (int col = 0; col < n; col++)
            HomeCells.at(static_cast<size_t>(row * n + col)) = CellCorner(row, col, s);
    BtnPanel->SetAccessibleGrid(n, n);
    ScrambleBtnClick(this);
}

void TSlideWindow::ScrambleBtnClick(TObject* Sender) {
    // Before the start-up has read the settings there are no tiles and no size: a press
    // of Start (by the mouse or a screen reader) deals nothing, says nothing, plays nothing.
    if (!SettingsRead && Sender != this) return;
    Panel3->Tag = 0;
    Panel3->Caption = "0";
    BtnPanel->Visible = false;
    Busy = true;

    // Deal every cell into a random slot; tile k takes slot k - 1 and the cell left in
    // the last slot stays empty.
    std::array<TPoint, CellSlots> slots;
    slots.fill(FreeSlot);
    for (int i = 0; i <= TileCount; i++) {
        int r = DrawRandom(TileCount + 1);
        while (slots.at(static_cast<size_t>(r)).X != FreeSlot.X)
            r = DrawRandom(TileCount + 1);
        slots.at(static_cast<size_t>(r)) = HomeCells.at(static_cast<size_t>(i));
    }
    MakeDealSolvable(slots);

    for (int k = 1; k <= MaxTiles; k++) {
        auto* tile = dynamic_cast<TPanel*>(FindComponent(TileName(k)));
        if (!tile) continue;
        if (k > TileCount) {
            tile->Left = ParkedTile.X;
            tile->Top = ParkedTile.Y;
        } else {
            tile->Left = slots.at(static_cast<size_t>(k - 1)).X;
            tile->Top = slots.at(static_cast<size_t>(k - 1)).Y;
        }
    }

    Busy = false;
    BtnPanel->Visible = true;
    // Start's deal is announced; the one at start-up is not, while the window itself is
    // being read out, and a new size announces its own.
    if (Sender != this) AnnounceDeal();
    CheckForWin();
    PlayWave("click");
}

void TSlideWindow::AnnounceDeal() {
    Announce([this] {
        const String n = IntToStr(BtnPanel->AccessibleRows());
        return Format(Translate("SlideWindow", "New %1 by %1 board"), {n});
    });
}

// Half of all random arrangements cannot be solved. Exchanging the two highest tiles
// flips the parity, so an unsolvable deal becomes a solvable one and every other tile,
// and the empty cell, stays where the draws put it.
void TSlideWindow::MakeDealSolvable(std::array<TPoint, CellSlots>& Slots) const {
    if (TileCount < 3) return; // no board of 3 x 3 or more set up yet
    const int cellCount = TileCount + 1;
    int n = 1;
    while (n * n < cellCount)
        n++;
    if (n * n != cellCount) return;

    std::array<int, MaxSize * MaxSize> cells{}; // tile on each cell, 0 for the empty one
    for (int k = 1; k <= cellCount; k++) {
        int row = 0, column = 0;
        if (!CellOf(Slots.at(static_cast<size_t>(k - 1)), row, column)) return;
        cells.at(static_cast<size_t>(row * n + column)) = k == cellCount ? 0 : k;
    }
    if (!IsSolvable(cells.data(), n))
        std::swap(Slots.at(static_cast<size_t>(TileCount - 2)),
                  Slots.at(static_cast<size_t>(TileCount - 1)));
}

bool IsSolvable(const int* Cells, int n) {
    const int cellCount = n * n;
    int inversions = 0;
    int emptyRow = 0;
    for (int i = 0; i < cellCount; i++) {
        if (Cells[i] == 0) {
            emptyRow = i / n;
            continue;
        }
        for (int j = i + 1; j < cellCount; j++)
            if (Cells[j] != 0 && Cells[j] < Cells[i]) inversions++;
    }
    // On an odd width every move keeps the parity of the inversions. On an even width
    // a vertical move flips it and moves the empty cell one row, so the sum of the
    // two is what stays; solved has no inversion and the empty cell in the last row.
    if (n % 2 == 1) return inversions % 2 == 0;
    return (inversions + (n - 1 - emptyRow)) % 2 == 0;
}

void TSlideWindow::CheckForWin() {
    int count = 0;
    for (int k = 1; k <= TileCount; k++) {
        auto* tile = dynamic_cast<TPanel*>(FindComponent(TileName(k)));
        if (!tile || tile->GetParent() != BtnPanel) continue;
        if (tile->Tag < 0 || tile->Tag >= static_cast<int>(HomeCells.size())) continue;
        const TPoint home = HomeCells[static_cast<size_t>(tile->Tag)];
        if (tile->Left == home.X && tile->Top == home.Y) count++;
    }
    if (count == TileCount) {
        PlayWave("win");
        Busy = true;
        const int moves = Panel3->Tag;
        Announce(
            [moves] { return Translate("SlideWindow", "Solved in %n move(s)", nullptr, moves); });
    }
}

void TSlideWindow::CreateTileSet() {
    for (int k = 2; k <= MaxTiles; k++) {
        auto* tile = new TPanel(this); // owned by the window
        LastTile = tile;
        tile->Parent = BtnPanel;
        tile->Caption = IntToStr(k);
        tile->Width = FirstTileSide;
        tile->Height = FirstTileSide;
        tile->Tag = k - 1;
        tile->Color = Btn1->Color;
        tile->Font = Btn1->Font;
        tile->Name = TileName(k);
        tile->OnMouseDown = Btn1->OnMouseDown;
        tile->AccessibleRole = Btn1->AccessibleRole;
        tile->OnGetAccessibleDescription = Btn1->OnGetAccessibleDescription;
    }
}

void TSlideWindow::FreeTileSet() {
    FreeAndNil(LastTile);
    for (int k = 2; k <= MaxTiles; k++) {
        auto* tile = dynamic_cast<TPanel*>(FindComponent(TileName(k)));
        delete tile;
    }
}

int TSlideWindow::DrawRandom(int Range) {
    RandomState = RandomState * DealMultiplier + 1u;
    const std::uint64_t product =
        static_cast<std::uint64_t>(RandomState) * static_cast<std::uint32_t>(Range);
    return static_cast<int>(product >> 32);
}

void TSlideWindow::SeedRandom() {
    SYSTEMTIME t;
    GetSystemTime(t);
    RandomState = ((static_cast<std::uint32_t>(t.wHour) * 60 + t.wMinute) * 60 + t.wSecond) * 1000 +
                  t.wMilliseconds;
}

// ---------------------------------------------------------------------------------
// Moves and the move counter.

bool TSlideWindow::PositionIsVacant(TPoint P) {
    return TileAt(P) == nullptr;
}

TPoint TSlideWindow::CellCorner(int Row, int Column, int Size) {
    return TPoint{Column * Size, Row * Size};
}

bool TSlideWindow::CellOf(TPoint P, int& Row, int& Column) const {
    if (TileCount < 3) return false; // no board set up yet
    const TPoint last = HomeCells.at(static_cast<size_t>(TileCount));
    const int s = HomeCells[1].X; // cell 1 lies one tile size to the right of cell 0
    // Checked before dividing: a division truncates towards zero.
    if (s <= 0 || P.X < 0 || P.Y < 0 || P.X > last.X || P.Y > last.Y) return false;
    Row = P.Y / s;
    Column = P.X / s;
    return true;
}

bool TSlideWindow::OnGrid(TPoint P) const {
    int row = 0, column = 0;
    return CellOf(P, row, column);
}

void TSlideWindow::Btn1MouseDown(TObject* Sender, TMouseButton Button, TShiftState, int, int) {
    auto* tile = dynamic_cast<TPanel*>(Sender);
    if (Busy || !tile || Button != mbLeft) return;
    if (tile->Tag < 0 || tile->Tag >= TileCount) return; // a tile parked off a smaller board

    const int L = tile->Left, T = tile->Top, W = tile->Width, H = tile->Height;
    // Only onto the grid: the places beyond its edges are always vacant.
    auto vacantCell = [this](TPoint P) { return OnGrid(P) && PositionIsVacant(P); };
    const bool up = vacantCell(TPoint{L, T - H});
    const bool down = vacantCell(TPoint{L, T + H});
    const bool left = vacantCell(TPoint{L - W, T});
    const bool right = vacantCell(TPoint{L + W, T});

    if (up) tile->Top = T - H;
    if (down) tile->Top = T + H;
    if (left) tile->Left = L - W;
    if (right) tile->Left = L + W;

    if (up || down || left || right) {
        // Worded only for a screen reader: a move is the hot path of a game.
        Announce([&] {
            int row = 0, column = 0;
            CellOf(TPoint{tile->Left, tile->Top}, row, column);
            return String(tile->Caption) + ", " + PlaceName(row, column);
        });
        AddMove();
        CheckForWin();
    }
}

void TSlideWindow::AddMove() {
    PlayWave("click");
    if (Panel3->Tag < INT_MAX) Panel3->Tag = Panel3->Tag + 1; // a count cannot wrap
    Panel3->Caption = IntToStr(Panel3->Tag);
}

void TSlideWindow::FormKeyPress(TObject*, char& Key) {
    if (Key != 'D') return;
    Busy = false;
    Panel3->Tag = 0;
    Panel3->Caption = "0";
    Announce([this] { return Panel3->GetAccessibleName(); });
}

// The arrows slide the tile that lies beyond the empty cell, seen from the arrow's
// point, in the arrow's direction: Left takes the tile right of the empty cell, Up the
// one below it. It is the same move as a left press on that tile.
void TSlideWindow::FormKeyDown(TObject*, WORD& Key, TShiftState) {
    int dx = 0, dy = 0;
    switch (Key) {
    case VK_LEFT:
        dx = 1;
        break;
    case VK_RIGHT:
        dx = -1;
        break;
    case VK_UP:
        dy = 1;
        break;
    case VK_DOWN:
        dy = -1;
        break;
    default:
        return;
    }
    Key = 0; // an arrow never moves the focus between the buttons
    // A hidden board (a size change that failed to record the size) takes no presses.
    if (TPanel* tile = BtnPanel->Visible ? TileBesideEmptyCell(dx, dy) : nullptr)
        Btn1MouseDown(tile, mbLeft, ssLeft, tile->Width / 2, tile->Height / 2);
}

TPanel* TSlideWindow::TileAt(TPoint P) {
    for (int i = 0; i < ComponentCount(); i++) {
        auto* tile = dynamic_cast<TPanel*>(Components(i));
        if (tile && tile->GetParent() == BtnPanel && tile->Left == P.X && tile->Top == P.Y)
            return tile;
    }
    return nullptr;
}

// The tile Dx cells right and Dy cells down of the empty cell, if the grid has one there.
TPanel* TSlideWindow::TileBesideEmptyCell(int Dx, int Dy) {
    const int s = Btn1->Width;
    for (int i = 0; i <= TileCount; i++) {
        const TPoint cell = HomeCells.at(static_cast<size_t>(i));
        if (!PositionIsVacant(cell)) continue;
        const TPoint beside{cell.X + Dx * s, cell.Y + Dy * s};
        return OnGrid(beside) ? TileAt(beside) : nullptr;
    }
    return nullptr;
}

// What a screen reader says of a tile's place and of the counter; asked for only while
// one listens.
void TSlideWindow::Btn1GetAccessibleDescription(TObject* Sender, String& Text) {
    auto* tile = dynamic_cast<TPanel*>(Sender);
    int row = 0, column = 0;
    // A parked tile has no place on the board.
    if (tile && CellOf(TPoint{tile->Left, tile->Top}, row, column)) Text = PlaceName(row, column);
}

void TSlideWindow::Panel3GetAccessibleName(TObject*, String& Text) {
    Text = Format(Translate("SlideWindow", "Moves: %1"), {Text}); // the caption's digits
}

void TSlideWindow::BtnPanelGetAccessibleEmptyCell(TObject*, int Row, int Column, String& Name,
                                                  String& Description) {
    //: A screen reader's name for the board's one empty cell (an adjective, of a cell).
    Name = Translate("SlideWindow", "empty", "the empty cell");
    Description = PlaceName(Row, Column);
}

// ---------------------------------------------------------------------------------
// Board size.

void TSlideWindow::N3x3Click(TObject* Sender) {
    for (int i = 0; i < ComponentCount(); i++) {
        auto* m = dynamic_cast<TMenuItem*>(Components(i));
        if (m && m->Tag >= MinSize) m->Checked = false; // the size items
    }
    auto* chosen = dynamic_cast<TMenuItem*>(Sender);
    if (!chosen) return;
    chosen->Checked = true;
    const int n = chosen->Tag;
    if (n < MinSize || n > MaxSize) return;

    // The size in play, read from the board itself.
    if (BtnPanel->Width / n == Btn1->Width) return;

    BtnPanel->Visible = false;
    Application->ProcessMessages(); // repaint without the board before rebuilding it
    MakeArray(n);
    BtnPanel->Visible = true;
    AnnounceDeal();
    PlayWave("click");

    const int w = n * Btn1->Width;
    MoveWindow(BtnPanel, Panel1->Width / 2 - w / 2, BoardTop, w, w, true);
}

// ---------------------------------------------------------------------------------
// Start-up and shut-down.

void TSlideWindow::FormCreate(TObject*) {
    Timer1->Enabled = true;
}

void TSlideWindow::Timer1Timer(TObject*) {
    Timer1->Enabled = false;
    CreateTileSet();
    Busy = true;
    Sound1->Checked = ReadSettingBool("Options", "SlideSound", true);
    int size = ReadSettingInt("Options", "Slide Size", DefaultSize);
    if (size < MinSize || size > MaxSize) size = DefaultSize;
    MakeArray(size);
    TMenuItem* const sizeItems[] = {N3x3, N4x4, N5x5, N6x6, N7x7, N8x8};
    sizeItems[size - MinSize]->Checked = true;
    LoadWindowPos(this, true);
    SettingsRead = true;
    SeedRandom();
}

void TSlideWindow::FormClose(TObject*, TCloseAction& Action) {
    // Closed before the start-up has read the settings, the window holds only the
    // layout's defaults: they must not replace the player's, and the start-up must not
    // run after the close.
    if (!SettingsRead) {
        Timer1->Enabled = false;
        Action = caFree;
        return;
    }
    // The close's keys go to the file together, in one write.
    TSettingsBatch batch;
    WriteSettingBool("Options", "SlideSound", Sound1->Checked);
    // Without a window system the window stood nowhere: keep the place the player had.
    if (Screen->HasWindowSystem()) SaveWindowPos(this, true);
    batch.Commit();
    Action = caFree;
}

void TSlideWindow::FormDestroy(TObject*) {
    FreeTileSet();
}

// ---------------------------------------------------------------------------------
// Sound cues.

void PlayWave(const String& Name) {
    if (!SlideWindow || !SlideWindow->Sound1->Checked) return;
    char buffer[80];
    const size_t length = std::min(Name.size(), sizeof buffer - 1);
    std::memcpy(buffer, Name.data(), length);
    buffer[length] = '\0';
    HRSRC res = FindResource(buffer, "wave");
    HGLOBAL handle = LoadResource(res);
    sndPlaySound(LockResource(handle), SND_ASYNC | SND_MEMORY);
}
