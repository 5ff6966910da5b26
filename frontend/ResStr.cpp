// The texts both programs show alike; each program's own texts are in its variant's ResStr.cpp.
#include "frontend/ResStr.h"

const char* const SFileTypePlaylists = "Playlists (*.m3u;*.pls)=*.m3u;*.pls";
// Unlike the playlist filter above, which joins its description and patterns with "=", this filter
// joins them with "|".
const char* const SAllFilesFilter = "All Files|*.*";
const char* const SFileNotFound = "The file \"%s\" couldn't be found.";
const char* const SHintCaption = "Hint";
const char* const SInputOutputSame = "Input file and output file must be different!";
const char* const SInformationCaption = "Information";
// The one %s takes the file's name; each "\r\n\r\n" leaves an empty line between the notice and
// the question.
const char* const SOverwriteQuestion = "File \"%s\" already exists.\r\n\r\nAre you sure overwrite it?";
const char* const SOverwriteCaption = "Overwrite file?";
const char* const SStarting = "Starting...";
const char* const SViewLogQuestion = "At least one error occurred. Do you want to view the log?";
const char* const SWarningCaption = "warning";
const char* const SQuestionCaption = "Question";
const char* const SStopNow = "Stop now";
const char* const SWhenDone = "When done";
const char* const SAbortQuestion = "Would you want to abort decoding and exit?";
// Two %s in turn: the folder, then the reason. The three texts below read as such reasons; only
// the first of them has a %s of its own.
const char* const SOutDirNotCreated = "The output folder \"%s\" cannot be created: %s.";
const char* const SOutDirNoParent = "the folder \"%s\" that should hold it does not exist";
const char* const SOutDirIsAFile = "a file of that name is in the way";
const char* const SOutDirPathHasAFile = "part of its path is a file, not a folder";
// The one %s takes the source's name.
const char* const SExitStatusUnknown =
    "The codec's exit status for \"%s\" could not be read: the file counts as failed and is kept.";
// %s and %d fill in order, and "%%" prints a single percent sign. For "a.mp3" and 42 this gives
// Current file:a.mp3, Percent: 42%.
const char* const STrayProgress = "Current file:%s, Percent: %d%%";
// The two %d come before the %s. For 3, 10 and "x.mp3" this gives Working on file 3 of 10:
// "x.mp3".
const char* const SWorkingOn = "Working on file %d of %d: \"%s\"";
const char* const SDecodingNow = "%s is decoding now!";
// The %s is the playlist and the %d is a size in megabytes, so its argument must be counted in MB,
// not in bytes.
const char* const SPlaylistTooLarge = "The playlist \"%s\" is larger than %d MB and was not read.";
const char* const SPlaylistNotText = "The file \"%s\" is not a text playlist and was not read.";
// The %s stands after the line break, so the names follow on lines of their own.
const char* const SNotRegularFiles =
    "Only regular files can be added. These are pipes, devices or other special files and were not added:\r\n%s";
// The %d counts the names left out of that list.
const char* const SMoreNames = "and %d more";
const char* const SNotRegularFileRun = "\"%s\" is no longer a regular file and was not run.";
const char* const SFileGoneRun = "\"%s\" no longer exists and was not run.";
const char* const SErrorReportCaption = "Error Report";
// The first %s names where to send the report and the second carries the error text.
const char* const SErrorReportText =
    "We are sorry that a problem has encounted:\r\nPlease tell me the Error to %s:\r\n\r\n%s\r\n\r\nThank you.";
const char* const SSupportAddress = "support@lorvane.example";
const char* const SHelpNotInstalled = "HHCtrl.OCX not installed!\r HTMLHELP cannot displayed!";
const char* const SHelpNoEntryPoint = "Function HTMLHELP cannot loaded!";
// Holds only the part from "::" on, while the options entry below joins a file name and a topic
// with "::".
const char* const SFaqTopic = "::Frequently Asked Questions.htm";
const char* const SOptionsHelpFile = "Quessel.chm::Options.htm";
const char* const SSupportPage = "https://lorvane.example/support";
const char* const SHomePage = "https://lorvane.example/";
const char* const SWebCaption = "lorvane.example on the web";
const char* const SBrowseTitle = "Choose folder where decoded waves should be saved:";
const char* const SBrowseCaption = "Browse for folder";
const char* const SLameExe = "Lame.exe";
const char* const SUtilsExe = "utils.exe";
const char* const SCompleteSound = "complete.wav";
// The output comes first and the source second.
const char* const SOutputIsASource =
    "The output \"%s\" is the same file as the source \"%s\" (through a link): the run would overwrite it.";
const char* const SSettingsFileSkipped =
    "The settings file \"%s\" is not a regular file (a folder, pipe or device stands in its place). "
    "The program goes on with the settings it starts with and saves none.";
const char* const SListFileSkipped =
    "The list file \"%s\" is not a regular file (a folder, pipe or device stands in its place). "
    "The program goes on without it: no list is read from it or kept in it.";
const char* const SLogFileSkipped =
    "The log file \"%s\" is not a regular file (a folder, pipe or device stands in its place): "
    "this batch's log was not saved.";
// The %s are the list file, then the reason in parentheses.
const char* const SListFileNotLocked =
    "The list was not saved: the folder of the list file \"%s\" cannot be locked (%s), and without "
    "the lock the save could write over rows that another instance of the program saves at the same time.";
// The %s are the list file, then the reason in parentheses, in the same order as the text above.
const char* const SListFileNotRead =
    "The list was not saved: the list file \"%s\" cannot be read (%s), and it may hold rows that "
    "another instance of the program saved there.";
// The %s is the output folder as the settings hold it.
const char* const SOutDirNotAbsolute =
    "The output folder \"%s\" of the settings is not a full path (one that begins with \"/\"), so the "
    "batch was not started. Choose the output folder in the options.";
