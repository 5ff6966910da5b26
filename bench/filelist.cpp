// A dropped folder of many tiny WAV files: the time until every row is listed and the list
// file is saved, and the memory it takes. Then the save that each finished file makes (its
// row leaves the top of the list), in a list of 100 rows and in one of all the files: the list
// file's part of the gap between two codec runs (target: the large list's at most 1.2 x the
// small one's, as for the whole gap). Last, a batch whose rows are all refused before their
// run (files without a WAV header): the time until it ends, for 1,000 rows, 3,000 and [files]
// (the cost must grow with the rows, not with their square).
// Usage: bench_filelist [files] (default 10000).
#include "frontend/globals.h"
#include "frontend/main.h"
#include "frontend/UtilFuncs.h"
#include "platform/ActionList.h"
#include "platform/FileItem.h"
#include "platform/EnhListView.h"
#include "platform/SysUtils.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTimer>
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

  // The list of the first `listed` files of a folder, saved.
  auto listOnly = [&](const std::string& folder, const char* format, int listed) {
    form->ActionClearListExecute();
    QCoreApplication::processEvents();
    for (int i = 0; i < listed; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, format, i);
      form->AddFile(folder + name);
    }
    form->SaveFileList();
  };
  // A finished file's booking: its row goes and the list is saved, the deletion's posted save
  // included.
  auto finishedSaveMs = [&](int listed) {
    listOnly(dropped, "track%05d.wav", listed);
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

  // Rows the batch refuses one after the other: each is booked as failed and moved to the end.
  const std::string refused = root + "refused/";
  mkdir(refused.c_str(), 0755);
  std::ofstream(prog + "Lame.exe") << "";  // the start command looks for the codec only
  QTimer answer;                           // the question after failures is answered No
  QObject::connect(&answer, &QTimer::timeout, [] {
    if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) d->done(0);
  });
  answer.start(50);
  for (int i = 0; i < std::max(files, 3000); ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "noise%05d.wav", i);
    std::ofstream(refused + name, std::ios::binary) << "not a WAV file";
  }
  auto refusedBatchMs = [&](int listed) {
    listOnly(refused, "noise%05d.wav", listed);
    QElapsedTimer s;
    s.start();
    form->ActionDecode->Execute();
    QCoreApplication::processEvents();
    const double ms = s.nsecsElapsed() / 1e6;
    if (GlobalVars.FailedFiles != listed)
      std::fprintf(stderr, "%d of %d refused\n", GlobalVars.FailedFiles, listed);
    return ms;
  };
  for (const int listed : {1000, 3000, files}) {
    const double ms = refusedBatchMs(listed);
    std::printf("batch of %5d refused:    %.1f ms (%.3f ms a row)\n", listed, ms, ms / listed);
  }

  form.reset();
  OverrideExeName("");
  OverrideParams({}, false);
  return rows == files ? 0 : 1;
}
