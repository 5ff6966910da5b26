#include "frontend/UtilFuncs.h"

#include "frontend/globals.h"
#include "platform/IniFiles.h"
#include "platform/Skin.h"
#include "platform/SysUtils.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

std::string IniFileNameFor(const std::string& exePath) {
  // File names are case-sensitive here, so only the file name is lower-cased: a lower-cased
  // folder would not exist.
  return ChangeFileExt(ExtractFilePath(exePath) + LowerCase(ExtractFileName(exePath)), ".ini");
}

std::string IniFileName() { return IniFileNameFor(ExeName()); }
std::string ListFileName() { return ChangeFileExt(ExeName(), ".lst"); }
std::string HelpFileName() { return ChangeFileExt(ExeName(), ".chm"); }
std::string LogFileName() { return ChangeFileExt(ExeName(), ".log"); }

namespace {
bool gSettingsFileSkipped = false;
}  // namespace

bool SkipSettingsFileIfUnusable() {
  gSettingsFileSkipped = !IsRegularOrAbsent(IniFileName());
  return gSettingsFileSkipped;
}

bool SettingsFileSkipped() { return gSettingsFileSkipped; }

void WriteIniString(const std::string& section, const std::string& key, const std::string& value) {
  if (gSettingsFileSkipped) return;
  TIniFile ini(IniFileName());
  ini.WriteString(section, key, value);
}

namespace {

int gScreenWidth = 0;
int gScreenHeight = 0;

std::string PlacementFile(const std::string& fileName) {
  return Trim(fileName).empty() ? IniFileName() : fileName;
}

// A folder written into the settings by hand may lack its trailing "/": it names the folder
// all the same.
std::string StoredFolder(const std::string& folder) {
  return Trim(folder).empty() ? folder : IncludeTrailingPathDelimiter(folder);
}

}  // namespace

void OverrideScreenSize(int width, int height) {
  gScreenWidth = width;
  gScreenHeight = height;
}

void PrimaryScreenSize(int& width, int& height) {
  if (gScreenWidth > 0 && gScreenHeight > 0) {
    width = gScreenWidth;
    height = gScreenHeight;
    return;
  }
  width = height = 0;
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    width = screen->geometry().width();
    height = screen->geometry().height();
  }
}

namespace {

// The window's outer bounds; a window rolled up to its caption bar reports the height it has
// when rolled down, so the next start opens it whole.
QRect NormalFrame(const QWidget* form) {
  QRect frame = form->frameGeometry();
  const auto* skin = form->findChild<TSeSkinForm*>(QString(), Qt::FindDirectChildrenOnly);
  if (skin && skin->RolledUp()) frame.setHeight(frame.height() - form->height() + skin->NormalHeight());
  return frame;
}

}  // namespace

void LoadFormPosition(const std::string& section, QWidget* form, const std::string& fileName) {
  const QRect frame = form->frameGeometry();
  // Outer bounds are the frame; the widget's own size is the client area inside it.
  const int extraW = frame.width() - form->width();
  const int extraH = frame.height() - form->height();
  bool M;
  int X, Y, H, W;
  {
    TIniFile ini(PlacementFile(fileName));
    M = ini.ReadBool(section, "maximized", false);
    X = ini.ReadInteger(section, "x", frame.x());
    Y = ini.ReadInteger(section, "y", frame.y());
    H = ini.ReadInteger(section, "height", frame.height());
    W = ini.ReadInteger(section, "width", frame.width());
  }
  // A stored size below the window's usable minimum (0 or less, or the height of a window
  // rolled up to its caption) would show no usable window, or none at all: the window keeps
  // its present size instead.
  if (W < std::max(form->minimumWidth() + extraW, 1)) W = frame.width();
  if (H < std::max(form->minimumHeight() + extraH, 1)) H = frame.height();
  int SW, SH;
  PrimaryScreenSize(SW, SH);
  if (W > SW) W = SW;
  if (H > SH) H = SH;
  // In 64 bits: a stored edge near the integer limit must not wrap around.
  if (int64_t(X) + W > SW) X = SW - W;
  if (int64_t(Y) + H > SH) Y = SH - H;
  if (X < 0) X = 0;
  if (Y < 0) Y = 0;
  form->move(X, Y);
  form->resize(std::max(W - extraW, 0), std::max(H - extraH, 0));
  // The state comes after the bounds, so the fitted bounds become the normal geometry.
  Qt::WindowStates state = form->windowState() &
                           ~(Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen);
  form->setWindowState(M ? (state | Qt::WindowMaximized) : state);
}

void SaveFormPosition(const std::string& section, QWidget* form, const std::string& fileName) {
  if (Trim(fileName).empty() && gSettingsFileSkipped) return;
  const QRect frame = NormalFrame(form);
  TIniFile ini(PlacementFile(fileName));
  ini.WriteInteger(section, "x", frame.x());
  ini.WriteInteger(section, "y", frame.y());
  ini.WriteInteger(section, "height", frame.height());
  ini.WriteInteger(section, "width", frame.width());
  ini.WriteBool(section, "maximized", form->windowState().testFlag(Qt::WindowMaximized));
}

void ReadGeneralSettings(TIniFile& ini) {
  GlobalVars.OutDir = StoredFolder(ini.ReadString("General", "OutDir", GlobalVars.OutDir));
  GlobalVars.DeleteSource = ini.ReadBool("General", "Delete", GlobalVars.DeleteSource);
  GlobalVars.tmpOutDir = ini.ReadString("General", "tmpOutDir", GlobalVars.tmpOutDir);
  GlobalVars.ExitWhenDone = ini.ReadBool("General", "ExitWhenDone", GlobalVars.ExitWhenDone);
  GlobalVars.PlaySound = ini.ReadBool("General", "PlaySound", GlobalVars.PlaySound);
  GlobalVars.Stayontop = ini.ReadBool("General", "Stayontop", GlobalVars.Stayontop);
  GlobalVars.AutoOpen = ini.ReadBool("General", "AutoOpen", GlobalVars.AutoOpen);
  GlobalVars.LastOpenDir = ini.ReadString("System", "LastOpenDir", "");
}

void WriteGeneralSettings(TIniFile& ini) {
  ini.WriteString("General", "OutDir", GlobalVars.OutDir);
  ini.WriteString("General", "tmpOutDir", GlobalVars.tmpOutDir);
  ini.WriteBool("General", "ExitWhenDone", GlobalVars.ExitWhenDone);
  ini.WriteBool("General", "PlaySound", GlobalVars.PlaySound);
  ini.WriteBool("General", "Stayontop", GlobalVars.Stayontop);
  ini.WriteBool("General", "AutoOpen", GlobalVars.AutoOpen);
  ini.WriteBool("General", "Delete", GlobalVars.DeleteSource);
}
