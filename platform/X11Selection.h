// The clipboard's text as the X11 owner gave it. Qt hands X11 clipboard text over only as a
// QString, decoded as UTF-8, so the bytes of a file name that is no UTF-8 are gone by then;
// this asks the owner itself, on a connection of its own.
#pragma once

#include <string>

// The clipboard's UTF8_STRING data, byte for byte. False when the program does not run on
// X11, owns the clipboard itself (Qt has the data then), or the owner offers no such text
// or does not answer within two seconds: the caller asks Qt instead.
bool ReadX11ClipboardText(std::string& text);
