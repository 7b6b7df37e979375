// Slide Puzzle: a sliding-tile puzzle for one player.
#include "Slide1.h"

int main(int argc, char** argv) {
    TApplication app(argc, argv); // the application object; loads the main icon
    Application->Initialize();
    Application->CreateForm(SlideWindow);
    Application->Run();
    return 0;
}
