#pragma once
// Playing a wave image from memory in the background (SDL audio underneath).
#include <cstdint>
#include <functional>

constexpr unsigned SND_ASYNC = 0x0001;
constexpr unsigned SND_MEMORY = 0x0004;

// Starts playing the complete RIFF WAVE image at Wave (SND_MEMORY; 8-bit mono PCM at
// 11025 samples/s) and returns at once: play is always in the background. A new sound
// stops the one still playing; each plays once. The bytes must outlive the playback.
// Before OpenSoundDevice, or without an audio device, nothing is heard and nothing is
// reported. False for an image it cannot play or when no device is open.
bool sndPlaySound(const void* Wave, unsigned Flags);

// Opens the audio device; the application calls it once its window is on screen.
void OpenSoundDevice();
// Closes the device (waits for no sound); used by tests, and at exit by a sanitized build
// (others leave the device to the system). Safe to repeat.
void CloseSoundDevice();

// What the player was last asked to play, for tests.
struct TSoundTrace {
    const void* LastWave = nullptr; // the last playable image passed to sndPlaySound
    int Calls = 0;                  // calls with a playable image, device or not
    const void* Playing = nullptr;  // the image the device is sounding now, if any
    std::uint32_t Left = 0;         // its samples not yet handed to the device
};
TSoundTrace SoundTrace();

// Called with each playable image as sndPlaySound takes it; tests use it to hear the
// order of the cues. Empty by default.
void SetSoundObserver(std::function<void(const void* Wave)> Observer);
