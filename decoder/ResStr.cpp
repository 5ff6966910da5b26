// The decoder program's own texts; those both programs share are in frontend/ResStr.cpp.
#include "frontend/ResStr.h"

// The application title and the main window's caption are separate texts, so either may be changed
// without the other.
const char* const SAppTitle = "Dremmit 1.2";
const char* const SMainCaption = "Dremmit 1.22";
const char* const SLogCaption = "Dremmit Log";
// The extension of each output. ReadOutputAudio reads the output with WaveAudio, so the two must
// agree.
const char* const SOutputExt = ".wav";

const char* const SFileColumnCaption = "MP3 File";
const char* const SStartButtonCaption = "&Decode";
const char* const SExitWhenDoneCaption = "&Exit when done decoding";

const char* const SOpenOutDirCaption = "&Open out directory when done decoding";
const char* const SPlaySoundCaption = "&Play a sound when done decodeing";
const char* const SCurrentBitrate = "";

const char* const SFileTypeMedia = "MP3 Files (*.mp3)=*.mp3";

const char* const SNoFilesInList = "There are no files to decode!";
const char* const SCancelQuestion =
    "Do you want to stop decoding now or stop Decoding when the currently processed file is done?";

// Only the encoder's LogSummaryLine formats this. The decoder's LogSummaryLine adds no line, so
// the decoder never uses it.
const char* const SStatisticsLine = "";
const char* const SCodingFinished = "Decoding finished";
const char* const SFileFailed = "An error occurred while trying to decode \"%s\"!";
const char* const SOneFileDone = "Decoded one file in %s";
// Takes the file count and then the elapsed time as text. SOneFileDone takes only the time.
const char* const SFilesDone = "Decoded %d files in %s";
// No blank after the comma in these two.
const char* const SOneFileFailed =
    "One file couldn't be decoded,probably wrong format or using with other application.";
const char* const SFilesFailed =
    "%d files couldn't be decoded,probably wrong format or using with other application.";
const char* const STrayFinished = "Finished decode";
// Three forms by the number of listed files: none, one, or more. Only the last has %d, for the
// count.
const char* const SIdleNoFiles = "No files to decode...";
const char* const SIdleOneFile = "One file to decode...";
const char* const SIdleFiles = "%d files to decode...";

// The first %s is the source and the second is the output that another file of the batch already
// wrote.
const char* const SOutputTaken =
    "\"%s\" was not decoded: its output \"%s\" was already written from another file in this batch.";
// The decoder's SourceRefusal refuses nothing and never formats this. The encoder's SourceRefusal
// formats it with the source's name.
const char* const SNotAWave = "";

const char* const SOutputIsASourceRun =
    "\"%s\" was not decoded: its output \"%s\" is the same file as the source \"%s\".";
const char* const SSourceChanged =
    "The source \"%s\" was not deleted: it was replaced or changed while it was decoded.";
const char* const SMp3Cut = "";
const char* const SWaveHeaderBroken = "The WAV file \"%s\" has no valid header.";
// WaveOutputDefect formats this with the real file size and the RIFF size plus its 8-byte header.
// For example, a 1000-byte file whose RIFF field reads 1992 shows "holds 1000 bytes, its header
// announces 2000".
const char* const SWaveSizeDisagrees =
    "The WAV file \"%s\" is cut: it holds %d bytes, its header announces %d (is the disk full?).";
const char* const SWaveLonger = "The WAV file \"%s\" holds %d bytes, more than the %d its header announces.";
// A plain line with no format field. It fits runs the output parser marks Damaged, where a line
// starts with "bitstream problem:" or holds the codec's resync words.
const char* const SStreamDamagedLine = "The codec reported damaged bytes in the stream.";
const char* const SOutputNoStream = "The output \"%s\" is no WAV file.";
const char* const SOutputShortOfCodec =
    "The WAV file \"%s\" is cut: it holds %d samples, too few for the %d frames decoded (is the disk full?).";
const char* const SOutputShortOfSource = "The WAV file \"%s\" is cut: it plays %s, its source %s.";
const char* const SOutputShortOfBytes =
    "The WAV file \"%s\" plays %s, too little for its source, whose bytes play %s at the least: is the source "
    "an MP3 file?";
const char* const SSourceNotWhole =
    "The source \"%s\" was not deleted: its frames do not chain from its tags to its end, so the WAV file "
    "cannot be shown to hold all of its audio.";
const char* const SOutputNotOnDisk =
    "The source \"%s\" was not deleted: its output \"%s\" could not be written through to the disk (%s).";
const char* const SOutputNotRegularRun =
    "\"%s\" was not decoded: its output \"%s\" is not a regular file (a folder, pipe or device stands in its "
    "place).";
const char* const SStoppedOutputDeleted =
    "The output \"%s\" of the stopped run held only part of the audio and was deleted.";
