#pragma once
// Playing a wave image from memory in the background (SDL audio underneath).
#include <cstdint>

constexpr unsigned SND_ASYNC = 0x0001;
constexpr unsigned SND_MEMORY = 0x0004;

// Starts playing the complete RIFF WAVE image at Wave and returns at once. A new
// sound stops the one still playing. The bytes must outlive the playback. Without an
// audio device nothing is heard and nothing is reported.
bool sndPlaySound(const void* Wave, unsigned Flags);

// Opens the audio device; the application calls it once its window is on screen.
void OpenSoundDevice();
// Closes the device (waits for no sound); used at exit and by tests.
void CloseSoundDevice();

// What the player was last asked to play, for tests: the image and a running count.
struct TSoundTrace {
    const void* LastWave = nullptr;
    int Calls = 0;
};
TSoundTrace SoundTrace();
