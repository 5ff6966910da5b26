// System sounds through libcanberra, in place of MessageBeep and PlaySoundA.
// All playback runs on one worker thread that owns the canberra context, so a missing,
// slow or stuck sound server never blocks the caller for longer than the sound itself
// (plus a small margin) and never raises: failures are silent.
#pragma once

#include <string>

// MessageBeep's types (the MB_ICON* values, 0 for the default beep).
constexpr unsigned BEEP_DEFAULT = 0x00;      // MB_OK: "bell"
constexpr unsigned BEEP_STOP = 0x10;         // MB_ICONHAND: "dialog-error"
constexpr unsigned BEEP_QUESTION = 0x20;     // MB_ICONQUESTION: "dialog-question"
constexpr unsigned BEEP_EXCLAMATION = 0x30;  // MB_ICONEXCLAMATION: "dialog-warning"
constexpr unsigned BEEP_ASTERISK = 0x40;     // MB_ICONASTERISK: "dialog-information"
constexpr unsigned BEEP_SIMPLE = 0xFFFFFFFFu;

// The sound theme's event id for a beep type; unknown types give "bell".
const char* BeepEventId(unsigned type);

// Starts the event sound of `type` and returns at once (as MessageBeep does). An event the
// theme lacks plays "bell". False when the request was dropped (sound layer stuck).
bool MessageBeep(unsigned type);

// Plays a sound file to its end before returning (PlaySoundA with SND_FILENAME alone).
// A missing or unplayable file plays the theme's default sound ("bell") instead.
// The wait is capped at the sound's length plus a margin. True when something played.
bool PlaySoundFile(const std::string& fileName);

// When set, PlaySoundFile hands the file name to it instead of playing (for tests).
inline bool (*PlaySoundFileHook)(const std::string& fileName) = nullptr;

// The playing time of a PCM WAV file in milliseconds from its header; -1 when the file is
// not a WAV file that can be measured. The file playback's time-box is derived from it.
long long WavDurationMs(const std::string& fileName);
