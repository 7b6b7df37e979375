// The sound layer over SDL's disk driver, which writes what the device plays to a
// file, so these tests can hear it.
#include "TestUtil.h"
#include "vcl/MMSystem.h"
#include "vcl/Resources.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// SDL picks its driver when the audio subsystem starts, once per process, so every
// test here shares the disk driver and its output file.
class Sound : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        Dir = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(Dir->isValid());
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", Output().toLocal8Bit().constData(), 1);
    }
    static void TearDownTestSuite() { Dir.reset(); }
    void TearDown() override { CloseSoundDevice(); }

    static QString Output() { return Dir->filePath("played.raw"); }
    static inline std::unique_ptr<QTemporaryDir> Dir;
};

TEST_F(Sound, RejectsImagesItCannotPlay) {
    const unsigned char* Click = Cue("click");
    ASSERT_NE(Click, nullptr);
    const std::vector<unsigned char> Good(Click, Click + 1264);
    struct {
        const char* What;
        int Offset;
        std::vector<unsigned char> Bytes;
    } const Cases[] = {
        {"not RIFF", 0, {'R', 'I', 'F', 'X'}},
        {"not WAVE", 8, {'A', 'V', 'I', ' '}},
        {"no format chunk", 12, {'f', 'm', 't', 'x'}},
        {"short format chunk", 16, {14, 0, 0, 0}},
        {"not PCM", 20, {3, 0}},
        {"stereo", 22, {2, 0}},
        {"22050 per second", 24, {0x22, 0x56, 0, 0}},
        {"byte rate", 28, {0x22, 0x56, 0, 0}},
        {"block align", 32, {2, 0}},
        {"16 bits", 34, {16, 0}},
        {"no data chunk", 36, {'d', 'a', 't', 'x'}},
        {"data beyond the image", 40, {0xc5, 0x04, 0, 0}},
        {"RIFF size too small", 4, {30, 0, 0, 0}},
    };
    OpenSoundDevice();
    const TSoundTrace Before = SoundTrace();
    for (const auto& C : Cases) {
        std::vector<unsigned char> Bad = Good;
        std::copy(C.Bytes.begin(), C.Bytes.end(), Bad.begin() + C.Offset);
        EXPECT_FALSE(sndPlaySound(Bad.data(), SND_ASYNC | SND_MEMORY)) << C.What;
    }
    EXPECT_FALSE(sndPlaySound(nullptr, SND_ASYNC | SND_MEMORY));
    EXPECT_FALSE(sndPlaySound(Click, SND_ASYNC)); // a file name, which we do not play
    const TSoundTrace After = SoundTrace();
    EXPECT_EQ(After.Calls, Before.Calls);
    EXPECT_EQ(After.LastWave, Before.LastWave);
    EXPECT_EQ(After.Playing, nullptr);

    // Chunks it does not know are skipped on the way to the samples.
    std::vector<unsigned char> Extra(Good.begin(), Good.begin() + 36);
    const unsigned char List[] = {'L', 'I', 'S', 'T', 3, 0, 0, 0, 'a', 'b', 'c', 0};
    Extra.insert(Extra.end(), std::begin(List), std::end(List));
    Extra.insert(Extra.end(), Good.begin() + 36, Good.end());
    Extra[4] += sizeof List;
    EXPECT_TRUE(sndPlaySound(Extra.data(), SND_ASYNC | SND_MEMORY));
    EXPECT_EQ(SoundTrace().Calls, Before.Calls + 1);
    CloseSoundDevice(); // before Extra goes away
}

TEST_F(Sound, LatestCueCutsOffTheOneStillPlaying) {
    OpenSoundDevice();
    const int Calls = SoundTrace().Calls;
    ASSERT_TRUE(sndPlaySound(Cue("click"), SND_ASYNC | SND_MEMORY));
    EXPECT_EQ(SoundTrace().Playing, Cue("click"));
    ASSERT_TRUE(sndPlaySound(Cue("win"), SND_ASYNC | SND_MEMORY));
    TSoundTrace Now = SoundTrace();
    EXPECT_EQ(Now.Playing, Cue("win"));
    EXPECT_EQ(Now.LastWave, Cue("win"));
    EXPECT_EQ(Now.Calls, Calls + 2);
    EXPECT_GT(Now.Left, 5188u - 1220u); // win starts over, not where the click was

    // It plays once, in about its own length, and nothing follows it.
    ASSERT_TRUE(WaitFor([] { return SoundTrace().Playing == nullptr; }, 5000));
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(SoundTrace().Playing, nullptr);
    EXPECT_EQ(SoundTrace().Left, 0u);
}

TEST_F(Sound, IsSilentWithoutAnOpenDevice) {
    CloseSoundDevice();
    CloseSoundDevice(); // closing twice is harmless
    const int Calls = SoundTrace().Calls;
    EXPECT_FALSE(sndPlaySound(Cue("click"), SND_ASYNC | SND_MEMORY));
    const TSoundTrace Now = SoundTrace();
    EXPECT_EQ(Now.Calls, Calls + 1); // still seen by the trace
    EXPECT_EQ(Now.LastWave, Cue("click"));
    EXPECT_EQ(Now.Playing, nullptr);
}

// A cue in our format whose every sample is Value; its length is no whole number of
// device buffers, so a buffer left unfilled after it would show.
std::vector<unsigned char> Steady(unsigned char Value, std::uint32_t Samples) {
    std::vector<unsigned char> W(Cue("click"), Cue("click") + 44);
    auto Put = [&](int At, std::uint32_t V) {
        for (int i = 0; i < 4; ++i)
            W[At + i] = static_cast<unsigned char>(V >> (8 * i));
    };
    Put(4, 36 + Samples);
    Put(40, Samples);
    W.resize(44 + Samples, Value);
    return W;
}

TEST_F(Sound, DeviceWritesEachCueByteForByteBetweenSilence) {
    const std::vector<unsigned char> Loud = Steady(200, 300);
    OpenSoundDevice();
    for (const unsigned char* Wave : {Loud.data(), Cue("click")}) {
        ASSERT_TRUE(sndPlaySound(Wave, SND_ASYNC | SND_MEMORY));
        ASSERT_TRUE(WaitFor([] { return SoundTrace().Playing == nullptr; }, 5000));
    }
    CloseSoundDevice(); // the last buffer reaches the file here

    QFile File(Output());
    ASSERT_TRUE(File.open(QIODevice::ReadOnly));
    const QByteArray Played = File.readAll();
    const QByteArray LoudSamples(reinterpret_cast<const char*>(Loud.data()) + 44, 300);
    const QByteArray Click(reinterpret_cast<const char*>(Cue("click")) + 44, 1220);
    const qsizetype LoudAt = Played.indexOf(LoudSamples);
    ASSERT_GE(LoudAt, 0) << "the first cue is not in the device's output";
    const qsizetype ClickAt = Played.indexOf(Click, LoudAt + LoudSamples.size());
    ASSERT_GE(ClickAt, 0) << "the click's samples are not in the device's output after it";

    // Silence everywhere else: the buffer is filled with 128 where no cue plays, and
    // each cue is heard once.
    for (qsizetype i = 0; i < Played.size(); ++i) {
        const bool InCue = (i >= LoudAt && i < LoudAt + LoudSamples.size()) ||
                           (i >= ClickAt && i < ClickAt + Click.size());
        ASSERT_TRUE(InCue || static_cast<unsigned char>(Played[i]) == 128) << "at byte " << i;
    }
    EXPECT_GT(Played.size(), ClickAt + Click.size()); // played on past the click's end
}

} // namespace
