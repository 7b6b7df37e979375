#pragma once
// A puzzle window on the offscreen platform, with a settings file of its own beside
// the test program, and helpers to read the board as the player sees it.
#include "FileUtil.h"
#include "GameWindow.h"
#include "Ini_U.h"
#include "Slide1.h"
#include "TestUtil.h"
#include "vcl/IniFiles.h"
#include "vcl/MMSystem.h"
#include "vcl/Resources.h"
#include "vcl/ScreenReader.h"
#include "vcl/Windows.h"

#include <QApplication>
#include <QDir>
#include <QTest>
#include <QWidget>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

struct SlideWindowProbe {
    static bool& Busy(TSlideWindow* w) { return w->Busy; }
    static int& TileCount(TSlideWindow* w) { return w->TileCount; }
    static TPanel* LastTile(TSlideWindow* w) { return w->LastTile; }
    static auto& HomeCells(TSlideWindow* w) { return w->HomeCells; }
};

// Lets the changes for a screen reader that wait for the end of the turn, and those
// told a few at a time after it, reach the observer.
inline void DrainScreenReader() {
    for (int round = 0; round < 3; round++) {
        for (int i = 0; i < 5; i++)
            QApplication::processEvents();
        EXPECT_TRUE(QTest::qWaitFor([] { return !ScreenReaderBusy(); }, 30000));
    }
}

inline void WriteSettingsText(const std::string& text) {
    RemoveSettings();
    WriteAll(SettingsPath(), text);
}

inline std::string ReadSettingsText() {
    return ReadAll(SettingsPath());
}

// Writes to the settings file fail while a folder stands in its place.
inline void MakeSettingsUnwritable() {
    RemoveSettings();
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(SettingsPath())));
}

// Board (cells row by row, 0 for the empty one) with tiles A and B exchanged.
inline std::vector<int> Exchanged(std::vector<int> Board, int A, int B) {
    std::iter_swap(std::find(Board.begin(), Board.end(), A),
                   std::find(Board.begin(), Board.end(), B));
    return Board;
}

// Board with Tile slid into the empty cell.
inline std::vector<int> Moved(const std::vector<int>& Board, int Tile) {
    return Exchanged(Board, Tile, 0);
}

class GameTest : public ::testing::Test {
  protected:
    void SetUp() override {
        game = std::make_unique<GameWindow>();
        w = game->get();
    }
    void TearDown() override {
        w = nullptr;
        game.reset();
    }

    void StartUp() { game->StartUp(); }
    TPanel* Tile(int k) { return game->Tile(k); }
    int Size() { return TSlideWindow::BoardPixels / w->Btn1->Width; }

    // The tile number on each cell, row by row; 0 for the empty cell.
    std::vector<int> Board() {
        const int n = Size(), s = w->Btn1->Width;
        std::vector<int> cells(static_cast<size_t>(n * n), 0);
        for (int k = 1; k < n * n; k++) {
            TPanel* t = Tile(k);
            const int col = t->Left / s, row = t->Top / s;
            EXPECT_EQ(t->Left % s, 0);
            EXPECT_EQ(t->Top % s, 0);
            cells.at(static_cast<size_t>(row * n + col)) = k;
        }
        return cells;
    }
    int EmptyCell() {
        const std::vector<int> b = Board();
        for (size_t i = 0; i < b.size(); i++)
            if (b[i] == 0) return static_cast<int>(i);
        return -1;
    }
    // Places the tiles as given (row by row, 0 for the empty cell).
    void Arrange(const std::vector<int>& cells) {
        const int n = Size(), s = w->Btn1->Width;
        for (size_t i = 0; i < cells.size(); i++)
            if (cells[i] != 0) {
                Tile(cells[i])->Left = static_cast<int>(i) % n * s;
                Tile(cells[i])->Top = static_cast<int>(i) / n * s;
            }
    }
    std::vector<int> Solved(int n) {
        std::vector<int> cells(static_cast<size_t>(n * n));
        for (int i = 0; i < n * n - 1; i++)
            cells[static_cast<size_t>(i)] = i + 1;
        return cells;
    }

    void Press(int k, Qt::MouseButton button = Qt::LeftButton) {
        QTest::mousePress(Tile(k)->Widget(), button, Qt::NoModifier, QPoint(5, 5));
        QTest::mouseRelease(Tile(k)->Widget(), button, Qt::NoModifier, QPoint(5, 5));
    }
    void Type(char c) { QTest::keyClicks(w->BitBtn1->Widget(), QString(QChar(c))); }
    int Count() { return w->Panel3->Tag; }
    bool Busy() { return SlideWindowProbe::Busy(w); }

    std::unique_ptr<GameWindow> game;
    TSlideWindow* w = nullptr;
};
