#pragma once
// A screen reader's calls over AT-SPI pass a gate before Qt's bridge answers them:
// only the interfaces an object offers, each method with the arguments it takes.

// Places the gate as soon as the bridge is up; the layer calls it once.
void InstallScreenReaderGate();
