// Program-wide state shared by the main window's units, in both programs. Read and written
// directly by name, from the main thread only.
#pragma once

#include "platform/Classes.h"
#include "platform/FileItem.h"

#include <array>
#include <cstdint>
#include <string>

// Values of GlobalVars.BatchState. 6 and 7 are the Yes and No results of the cancel question.
constexpr int32_t BatchNotStarted = 0;
constexpr int32_t BatchWorking = -1;
constexpr int32_t BatchStopNow = 6;
constexpr int32_t BatchStopWhenDone = 7;
constexpr int32_t BatchFinished = 99;

// One record for both programs: the decoder uses DecoderPath where the encoder uses
// EncoderPath, and never touches InStatistics, LastProgressLine and PercentColumn.
// Date-time values are days (see platform/SysUtils.h). Folders end with "/".
struct TGlobalVars {
  std::string EncoderPath;  // codec of the encoder program
  std::string DecoderPath;  // codec of the decoder program
  int32_t TotalFiles = 0;
  int32_t DoneFiles = 0;
  int32_t FailedFiles = 0;
  TStringList LogLines;  // the batch log, one line per entry
  bool CurrentFailed = false;
  bool ErrorsOccurred = false;
  std::string CurrentFile;   // full path of the file being processed
  std::string CurrentName;   // its file name (the row's caption)
  int32_t FilePercent = 0;   // never reset between files or batches
  int32_t BatchPercent = 0;  // never reset between batches
  bool StopWhenDone = false;
  std::string LastOpenDir;  // settings "System"/"LastOpenDir"
  bool HeaderSeen = false;
  bool InStatistics = false;
  int64_t TotalBytes = 0;
  int64_t DoneBytes = 0;
  int64_t FinishedBytes = 0;
  int64_t CurrentSize = 0;
  double BatchStart = 0;
  std::string LastProgressLine;  // never cleared when a file starts
  TStringList FileTypes;         // accepted input types: "description=pattern" lines
  int32_t PercentColumn = 0;     // 1-based; kept for the rest of the run once set
  std::string OutDir;            // "General"/"OutDir"; empty: beside each input
  std::string tmpOutDir;         // "General"/"tmpOutDir"
  bool DeleteSource = false;     // "General"/"Delete"
  bool ExitWhenDone = false;     // "General"/"ExitWhenDone"
  bool PlaySound = false;        // "General"/"PlaySound"
  bool AutoOpen = false;         // "General"/"AutoOpen"
  int32_t BatchState = BatchNotStarted;
  bool Stayontop = false;  // "General"/"Stayontop"
};

// Statically allocated: its string lists exist before the main window is created and are
// freed after it is gone, at program exit.
extern TGlobalVars GlobalVars;

// FrameFlags bits.
constexpr uint8_t FrameFlagNonOriginal = 0x01;  // " -o"
constexpr uint8_t FrameFlagCopyright = 0x02;    // " -c"

// The encoder's options (encoder program only). Zero at start; the main window's creation
// sets the defaults (SetMP3SettingsDefaults). Never stored in the settings file.
struct TMP3Settings {
  int32_t Bitrate = 0;      // kbit/s
  uint8_t ChannelMode = 0;  // 0 s, 1 j, 2 f, 3 m; others (255: none selected) no switch
  uint8_t QualityMode = 0;  // 1 -f, 2 -h, 3 --voice
  bool UseVBR = false;
  int32_t VBRQuality = 0;
  int32_t VBRMaxBitrate = 0;
  bool VBRNoTag = false;
  bool VBRStrictMin = false;
  bool UseABR = false;
  int32_t ABRBitrate = 0;
  uint8_t Resample = 0;  // 0 none, 1 16, 2 22.05, 3 24, 4 32, 5 44.1, 6 48 kHz
  double HighpassFreq = 0;
  bool HighpassOn = false;
  double HighpassWidth = 0;
  bool HighpassWidthOn = false;
  double LowpassFreq = 0;
  bool LowpassOn = false;
  double LowpassWidth = 0;
  bool LowpassWidthOn = false;
  bool ErrorProtection = false;
  uint8_t FrameFlags = 0;  // FrameFlag* bits
  uint8_t ATHMode = 0;     // 1 --athonly, 2 --noath
  bool MixedBlockTypes = false;
  bool NoFilters = false;
  bool NoReservoir = false;
  bool NoShortBlocks = false;
  bool StrictISO = false;
  std::string CustomOptions;
  bool CustomOptionsOnly = false;
};

extern TMP3Settings MP3Settings;

// The defaults set once at the main window's creation: 128 kbit/s, joint stereo, VBR
// quality 4, VBR maximum 320, ABR 128, everything else off or zero.
void SetMP3SettingsDefaults(TMP3Settings& settings);

// The bitrates (kbit/s) of the options dialog's trackbar, ascending; position p is entry p-1.
extern const std::array<std::string, 18> BitrateTable;
