// The program's user-visible texts. The texts both programs show alike are defined once in
// frontend/ResStr.cpp; each program links its own values of the others: encoder/ResStr.cpp
// (Lorvane) and decoder/ResStr.cpp (Dremmit). Placeholders are
// those of Format ("%s", "%d", "%%"). The decoder's value of each text is noted beside it;
// "same" means both programs use the encoder's text.
#pragma once

// ---- Program identity -------------------------------------------------------------------
extern const char* const SAppTitle;  // "Lorvane 1.2"            | "Dremmit 1.2"
extern const char* const SMainCaption;  // "Lorvane 1.22"           | "Dremmit 1.22" (also the tray tip when sent to the tray)
extern const char* const SLogCaption;  // "Lorvane Log"            | "Dremmit Log"
extern const char* const SOutputExt;   // ".mp3"                   | ".wav"

// ---- Main window texts that differ ------------------------------------------------------
extern const char* const SFileColumnCaption;    // "Wave File"              | "MP3 File"
extern const char* const SStartButtonCaption;   // "&Encode"                | "&Decode"
extern const char* const SExitWhenDoneCaption;  // "&Exit when done encoding" | "&Exit when done decoding"

// ---- Options dialog texts that differ ---------------------------------------------------
extern const char* const SOpenOutDirCaption;  // "&Open out directory when done encoding" | "...decoding"
extern const char* const SPlaySoundCaption;  // "&Play a sound when done encodeing" | "&Play a sound when done decodeing"
extern const char* const SCurrentBitrate;  // "Current bitrate: %s kbit" | encoder only (decoder: "")

// ---- Accepted file types ----------------------------------------------------------------
extern const char* const SFileTypeMedia;      // "Wave Files (*.wav)=*.wav" | "MP3 Files (*.mp3)=*.mp3"
extern const char* const SFileTypePlaylists;  // "Playlists (*.m3u;*.pls)=*.m3u;*.pls" | same
extern const char* const SAllFilesFilter;     // "All Files|*.*" | same

// ---- Batch messages ---------------------------------------------------------------------
extern const char* const SFileNotFound;   // "The file \"%s\" couldn't be found." | same
extern const char* const SHintCaption;    // "Hint" | same
extern const char* const SNoFilesInList;  // "There are no files to encode!" | "There are no files to decode!"
extern const char* const SInputOutputSame;     // "Input file and output file must be different!" | same
extern const char* const SInformationCaption;  // "Information" | same
extern const char* const SOverwriteQuestion;  // "File \"%s\" already exists.\r\n\r\nAre you sure overwrite it?" | same
extern const char* const SOverwriteCaption;  // "Overwrite file?" | same
extern const char* const SStarting;          // "Starting..." | same
extern const char* const SViewLogQuestion;  // "At least one error occurred. Do you want to view the log?" | same
extern const char* const SWarningCaption;  // "warning" | same
extern const char* const SCancelQuestion;  // "Do you want to stop encoding now or stop encoding when the currently processed file is done?"
    // | "Do you want to stop decoding now or stop Decoding when the currently processed file is done?"
extern const char* const SQuestionCaption;  // "Question" | same
extern const char* const SStopNow;          // "Stop now" | same
extern const char* const SWhenDone;         // "When done" | same
extern const char* const SAbortQuestion;    // "Would you want to abort decoding and exit?" | same
// The output folder could not be made: "The output folder \"%s\" cannot be created: %s." with
// the folder and one of the causes below (or the system's own words) | same
extern const char* const SOutDirNotCreated;
extern const char* const SOutDirNoParent;  // "the folder \"%s\" that should hold it does not exist" | same
extern const char* const SOutDirIsAFile;   // "a file of that name is in the way" | same
extern const char* const SOutDirPathHasAFile;  // "part of its path is a file, not a folder" | same

