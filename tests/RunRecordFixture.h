// Runs of the real LAME, recorded as a batch records them for its verdict: the stamps and the
// source's audio at the launch, the codec's word from its console output, the output's audio
// at the end. The program's own readers (ReadSourceAudio, ReadOutputAudio) read the files.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include <sys/wait.h>

#include "frontend/FileUtils.h"
#include "frontend/Mp3Frames.h"
#include "frontend/RunVerdict.h"
#include "runner/Redirect.h"
#include "tests/TestSupport.h"

namespace runrecord {

// Exit statuses a run can end with besides a normal exit 0.
inline TProcessExitStatus ExitedWith(int code) {
  TProcessExitStatus s;
  s.Unknown = false;
  s.Exited = true;
  s.ExitCode = code;
  return s;
}
inline TProcessExitStatus KilledBy(int signal, bool byUs) {
  TProcessExitStatus s;
  s.Unknown = false;
  s.Signal = signal;
  s.KilledByUs = byUs;
  return s;
}

// What the programs' parsers take from the codec's console output: the progress header, the
// highest frame counter (the encoder's "116/116 (100%)|...", the decoder's "Frame# 116/116"),
// the samples it says it skips, and its words for damaged bytes. Lines end at CR or LF; the
// decoder writes some of its words after backspaces on a counter's line.
inline void TakeWord(const std::string& text, TRunRecord& r) {
  static const std::regex encoded(R"(^ *(\d+)/\d* +\()"), decoded(R"(^Frame# +(\d+)/[1-9])"),
      skipped(R"(skipping (initial|final) (\d+) samples)");
  size_t from = 0;
  while (from < text.size()) {
    const size_t end = std::min(text.find_first_of("\r\n", from), text.size());
    std::string line = text.substr(from, end - from);
    from = end + 1;
    if (line.starts_with("    Frame ") || line.starts_with("Frame# ")) r.HeaderSeen = true;
    std::smatch m;
    if (std::regex_search(line, m, encoded) || std::regex_search(line, m, decoded))
      r.CodecFrames = std::max<int64_t>(r.CodecFrames, std::stoll(m[1]));
    if (std::regex_search(line, m, skipped)) r.SkippedSamples += std::stoll(m[2]);
    if (line.find("bitstream problem") != std::string::npos) r.Damaged = true;
  }
}

// What a run records at its launch: the stamps, and the source's audio.
inline TRunRecord Launched(const std::string& source, const std::string& output) {
  TRunRecord r;
  r.Source = source;
  r.Output = output;
  r.SourceStamp = FileStamp(source);
  r.OutputBefore = FileStamp(output);
  r.SourceAudio = ReadSourceAudio(source);
  return r;
}

// The output as the end of the run finds it.
inline void TakeOutput(TRunRecord& r) {
  r.OutputAfter = FileStamp(r.Output);
  r.OutputAudio = ReadOutputAudio(r.Output);
}

// The output rewritten from its own bytes after the codec's end, and read again.
inline void Reshape(TRunRecord& r, const std::function<std::string(const std::string&)>& bytes) {
  testsupport::WriteAll(r.Output, bytes(testsupport::ReadAll(r.Output)));
  TakeOutput(r);
}

// "lame <switches> <source> <output>", recorded from its launch to its end.
inline TRunRecord LameRun(const std::string& switches, const std::string& source, const std::string& output) {
  TRunRecord r = Launched(source, output);
  const std::string command = "lame " + switches + " '" + source + "' '" + output + "' 2>&1";
  std::string text;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
    const int status = pclose(pipe);
    r.Exit = WIFEXITED(status)     ? ExitedWith(WEXITSTATUS(status))
             : WIFSIGNALED(status) ? KilledBy(WTERMSIG(status), false)
                                   : TProcessExitStatus();
  }
  TakeWord(text, r);
  TakeOutput(r);
  return r;
}

// A run made by hand: the codec ended well after its header and so many frames, and left these
// bytes at the output's name.
inline TRunRecord HandRun(const std::string& source, const std::string& output, const std::string& bytes,
                          int64_t frames) {
  TRunRecord r = Launched(source, output);
  testsupport::WriteAll(output, bytes);
  r.Exit = ExitedWith(0);
  r.HeaderSeen = true;
  r.CodecFrames = frames;
  TakeOutput(r);
  return r;
}

// A run, then its record changed as a row needs.
inline std::function<TRunRecord()> Then(std::function<TRunRecord()> run,
                                        std::function<void(TRunRecord&)> change) {
  return [run, change] {
    TRunRecord r = run();
    change(r);
    return r;
  };
}

// The run judged against another source than the one the codec read (a longer one).
inline TRunRecord AsSource(TRunRecord r, const std::string& source) {
  r.Source = source;
  r.SourceStamp = FileStamp(source);
  r.SourceAudio = ReadSourceAudio(source);
  return r;
}

