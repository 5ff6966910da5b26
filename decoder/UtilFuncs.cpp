// The decoder program's settings loader and saver. The codec path is not among the settings:
// start-up sets DecoderPath once.
#include "frontend/UtilFuncs.h"
#include "frontend/globals.h"
#include "platform/IniFiles.h"
#include "platform/SysUtils.h"

bool LoadIniSettings() {
  const std::string fileName = IniFileName();
  if (!FileExists(fileName)) {
    SaveIniSettings();
    return false;
  }
  TIniFile ini(fileName);
  GlobalVars.OutDir = ini.ReadString("General", "OutDir", GlobalVars.OutDir);
  GlobalVars.DeleteSource = ini.ReadBool("General", "Delete", GlobalVars.DeleteSource);
  GlobalVars.tmpOutDir = ini.ReadString("General", "tmpOutDir", GlobalVars.tmpOutDir);
  GlobalVars.ExitWhenDone = ini.ReadBool("General", "ExitWhenDone", GlobalVars.ExitWhenDone);
  GlobalVars.PlaySound = ini.ReadBool("General", "PlaySound", GlobalVars.PlaySound);
  GlobalVars.Stayontop = ini.ReadBool("General", "Stayontop", GlobalVars.Stayontop);
  GlobalVars.AutoOpen = ini.ReadBool("General", "AutoOpen", GlobalVars.AutoOpen);
  GlobalVars.LastOpenDir = ini.ReadString("System", "LastOpenDir", "");
  return true;
}

void SaveIniSettings() {
  TIniFile ini(IniFileName());
  ini.WriteString("General", "OutDir", GlobalVars.OutDir);
  ini.WriteString("General", "tmpOutDir", GlobalVars.tmpOutDir);
  ini.WriteBool("General", "ExitWhenDone", GlobalVars.ExitWhenDone);
  ini.WriteBool("General", "PlaySound", GlobalVars.PlaySound);
  ini.WriteBool("General", "Stayontop", GlobalVars.Stayontop);
  ini.WriteBool("General", "AutoOpen", GlobalVars.AutoOpen);
  ini.WriteBool("General", "Delete", GlobalVars.DeleteSource);
  // Every save also keeps the open dialog's folder, empty or not.
  ini.WriteString("System", "LastOpenDir", GlobalVars.LastOpenDir);
}
