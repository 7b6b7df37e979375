#include "vcl/ExtCtrls.h"
#include "vcl/ErrorBox.h"

#include <QTimer>

struct TTimer::Impl {
    QTimer timer;
    bool enabled = true;
    int interval = 1000;
    // Starts the count afresh, if the timer runs at all; one with no interval never ticks.
    void Restart() {
        timer.stop();
        if (enabled && interval > 0) timer.start(interval);
    }
};

TTimer::TTimer(TComponent* AOwner) : TComponent(AOwner), d(std::make_unique<Impl>()) {
    // Qt's default coarse timers may fire up to 5 % early or late.
    d->timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&d->timer, &QTimer::timeout, &d->timer,
                     [this] { CallHandler(OnTimer, this); });
    d->Restart();
}

TTimer::~TTimer() = default;

bool TTimer::GetEnabled() const {
    return d->enabled;
}

void TTimer::SetEnabled(bool V) {
    if (V == d->enabled) return;
    d->enabled = V;
    d->Restart();
}

int TTimer::GetInterval() const {
    return d->interval;
}

void TTimer::SetInterval(int V) {
    if (V == d->interval) return;
    d->interval = V;
    d->Restart();
}
