// The record each row of the file list view carries: the file as it was when the row was
// added.
#pragma once

#include <cstdint>
#include <string>

// One row of the file list.
class TFileItem {
 public:
  std::string FileName;  // without folder: the row's caption
  std::string Path;      // the folder, ending with "/"
  int64_t Size = 0;      // bytes when the row was added; -1 when unreadable
  double Date = 0;       // last-write time when the row was added (days)
};
