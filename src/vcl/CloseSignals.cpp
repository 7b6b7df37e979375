// A self-pipe: the handler only writes a byte, which the event loop reads.
#include "vcl/CloseSignals.h"
#include "vcl/ErrorBox.h"
#include <QSocketNotifier>
#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr std::array<int, 3> Signals = {SIGTERM, SIGHUP, SIGINT};
int pipeFds[2] = {-1, -1};
struct sigaction previous[Signals.size()];
bool handled[Signals.size()];
volatile sig_atomic_t received = 0;

extern "C" void OnCloseSignal(int Signal) {
    received = 1;
    const int saved = errno;
    const char byte = static_cast<char>(Signal);
    [[maybe_unused]] ssize_t n = ::write(pipeFds[1], &byte, 1); // a full pipe has some already
    errno = saved;
}

} // namespace

TCloseSignals::TCloseSignals(std::function<void(int)> OnSignal, QObject* Parent)
    : QObject(Parent), onSignal(std::move(OnSignal)) {
    if (pipeFds[0] >= 0 || ::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) return;
    notifier = new QSocketNotifier(pipeFds[0], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this] { Drain(); });
    for (size_t i = 0; i < Signals.size(); ++i) {
        struct sigaction action {};
        action.sa_handler = OnCloseSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        handled[i] = ::sigaction(Signals[i], nullptr, &previous[i]) == 0 &&
                     previous[i].sa_handler != SIG_IGN &&
                     ::sigaction(Signals[i], &action, nullptr) == 0;
    }
}

TCloseSignals::~TCloseSignals() {
    if (!notifier) return;
    // Once asked to end, the program is ending: a late signal of a burst must not cut
    // short what is left of it, nor turn its exit status into death by that signal.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    for (size_t i = 0; i < Signals.size(); ++i)
        if (handled[i]) ::sigaction(Signals[i], received ? &ignore : &previous[i], nullptr);
    delete notifier;
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    pipeFds[0] = pipeFds[1] = -1;
}

void TCloseSignals::Drain() {
    char bytes[64];
    int signal = 0;
    for (ssize_t n; (n = ::read(pipeFds[0], bytes, sizeof bytes)) > 0;)
        signal = bytes[n - 1];
    if (signal) CallHandler(onSignal, signal);
}

void TCloseSignals::Default(int Signal) {
    ::signal(Signal, SIG_DFL);
    ::raise(Signal);
}
