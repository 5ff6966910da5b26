/*
 * Defines the shared records and the bitrate table; SetMP3SettingsDefaults resets every field to
 * its zero initialiser and then sets the six non-zero defaults.
 */
#include "frontend/globals.h"

TGlobalVars GlobalVars;
TMP3Settings MP3Settings;

const std::array<std::string, 18> BitrateTable = {"8",   "16",  "24",  "32",  "40",  "48",
                                                  "56",  "64",  "80",  "96",  "112", "128",
                                                  "144", "160", "192", "224", "256", "320"};

void SetMP3SettingsDefaults(TMP3Settings& settings) {
  settings = TMP3Settings{};
  settings.Bitrate = 128;
  settings.ChannelMode = 1;
  settings.QualityMode = 0;
  settings.VBRQuality = 4;
  settings.VBRMaxBitrate = 320;
  settings.ABRBitrate = 128;
}
