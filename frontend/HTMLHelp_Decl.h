// The HTML Help binding: the help run time is bound at the first use, so the programs do not
// link against chmlib and can report a missing run time when help is asked for.
#pragma once

#include "platform/HelpWindow.h"  // the run time's commands HH_DISPLAY_TOPIC ... HH_INITIALIZE

#include <cstdint>
#include <string>

class QWidget;

using THtmlHelpEntry = HelpRuntimeEntryFunc;

// Zero until bound; never released.
extern void* HtmlHelpLibrary;         // the loaded chmlib
extern THtmlHelpEntry HtmlHelpEntry;  // the bound entry point
extern std::uint32_t HtmlHelpCookie;  // filled by the HH_INITIALIZE call, never read again

// The library file the binding loads: "libchm.so.1". Tests name another file.
extern std::string HtmlHelpLibraryFile;

// Binds the run time at the first call (and again after a failed binding), then passes the
// call on: CallerWindow, FileName ("file.chm" or "file.chm::/topic.htm"), Command (HH_...)
// and Data. Returns the help window shown, or nullptr. Raises Exception when the library
// cannot be loaded or lacks an entry point.
QWidget* HtmlHelp(QWidget* CallerWindow, const std::string& FileName, std::uint32_t Command,
                  std::uintptr_t Data);
