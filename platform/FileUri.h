// Local files as the Linux desktop names them: "file:" URIs, as file managers put them on the
// clipboard (text/uri-list) and as players write them into playlists.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// True when `uri` is, as a whole, a URI of a file on this machine: "file:///path" or
// "file://localhost/path" (scheme and host in any letter case). `path` is then the path with
// each "%XX" turned into the byte it stands for ("%20" a blank, "%E9" the single byte 0xE9),
// every other byte kept. As the desktop's own decoder does, a URI with a fragment ("#"), a
// broken escape or an escaped "/" names no file; nor does one whose path would hold a NUL,
// CR or LF byte, which no list line can carry. `path` is left alone when the result is false.
bool LocalPathFromFileUri(std::string_view uri, std::string& path);

// The paths of a text/uri-list, in its order: one URI a line (CR LF, lone CR or LF ends a
// line; blanks around a URI do not count), "#" lines are comments, the first NUL ends the
// list. URIs that name no local file are left out.
std::vector<std::string> LocalPathsFromUriList(std::string_view list);
