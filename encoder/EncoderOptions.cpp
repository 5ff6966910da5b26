/*
 * Builds the command-line switch string for the codec from the global MP3 settings, one blank
 * before each switch. With custom-only set it passes just the user's own options. Otherwise it
 * writes the bitrate, then any channel, quality, frame-flag, VBR, resample, filter and tuning
 * switches, and finally any custom options. Real values go through RealSwitchValue, so they always
 * carry a period.
 */
#include "encoder/EncoderOptions.h"

#include "frontend/globals.h"
#include "platform/SysUtils.h"

namespace {

// The codec wants a period whatever the user's locale: the first decimal separator of the
// general format becomes ".".
std::string RealSwitchValue(double value) {
  // FloatToStr writes the locale's separator. For example, 12.5 comes back as "12,5" where the
  // separator is a comma.
  std::string text = FloatToStr(value);
  const std::string sep = DecimalSeparator();
  // An empty separator is skipped, because find would match it at position 0 and insert a period
  // at the front.
  if (!sep.empty())
    if (size_t p = text.find(sep); p != std::string::npos) text.replace(p, sep.size(), ".");
  return text;
}

}  // namespace

void BuildEncoderOptions(std::string& S) {
  const TMP3Settings& m = MP3Settings;
  // Whatever S held before is dropped, so the caller's string only ever holds this call's
  // switches.
  S.clear();
  // Custom-only ignores every other setting: the trimmed custom text, with one leading blank, is
  // the whole result.
  if (m.CustomOptionsOnly) {
    S = " " + Trim(m.CustomOptions);
    return;
  }
  // The bitrate is written on every built path; Bitrate 128 gives " -b 128".
  S += " -b " + IntToStr(m.Bitrate);
  // Only 0 to 3 map to a mode letter; any other value, such as 255, writes no -m switch.
  switch (m.ChannelMode) {
    case 0: S += " -m s"; break;
    case 1: S += " -m j"; break;
    case 2: S += " -m f"; break;
    case 3: S += " -m m"; break;
    default: break;
  }
  switch (m.QualityMode) {
    case 1: S += " -f"; break;
    case 2: S += " -h"; break;
    case 3: S += " --voice"; break;
    default: break;
  }
  if (m.ErrorProtection) S += " -p";
  if (m.FrameFlags & FrameFlagNonOriginal) S += " -o";
  if (m.FrameFlags & FrameFlagCopyright) S += " -c";
  if (m.UseVBR) {
    // ABR wins over the -V quality when both are on. The -B maximum and the two flags below apply
    // either way.
    if (m.UseABR)
      S += " --abr " + IntToStr(m.ABRBitrate);
    else
      S += " -V " + IntToStr(m.VBRQuality);
    S += " -B " + IntToStr(m.VBRMaxBitrate);
    if (m.VBRStrictMin) S += " -F";
    if (m.VBRNoTag) S += " -t";
  }
  static const char* const resample[] = {"",
                                         " --resample 16",
                                         " --resample 22.05",
                                         " --resample 24",
                                         " --resample 32",
                                         " --resample 44.1",
                                         " --resample 48"};
  // Index 0 is the empty entry, so 0 adds nothing; values of 7 or more are past the table and also
  // add nothing.
  if (m.Resample < 7) S += resample[m.Resample];
  if (m.HighpassOn) {
    S += " --highpass " + RealSwitchValue(m.HighpassFreq);
    if (m.HighpassWidthOn) S += " --highpass-width " + RealSwitchValue(m.HighpassWidth);
  }
  if (m.LowpassOn) {
    S += " --lowpass " + RealSwitchValue(m.LowpassFreq);
    if (m.LowpassWidthOn) S += " --lowpass-width " + RealSwitchValue(m.LowpassWidth);
  }
  switch (m.ATHMode) {
    case 1: S += " --athonly"; break;
    case 2: S += " --noath"; break;
    default: break;
  }
  if (m.MixedBlockTypes) S += " -d";
  if (m.NoFilters) S += " -k";
  if (m.NoReservoir) S += " --nores";
  if (m.NoShortBlocks) S += " --noshort";
  if (m.StrictISO) S += " --strictly-enforce-ISO";
  // The custom options come last, untrimmed, and only when they hold more than blanks.
  if (!Trim(m.CustomOptions).empty()) S += " " + m.CustomOptions;
}
