// The settings file, the window placement and the names of the side files.
#pragma once

#include <string>

class QWidget;
class TIniFile;

// ---- Side files, named from the executable's full path ----------------------------------

// The settings file: the letters A to Z of the file name (not of the folder) lower-cased,
// the extension replaced by ".ini" (appended when the name has none).
std::string IniFileNameFor(const std::string& exePath);
std::string IniFileName();   // of the running program (ExeName())
std::string ListFileName();  // ExeName() with ".lst", letter case kept
std::string HelpFileName();  // ExeName() with ".chm", letter case kept
std::string LogFileName();   // ExeName() with ".log", letter case kept ("Lorvane.log")

// ---- Settings (each call opens the file, reads or writes, and releases it) ---------------

// Each program has its own variant (encoder/UtilFuncs.cpp, decoder/UtilFuncs.cpp).
// True when the settings file existed and was read; false when it was missing and has just
// been written by SaveIniSettings, or when it is skipped (below).
bool LoadIniSettings();
// Looks whether something other than a regular file (a folder, pipe or device) stands at the
// settings file's name; if so the file is skipped for the rest of the run: nothing reads it
// (a pipe would keep the program asleep) and nothing writes it. True when skipped.
bool SkipSettingsFileIfUnusable();
bool SettingsFileSkipped();
// The keys both programs' loaders and savers share: the seven keys of section "General" (read
// with the current values as defaults) and, when reading, "LastOpenDir" of section "System".
void ReadGeneralSettings(TIniFile& ini);
void WriteGeneralSettings(TIniFile& ini);
// Writes the seven keys of "General".
void SaveIniSettings();

// Writes one string value to the settings file.
void WriteIniString(const std::string& section, const std::string& key, const std::string& value);

// A window's placement in the section: "x", "y", "height", "width" (outer bounds) and
// "maximized". An empty or blank file name means the settings file. The loader fits the
// bounds to the primary screen, applies them, then the maximized or normal state; a stored
// width or height below the window's minimum size keeps the window's present one. The saver
// writes a rolled-up window's rolled-down height.
void LoadFormPosition(const std::string& section, QWidget* form, const std::string& fileName);
void SaveFormPosition(const std::string& section, QWidget* form, const std::string& fileName);

// ---- Screen size used by LoadFormPosition ------------------------------------------------

// The primary screen's full size in pixels (not the work area), or the override.
void PrimaryScreenSize(int& width, int& height);
// Lets a test choose the screen size; width or height 0 ends the override.
void OverrideScreenSize(int width, int height);
