// Starting without a display: Qt would abort with a text about reinstalling. The programs say
// instead, in one line and in the words of scripts/check-display, what is missing, and end
// with exit status 1.
#pragma once

#include <string>

// What keeps this environment from showing a window, read from DISPLAY, WAYLAND_DISPLAY and
// XDG_RUNTIME_DIR (an X display is asked whether it answers); "" when a display is there.
std::string NoDisplayReason();

// "Lorvane and Dremmit are desktop programs and need a desktop session to show their window:
// <reason>."
std::string NoDisplayMessage(const std::string& Reason);

// Held while the application object is made: when Qt cannot start for want of a display, the
// process prints NoDisplayMessage on standard error and ends with exit status 1. Qt's other
// messages meanwhile are passed on once the application stands.
class TDisplayStartWatch {
 public:
  TDisplayStartWatch();
  ~TDisplayStartWatch();
  TDisplayStartWatch(const TDisplayStartWatch&) = delete;
  TDisplayStartWatch& operator=(const TDisplayStartWatch&) = delete;
};
