#pragma once
// The signals that ask a program to end (a desktop's logout, a terminal's Ctrl+C), turned
// into a call from the event loop, where closing the window can save what it saves.
#include <QObject>
#include <functional>

class QSocketNotifier;

class TCloseSignals : public QObject {
  public:
    // Handles SIGTERM, SIGHUP and SIGINT, but for those the program was started with
    // ignored, until this object goes.
    explicit TCloseSignals(std::function<void()> OnSignal, QObject* Parent = nullptr);
    ~TCloseSignals() override;
    TCloseSignals(const TCloseSignals&) = delete;
    TCloseSignals& operator=(const TCloseSignals&) = delete;

  private:
    void Drain();

    std::function<void()> onSignal;
    QSocketNotifier* notifier = nullptr;
};
