// The encoder program's own texts; those both programs share are in frontend/ResStr.cpp.
#include "frontend/ResStr.h"

const char* const SAppTitle = "Lorvane 1.2";
const char* const SMainCaption = "Lorvane 1.22";
const char* const SLogCaption = "Lorvane Log";
// ChangeFileExt puts this on each source name to form its output path; the overwrite and same-file
// checks use the same value.
const char* const SOutputExt = ".mp3";

const char* const SFileColumnCaption = "Wave File";
const char* const SStartButtonCaption = "&Encode";
const char* const SExitWhenDoneCaption = "&Exit when done encoding";

const char* const SOpenOutDirCaption = "&Open out directory when done encoding";
const char* const SPlaySoundCaption = "&Play a sound when done encodeing";
// The options dialog fills this with the bitrate table entry at the trackbar's position.
const char* const SCurrentBitrate = "Current bitrate: %s kbit";

// Description and pattern are joined by "="; InitFileLists adds this as the first filter.
const char* const SFileTypeMedia = "Wave Files (*.wav)=*.wav";

// The start command shows this when the list has no rows, and no batch starts.
const char* const SNoFilesInList = "There are no files to encode!";
// The cancel question: its yes answer stops at once and its no answer stops after the current
// file.
const char* const SCancelQuestion =
    "Do you want to stop encoding now or stop encoding when the currently processed file is done?";

const char* const SStatisticsLine = "Encoded %s samples in %s (CPU: %s) (%s x)";
// Goes into the remaining-time label once the done-file count reaches the batch's total.
const char* const SCodingFinished = "Encoding finished";
// Logged with the source's full path for each run judged failed, before the verdict's own line.
const char* const SFileFailed = "An error occurred while trying to encode \"%s\"!";
const char* const SOneFileDone = "Encoded one file in %s";
// The closing log line picks the single form only for exactly one done file, so zero uses this
// one.
const char* const SFilesDone = "Encoded %d files in %s";
const char* const SOneFileFailed =
    "One file couldn't be encoded, probably wrong format or using with other application.";
// Used for two or more failures; none adds no failure line at all.
const char* const SFilesFailed =
    "%d files couldn't be encoded, probably wrong format or using with other application.";
const char* const STrayFinished = "Finished encoding";
const char* const SIdleNoFiles = "No files to encode...";
const char* const SIdleOneFile = "One file to encode...";
// Together with the two lines above, the idle label text for zero, one and more rows.
const char* const SIdleFiles = "%d files to encode...";

// Logged when an earlier run of this batch already wrote that output; the row is refused and moved
// behind the others.
const char* const SOutputTaken =
    "\"%s\" was not encoded: its output \"%s\" was already written from another file in this batch.";
const char* const SNotAWave = "\"%s\" was not encoded: it is not a WAV file (it has no RIFF/WAVE header).";

// Takes three paths: the row's source, its output, and the listed source that the output already
// is.
const char* const SOutputIsASourceRun =
    "\"%s\" was not encoded: its output \"%s\" is the same file as the source \"%s\".";
// Logged when deletion is asked for but the source's stamp no longer matches the one taken at
// launch.
const char* const SSourceChanged =
    "The source \"%s\" was not deleted: it was replaced or changed while it was encoded.";
const char* const SMp3Cut =
    "The MP3 file \"%s\" is cut: its frames end after %d of its %d bytes (is the disk full?).";
const char* const SWaveHeaderBroken = "";
const char* const SWaveSizeDisagrees = "";
const char* const SWaveLonger = "";
const char* const SStreamDamagedLine = "";
const char* const SOutputNoStream = "The output \"%s\" is no MP3 stream.";
const char* const SOutputShortOfCodec =
    "The MP3 file \"%s\" is cut: it holds %d frames, the codec encoded %d (is the disk full?).";
const char* const SOutputShortOfSource = "The MP3 file \"%s\" is cut: it plays %s, its source %s.";
const char* const SOutputShortOfBytes =
    "The MP3 file \"%s\" plays %s, but the bytes of its source hold up to %s: its header announces less than "
    "it holds.";
const char* const SSourceNotWhole =
    "The source \"%s\" was not deleted: its chunks do not account for its bytes, so the MP3 file cannot be "
    "shown to hold all of its audio.";
const char* const SOutputNotOnDisk =
    "The source \"%s\" was not deleted: its output \"%s\" could not be written through to the disk (%s).";
const char* const SOutputNotRegularRun =
    "\"%s\" was not encoded: its output \"%s\" is not a regular file (a folder, pipe or device stands in its "
    "place).";
// Logged only after the stopped run's own output was actually removed.
const char* const SStoppedOutputDeleted =
    "The output \"%s\" of the stopped run held only part of the audio and was deleted.";
