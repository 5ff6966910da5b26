// File routines of the file list and its sources, shared by both programs: file facts for a
// row, the extension test against FileTypes, the open dialog's filter and the playlist readers.
#pragma once

#include "platform/Classes.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Empties GlobalVars.FileTypes and adds the program's accepted types, "description=pattern"
// each. Each program links its own (encoder/FileList.cpp, decoder/FileList.cpp).
void InitFileLists();

// "description|pattern|" for each "description=pattern" entry, then "All Files|*.*".
void BuildDialogFilter(const TStringList& List, std::string& Filter);

// Last write time in local time (days), cut to even seconds. Callers pass existing files.
double GetFileDateTime(const std::string& FileName);
// Size in bytes of the named entry (folders too), the full 64 bits; -1 when there is none.
int64_t GetFileSizeByName(const std::string& FileName);
// A regular file as stat saw it: which file it is, its size and its times. A missing name or
// one that is no regular file gives the stamp with Exists false.
struct TFileStamp {
  bool Exists = false;
  uint64_t Dev = 0, Ino = 0;
  int64_t Size = 0, MtimeNs = 0, CtimeNs = 0;
  bool operator==(const TFileStamp&) const = default;
};
TFileStamp FileStamp(const std::string& FileName);
// Whether two stamps are of one existing file: the same device and inode (links followed).
bool SameFile(const TFileStamp& A, const TFileStamp& B);
// Whether Now is still the file stamped Then: the same file with its size and write time.
bool SameFileUnchanged(const TFileStamp& Then, const TFileStamp& Now);
// Deletes the file when it exists and is empty; whether it was deleted.
bool DeleteIfEmpty(const std::string& FileName);
// Whether the lower-cased extension (dot included) occurs anywhere in the pattern part of an
// entry of GlobalVars.FileTypes; false for an empty extension.
bool IsSupportedExtension(const std::string& Ext);

// The size column's text: units of 1000, "%.2n" with G, M or K above 1 unit, else the bytes.
std::string FileSizeText(int64_t Size);
// The date column's text: the user's short date, a blank, the user's short time.
std::string FileDateText(double Date);
// A date column's text read back with the same formats (days); 0 when it does not parse.
double FileDateTextValue(const std::string& Text);

// The most a playlist may hold: a larger file is refused unread, so that no file given as a
// playlist keeps the window waiting for long.
inline constexpr size_t kMaxPlaylistSize = size_t{4} << 20;

// Appends CR LF and the path of every entry of the .m3u playlist to Text. A relative entry
// gets the playlist's folder in front; a local file URI ("file:///...") names the path it
// encodes. A line ends at CR, CR LF or a lone LF; a Ctrl-Z ends the list. Raises EInOutError
// ("File not found" ...) when the file cannot be opened or read, and Exception when it is
// larger than kMaxPlaylistSize or holds a NUL byte (no text file).
void ReadM3UPlaylist(const std::string& FileName, std::string& Text);
// The same for a .pls playlist: "File1" to "File<NumberOfEntries>" of section "playlist", in
// the order of their numbers. A missing or unreadable file has no entries.
void ReadPLSPlaylist(const std::string& FileName, std::string& Text);

// The values of the keys named Prefix and a number from 1 to Count (decimal, without leading
// zeros; names compared without regard to case) among "name=value" pairs, in the order of the
// numbers; numbers without a key are left out. It costs time in proportion to the pairs, not
// to Count.
std::vector<std::string> NumberedValues(const TStringList& Pairs, std::string_view Prefix, int64_t Count);
