// Micro-benchmarks of the game's own work, on Qt's offscreen platform: a deal for each
// board size, one move, the solved check, the deferred start-up and the settings file.
// The settings file is the one beside this program; it is removed before and after.
#include "GameWindow.h"
#include "Ini_U.h"
#include "vcl/MMSystem.h"

#include <QApplication>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

// Pausing and resuming the clock, as HandlePostedEvents does, costs about this much; it
// is counted in the benchmarks that call it and is to be taken off their times.
void BM_PauseResumeOverhead(benchmark::State& State) {
    for (auto _ : State) {
        State.PauseTiming();
        State.ResumeTiming();
    }
}
BENCHMARK(BM_PauseResumeOverhead)->Unit(benchmark::kMicrosecond);

// A window as the program has it once its start-up tick has run: 63 tiles, a dealt board.
// Without a settings file, as on a first start: a 3 x 3 board.
class Game : public GameWindow {
  public:
    explicit Game(bool RunStartUp = true) {
        if (RunStartUp) StartUp();
    }
};

// The program's event loop runs between two clicks and handles what the last one
// posted (repaints above all); so do we, off the clock, or the queue would grow.
void HandlePostedEvents(benchmark::State& State) {
    State.PauseTiming();
    QApplication::processEvents();
    State.ResumeTiming();
}

// ScrambleBtnClick alone: what "Start" costs once the board of that size is set up.
void BM_Deal(benchmark::State& State) {
    Game game;
    game->MakeArray(static_cast<int>(State.range(0)));
    for (auto _ : State) {
        game->ScrambleBtnClick(game->BitBtn1);
        HandlePostedEvents(State);
    }
}
BENCHMARK(BM_Deal)->DenseRange(3, 8)->Unit(benchmark::kMicrosecond);

// MakeArray: the size written to the settings file, the geometry and the deal.
void BM_MakeArray(benchmark::State& State) {
    Game game;
    const int n = static_cast<int>(State.range(0));
    for (auto _ : State) {
        game->MakeArray(n);
        HandlePostedEvents(State);
    }
}
BENCHMARK(BM_MakeArray)->DenseRange(3, 8, 5)->Unit(benchmark::kMicrosecond);

// One move on the first 3 x 3 board: the tile above the empty cell down into it, then
// back up on the next iteration, so that every press is a move.
void BM_Move(benchmark::State& State) {
    Game game;
    const std::vector<int> first = FirstBoard(3);
    const auto empty = std::find(first.begin(), first.end(), 0) - first.begin();
    TPanel* above = game.Tile(first.at(static_cast<size_t>(empty - 3)));
    for (auto _ : State) {
        game->Btn1MouseDown(above, mbLeft, 0, 5, 5);
        HandlePostedEvents(State);
    }
    const bool everyPressMoved = game->Panel3->Tag == static_cast<int>(State.iterations());
    State.SetLabel(everyPressMoved ? "every press moved" : "A PRESS DID NOT MOVE");
}
BENCHMARK(BM_Move)->Unit(benchmark::kMicrosecond);

void BM_CheckForWin8x8(benchmark::State& State) {
    Game game;
    game->MakeArray(8);
    for (auto _ : State)
        game->CheckForWin();
}
BENCHMARK(BM_CheckForWin8x8)->Unit(benchmark::kMicrosecond);

// The deferred start-up tick on a fresh window: tiles made, settings read, board dealt.
void BM_StartUpTick(benchmark::State& State) {
    for (auto _ : State) {
        State.PauseTiming();
        auto game = std::make_unique<Game>(false);
        State.ResumeTiming();
        (*game)->Timer1Timer((*game)->Timer1);
        State.PauseTiming();
        game.reset();
        State.ResumeTiming();
    }
}
BENCHMARK(BM_StartUpTick)->Unit(benchmark::kMillisecond);

// Building and showing the window, as before its first paint at start.
void BM_WindowShown(benchmark::State& State) {
    for (auto _ : State) {
        auto game = std::make_unique<Game>(false);
        State.PauseTiming();
        game.reset();
        State.ResumeTiming();
    }
}
BENCHMARK(BM_WindowShown)->Unit(benchmark::kMillisecond);

void BM_ReadSettingInt(benchmark::State& State) {
    RemoveSettings();
    WriteSettingInt("Options", "Slide Size", 5);
    WriteSettingBool("Options", "SlideSound", true);
    int sum = 0;
    for (auto _ : State)
        benchmark::DoNotOptimize(sum += ReadSettingInt("Options", "Slide Size", 3));
    State.SetLabel(sum == 5 * static_cast<int>(State.iterations()) ? "reads 5" : "WRONG VALUE");
}
BENCHMARK(BM_ReadSettingInt)->Unit(benchmark::kMicrosecond);

void BM_WriteSettingInt(benchmark::State& State) {
    RemoveSettings();
    WriteSettingBool("Options", "SlideSound", true);
    int n = 3;
    for (auto _ : State) {
        WriteSettingInt("Options", "Slide Size", n);
        n = n == 8 ? 3 : n + 1;
    }
}
BENCHMARK(BM_WriteSettingInt)->Unit(benchmark::kMicrosecond);

// The close's write: the sound switch and the window's place, held by a batch and
// written as one change of the file, on a file the start-up has already written.
void BM_CloseSettingsWrite(benchmark::State& State) {
    RemoveSettings();
    WriteSettingInt("Options", "Slide Size", 4);
    int n = 0;
    for (auto _ : State) {
        TSettingsBatch batch;
        WriteSettingBool("Options", "SlideSound", n % 2 == 0);
        const String section = "WindowPos\\SlideWindow";
        WriteSettingBool(section, "Visible", true);
        WriteSettingBool(section, "Max", false);
        WriteSettingInt(section, "Top", 100 + n % 7);
        WriteSettingInt(section, "Left", 200 + n % 5);
        WriteSettingInt(section, "Width", 400);
        WriteSettingInt(section, "Height", 460);
        batch.Commit();
        ++n;
    }
}
BENCHMARK(BM_CloseSettingsWrite)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    // Offscreen unless told otherwise; the cues go to SDL's silent driver.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    TApplication app(argc, argv);
    OpenSoundDevice(); // as the program has it once its window shows: a cue locks the device
    RemoveSettings();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    RemoveSettings();
    return 0;
}
