// The encoder program's settings loader and saver.
#include "frontend/ResStr.h"
#include "frontend/UtilFuncs.h"
#include "frontend/globals.h"
#include "platform/IniFiles.h"
#include "platform/SysUtils.h"

bool LoadIniSettings() {
  const std::string fileName = IniFileName();
  if (SkipSettingsFileIfUnusable()) return false;
  if (!FileExists(fileName)) {
    SaveIniSettings();
    return false;
  }
  TIniFile ini(fileName);
  // On every run after the first the encoder runs "utils.exe".
  GlobalVars.EncoderPath = ProgramFolder() + SUtilsExe;
  ReadGeneralSettings(ini);
  return true;
}

void SaveIniSettings() {
  if (SettingsFileSkipped()) return;
  TIniFile ini(IniFileName());
  WriteGeneralSettings(ini);
}
