#pragma once
// The signals that ask a program to end (a desktop's logout, a terminal's Ctrl+C), turned
// into a call from the event loop, where closing the window can save what it saves.
#include <QObject>
#include <functional>

class QSocketNotifier;

class TCloseSignals : public QObject {
  public:
    // Handles SIGTERM, SIGHUP and SIGINT, but for those the program was started with
    // ignored, until this object goes; after that they are ignored if one has come, as
    // the program is then ending. OnSignal gets the signal's number.
    explicit TCloseSignals(std::function<void(int)> OnSignal, QObject* Parent = nullptr);
    // Ends the program as the signal would have without this object.
    static void Default(int Signal);
    ~TCloseSignals() override;
    TCloseSignals(const TCloseSignals&) = delete;
    TCloseSignals& operator=(const TCloseSignals&) = delete;

  private:
    void Drain();

    std::function<void(int)> onSignal;
    QSocketNotifier* notifier = nullptr;
};
