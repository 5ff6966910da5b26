/*
 * Resets the global file-type list to the media and playlist filters.
 */
#include "frontend/FileUtils.h"
#include "frontend/ResStr.h"
#include "frontend/globals.h"

void InitFileLists() {
  GlobalVars.FileTypes.Clear();
  GlobalVars.FileTypes.Add(SFileTypeMedia);
  GlobalVars.FileTypes.Add(SFileTypePlaylists);
}
