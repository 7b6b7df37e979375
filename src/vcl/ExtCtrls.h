/*
 * Calls OnTimer repeatedly while enabled, first after 1000 ms by default; a changed Enabled or
 * Interval starts the count afresh.
 */
#pragma once
// The timer.
#include "vcl/Classes.h"
#include <memory>

class TTimer : public TComponent {
  public:
    explicit TTimer(TComponent* AOwner);
    ~TTimer() override;
    bool GetEnabled() const;
    void SetEnabled(bool V);
    int GetInterval() const;
    void SetInterval(int V);
    Property<TTimer, bool, &TTimer::GetEnabled, &TTimer::SetEnabled> Enabled{this};
    // Zero or less stops the ticks.
    Property<TTimer, int, &TTimer::GetInterval, &TTimer::SetInterval> Interval{this};
    TNotifyEvent OnTimer;

  private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
