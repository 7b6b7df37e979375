// Runs the GoogleTest cases inside the application object, as the program does.
#include "vcl/Forms.h"
#include "vcl/IniLocation.h"
#include <gtest/gtest.h>

namespace {

// Every test starts from the state a run of the program starts from, whatever the tests
// before it did: they may run in any order (make test shuffles them).
class FreshRun : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override {
        // Settings beside the test programs, whatever the build; the tests of the
        // installed rules turn them on where they need them.
        IniStore::InstalledBuild() = false;
        ResetRunState();
    }
};

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    IniStore::InstalledBuild() = false;
    TApplication app(argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshRun);
    return RUN_ALL_TESTS();
}
