// Runs the GoogleTest cases inside the application object, as the program does.
#include "vcl/Forms.h"
#include "vcl/IniLocation.h"
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Settings beside the test programs, whatever the build; the tests of the installed
    // rules turn them on where they need them.
    IniStore::InstalledBuild() = false;
    TApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
