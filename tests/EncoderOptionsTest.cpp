/*
 * Tests BuildEncoderOptions, which reads the global MP3Settings and writes the encoder switch
 * string into its argument. Build resets the globals to their defaults, applies one case's change,
 * and returns the string. The tables cover each switch, the switches that count only together with
 * another, the order of the whole string, and decimal output under a comma locale.
 */
#include "encoder/EncoderOptions.h"
#include "frontend/globals.h"
#include "tests/NumericLocale.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

std::string Build(const std::function<void(TMP3Settings&)>& change) {
  // MP3Settings is shared by every case, so resetting it keeps one case's changes out of the next.
  SetMP3SettingsDefaults(MP3Settings);
  change(MP3Settings);
  // The string is seeded with text, so each expectation also proves the result replaces the
  // argument rather than appending to it.
  std::string s = "left over";
  BuildEncoderOptions(s);
  return s;
}

TEST(BuildEncoderOptions, Switches) {
  struct Case {
    const char* what;
    std::function<void(TMP3Settings&)> change;
    const char* want;
  };
  // Defaults give " -b 128 -m j". ChannelMode 0, 2 and 3 give s, f and m; 255 and 4 give no -m.
  // The bitrate is written as given, even negative. CustomOptionsOnly yields a space plus the
  // trimmed custom options and nothing else. Otherwise non-blank custom options follow after one
  // space, untrimmed: "  -q 2 " ends the string with three spaces before -q.
  const Case cases[] = {
      {"defaults", [](TMP3Settings&) {}, " -b 128 -m j"},
      {"320 mono",
       [](TMP3Settings& m) {
         m.Bitrate = 320;
         m.ChannelMode = 3;
       },
       " -b 320 -m m"},
      {"stereo", [](TMP3Settings& m) { m.ChannelMode = 0; }, " -b 128 -m s"},
      {"forced joint", [](TMP3Settings& m) { m.ChannelMode = 2; }, " -b 128 -m f"},
      {"no mode selected", [](TMP3Settings& m) { m.ChannelMode = 255; }, " -b 128"},
      {"mode 4", [](TMP3Settings& m) { m.ChannelMode = 4; }, " -b 128"},
      {"negative bitrate", [](TMP3Settings& m) { m.Bitrate = -8; }, " -b -8 -m j"},
      {"custom only, empty", [](TMP3Settings& m) { m.CustomOptionsOnly = true; }, " "},
      {"custom only trims",
       [](TMP3Settings& m) {
         m.CustomOptionsOnly = true;
         m.CustomOptions = " \t--preset fast  ";
         m.UseVBR = true;
       },
       " --preset fast"},
      {"blank custom adds nothing", [](TMP3Settings& m) { m.CustomOptions = "  \t "; }, " -b 128 -m j"},
      {"custom kept untrimmed", [](TMP3Settings& m) { m.CustomOptions = "  -q 2 "; }, " -b 128 -m j   -q 2 "},
      {"ABR without VBR",
       [](TMP3Settings& m) {
         // UseABR, VBRStrictMin and VBRNoTag matter only with UseVBR. With it, ABR writes "--abr"
         // and the bitrate in place of "-V" and the quality. A width matters only when its filter
         // is on. Resample 2, 5 and 6 give 22.05, 44.1 and 48.
         m.UseABR = true;
         m.VBRStrictMin = true;
         m.VBRNoTag = true;
       },
       " -b 128 -m j"},
      {"VBR with ABR",
       [](TMP3Settings& m) {
         m.UseVBR = true;
         m.UseABR = true;
       },
       " -b 128 -m j --abr 128 -B 320"},
      {"VBR quality",
       [](TMP3Settings& m) {
         m.UseVBR = true;
         m.VBRStrictMin = true;
         m.VBRNoTag = true;
       },
       " -b 128 -m j -V 4 -B 320 -F -t"},
      {"highpass",
       [](TMP3Settings& m) {
         m.HighpassOn = true;
         m.HighpassFreq = 500.0;
       },
       " -b 128 -m j --highpass 500"},
      {"highpass width alone",
       [](TMP3Settings& m) {
         m.HighpassWidthOn = true;
         m.HighpassWidth = 3;
       },
       " -b 128 -m j"},
      {"lowpass with width",
       [](TMP3Settings& m) {
         m.LowpassOn = true;
         m.LowpassFreq = 16.5;
         m.LowpassWidthOn = true;
         m.LowpassWidth = 0.75;
       },
       " -b 128 -m j --lowpass 16.5 --lowpass-width 0.75"},
      {"resample 22.05", [](TMP3Settings& m) { m.Resample = 2; }, " -b 128 -m j --resample 22.05"},
      {"resample 48", [](TMP3Settings& m) { m.Resample = 6; }, " -b 128 -m j --resample 48"},
      {"copyright flag alone", [](TMP3Settings& m) { m.FrameFlags = FrameFlagCopyright; }, " -b 128 -m j -c"},
      {"ath 3",
       [](TMP3Settings& m) {
         // ATHMode 3 and QualityMode 4 add nothing; ATHMode 1 gives --athonly and 2 gives --noath.
         m.ATHMode = 3;
         m.QualityMode = 4;
       },
       " -b 128 -m j"},
      {"everything, in order",
       [](TMP3Settings& m) {
         // Fixes the order of the whole string: quality, error protection, frame flags, VBR,
         // resample, high-pass, low-pass, ATH, the remaining flags, and the custom options last.
         m.QualityMode = 2;
         m.ErrorProtection = true;
         m.FrameFlags = FrameFlagNonOriginal | FrameFlagCopyright;
         m.UseVBR = true;
         m.VBRQuality = 0;
         m.VBRMaxBitrate = 256;
         m.VBRStrictMin = true;
         m.VBRNoTag = true;
         m.Resample = 5;
         m.HighpassOn = true;
         m.HighpassFreq = 0.1;
         m.HighpassWidthOn = true;
         m.HighpassWidth = 0.05;
         m.LowpassOn = true;
         m.LowpassFreq = 19;
         m.ATHMode = 2;
         m.MixedBlockTypes = m.NoFilters = m.NoReservoir = m.NoShortBlocks = m.StrictISO = true;
         m.CustomOptions = "--tt x";
       },
       " -b 128 -m j -h -p -o -c -V 0 -B 256 -F -t --resample 44.1 --highpass 0.1 --highpass-width 0.05"
       " --lowpass 19 --noath -d -k --nores --noshort --strictly-enforce-ISO --tt x"},
  };
  for (const Case& c : cases) EXPECT_EQ(Build(c.change), c.want) << c.what;
}

