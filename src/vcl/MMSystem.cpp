#include "vcl/MMSystem.h"

#include <SDL.h>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>

namespace {

// SDL, and the sound libraries it is linked with, load only when the device opens,
// after the window shows: the window needs none of them.
struct TSdl {
    void* Lib = nullptr;
    decltype(&SDL_SetHint) SetHint = nullptr;
    decltype(&SDL_InitSubSystem) InitSubSystem = nullptr;
    decltype(&SDL_QuitSubSystem) QuitSubSystem = nullptr;
    decltype(&SDL_OpenAudioDevice) OpenAudioDevice = nullptr;
    decltype(&SDL_PauseAudioDevice) PauseAudioDevice = nullptr;
    decltype(&SDL_CloseAudioDevice) CloseAudioDevice = nullptr;
    decltype(&SDL_LockAudioDevice) LockAudioDevice = nullptr;
    decltype(&SDL_UnlockAudioDevice) UnlockAudioDevice = nullptr;
} Sdl;

template <typename F> bool Bind(F& Fn, const char* Name) {
    Fn = reinterpret_cast<F>(dlsym(Sdl.Lib, Name));
    return Fn != nullptr;
}

bool LoadSdl() {
    if (Sdl.Lib) return true;
    Sdl.Lib = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!Sdl.Lib) return false;
    const bool ok = Bind(Sdl.SetHint, "SDL_SetHint") &&
                    Bind(Sdl.InitSubSystem, "SDL_InitSubSystem") &&
                    Bind(Sdl.QuitSubSystem, "SDL_QuitSubSystem") &&
                    Bind(Sdl.OpenAudioDevice, "SDL_OpenAudioDevice") &&
                    Bind(Sdl.PauseAudioDevice, "SDL_PauseAudioDevice") &&
                    Bind(Sdl.CloseAudioDevice, "SDL_CloseAudioDevice") &&
                    Bind(Sdl.LockAudioDevice, "SDL_LockAudioDevice") &&
                    Bind(Sdl.UnlockAudioDevice, "SDL_UnlockAudioDevice");
    if (!ok) {
        dlclose(Sdl.Lib);
        Sdl = {};
    }
    return ok;
}

constexpr int Rate = 11025;
constexpr Uint8 Silence = 128; // unsigned 8-bit samples
// A short buffer (about 23 ms) so a cue starts without a noticeable delay.
constexpr Uint16 BufferSamples = 256;

// The cue the device is sounding: its image and samples, read in place.
struct TCue {
    const void* Image = nullptr;
    const Uint8* Samples = nullptr;
    Uint32 Length = 0;
    Uint32 Position = 0;
};

// Plain data with trivial destructors, so the exit hook and a late device callback
// never meet a destroyed object, whatever order static destruction takes.
bool AudioStarted = false;
void* Alsa = nullptr; // our reference to ALSA, held while SDL may use it
SDL_AudioDeviceID Device = 0;
TCue Cue;            // guarded by the device lock while the device is open
TSoundTrace Trace{}; // user-interface thread only

// Tests only; neither the exit hook nor the device callback touches it.
std::function<void(const void*)> Observer;

Uint32 Read32(const Uint8* P) {
    return Uint32(P[0]) | Uint32(P[1]) << 8 | Uint32(P[2]) << 16 | Uint32(P[3]) << 24;
}
Uint16 Read16(const Uint8* P) {
    return Uint16(P[0] | P[1] << 8);
}

// Finds the samples of a RIFF WAVE image in our one format, walking its chunks
// within the length the image states for itself. False for anything else.
bool ParseWave(const Uint8* P, const Uint8*& Samples, Uint32& Length) {
    if (std::memcmp(P, "RIFF", 4) != 0 || std::memcmp(P + 8, "WAVE", 4) != 0) return false;
    const Uint32 End = Read32(P + 4) + 8;
    bool FormatOk = false;
    for (Uint32 At = 12; At <= End && End - At >= 8;) {
        const Uint8* Chunk = P + At;
        const Uint32 Size = Read32(Chunk + 4);
        if (Size > End - At - 8) return false;
        if (std::memcmp(Chunk, "fmt ", 4) == 0) {
            if (Size < 16) return false;
            const Uint8* F = Chunk + 8;
            FormatOk = Read16(F) == 1 && Read16(F + 2) == 1 && Read32(F + 4) == Rate &&
                       Read32(F + 8) == Rate && Read16(F + 12) == 1 && Read16(F + 14) == 8;
            if (!FormatOk) return false;
        } else if (std::memcmp(Chunk, "data", 4) == 0) {
            if (!FormatOk) return false;
            Samples = Chunk + 8;
            Length = Size;
            return true;
        }
        At += 8 + Size + (Size & 1); // chunks are padded to an even length
    }
    return false;
}