// Where the frames of a stream without leading tags begin (free format frames not walked).
inline std::vector<size_t> FrameStarts(const std::string& mp3) {
  std::vector<size_t> starts;
  for (size_t pos = 0; pos + 4 <= mp3.size();) {
    const TMp3Frame frame = Layer3Frame(reinterpret_cast<const unsigned char*>(mp3.data() + pos));
    if (!frame.Valid || frame.Length == 0) break;
    starts.push_back(pos);
    pos += static_cast<size_t>(frame.Length);
  }
  return starts;
}

// Tags behind a stream's frames: Lyrics3 version 2, and an ID3v2 tag with its footer (its
// header, 20 bytes, the footer).
inline const std::string kLyrics3v2 = "LYRICSBEGININD0000200000021LYRICS200";
inline const std::string kId3v2AtEnd = std::string("ID3\x04\0\x10\0\0\0\x14", 10) + std::string(20, 'i') +
                                       std::string("3DI\x04\0\x10\0\0\0\x14", 10);

inline std::string RandomBytes(std::mt19937& random, size_t size) {
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

// A sound made by sox, with its repeatable dither.
inline bool Sox(const std::string& args) { return system(("sox -R " + args).c_str()) == 0; }

// Line templates name the run's files as {src} and {out}.
inline std::string NamedLine(std::string line, const TRunRecord& r) {
  for (const auto& [key, path] : {std::pair<std::string, std::string>{"{src}", r.Source}, {"{out}", r.Output}})
    for (size_t at; (at = line.find(key)) != std::string::npos;) line.replace(at, key.size(), path);
  return line;
}

inline const char* OutcomeName(TRunOutcome o) {
  return o == TRunOutcome::Done ? "Done" : o == TRunOutcome::DoneSourceKept ? "DoneSourceKept" : "Failed";
}

// One row of a program's table: how the run goes, and the verdict it must get.
struct TVerdictRow {
  const char* kind;
  std::function<TRunRecord()> run;
  TRunOutcome outcome;
  std::string line;  // a template, see NamedLine
};

// The rows of both programs' tables: a healthy run, into the named output, that the codec's
// word or what it left at the output's name tells against.
using THealthyRun = std::function<std::function<TRunRecord()>(const char*, std::function<void(TRunRecord&)>)>;
inline std::vector<TVerdictRow> WordAndOutputRows(const THealthyRun& healthy) {
  return {
      {"the exit status unknown", healthy("unknown", [](TRunRecord& r) { r.Exit = TProcessExitStatus(); }),
       TRunOutcome::Failed,
       "The codec's exit status for \"{src}\" could not be read: the file counts as failed and is kept."},
      {"exit status 1", healthy("status", [](TRunRecord& r) { r.Exit = ExitedWith(1); }), TRunOutcome::Failed,
       ""},
      {"killed by a SIGKILL not ours",
       healthy("killed", [](TRunRecord& r) { r.Exit = KilledBy(SIGKILL, false); }), TRunOutcome::Failed, ""},
      {"exit 0, but the runner aborted the run",
       healthy("aborted", [](TRunRecord& r) { r.Exit.Aborted = true; }), TRunOutcome::Failed, ""},
      {"no progress header seen", healthy("noheader", [](TRunRecord& r) { r.HeaderSeen = false; }),
       TRunOutcome::Failed, ""},
      {"no output",
       healthy("none",
               [](TRunRecord& r) {
                 std::remove(r.Output.c_str());
                 TakeOutput(r);
               }),
       TRunOutcome::Failed, ""},
      {"an empty output",
       healthy("zero", [](TRunRecord& r) { Reshape(r, [](const std::string&) { return ""; }); }),
       TRunOutcome::Failed, ""},
      // What stood at the output's name at the launch, left as it was.
      {"an old output left unchanged", healthy("old", [](TRunRecord& r) { r.OutputBefore = r.OutputAfter; }),
       TRunOutcome::Failed, ""},
  };
}

inline void CheckVerdicts(std::vector<TVerdictRow> rows, const THealthyRun& healthy) {
  for (TVerdictRow& row : WordAndOutputRows(healthy)) rows.push_back(std::move(row));
  for (const TVerdictRow& row : rows) {
    SCOPED_TRACE(row.kind);
    const TRunRecord r = row.run();
    const TRunVerdict v = JudgeRunRecord(r);
    EXPECT_STREQ(OutcomeName(row.outcome), OutcomeName(v.Outcome));
    EXPECT_EQ(NamedLine(row.line, r), v.Line);
    // A source goes only once its output is on the disk.
    if (v.Outcome == TRunOutcome::Done) {
      EXPECT_EQ("", OutputOnDisk(r));
    }
  }
}

}  // namespace runrecord
