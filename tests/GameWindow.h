#pragma once
// The puzzle window as the program builds it, for the unit tests and the benchmarks: its
// settings file beside the test program, and the first boards every start deals.
#include "Slide1.h"
#include "vcl/IniFiles.h"
#include "vcl/Windows.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#ifndef SOURCE_DIR
#error "SOURCE_DIR must name the source tree, where the first boards are kept"
#endif

inline String SettingsPath() {
    return ChangeFileExt(GetModuleFileName(), ".ini");
}

// No settings file, as on a first start; a folder standing in its place goes too.
inline void RemoveSettings() {
    const QString path = QString::fromStdString(SettingsPath());
    QFile::remove(path);
    QDir(path).removeRecursively();
}

// The board the first deal of a run gives for size N (before the generator is seeded):
// the tile on each cell row by row, 0 for the empty cell. Kept in one data file that the
// end-to-end tests and the benchmarks read too.
inline std::vector<int> FirstBoard(int N) {
    static const std::map<int, std::vector<int>> boards = [] {
        std::map<int, std::vector<int>> read;
        std::ifstream in(SOURCE_DIR "/tests/fixtures/first_boards.txt");
        for (std::string line; std::getline(in, line);) {
            if (line.empty() || line[0] == '#') continue;
            std::istringstream fields(line);
            int size = 0;
            char colon = 0;
            fields >> size >> colon;
            for (int tile; fields >> tile;)
                read[size].push_back(tile);
        }
        return read;
    }();
    const auto found = boards.find(N);
    if (found == boards.end() || found->second.size() != static_cast<size_t>(N * N))
        throw std::runtime_error("no first board of size " + std::to_string(N));
    return found->second;
}

// A window as the program shows it before its start-up tick, with no settings file and
// the generator at state 0; StartUp() runs the tick at once rather than after half a second.
class GameWindow {
  public:
    GameWindow() {
        RemoveSettings();
        RandomState = 0;
        window = std::make_unique<TSlideWindow>(nullptr);
        SlideWindow = window.get();
        window->DoCreate();
        window->Show();
        QApplication::processEvents();
    }
    ~GameWindow() {
        window->DoDestroy();
        window.reset();
        SlideWindow = nullptr;
        RemoveSettings();
    }
    GameWindow(const GameWindow&) = delete;
    GameWindow& operator=(const GameWindow&) = delete;

    TSlideWindow* operator->() const { return window.get(); }
    TSlideWindow* get() const { return window.get(); }

    void StartUp() { window->Timer1Timer(window->Timer1); }
    TPanel* Tile(int K) const {
        return dynamic_cast<TPanel*>(window->FindComponent("Btn" + IntToStr(K)));
    }

  private:
    std::unique_ptr<TSlideWindow> window;
};