TEST(BuildEncoderOptions, QualityAndAthSwitches) {
  // QualityMode 0 to 3 give no switch, -f, -h and --voice respectively.
  const char* quality[] = {"", " -f", " -h", " --voice"};
  for (uint8_t q = 0; q < 4; ++q)
    EXPECT_EQ(Build([q](TMP3Settings& m) { m.QualityMode = q; }), std::string(" -b 128 -m j") + quality[q]);
  EXPECT_EQ(Build([](TMP3Settings& m) { m.ATHMode = 1; }), " -b 128 -m j --athonly");
}

TEST(BuildEncoderOptions, PeriodUnderACommaLocale) {
  // Under de_DE the locale's decimal separator is a comma, yet the switches must still be written
  // with a period. The test is skipped where that locale is not installed.
  NumericLocale de("de_DE.UTF-8");
  if (!de.Ok()) GTEST_SKIP() << "locale de_DE.UTF-8 missing";
  std::string s = Build([](TMP3Settings& m) {
    m.HighpassOn = true;
    m.HighpassFreq = 15.5;
    m.HighpassWidthOn = true;
    m.HighpassWidth = 1234.25;
  });
  EXPECT_EQ(s, " -b 128 -m j --highpass 15.5 --highpass-width 1234.25");
}

}  // namespace
