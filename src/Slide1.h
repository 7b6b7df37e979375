#pragma once
// The puzzle window: its controls and menu, the board and its moves, the start-up
// and shut-down, and the routine that plays the sound cues.
#include "vcl/Controls.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/Menus.h"
#include "vcl/Windows.h"
#include <array>
#include <cstddef>
#include <cstdint>

class TSlideWindow : public TForm {
  public:
    // The board's rules: n x n cells, n from MinSize to MaxSize, on a square of BoardPixels
    // pixels. Every tile of the largest board is made once; a smaller board parks the rest.
    static constexpr int MinSize = 3;
    static constexpr int MaxSize = 8;
    static constexpr int BoardPixels = 240;
    static constexpr int MaxTiles = MaxSize * MaxSize - 1;

    explicit TSlideWindow(TComponent* AOwner);

    // Designed components, owned by the window.
    TPopupMenu* PopupMenu1; // the Options menu
    TMenuItem* N3x3;        // the six sizes, 3x3 to 8x8, all handled by N3x3Click
    TMenuItem* N4x4;
    TMenuItem* N5x5;
    TMenuItem* N6x6;
    TMenuItem* N7x7;
    TMenuItem* N8x8;
    TMenuItem* Sound1; // the sound switch, ticked while on
    TMenuItem* Save2;  // "&Save", an item that does nothing
    TMenuItem* Open1;  // "Open", an item that does nothing
    TPanel* Panel1;    // the outer panel holding everything else
    TBitBtn* BitBtn1;  // "Start": deals a new board
    TBitBtn* BitBtn2;  // "Options": opens PopupMenu1
    TPanel* Panel3;    // the move counter; the count is its Tag
    TPanel* BtnPanel;  // the board the tiles stand on
    TPanel* Btn1;      // tile 1, the template every other tile is made from
    TTimer* Timer1;    // the start-up delay: the slow part runs on its first tick

    // Event handlers.
    void Btn1MouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void ScrambleBtnClick(TObject* Sender);
    void FormCreate(TObject* Sender);
    void N3x3Click(TObject* Sender); // every size item, not only 3x3
    void FormKeyPress(TObject* Sender, char& Key);
    void FormKeyDown(TObject* Sender, WORD& Key, TShiftState Shift);
    void Btn1GetAccessibleDescription(TObject* Sender, String& Text);
    void Panel3GetAccessibleName(TObject* Sender, String& Text);
    void BtnPanelGetAccessibleEmptyCell(TObject* Sender, int Row, int Column, String& Name,
                                        String& Description);
    void Save1Click(TObject* Sender);
    void FormDestroy(TObject* Sender);
    void FormClose(TObject* Sender, TCloseAction& Action);
    void Sound1Click(TObject* Sender);
    void Open1Click(TObject* Sender);
    void BitBtn2Click(TObject* Sender);
    void FormResize(TObject* Sender);
    void Timer1Timer(TObject* Sender);

    // Board operations.
    void MakeArray(int n);
    void CheckForWin();
    bool PositionIsVacant(TPoint P);
    void AddMove();
    void CreateTileSet();
    void FreeTileSet();
    int DrawRandom(int Range);
    void SeedRandom();

  private:
    friend struct SlideWindowProbe; // tests look at the board's bookkeeping
    // Room for every cell of the largest board, and one to spare.
    static constexpr std::size_t CellSlots = MaxSize * MaxSize + 1;
    void BuildLayout();
    void AnnounceDeal();
    void MakeDealSolvable(std::array<TPoint, CellSlots>& Slots) const;
    TPanel* TileAt(TPoint P);
    TPanel* TileBesideEmptyCell(int Dx, int Dy);
    // The grid's arithmetic, in one place. A cell is addressed by the point of its top left
    // corner on the board panel: CellCorner gives that point for a row and column of cells
    // Size pixels wide, and CellOf the row and column back, false for a point that is no
    // cell of the board in play. The places stay on the tiles and the homes in HomeCells.
    static TPoint CellCorner(int Row, int Column, int Size);
    bool CellOf(TPoint P, int& Row, int& Column) const;
    bool OnGrid(TPoint P) const; // whether CellOf finds a cell there

    TPanel* LastTile = nullptr; // the tile made last by CreateTileSet
    // Presses on tiles are ignored while set: after a win (the board frozen until the
    // next deal), and while a board is being dealt.
    bool Busy = false;
    int TileCount = 0; // tiles in play: n * n - 1
    std::array<TPoint, CellSlots> HomeCells{};
    bool SettingsRead = false; // set by the start-up; until then closing writes nothing
};

extern TSlideWindow* SlideWindow;

// The deal's generator; 0 until seeded, so the first deal of a run is always the same.
extern std::uint32_t RandomState;

// Plays the cue "click" or "win" in the background while the sound switch is on.
void PlayWave(const String& Name);

// True when the arrangement can be brought home by moves. Cells[i] is the tile on
// cell i (row by row), 0 for the empty cell.
bool IsSolvable(const int* Cells, int n);
