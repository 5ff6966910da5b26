// The decoder program's start values, set as the main window is created and before
// the settings file is read.
#include "frontend/ResStr.h"
#include "frontend/globals.h"
#include "frontend/main.h"
#include "platform/SysUtils.h"

const int TFormMain::LabelBatchRemainingLeft = 112;

void TFormMain::SetCodecPathAndDefaults() {
  // Always the program folder's "utils.exe": the settings file has no codec key.
  GlobalVars.DecoderPath = ProgramFolder() + SUtilsExe;
  GlobalVars.TotalFiles = 0;
  GlobalVars.LastOpenDir.clear();
  GlobalVars.OutDir.clear();
  GlobalVars.DeleteSource = false;
  GlobalVars.PlaySound = true;
  GlobalVars.ExitWhenDone = false;
  GlobalVars.Stayontop = false;
}
