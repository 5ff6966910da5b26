// Hostile and huge inputs to the file list's sources: the time each takes from the call until
// it has returned (rows listed, or the input refused). Usage: bench_playlists [scale]
// (default 1: 50 MB files, 1,000,000 keys and rows, 50,000 dropped files; a scale below 1
// shrinks the large cases alike). Playlists of the largest size read whole are measured too.
#include "frontend/FileUtils.h"
#include "frontend/UtilFuncs.h"
#include "frontend/globals.h"
#include "frontend/main.h"
#include "platform/EnhListView.h"
#include "platform/SysUtils.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <sys/stat.h>

namespace {

void Put(const std::string& path, const std::string& data) { std::ofstream(path, std::ios::binary) << data; }

// Runs one case and prints its time and outcome.
void Measure(const std::string& what, const std::function<void()>& run, TFormMain& form) {
  QElapsedTimer t;
  t.start();
  std::string outcome = "read";
  try {
    run();
  } catch (const std::exception& e) {
    outcome = std::string("refused: ") + e.what();
  }
  const double ms = t.nsecsElapsed() / 1e6;
  std::printf("%-46s %9.1f ms  %6d rows  %s\n", what.c_str(), ms, form.ListViewFiles->Count(), outcome.c_str());
  // The next case starts with an empty list, saved.
  form.ActionClearListExecute();
  QCoreApplication::processEvents();
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  const double scale = argc > 1 ? std::atof(argv[1]) : 1.0;
  const size_t big = static_cast<size_t>(50e6 * scale);
  const int keys = static_cast<int>(1e6 * scale);
  const std::string mb = std::to_string(big / 1000000) + " MB";

  QTemporaryDir tmp;
  const std::string root = tmp.path().toStdString() + "/";
  const std::string prog = root + "prog/", in = root + "in/";
  mkdir(prog.c_str(), 0755);
  mkdir(in.c_str(), 0755);
  OverrideExeName(prog + "Lorvane");
  OverrideParams({}, true);
  auto form = std::make_unique<TFormMain>();
  QCoreApplication::processEvents();

  const std::string wav(44, 'w');  // the list reads no contents
  for (int i = 0; i < 3; ++i) Put(in + "t" + std::to_string(i) + ".wav", wav);

  // .pls claiming more entries than it holds.
  const std::string hugeCount = in + "count.pls";
  Put(hugeCount, "[playlist]\nNumberOfEntries=2147483647\nFile1=t0.wav\nFile2=t1.wav\n");
  Measure(
      ".pls, NumberOfEntries=2147483647, 2 entries", [&] { form->AddFileList({hugeCount}); }, *form);

  // Distinct short relative names, one per line, none of them existing.
  std::string lines;
  for (size_t i = 0; lines.size() < big; ++i) lines += "n" + std::to_string(i) + ".wav\n";
  const std::string manyLines = in + "lines.m3u";
  Put(manyLines, lines);
  Measure(
      ".m3u of " + mb + " short lines", [&] { form->AddFileList({manyLines}); }, *form);

  std::string entries = "[playlist]\n";
  size_t count = 0;
  while (entries.size() < big) {
    ++count;
    entries += "File" + std::to_string(count) + "=n" + std::to_string(count) + ".wav\n";
  }
  entries += "NumberOfEntries=" + std::to_string(count) + "\n";
  const std::string manyEntries = in + "entries.pls";
  Put(manyEntries, entries);
  Measure(
      ".pls of " + mb + " entries", [&] { form->AddFileList({manyEntries}); }, *form);

  std::mt19937 random(42);
  std::string binary(big, '\0');
  for (char& c : binary) c = static_cast<char>(random());
  const std::string binaryM3u = in + "binary.m3u", binaryPls = in + "binary.pls";
  Put(binaryM3u, binary);
  Put(binaryPls, binary);
  Measure(
      ".m3u of " + mb + " random bytes", [&] { form->AddFileList({binaryM3u}); }, *form);
  Measure(
      ".pls of " + mb + " random bytes", [&] { form->AddFileList({binaryPls}); }, *form);

  // The largest playlists read whole: short lines, and a .pls of short entries.
  std::string fullM3u;
  for (size_t i = 0; fullM3u.size() + 16 < kMaxPlaylistSize; ++i)
    fullM3u += "n" + std::to_string(i) + ".wav\n";
  std::string fullPls = "[playlist]\nNumberOfEntries=2147483647\n";
  for (size_t i = 1; fullPls.size() + 32 < kMaxPlaylistSize; ++i)
    fullPls += "File" + std::to_string(i) + "=n" + std::to_string(i) + ".wav\n";
  const std::string fullM3uName = in + "full.m3u", fullPlsName = in + "full.pls";
  Put(fullM3uName, fullM3u);
  Put(fullPlsName, fullPls);
  Measure(
      ".m3u at the size limit, short lines", [&] { form->AddFileList({fullM3uName}); }, *form);
  Measure(
      ".pls at the size limit, short entries", [&] { form->AddFileList({fullPlsName}); }, *form);

  const std::string longLine = in + "long.m3u", longPls = in + "long.pls";
  Put(longLine, std::string(1 << 20, 'x') + ".wav\r\nt0.wav\r\n");
  Put(longPls, "[playlist]\nNumberOfEntries=2\nFile1=" + std::string(1 << 20, 'x') + ".wav\nFile2=t0.wav\n");
  Measure(
      ".m3u with a 1 MB line", [&] { form->AddFileList({longLine}); }, *form);
  Measure(
      ".pls with a 1 MB line", [&] { form->AddFileList({longPls}); }, *form);

  // The kept list at start: the legacy section, then the list file, of many rows each.
  std::string ini = "[Files]\n";
  for (int i = 1; i <= keys; ++i) ini += std::to_string(i) + "=" + in + "gone" + std::to_string(i) + ".wav\n";
  std::string list;
  for (int i = 1; i <= keys; ++i) list += in + "gone" + std::to_string(i) + ".wav\r\n";
  Put(IniFileName(), ini);
  Measure(
      "legacy section of " + std::to_string(keys) + " keys", [&] { form->LoadFileList(); }, *form);
  Put(IniFileName(), "");
  Put(ListFileName(), list);
  Measure(
      "list file of " + std::to_string(keys) + " rows", [&] { form->LoadFileList(); }, *form);

  // A desktop drop of many files at once.
  const std::string dropped = root + "dropped/";
  mkdir(dropped.c_str(), 0755);
  QList<QUrl> urls;
  for (int i = 0; i < keys / 20; ++i) {
    const std::string name = dropped + "d" + std::to_string(i) + ".wav";
    Put(name, wav);
    urls << QUrl::fromLocalFile(QString::fromStdString(name));
  }
  QMimeData drop;
  drop.setUrls(urls);
  Measure(
      "drop of " + std::to_string(keys / 20) + " files", [&] { form->HandleUrlDrop(&drop); }, *form);

  form.reset();
  OverrideExeName("");
  OverrideParams({}, false);
  return 0;
}