// ---- Log lines and progress texts -------------------------------------------------------
extern const char* const SStatisticsLine;  // "Encoded %s samples in %s (CPU: %s) (%s x)" | encoder only (decoder: "")
extern const char* const SCodingFinished;  // "Encoding finished" | "Decoding finished"
extern const char* const SFileFailed;  // "An error occurred while trying to encode \"%s\"!" | "...decode \"%s\"!"
// "The codec's exit status for \"%s\" could not be read: the file counts as failed and is kept." | same
extern const char* const SExitStatusUnknown;
extern const char* const SOneFileDone;  // "Encoded one file in %s" | "Decoded one file in %s"
extern const char* const SFilesDone;    // "Encoded %d files in %s" | "Decoded %d files in %s"
extern const char* const SOneFileFailed;  // "One file couldn't be encoded, probably wrong format or using with other application."
    // | "One file couldn't be decoded,probably wrong format or using with other application."
extern const char* const SFilesFailed;  // "%d files couldn't be encoded, probably wrong format or using with other application."
    // | "%d files couldn't be decoded,probably wrong format or using with other application."
extern const char* const STrayFinished;  // "Finished encoding" | "Finished decode"
extern const char* const STrayProgress;  // "Current file:%s, Percent: %d%%" | same
extern const char* const SWorkingOn;     // "Working on file %d of %d: \"%s\"" | same
extern const char* const SIdleNoFiles;   // "No files to encode..." | "No files to decode..."
extern const char* const SIdleOneFile;   // "One file to encode..." | "One file to decode..."
extern const char* const SIdleFiles;     // "%d files to encode..." | "%d files to decode..."

// ---- File list --------------------------------------------------------------------------
extern const char* const SDecodingNow;       // "%s is decoding now!" | same
extern const char* const SPlaylistTooLarge;  // "The playlist \"%s\" is larger than %d MB and was not read." | same
extern const char* const SPlaylistNotText;  // "The file \"%s\" is not a text playlist and was not read." | same
// "Only regular files can be added. These are pipes, devices or other special files and were
// not added:\r\n%s" with the names, one a line | same
extern const char* const SNotRegularFiles;
extern const char* const SMoreNames;          // "and %d more" (after the names shown) | same
extern const char* const SNotRegularFileRun;  // "\"%s\" is no longer a regular file and was not run." (log) | same
extern const char* const SFileGoneRun;        // "\"%s\" no longer exists and was not run." (log) | same

// ---- Error report -----------------------------------------------------------------------
extern const char* const SErrorReportCaption;  // "Error Report" | same
// "We are sorry that a problem has encounted:\r\nPlease tell me the Error to %s:\r\n\r\n%s\r\n\r\nThank you."
// filled with SSupportAddress and the exception's message | same
extern const char* const SErrorReportText;
extern const char* const SSupportAddress;  // "support@lorvane.example" | same

// ---- Help -------------------------------------------------------------------------------
extern const char* const SHelpNotInstalled;  // "HHCtrl.OCX not installed!\r HTMLHELP cannot displayed!" | same
extern const char* const SHelpNoEntryPoint;  // "Function HTMLHELP cannot loaded!" | same
extern const char* const SFaqTopic;          // "::Frequently Asked Questions.htm" | same
extern const char* const SOptionsHelpFile;   // "Quessel.chm::Options.htm" (after the program folder) | same
extern const char* const SSupportPage;       // "https://lorvane.example/support" | same
extern const char* const SHomePage;          // "https://lorvane.example/" | same
extern const char* const SWebCaption;        // "lorvane.example on the web" | same

// ---- Options dialog's folder browser ----------------------------------------------------
extern const char* const SBrowseTitle;    // "Choose folder where decoded waves should be saved:" | same
extern const char* const SBrowseCaption;  // "Browse for folder" | same

// ---- Files of the program folder --------------------------------------------------------
extern const char* const SLameExe;        // "Lame.exe" | same (unused by the decoder)
extern const char* const SUtilsExe;       // "utils.exe" | same
extern const char* const SCompleteSound;  // "complete.wav" | same

// ---- Rows refused before their run ------------------------------------------------------
// "\"%s\" was not encoded: its output \"%s\" was already written from another file in this batch."
// | "\"%s\" was not decoded: its output \"%s\" was already written from another file in this batch."
extern const char* const SOutputTaken;
// "\"%s\" was not encoded: it is not a WAV file (it has no RIFF/WAVE header)." | encoder only (decoder: "")
extern const char* const SNotAWave;

