#pragma once
// A screen reader's calls over AT-SPI pass a gate before Qt's bridge answers them:
// only the interfaces an object offers, each method with the arguments it takes.

class QDBusMessage;

// Places the gate as soon as the bridge is up; the layer calls it once.
void InstallScreenReaderGate();
// Why the gate refuses a call, or nullptr when it lets it through to the bridge.
const char* ScreenReaderCallRefusal(const QDBusMessage& Message);
