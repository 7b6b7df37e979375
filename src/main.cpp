// Slide Puzzle: a sliding-tile puzzle for one player.
#include <cstdio>
#include <cstring>

#include "Slide1.h"
#include "vcl/Translate.h"

#ifndef SLIDE_SETTINGS_FOLDER
#error "SLIDE_SETTINGS_FOLDER names the folder the settings go in under a config home"
#endif

namespace {

//: Every line at most 80 columns of a terminal, a Chinese or Japanese character taking two
//: ("make test" checks it). The first column names the window's buttons by their captions
//: and the player's actions; the descriptions start in column 21, as here.
//: %1 is the settings folder's name under a config home (slide-puzzle unless the build
//: was configured with another); keep it wherever the folder is named.
const char* const kUsage = TRANSLATE_NOOP(
    "CommandLine",
    "Usage: slide-puzzle [--help | --version]\n"
    "\n"
    "A sliding-tile puzzle for one player: slide the numbered tiles back into order.\n"
    "\n"
    "  Start             deal the tiles\n"
    "  left click        slide a tile beside the empty cell into it\n"
    "  arrow keys        slide the tile beside the empty cell that way\n"
    "  Tab, Space        move the focus between the buttons, press the focused one\n"
    "  D                 set the move counter back to 0\n"
    "  Options, or a right click: board size (3x3 to 8x8) and sound\n"
    "\n"
    "A screen reader reads each tile as a button named by its number.\n"
    "\n"
    "Settings: an installed copy keeps them in\n"
    "  $XDG_CONFIG_HOME/%1/slide-puzzle.ini (~/.config/%1/...),\n"
    "first made from /etc/xdg/%1/slide-puzzle.ini if there is one; a copy\n"
    "run from its build folder keeps them in slide-puzzle.ini beside the program.\n"
    "\n"
    "Any other argument is ignored. More in the manual: man 6 slide-puzzle\n");

// --help and --version answer before the toolkit starts, so they need no display.
// Returns the exit status, or -1 to go on and play.
int AnswerCommandLine(int argc, char** argv) {
    String usage;
    for (int i = 1; i < argc; ++i) {
        const char* text = nullptr;
        if (std::strcmp(argv[i], "--help") == 0)
            text =
                (usage = Format(Translate("CommandLine", kUsage), {SLIDE_SETTINGS_FOLDER})).c_str();
        else if (std::strcmp(argv[i], "--version") == 0)
            text = "slide-puzzle " SLIDE_VERSION "\n";
        if (text) {
            // Output that cannot be written (a full disk) is a failure, as for any program.
            const bool written = std::fputs(text, stdout) >= 0 && std::fflush(stdout) == 0;
            return written ? 0 : 1;
        }
    }
    return -1;
}

} // namespace

int main(int argc, char** argv) {
    if (const int status = AnswerCommandLine(argc, argv); status >= 0) return status;
    TApplication app(argc, argv); // the application object; loads the main icon
    Application->Initialize();
    Application->CreateForm(SlideWindow);
    Application->Run();
    return 0;
}