// Runs on SDL's audio thread with the device lock held. SDL does not clear the
// buffer, so whatever the cue does not cover is filled with silence.
void SDLCALL FillBuffer(void*, Uint8* Stream, int Len) {
    const Uint32 Want = Uint32(std::max(Len, 0));
    Uint32 Copied = 0;
    if (Cue.Samples) {
        Copied = std::min(Want, Cue.Length - Cue.Position);
        std::memcpy(Stream, Cue.Samples + Cue.Position, Copied);
        Cue.Position += Copied;
        if (Cue.Position == Cue.Length) Cue = {}; // each cue plays once
    }
    std::memset(Stream + Copied, Silence, Want - Copied);
}

void Silent(const char*, int, const char*, int, const char*, ...) {}

// ALSA reports a missing sound card on stderr by itself, and the program says
// nothing. SDL loads ALSA on demand; loading it first lets us mute it, if present.
void QuietAlsa() {
    using THandler = void (*)(const char*, int, const char*, int, const char*, ...);
    Alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!Alsa) return;
    if (auto Set = reinterpret_cast<int (*)(THandler)>(dlsym(Alsa, "snd_lib_error_set_handler")))
        Set(Silent);
}

void QuitAudio() {
    CloseSoundDevice();
    Sdl.QuitSubSystem(SDL_INIT_AUDIO);
    if (Alsa) dlclose(Alsa);
    Alsa = nullptr;
}

} // namespace

void OpenSoundDevice() {
    if (Device) return;
    if (!AudioStarted) {
        if (!LoadSdl()) return;
        // Leave SIGINT and SIGTERM to the application; SDL would swallow them.
        Sdl.SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        if (!Alsa) QuietAlsa();
        if (Sdl.InitSubSystem(SDL_INIT_AUDIO) != 0) return; // no audio: stay silent
        AudioStarted = true;
        std::atexit(QuitAudio);
    }
    SDL_AudioSpec Want{};
    Want.freq = Rate;
    Want.format = AUDIO_U8;
    Want.channels = 1;
    Want.samples = BufferSamples;
    Want.callback = FillBuffer;
    // No allowed changes: the callback always sees our own format and SDL converts
    // for the hardware.
    Device = Sdl.OpenAudioDevice(nullptr, 0, &Want, nullptr, 0);
    if (Device) Sdl.PauseAudioDevice(Device, 0);
}

void CloseSoundDevice() {
    if (!Device) return;
    Sdl.CloseAudioDevice(Device); // stops the audio thread; the disk driver flushes here
    Device = 0;
    Cue = {};
}

void SetSoundObserver(std::function<void(const void* Wave)> AObserver) {
    Observer = std::move(AObserver);
}

// No device is opened here: opening can take a while (connecting to a sound server)
// and must not hold up a move. Until the application opens it, cues are silent.
bool sndPlaySound(const void* Wave, unsigned Flags) {
    if (!Wave || !(Flags & SND_MEMORY)) return false;
    TCue Next;
    if (!ParseWave(static_cast<const Uint8*>(Wave), Next.Samples, Next.Length)) return false;
    Next.Image = Wave;
    Trace.LastWave = Wave;
    ++Trace.Calls;
    if (Observer) Observer(Wave);
    if (!Device) return false;
    Sdl.LockAudioDevice(Device);
    Cue = Next; // cuts off whatever was playing
    Sdl.UnlockAudioDevice(Device);
    return true;
}

TSoundTrace SoundTrace() {
    TSoundTrace Now = Trace;
    if (Device) {
        Sdl.LockAudioDevice(Device);
        Now.Playing = Cue.Image;
        Now.Left = Cue.Length - Cue.Position;
        Sdl.UnlockAudioDevice(Device);
    }
    return Now;
}
