// Opening a file, a folder or a web address with the desktop's handler (ShellExecuteA "open").
#pragma once

#include <string>

// `target` is a path (absolute, or relative to the current folder) or an address with a
// scheme ("http://...", "mailto:..."). A path that does not exist, or an empty target, opens
// nothing. True when the desktop took the request.
bool ShellOpen(const std::string& target);
