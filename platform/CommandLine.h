// Command lines stay one string, as the codec is started with one; they are split into argv by
// the Windows C runtime's rules, so quoted paths work as the Windows programs wrote them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Splits a command line into argv, the program name first: double quotes group; 2n
// backslashes before a quote give n backslashes and the quote toggles quoting; 2n+1 give n
// backslashes and a literal quote; other backslashes are literal; "" inside quotes is a literal
// quote and quoting stays on; a blank or tab outside quotes ends an argument; the end of the
// text ends an unterminated quote. The program name follows the same rule as the arguments
// (the Windows runtime takes it more loosely), so QuoteArgument serves it too. The first NUL
// ends the text. The result always holds the program name, possibly empty.
std::vector<std::string> SplitCommandLine(std::string_view commandLine);

// Quotes one argument, the program name included, for a command line: the splitter gives back
// exactly `argument` for any text without NUL, so a name with a double quote or a trailing
// backslash cannot add or change a switch. An ordinary path x (no double quote, no trailing
// backslash) gives "\"" + x + "\"".
std::string QuoteArgument(std::string_view argument);
