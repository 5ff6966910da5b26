// The encoder program's start values, set as the main window is created and before
// the settings file is read.
#include "frontend/ResStr.h"
#include "frontend/globals.h"
#include "frontend/main.h"
#include "platform/SysUtils.h"

const int TFormMain::LabelBatchRemainingLeft = 104;

void TFormMain::SetCodecPathAndDefaults() {
  // The settings loader switches to "utils.exe" when the settings file exists.
  GlobalVars.EncoderPath = ProgramFolder() + SLameExe;
  GlobalVars.TotalFiles = 0;
  GlobalVars.LastOpenDir.clear();
  GlobalVars.OutDir.clear();
  GlobalVars.DeleteSource = false;
  SetMP3SettingsDefaults(MP3Settings);
}
