// The encoder's switch string (encoder program only).
#pragma once

#include <string>

// Sets S to the switches built from MP3Settings: never empty, every switch begins with a
// blank. Reals are written with "." whatever the locale's decimal separator.
void BuildEncoderOptions(std::string& S);
