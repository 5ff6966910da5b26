// The sound layer against ALSA devices of our own: a file device that records what is played,
// a device whose file is a FIFO nobody reads (it never opens: a stuck sound system), and no
// device at all. ALSA_CONFIG_PATH chooses the device per process; the last two run in child
// processes of their own.
#include "platform/Sound.h"
#include "tests/TestSupport.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

void Put32(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s.push_back(char(v >> (8 * i)));
}
void Put16(std::string& s, uint16_t v) {
  s.push_back(char(v));
  s.push_back(char(v >> 8));
}

// A PCM WAV file of silence. `extra` is a chunk put before "data"; `dataSizeField` overrides
// the data chunk's size field.
std::string Wav(uint32_t rate, uint16_t channels, uint16_t bits, uint32_t frames,
                const std::string& extra = "", int64_t dataSizeField = -1) {
  const uint32_t blockAlign = channels * bits / 8;
  const uint32_t dataBytes = frames * blockAlign;
  std::string body = "WAVE";
  body += "fmt ";
  Put32(body, 16);
  Put16(body, 1);
  Put16(body, channels);
  Put32(body, rate);
  Put32(body, rate * blockAlign);
  Put16(body, blockAlign);
  Put16(body, bits);
  body += extra;
  body += "data";
  Put32(body, dataSizeField >= 0 ? uint32_t(dataSizeField) : dataBytes);
  body += std::string(dataBytes, bits == 8 ? char(0x80) : char(0));
  std::string file = "RIFF";
  Put32(file, uint32_t(body.size()));
  return file + body;
}

class SoundTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new fs::path(fs::temp_directory_path() / ("soundtest-" + std::to_string(getpid())));
    fs::create_directories(*dir_);
    // Everything played in this process lands in "played.raw".
    WriteAlsaConfig("record.conf", (*dir_ / "played.raw").string());
    setenv("ALSA_CONFIG_PATH", (*dir_ / "record.conf").c_str(), 1);
  }
  static void TearDownTestSuite() {
    std::error_code ec;
    fs::remove_all(*dir_, ec);
    delete dir_;
  }

  static void WriteAlsaConfig(const std::string& name, const std::string& output) {
    std::ofstream(*dir_ / name) << "pcm.!default {\n  type file\n  slave.pcm { type null }\n  file \""
                                << output << "\"\n  format \"raw\"\n}\n";
  }

  static std::string Make(const std::string& name, const std::string& content) {
    const fs::path p = *dir_ / name;
    std::ofstream(p, std::ios::binary) << content;
    return p.string();
  }

  static long long PlayedBytes() {
    struct stat st;
    return stat((*dir_ / "played.raw").c_str(), &st) == 0 ? st.st_size : -1;
  }

  static fs::path* dir_;
};

fs::path* SoundTest::dir_ = nullptr;

// ALSA's file device takes a write buffer as large as its null slave allows (1.5 GB per
// sound); a sanitizer's handling of that costs seconds, close to the time-box.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define SKIP_UNDER_SANITIZER() GTEST_SKIP() << "the recording device is too slow under a sanitizer"
#else
#define SKIP_UNDER_SANITIZER() (void)0
#endif

}  // namespace

TEST_F(SoundTest, WavDurationFromTheHeader) {
  std::string list = "LIST";
  Put32(list, 5);
  list += "abcde";
  list.push_back('\0');  // chunks are padded to an even size
  struct Case {
    const char* what;
    std::string content;
    long long ms;
  };
  const std::vector<Case> cases = {
      {"CD quality, one second", Wav(44100, 2, 16, 44100), 1000},
      {"mono 8 bit, odd-sized chunk before data", Wav(8000, 1, 8, 4000, list), 500},
      {"streamed: size field past the end", Wav(22050, 1, 16, 5512, "", 0xFFFFFFFF), 249},
      {"empty data", Wav(44100, 2, 16, 0), 0},
      {"not a WAV file", "OggS and more bytes", -1},
      {"too short", "RIFF", -1},
  };
  for (const Case& c : cases) EXPECT_EQ(WavDurationMs(Make("d.wav", c.content)), c.ms) << c.what;
  EXPECT_EQ(WavDurationMs((*dir_ / "missing.wav").string()), -1);
  // A pipe in the sound's place (complete.wav) is no sound to measure: its opening would wait
  // for a writer for good.
  const std::string pipe = (*dir_ / "complete.wav").string();
  ASSERT_EQ(mkfifo(pipe.c_str(), 0644), 0);
  testsupport::TPipeRescue rescue(pipe);
  EXPECT_EQ(WavDurationMs(pipe), -1);
  EXPECT_FALSE(rescue.Rescued());
}

