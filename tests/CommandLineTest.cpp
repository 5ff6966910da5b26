/*
 * Checks SplitCommandLine against a table of lines and the arguments they must yield, and checks
 * that QuoteArgument output comes back unchanged after splitting. Quoting is tried on fixed
 * edge-case texts and on 3000 random ones. Each text is placed between switches, so any text that
 * leaks across an argument boundary changes the resulting vector.
 */
#include "platform/CommandLine.h"

#include <gtest/gtest.h>

#include <random>

using Args = std::vector<std::string>;

struct SplitCase {
  std::string line;
  Args expected;
};

TEST(CommandLine, SplitsByTheCRuntimeRules) {
  // The rules traced by the cases: a backslash is literal unless a quote follows it. 2n
  // backslashes before a quote give n backslashes, and the quote toggles quoting; 2n+1 give n
  // backslashes and a literal quote, so a\\\"b becomes a\"b. Inside quotes, "" gives one quote. A
  // leading space gives an empty program name. An empty line gives one empty argument. An embedded
  // NUL ends the line, which drops "b c".
  const SplitCase cases[] = {
      // The program name, by the arguments' rule: a quote can be part of it.
      {R"("/opt/a\"b/Lame.exe" in.wav)", {R"(/opt/a"b/Lame.exe)", "in.wav"}},
      {R"("/opt/a\\" in.wav)", {R"(/opt/a\)", "in.wav"}},
      {R"("/opt/My Tools/Lame.exe" -b 128)", {"/opt/My Tools/Lame.exe", "-b", "128"}},
      {R"(a"b c"d e)", {"ab cd", "e"}},
      {R"(C:\x\lame.exe a)", {R"(C:\x\lame.exe)", "a"}},
      {" x", {"", "x"}},
      {"", {""}},
      // Arguments.
      {R"(lame a\\\"b c)", {"lame", R"(a\"b)", "c"}},
      {R"(lame a\\\\"b c" d)", {"lame", R"(a\\b c)", "d"}},
      {R"(lame a\\b \c\)", {"lame", R"(a\\b)", R"(\c\)"}},
      {R"(lame "" x)", {"lame", "", "x"}},
      {R"(lame "a""b" c)", {"lame", R"(a"b)", "c"}},
      {R"(lame "a"")", {"lame", R"(a")"}},
      {R"(lame "a"b"c d" e)", {"lame", "abc d", "e"}},
      {R"(lame "a b)", {"lame", "a b"}},
      {"lame \"a\tb\" c", {"lame", "a\tb", "c"}},
      {"lame a\tb  \t c   ", {"lame", "a", "b", "c"}},
      {"lame \"x\ny\"", {"lame", "x\ny"}},
      {R"("/l/Lame.exe" -V 2 "/in/a b.wav" "/out/a b.mp3")",
       {"/l/Lame.exe", "-V", "2", "/in/a b.wav", "/out/a b.mp3"}},
      {std::string("lame a\0b c", 10), {"lame", "a"}},
  };
  for (const SplitCase& c : cases) EXPECT_EQ(SplitCommandLine(c.line), c.expected) << c.line;
}

TEST(CommandLine, QuotesOrdinaryPathsPlainly) {
  // Backslashes not followed by a quote, and bytes outside ASCII, need no escaping, so each path
  // is only wrapped in quotes.
  for (const std::string path :
       {"/home/u/My Music/a b.wav", "/a\\b/c.mp3", "relative.wav", "/x/\xc3\xa9t\xc3\xa9.wav"})
    EXPECT_EQ(QuoteArgument(path), "\"" + path + "\"");
}

// Whatever the text, quoting and splitting give it back as one argument, and its neighbours
// stay untouched: a name cannot add or change a switch.
TEST(CommandLine, QuotingRoundTripsHostileText) {
  std::vector<std::string> texts = {
      "",
      "\"",
      "\\",
      "\\\\",
      "a\\",
      "a\\\\",
      "\\\"",
      "a\"b",
      "\"a b\"",
      "a\\\"b",
      "\t",
      "\n",
      "a b",
      " ",
      "\xc3\xa9\xff\x80",
      "-b 320 --x",
      "\" -x \"",
      "\\\\\\\"\\\\",
      "x\" \"-o",
      "\"\"",
      "a\\b\\",
      "/music/Tom \"T\" Smith\\",
  };
  // And many random texts from the characters that matter.
  std::mt19937 random(12345);
  // Space, tab, quote, backslash and newline change how a line splits. The letter, the high byte
  // and the dash are ordinary filler. The fixed seed makes every run test the same texts.
  const std::string alphabet = " \t\"\\a\n\xff-";
  for (int i = 0; i < 3000; ++i) {
    std::string s;
    const int length = static_cast<int>(random() % 12);
    for (int k = 0; k < length; ++k) s += alphabet[random() % alphabet.size()];
    texts.push_back(s);
  }
  for (const std::string& t : texts) {
    // Each text appears as a program-name prefix, as a bare argument, and followed by "x". This
    // covers trailing backslashes both right before a closing quote and inside the argument.
    const std::string line = QuoteArgument(t + "/Lame.exe") + " -V 2 " + QuoteArgument(t) + " " +
                             QuoteArgument(t + "x") + " -o";
    const Args expected = {t + "/Lame.exe", "-V", "2", t, t + "x", "-o"};
    ASSERT_EQ(SplitCommandLine(line), expected) << "text: [" << t << "] line: [" << line << "]";
  }
}