// ---- Outputs that are sources, sources that changed, cut outputs -------------------------
// "The output \"%s\" is the same file as the source \"%s\" (through a link): the run would
// overwrite it." | same
extern const char* const SOutputIsASource;
// "\"%s\" was not encoded: its output \"%s\" is the same file as the source \"%s\"." (log) | "...decoded..."
extern const char* const SOutputIsASourceRun;
// "The source \"%s\" was not deleted: it was replaced or changed while it was encoded." (log) | "...decoded."
extern const char* const SSourceChanged;
// "The MP3 file \"%s\" is cut: its frames end after %d of its %d bytes (is the disk full?)." | encoder only
extern const char* const SMp3Cut;
// "The WAV file \"%s\" has no valid header." | decoder only (encoder: "")
extern const char* const SWaveHeaderBroken;
// "The WAV file \"%s\" is cut: it holds %d bytes, its header announces %d (is the disk full?)." | decoder only
extern const char* const SWaveSizeDisagrees;
// "The WAV file \"%s\" holds %d bytes, more than the %d its header announces." | decoder only
extern const char* const SWaveLonger;
// "The codec reported damaged bytes in the stream." | decoder only
extern const char* const SStreamDamagedLine;

// ---- The verdict on a run's output ---------------------------------------------------------
// "The output \"%s\" is no MP3 stream." | "The output \"%s\" is no WAV file."
extern const char* const SOutputNoStream;
// "The MP3 file \"%s\" is cut: it holds %d frames, the codec encoded %d (is the disk full?)." |
// "The WAV file \"%s\" is cut: it holds %d samples, too few for the %d frames decoded (is the disk full?)."
extern const char* const SOutputShortOfCodec;
// "The MP3 file \"%s\" is cut: it plays %s, its source %s." | "The WAV file \"%s\" ..."
extern const char* const SOutputShortOfSource;
// "The MP3 file \"%s\" plays %s, but the bytes of its source hold up to %s: its header announces
// less than it holds." | "The WAV file \"%s\" plays %s, too little for its source, whose bytes
// play %s at the least: is the source an MP3 file?"
extern const char* const SOutputShortOfBytes;
// "The source \"%s\" was not deleted: its chunks do not account for its bytes, so the MP3 file
// cannot be shown to hold all of its audio." | "...: its frames do not chain from its tags to
// its end, so the WAV file cannot be shown to hold all of its audio."
extern const char* const SSourceNotWhole;
// "The source \"%s\" was not deleted: its output \"%s\" could not be written through to the
// disk (%s)." | same
extern const char* const SOutputNotOnDisk;
// "\"%s\" was not encoded: its output \"%s\" is not a regular file (a folder, pipe or device
// stands in its place)." (log) | "...decoded..."
extern const char* const SOutputNotRegularRun;
// "The output \"%s\" of the stopped run held only part of the audio and was deleted." | same
extern const char* const SStoppedOutputDeleted;
// ---- Side files and settings written by hand --------------------------------------------
// "The settings file \"%s\" is not a regular file (a folder, pipe or device stands in its
// place). The program goes on with the settings it starts with and saves none." | same
extern const char* const SSettingsFileSkipped;
// "The list file \"%s\" is not a regular file (a folder, pipe or device stands in its place).
// The program goes on without it: no list is read from it or kept in it." | same
extern const char* const SListFileSkipped;
// "The log file \"%s\" is not a regular file (a folder, pipe or device stands in its place):
// this batch's log was not saved." | same
extern const char* const SLogFileSkipped;
// "The list was not saved: the folder of the list file \"%s\" cannot be locked (%s), and
// without the lock the save could write over rows that another instance of the program saves
// at the same time." | same
extern const char* const SListFileNotLocked;
// "The list was not saved: the list file \"%s\" cannot be read (%s), and it may hold rows that
// another instance of the program saved there." | same
extern const char* const SListFileNotRead;
// "The output folder \"%s\" of the settings is not a full path (one that begins with \"/\"),
// so the batch was not started. Choose the output folder in the options." | same
extern const char* const SOutDirNotAbsolute;
