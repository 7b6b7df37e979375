// Signals that ask the program to end: its main form closes as the player would close
// it, and the close finishes. Each case runs in a child process, which the program's end
// takes with it.
#include "TestUtil.h"
#include "vcl/Forms.h"

#include <QTest>
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

// How a child that reports on a pipe (a byte each time) ended: its wait status, and the
// bytes it wrote. Closes both ends of the pipe.
namespace {
struct ChildEnd {
    int status = -1;
    ssize_t reports = -1;
};
ChildEnd AwaitChild(pid_t Pid, int (&Report)[2]) {
    ::close(Report[1]);
    ChildEnd end;
    if (::waitpid(Pid, &end.status, 0) != Pid) end.status = -1;
    char bytes[8] = {};
    end.reports = ::read(Report[0], bytes, sizeof bytes);
    ::close(Report[0]);
    return end;
}

// Runs Body in a child process with a main form made, and Report the pipe end it writes
// to; the child ends with what Body returns, unless Body ends it first.
ChildEnd RunChild(const std::function<int(TForm* Main, int Report)>& Body) {
    int report[2];
    if (::pipe(report) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        TForm* main = nullptr;
        Application->CreateForm(main);
        _exit(Body(main, report[1]));
    }
    return AwaitChild(pid, report);
}
} // namespace

// A signal to end the program closes its main form as the player would; a second one,
// while that close waits on an error box, ends the program at once. Played in a child
// process, which the second signal ends.
TEST(ShutdownTest, ASignalClosesTheMainFormAndASecondEndsTheProgram) {
    const ChildEnd end = RunChild([](TForm* main, int report) {
        main->OnClose = [report](TObject*, TCloseAction&) {
            if (::write(report, "c", 1) != 1) _exit(3);
            throw Exception("Unable to write to /x.ini"); // the close waits on its box
        };
        for (int i = 0; i < 20; ++i)
            QTest::qWait(5);
        ::raise(SIGTERM);
        if (!WaitForErrorBox()) _exit(4);
        ::raise(SIGTERM);
        for (int i = 0; i < 200; ++i)
            QTest::qWait(5);
        return 0;
    });
    EXPECT_EQ(end.reports, 1) << "the main form's close handler ran " << end.reports << " times";
    EXPECT_TRUE(WIFSIGNALED(end.status) && WTERMSIG(end.status) == SIGTERM)
        << "the child ended with status " << end.status;
}

// Once a close is under way and no error box holds it up, further signals (a logout's
// SIGTERM and SIGHUP together, a burst) let it finish: its handler runs once, to the
// end, and the program ends as closing does. Each case in a child process.
TEST(ShutdownTest, SignalsDuringACloseLetItFinish) {
    struct Case {
        const char* what;
        int first; // the signal that starts the close; 0: the player closes the window
        std::vector<std::pair<int, int>> during; // signals raised in the close, and how often
    };
    const Case cases[] = {
        {"SIGTERM, then SIGHUP", SIGTERM, {{SIGHUP, 1}}},
        {"SIGHUP, then a thousand SIGTERM", SIGHUP, {{SIGTERM, 1000}}},
        {"the player's close, then SIGTERM, then SIGINT", 0, {{SIGTERM, 1}, {SIGINT, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ChildEnd end = RunChild([&c](TForm* main, int report) {
            main->OnClose = [&c, report](TObject*, TCloseAction& Action) {
                for (auto [signal, times] : c.during) {
                    for (int i = 0; i < times; ++i)
                        ::raise(signal);
                    QTest::qWait(20); // the signals are handled inside the close
                }
                if (::write(report, "c", 1) != 1) _exit(3);
                Action = caFree;
            };
            QTest::qWait(20);
            if (c.first)
                ::raise(c.first);
            else
                main->Close();
            WaitFor([] { return Application->Terminated(); }, 2000);
            return Application->Terminated() ? 0 : 4;
        });
        EXPECT_EQ(end.reports, 1) << "the close handler finished " << end.reports << " times";
        EXPECT_TRUE(WIFEXITED(end.status) && WEXITSTATUS(end.status) == 0)
            << "the child ended with status " << end.status;
    }
}