TEST_F(SoundTest, PlaysAFileToItsEndBeforeReturning) {
  SKIP_UNDER_SANITIZER();
  const std::string wav = Make("tone.wav", Wav(44100, 2, 16, 44100 / 4));
  ASSERT_TRUE(PlaySoundFile(wav));
  // The whole sound has gone to the device by the time the call returns.
  EXPECT_EQ(PlayedBytes(), 44100 / 4 * 4);
}

TEST_F(SoundTest, MissingOrBrokenFilePlaysTheDefaultSound) {
  SKIP_UNDER_SANITIZER();
  ASSERT_TRUE(PlaySoundFile((*dir_ / "missing.wav").string()));
  const long long bell = PlayedBytes();
  EXPECT_GT(bell, 0);
  fs::remove(*dir_ / "played.raw");
  ASSERT_TRUE(PlaySoundFile(Make("broken.wav", "RIFF....WAVEjunk")));
  EXPECT_EQ(PlayedBytes(), bell);
}

TEST_F(SoundTest, BeepsPlayTheirEvent) {
  SKIP_UNDER_SANITIZER();
  // Waits until the device file has stopped growing.
  auto settled = [] {
    long long last = -2, now = PlayedBytes();
    for (int i = 0; i < 500 && (now <= 0 || now != last); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      last = now;
      now = PlayedBytes();
    }
    return now;
  };
  ASSERT_TRUE(PlaySoundFile((*dir_ / "missing.wav").string()));
  const long long bell = PlayedBytes();

  fs::remove(*dir_ / "played.raw");
  ASSERT_TRUE(MessageBeep(BEEP_EXCLAMATION));
  const long long warning = settled();
  EXPECT_GT(warning, 0);
  EXPECT_NE(warning, bell);

  // The theme has no question sound: the default sound stands in.
  fs::remove(*dir_ / "played.raw");
  ASSERT_TRUE(MessageBeep(BEEP_QUESTION));
  EXPECT_EQ(settled(), bell);
}

TEST_F(SoundTest, NoSoundDeviceFailsQuickly) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process: the worker thread too
  EXPECT_EXIT(
      {
        std::ofstream(*dir_ / "none.conf") << "# no devices\n";
        setenv("ALSA_CONFIG_PATH", (*dir_ / "none.conf").c_str(), 1);
        // A sound of 20 s: failing quickly is failing before half of it could have played.
        const auto t0 = Clock::now();
        const bool played = PlaySoundFile(Make("none.wav", Wav(8000, 1, 8, 8000 * 20)));
        const bool missing = PlaySoundFile((*dir_ / "missing.wav").string());
        MessageBeep(BEEP_STOP);
        const bool quick = Clock::now() - t0 < std::chrono::seconds(10);
        fs::remove_all(*dir_);
        std::exit(!played && !missing && quick ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(SoundTest, StuckSoundSystemIsTimeBoxed) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        const fs::path fifo = *dir_ / "stuck.fifo";
        mkfifo(fifo.c_str(), 0600);
        WriteAlsaConfig("stuck.conf", fifo.string());
        setenv("ALSA_CONFIG_PATH", (*dir_ / "stuck.conf").c_str(), 1);
        // A 0.2 s sound: its time-box is its length plus a margin.
        const auto t0 = Clock::now();
        const bool played = PlaySoundFile(Make("short.wav", Wav(44100, 1, 16, 8820)));
        const auto first = Clock::now() - t0;
        // The worker is still stuck: later calls give up at once.
        const auto t1 = Clock::now();
        const bool again = PlaySoundFile(Make("short.wav", Wav(44100, 1, 16, 8820)));
        const bool beeped = MessageBeep(BEEP_DEFAULT);
        const auto later = Clock::now() - t1;
        // It waited out the sound's time-box, not for good; once the worker is known stuck a
        // call does not wait at all (a tenth of the first call's wait stands for "at once").
        const bool ok = !played && first > std::chrono::milliseconds(200) &&
                        first < std::chrono::minutes(1) && !again && !beeped && later * 10 < first;
        fs::remove_all(*dir_);
        std::exit(ok ? 0 : 1);  // also: the stuck thread does not keep the process alive
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(SoundTest, ABeepDoesNotWaitForItsSound) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        // The device never opens: the beep's sound hangs in the worker while the call has
        // long returned, in a tenth of what a sound played to its end waits there.
        const fs::path fifo = *dir_ / "beep.fifo";
        mkfifo(fifo.c_str(), 0600);
        WriteAlsaConfig("beep.conf", fifo.string());
        setenv("ALSA_CONFIG_PATH", (*dir_ / "beep.conf").c_str(), 1);
        const auto t0 = Clock::now();
        const bool beeped = MessageBeep(BEEP_EXCLAMATION);
        const auto beep = Clock::now() - t0;
        const auto t1 = Clock::now();
        const bool played = PlaySoundFile(Make("short.wav", Wav(44100, 1, 16, 8820)));
        const auto play = Clock::now() - t1;
        fs::remove_all(*dir_);
        std::exit(beeped && !played && beep * 10 < play ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}
