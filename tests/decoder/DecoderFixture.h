// The batch fixture's window, made again as the decoder program "Dremmit" in the same program
// folder, with the fake codec as "utils.exe": its side files are dremmit.ini, Dremmit.lst and
// Dremmit.log, and the window starts as on a first run (no settings file).
#pragma once

#include "tests/BatchFixture.h"

#include <cstdio>

namespace decodertest {

using namespace batchtest;

class DecoderFixture : public BatchFixture {
 protected:
  void SetUp() override {
    BatchFixture::SetUp();
    if (HasFatalFailure()) return;
    Form.reset();
    for (const char* side : {"lorvane.ini", "Lorvane.lst", "Lorvane.log"}) std::remove((Prog + side).c_str());
    ::unlink(Codec.c_str());
    Codec = Prog + "utils.exe";
    ASSERT_EQ(0, symlink(TEST_HELPER_DIR "/fakecodec", Codec.c_str()));
    OverrideExeName(Prog + "Dremmit");
    Restart();
  }

  // A fresh start of the program in the same folder, with whatever side files are there (the
  // old window goes without closing, so it writes nothing).
  void Restart() {
    Form.reset();
    GlobalVars = TGlobalVars();
    Form = std::make_unique<TFormMain>();
    SetApplicationExceptionHandler([this](const std::exception& e) { Errors.push_back(e.what()); });
    PumpUntil([] { return false; }, 50);
    Form->Timer1->stop();
  }

  std::string Ini() { return Prog + "dremmit.ini"; }
  std::vector<std::string> DecoderLog() { return Lines(ReadAll(Prog + "Dremmit.log")); }
};

// "Decoded 3 files in 0:00:01" -> "Decoded 3 files in <t>" when the last word is a duration.
inline std::string WithoutTime(const std::string& line) {
  const size_t p = line.rfind(' ');
  if (p == std::string::npos) return line;
  const std::string t = line.substr(p + 1);
  const size_t c1 = t.find(':'), c2 = t.rfind(':');
  const bool duration = c1 != std::string::npos && c1 > 0 && c2 == c1 + 3 && t.size() == c2 + 3 &&
                        t.find_first_not_of("0123456789:") == std::string::npos;
  return duration ? line.substr(0, p + 1) + "<t>" : line;
}

// Lines of the decoder's codec ("lame --decode") for the fake codec's scripts.
inline std::string DecodeHeader() {
  return "err \\rinput:  $IN  (44.1 kHz, 2 channels, MPEG-1 Layer III)\\n\n"
         "err output: $OUT  (16 bit, Microsoft WAVE)\\n\n";
}
// One frame counter line as the codec writes it: CR first, backspaces behind.
inline std::string Frame(int n, int total = 116) {
  char line[120];
  std::snprintf(line, sizeof line, "err \\rFrame#%6d/%-6d 128 kbps   MS            \\x08\\x08\\x08\\x08\n", n,
                total);
  return line;
}
// A whole good run: input and output lines, counters, the output the input gives.
inline std::string GoodDecode() { return DecodeHeader() + Frame(1) + Frame(58) + "convert\n" + Frame(116); }

}  // namespace decodertest
