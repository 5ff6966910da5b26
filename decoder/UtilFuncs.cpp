// The decoder program's settings loader and saver. The codec path is not among the settings:
// start-up sets DecoderPath once.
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
  ReadGeneralSettings(ini);
  return true;
}

void SaveIniSettings() {
  if (SettingsFileSkipped()) return;
  TIniFile ini(IniFileName());
  WriteGeneralSettings(ini);
  // Every save also keeps the open dialog's folder, empty or not.
  ini.WriteString("System", "LastOpenDir", GlobalVars.LastOpenDir);
}
