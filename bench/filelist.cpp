// A dropped folder of many tiny WAV files: the time until every row is listed and the list
// file is saved, and the memory it takes. Then the save that each finished file makes (its
// row leaves the top of the list), in a list of 100 rows and in one of all the files: the list
// file's part of the gap between two codec runs (target: the large list's at most 1.2 x the
// small one's, as for the whole gap). Usage: bench_filelist [files] (default 10000).
#include "frontend/globals.h"
#include "frontend/main.h"
#include "frontend/UtilFuncs.h"
#include "platform/FileItem.h"
#include "platform/EnhListView.h"
#include "platform/SysUtils.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// VmHWM or VmRSS of this process, in KiB.
long StatusKiB(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::string key = std::string(field) + ":";
  while (std::getline(status, line)) {
    if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + key.size());
  }
  return -1;
}

void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// The smallest valid WAV: a 44-byte header of an empty 16-bit mono stream.
std::string TinyWav() {
  std::string h = "RIFF";
  auto u32 = [&h](uint32_t v) {
    for (int i = 0; i < 4; ++i) h += static_cast<char>((v >> (8 * i)) & 0xff);
  };
  auto u16 = [&h](uint16_t v) {
    for (int i = 0; i < 2; ++i) h += static_cast<char>((v >> (8 * i)) & 0xff);
  };
  u32(36);
  h += "WAVEfmt ";
  u32(16);
  u16(1);
  u16(1);
  u32(44100);
  u32(88200);
  u16(2);
  u16(16);
  h += "data";
  u32(0);
  return h;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const int files = argc > 1 ? std::atoi(argv[1]) : 10000;

  QTemporaryDir tmp;
  const std::string root = tmp.path().toStdString() + "/";
  const std::string prog = root + "prog/", dropped = root + "dropped/";
  mkdir(prog.c_str(), 0755);
  mkdir(dropped.c_str(), 0755);
  const std::string wav = TinyWav();
  for (int i = 0; i < files; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "track%05d.wav", i);
    std::ofstream(dropped + name, std::ios::binary) << wav;
  }
  OverrideExeName(prog + "Lorvane");
  OverrideParams({}, true);

  auto form = std::make_unique<TFormMain>();
  QElapsedTimer startup;
  startup.start();
  while (startup.elapsed() < 100) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);

  QMimeData drop;
  drop.setUrls({QUrl::fromLocalFile(QString::fromStdString(dropped))});
  const long rssBefore = StatusKiB("VmRSS");
  ResetPeak();

  QElapsedTimer t;
  t.start();
  form->HandleUrlDrop(&drop);
  const double listedAndSaved = t.nsecsElapsed() / 1e6;
  QCoreApplication::processEvents();  // the list drawn with its rows
  const double drawn = t.nsecsElapsed() / 1e6;
  const long peak = StatusKiB("VmHWM");

  // The same folder again: every path is already listed.
  t.restart();
  form->HandleUrlDrop(&drop);
  const double again = t.nsecsElapsed() / 1e6;

  struct stat st {};
  stat(ListFileName().c_str(), &st);
  const int rows = form->ListViewFiles->Count();
  std::printf("files dropped:            %d\n", files);
  std::printf("rows listed:              %d\n", rows);
  std::printf("list file:                %lld bytes\n", static_cast<long long>(st.st_size));
  std::printf("listed and saved:         %.1f ms\n", listedAndSaved);
  std::printf("  and drawn:              %.1f ms\n", drawn);
  std::printf("same drop again (dupes):  %.1f ms\n", again);
  // The start command's check that no output is a listed source (each output against every
  // source, links followed).
  t.restart();
  form->CheckInputOutputDiffer(".mp3");
  std::printf("start check of the rows:  %.1f ms\n", t.nsecsElapsed() / 1e6);
  std::printf("resident before the drop: %ld KiB\n", rssBefore);
  std::printf("peak during the drop:     %ld KiB (+%ld KiB)\n", peak, peak - rssBefore);

  // A finished file's booking: its row goes, the list is saved, and so is the posted save of
  // the deletion (skipped, the rows being as saved).
  auto finishedSaveMs = [&](int listed) {
    form->ActionClearListExecute();
    QCoreApplication::processEvents();
    for (int i = 0; i < listed; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "track%05d.wav", i);
      form->AddFile(dropped + name);
    }
    form->SaveFileList();
    std::vector<double> ms;
    for (int i = 0; i < 50; ++i) {
      const TFileItem* top = form->ListViewFiles->Data(0);
      const std::string first = top->Path + top->FileName;
      QElapsedTimer s;
      s.start();
      form->RemoveDoneFile(first);
      QCoreApplication::processEvents();
      ms.push_back(s.nsecsElapsed() / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
  };
  const double small = finishedSaveMs(100), large = finishedSaveMs(files);
  std::printf("finished file's save:     %.3f ms at 100 rows, %.3f ms at %d rows (%.2f x)\n", small, large,
              files, large / small);

  form.reset();
  OverrideExeName("");
  OverrideParams({}, false);
  return rows == files ? 0 : 1;
}
