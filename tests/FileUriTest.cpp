/*
 * Checks that LocalPathFromFileUri turns a file URI naming this machine into the raw bytes of its
 * path, and that LocalPathsFromUriList collects such paths from a URI list. Each case table pairs
 * an input with the expected result. A URI that names another host, is not a file URI, or whose
 * decoded path would hold a "/", a NUL or a line break is refused, and the output is left
 * untouched.
 */
#include "platform/FileUri.h"

#include <gtest/gtest.h>

namespace {

TEST(FileUri, LocalFileUrisDecodeToTheExactBytesOfThePath) {
  struct Case {
    const char* uri;
    bool local;
    std::string path;
  };
  const Case cases[] = {
      {"file:///home/u/a.wav", true, "/home/u/a.wav"},
      {"file://localhost/home/u/a.wav", true, "/home/u/a.wav"},
      {"FILE://LocalHost/a.wav", true, "/a.wav"},
      {"file:///home/u/My%20Music/a.wav", true, "/home/u/My Music/a.wav"},
      {"file:///caf%E9.wav", true, "/caf\xE9.wav"},         // a Latin-1 name stays one byte
      {"file:///caf%c3%a9.wav", true, "/caf\xC3\xA9.wav"},  // UTF-8, either letter case
      {"file:///a%23b%25c%3F.wav", true, "/a#b%c?.wav"},
      {"file:///raw blank/\xC3\xA9.wav", true, "/raw blank/\xC3\xA9.wav"},  // sloppy writers
      {"file:///", true, "/"},
      // Not a file of this machine, or not a URI that names one.
      {"file://otherhost/a.wav", false, ""},
      {"file://127.0.0.1/a.wav", false, ""},
      {"file:/a.wav", false, ""},
      {"file://localhost", false, ""},
      {"http://example.com/a.wav", false, ""},
      {"/home/u/a.wav", false, ""},
      {"a.wav", false, ""},
      {" file:///a.wav", false, ""},
      {"file:///a.wav#frag", false, ""},
      {"file:///a%2Fb.wav", false, ""},       // no name holds a "/"
      {"file:///a%00.wav", false, ""},        // nor a NUL
      {"file:///a%0A/etc/x.wav", false, ""},  // a line break would split the entry in two
      {"file:///a%0d.wav", false, ""},
      {"file:///100%.wav", false, ""},
      {"file:///a%4.wav", false, ""},
      {"file:///a%zz.wav", false, ""},
      {"file:///a%", false, ""},
  };
  for (const Case& c : cases) {
    // The path is preset so that the check below proves a refused URI leaves the output unwritten.
    std::string path = "unchanged";
    EXPECT_EQ(LocalPathFromFileUri(c.uri, path), c.local) << c.uri;
    EXPECT_EQ(path, c.local ? c.path : "unchanged") << c.uri;
  }
}

TEST(FileUri, UriListGivesTheLocalFilesInItsOrder) {
  const std::string list =
      "# copied by a file manager\r\n"
      "file:///music/My%20Song.wav\r\n"
      "http://example.com/b.wav\r\n"
      "file://otherhost/c.wav\r\n"
      "  file://localhost/music/caf%E9.wav  \r\n"
      "\r\n"
      "file:///music/lf.wav\n"
      "file:///music/last.wav";
  // The list mixes comments, other schemes and hosts, padded lines, a blank line, CR LF and lone
  // LF endings, and a last line without an ending. Only the local files come back, in list order.
  EXPECT_EQ(LocalPathsFromUriList(list), (std::vector<std::string>{"/music/My Song.wav", "/music/caf\xE9.wav",
                                                                   "/music/lf.wav", "/music/last.wav"}));
  // The explicit length keeps the NUL at byte 15 and the second URI inside the string, so this
  // checks that nothing behind the NUL becomes a path.
  EXPECT_EQ(LocalPathsFromUriList(std::string("file:///a.wav\r\n\0file:///b.wav\r\n", 31)),
            std::vector<std::string>{"/a.wav"});
  EXPECT_TRUE(LocalPathsFromUriList("").empty());
}

}  // namespace
