#include <QDrag>
#include <QTest>
#include <QWindow>
#include "tests/FileListFixture.h"

#include "frontend/FileUtils.h"
#include "platform/ActionList.h"
#include "platform/Skin.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <random>
#include <sys/time.h>

using namespace filelisttest;

namespace {

class FileList : public FileListFixture {
 protected:
  // Sets a file's last write time to `daysAgo` days before now.
  static void Age(const std::string& path, int daysAgo) {
    const time_t t = time(nullptr) - static_cast<time_t>(daysAgo) * 86400;
    const struct timeval times[2] = {{t, 0}, {t, 0}};
    ASSERT_EQ(utimes(path.c_str(), times), 0);
  }

  QPoint RowCenter(int row) const { return List->visualItemRect(List->Row(row)).center(); }

  void Select(std::initializer_list<int> rows) {
    List->clearSelection();
    for (int r : rows) List->SetSelected(r, true);
  }

  // The texts of every modal dialog shown while `f` runs; each is closed with its OK button.
  std::vector<std::string> ModalsDuring(const std::function<void()>& f) {
    std::vector<std::string> shown;
    modal::ExpectDialogs answeredHere;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
      QWidget* w = QApplication::activeModalWidget();
      if (!w || !w->isVisible()) return;
      std::string text = w->windowTitle().toStdString() + "|";
      for (QLabel* l : w->findChildren<QLabel*>()) text += l->text().toStdString();
      shown.push_back(text);
      for (QPushButton* b : w->findChildren<QPushButton*>()) {
        if (b->text() == "OK") {
          b->click();
          return;
        }
      }
      ADD_FAILURE() << "no OK button in " << text;
      w->close();
    });
    timer.start(5);
    f();
    return shown;
  }

  // A row by name and folder, searched row by row: what the index must agree with.
  int LinearFind(const std::string& full) const {
    const std::string name = ExtractFileName(full), folder = ExtractFilePath(full);
    for (int i = 0; i < List->Count(); ++i) {
      if (List->Caption(i) == name && List->SubItem(i, 0) == folder) return i;
    }
    return -1;
  }
};

TEST_F(FileList, ColumnsAsDesigned) {
  ASSERT_EQ(List->columnCount(), 4);
  const char* captions[] = {"Wave File", "Path", "Size", "Date"};
  const int widths[] = {150, 150, 75, 100};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(List->headerItem()->text(i).toStdString(), captions[i]);
    EXPECT_EQ(List->columnWidth(i), widths[i]);
  }
  EXPECT_TRUE(List->headerItem()->textAlignment(2) & Qt::AlignRight);
  EXPECT_EQ(List->selectionMode(), QAbstractItemView::ExtendedSelection);
  EXPECT_EQ(List->selectionBehavior(), QAbstractItemView::SelectRows);
  EXPECT_EQ(List->editTriggers(), QAbstractItemView::NoEditTriggers);
  // The selection stays visible without the focus.
  EXPECT_EQ(List->palette().color(QPalette::Inactive, QPalette::Highlight),
            List->palette().color(QPalette::Active, QPalette::Highlight));
  EXPECT_FALSE(List->SortArrowsShown());
}

TEST_F(FileList, AddFileMakesOneRowWithItsFacts) {
  const std::string a = File("a.wav", 1001);
  GlobalVars.TotalFiles = 5;
  GlobalVars.TotalBytes = 100;
  List->ShowSortArrows(true);
  Form->AddFile(a);
  ASSERT_EQ(List->Count(), 1);
  EXPECT_EQ(List->Caption(0), "a.wav");
  EXPECT_EQ(List->SubItem(0, 0), In);
  EXPECT_EQ(List->SubItem(0, 1), FileSizeText(1001));
  EXPECT_EQ(List->SubItem(0, 2), FileDateText(GetFileDateTime(a)));
  EXPECT_FALSE(List->Icon(0).isNull());
  const TFileItem* item = List->Data(0);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->FileName, "a.wav");
  EXPECT_EQ(item->Path, In);
  EXPECT_EQ(item->Size, 1001);
  EXPECT_DOUBLE_EQ(item->Date, GetFileDateTime(a));
  EXPECT_EQ(GlobalVars.TotalFiles, 6);
  EXPECT_EQ(GlobalVars.TotalBytes, 1101);
  EXPECT_TRUE(Form->FListChanged);
  EXPECT_FALSE(List->SortArrowsShown());
  EXPECT_EQ(Saves.Count, 0);  // adding saves nothing itself
}

TEST_F(FileList, AddFileRefusesSilently) {
  const std::string a = File("a.wav");
  Form->AddFile(a);
  Form->FListChanged = false;
  const int files = GlobalVars.TotalFiles;
  File("song.mp3");
  File("noext");
  Folder("dir.wav");
  const std::string refused[] = {
      a,                   // already listed
      In + "missing.wav",  // no such file
      In + "dir.wav",      // a folder
      In + "song.mp3",     // not an accepted type
      In + "noext",        // no extension
      "",
  };
  for (const std::string& p : refused) Form->AddFile(p);
  EXPECT_EQ(Rows(), std::vector<std::string>{"a.wav"});
  EXPECT_EQ(GlobalVars.TotalFiles, files);
  EXPECT_FALSE(Form->FListChanged);
  EXPECT_TRUE(Errors.empty());
}

TEST_F(FileList, ExtensionsAdmittedAsTheSubstringTestSays) {
  for (const char* name : {"dot.", "short.wa", "upper.WAV", "list.m3u", "list.pls"})
    Form->AddFile(File(name));
  Form->AddFile(File("none"));
  EXPECT_EQ(Rows(), (std::vector<std::string>{"dot.", "short.wa", "upper.WAV", "list.m3u", "list.pls"}));
}

TEST_F(FileList, NamesAndFoldersCompareExactly) {
  // Case-sensitive file names: a.wav and A.wav are two files here, so two rows.
  const std::string lower = File("a.wav"), upper = File("A.wav");
  const std::string folderLower = Folder("x"), folderUpper = Folder("X");
  const std::string inLower = File("b.wav", 10, folderLower), inUpper = File("b.wav", 10, folderUpper);
  for (const std::string& p : {lower, upper, inLower, inUpper, lower, inUpper}) Form->AddFile(p);
  EXPECT_EQ(FullRows(), (std::vector<std::string>{lower, upper, inLower, inUpper}));
}

TEST_F(FileList, SameNameInTwoFoldersFoundByFolder) {
  const std::string x = File("a.wav", 10, Folder("x")), y = File("a.wav", 20, Folder("y"));
  const std::string b = File("b.wav");
  for (const std::string& p : {x, y, b}) Form->AddFile(p);
  const int files = GlobalVars.TotalFiles;

  Form->MoveFileToEnd(x);
  EXPECT_EQ(FullRows(), (std::vector<std::string>{y, b, x}));
  EXPECT_EQ(List->Data(2)->Size, 10);  // the record went with the row
  PumpFor(10);
  EXPECT_EQ(ListFileText(), Joined({y, b, x}));  // by the deletion's posted save

  Form->RemoveDoneFile(y);
  EXPECT_EQ(FullRows(), (std::vector<std::string>{b, x}));
  PumpFor(10);
  EXPECT_EQ(ListFileText(), Joined({b, x}));
  EXPECT_EQ(GlobalVars.TotalFiles, files);  // the batch counts finished files itself

  // A path without a row: nothing, and nothing saved.
  WriteAll(ListFile(), "untouched");
  Form->RemoveDoneFile(y);
  Form->MoveFileToEnd(In + "z/a.wav");
  EXPECT_EQ(ListFileText(), "untouched");
}

TEST_F(FileList, RemoveWhileAProcessRunsKeepsTheFirstRow) {
  std::vector<std::string> files;
  for (const char* name : {"one.wav", "two.wav", "three.wav", "four.wav"}) files.push_back(File(name, 1000));
  WriteAll(files[2], std::string(3000, 'w'));
  for (const std::string& f : files) Form->AddFile(f);
  GlobalVars.TotalFiles = 4;
  GlobalVars.TotalBytes = 6000;
  HoldProcess();

  Form->FListChanged = false;
  Select({0, 2});
  auto shown = ModalsDuring([&] { Form->ActionRemoveExecute(); });
  EXPECT_EQ(Rows(), (std::vector<std::string>{"one.wav", "two.wav", "four.wav"}));
  EXPECT_EQ(shown, std::vector<std::string>{"Lorvane 1.2|one.wav is decoding now!"});
  EXPECT_EQ(GlobalVars.TotalFiles, 3);
  EXPECT_EQ(GlobalVars.TotalBytes, 3000);
  EXPECT_TRUE(Form->FListChanged);

  // Only the third row: no message.
  Select({2});
  shown = ModalsDuring([&] { Form->ActionRemoveExecute(); });
  EXPECT_TRUE(shown.empty());
  EXPECT_EQ(Rows(), (std::vector<std::string>{"one.wav", "two.wav"}));

  // Only the first row: it stays, and the counters too.
  Select({0});
  shown = ModalsDuring([&] { Form->ActionRemoveExecute(); });
  EXPECT_EQ(shown.size(), 1u);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"one.wav", "two.wav"}));
  EXPECT_EQ(GlobalVars.TotalFiles, 2);
}

TEST_F(FileList, RemoveAllWithoutAProcessEmptiesTheSavedList) {
  for (const char* name : {"one.wav", "two.wav", "three.wav"}) Form->AddFile(File(name, 100));
  Form->SaveFileList();
  GlobalVars.TotalFiles = 3;
  GlobalVars.TotalBytes = 300;
  List->selectAll();
  Form->ActionRemoveExecute();
  EXPECT_EQ(List->Count(), 0);
  // The first row leaves the counters alone.
  EXPECT_EQ(GlobalVars.TotalFiles, 1);
  EXPECT_EQ(GlobalVars.TotalBytes, 100);
  PumpFor(20);
  EXPECT_EQ(Saves.Count, 3);  // one save per deleted row
  EXPECT_TRUE(FileExists(ListFile()));
  EXPECT_EQ(ListFileText(), "");

  // Nothing selected: nothing happens.
  Form->AddFile(In + "one.wav");
  List->clearSelection();
  Form->ActionRemoveExecute();
  EXPECT_EQ(List->Count(), 1);
}

TEST_F(FileList, ClearDeletesEveryRowAndSavesOncePerRow) {
  for (const char* name : {"one.wav", "two.wav", "three.wav"}) Form->AddFile(File(name));
  Form->SaveFileList();
  const int files = GlobalVars.TotalFiles;
  Form->FListChanged = false;
  Form->ActionClearListExecute();
  EXPECT_EQ(List->Count(), 0);
  EXPECT_EQ(GlobalVars.TotalFiles, files);
  EXPECT_FALSE(Form->FListChanged);
  // The saves are posted: they run after the clear.
  EXPECT_EQ(ListFileText(), Joined({In + "one.wav", In + "two.wav", In + "three.wav"}));
  PumpFor(20);
  EXPECT_EQ(Saves.Count, 3);
  EXPECT_EQ(ListFileText(), "");
  // Rows come back after a clear (the index forgot the old ones).
  Form->AddFile(In + "two.wav");
  EXPECT_EQ(Rows(), std::vector<std::string>{"two.wav"});
}

TEST_F(FileList, SortToggleByHeaderClicks) {
  const std::string b = File("b.wav", 999), a = File("a.wav", 1001), c = File("c.wav", 1000001);
  Age(c, 30);
  Age(a, 20);
  Age(b, 10);
  for (const std::string& p : {b, a, c}) Form->AddFile(p);
  QHeaderView* header = List->header();

  struct Step {
    int column;
    std::vector<std::string> rows;
  };
  const Step steps[] = {
      {0, {"c.wav", "b.wav", "a.wav"}},  // the first click on the first column: descending
      {0, {"a.wav", "b.wav", "c.wav"}}, {2, {"b.wav", "a.wav", "c.wav"}},  // 999 < 1.00K < 1.00M
      {2, {"c.wav", "a.wav", "b.wav"}},                                    // twice: reversed
      {3, {"c.wav", "a.wav", "b.wav"}},  // another column: ascending again (oldest first)
      {3, {"b.wav", "a.wav", "c.wav"}},
  };
  for (const Step& s : steps) {
    List->ShowSortArrows(false);
    emit header->sectionClicked(s.column);
    EXPECT_EQ(Rows(), s.rows) << "column " << s.column;
    EXPECT_TRUE(List->SortArrowsShown());
    EXPECT_EQ(header->sortIndicatorSection(), s.column);
  }
  // A new row goes to the end, unsorted, and the arrow goes.
  Form->AddFile(File("0.wav"));
  EXPECT_EQ(Rows().back(), "0.wav");
  EXPECT_FALSE(List->SortArrowsShown());
}

TEST_F(FileList, SortByNameUsesTheLocaleWithCaseAndPathThenName) {
  QLocale::setDefault(QLocale("de_DE"));
  const std::string y = Folder("y"), x = Folder("x");
  for (const std::string& p :
       {File("c.wav", 1, y), File("b.wav", 1, y), File("a.wav", 1, y), File("B.wav", 1, x)})
    Form->AddFile(p);
  List->ColumnClick(1);  // Path: x/ before y/, then by name
  EXPECT_EQ(FullRows(), (std::vector<std::string>{x + "B.wav", y + "a.wav", y + "b.wav", y + "c.wav"}));
  // Names ascending in the locale's order with case counting: the small letter before the
  // capital (a byte order would put "B" first, and so would ignoring case here).
  List->ColumnClick(0);
  const std::vector<std::string> rows = Rows();
  QLocale::setDefault(QLocale::system());
  EXPECT_EQ(rows, (std::vector<std::string>{"a.wav", "b.wav", "B.wav", "c.wav"}));
}

TEST_F(FileList, SortKeepsTheSelection) {
  for (const char* name : {"c.wav", "a.wav", "b.wav"}) Form->AddFile(File(name));
  Select({0, 2});  // c and b
  List->ColumnClick(0);
  List->ColumnClick(0);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"a.wav", "b.wav", "c.wav"}));
  EXPECT_FALSE(List->IsSelected(0));
  EXPECT_TRUE(List->IsSelected(1));
  EXPECT_TRUE(List->IsSelected(2));
  EXPECT_EQ(List->SelCount(), 2);
}

TEST_F(FileList, DraggingARowInsideTheList) {
  for (const char* name : {"one.wav", "two.wav", "three.wav"}) Form->AddFile(File(name));
  ASSERT_TRUE(PumpUntil([&] { return List->visualItemRect(List->Row(2)).height() > 0; }));
  const QRect last = List->visualItemRect(List->Row(2));
  const QPoint below(last.center().x(), last.bottom() + last.height());
  ASSERT_EQ(List->GetItemAt(below), -1) << "the list is too small for the test";

  // Only drags from the list itself are taken.
  EXPECT_FALSE(List->DragMoveTo(Form.get(), RowCenter(0)));
  List->DragLeft();

  struct Case {
    const char* name;
    int selected;
    std::vector<QPoint> path;  // the cursor's way; the drop is at its end
    std::vector<std::string> rows;
  };
  const std::vector<std::string> start = {"one.wav", "two.wav", "three.wav"};
  const Case cases[] = {
      {"on itself", 0, {RowCenter(0)}, start},
      {"on the row below", 0, {RowCenter(0), RowCenter(1)}, start},
      {"on a row above", 2, {RowCenter(2), RowCenter(0)}, {"three.wav", "one.wav", "two.wav"}},
      {"below the rows after the last",
       0,
       {RowCenter(0), RowCenter(2), below},
       {"two.wav", "three.wav", "one.wav"}},
      {"on the last row", 0, {RowCenter(2)}, {"two.wav", "one.wav", "three.wav"}},
  };
  for (const Case& c : cases) {
    // Back to the start order.
    Form->ActionClearListExecute();
    for (const std::string& n : start) Form->AddFile(In + n);
    PumpFor(10);
    Select({c.selected});
    TFileItem* moved = List->Data(c.selected);
    Saves.Count = 0;
    List->ShowSortArrows(true);
    for (const QPoint& p : c.path) EXPECT_TRUE(List->DragMoveTo(List, p));
    List->DropAt(List, c.path.back());
    EXPECT_EQ(Rows(), c.rows) << c.name;
    PumpFor(10);
    EXPECT_EQ(Saves.Count, 1) << c.name;
    EXPECT_FALSE(List->SortArrowsShown()) << c.name;
    EXPECT_EQ(List->SelCount(), 0) << c.name;  // the moved row comes out unselected
    int at = -1;
    for (int i = 0; i < List->Count(); ++i)
      if (List->Data(i) == moved) at = i;
    EXPECT_GE(at, 0) << c.name << ": the record went with the row";
    EXPECT_EQ(List->DropTarget(), -1);
  }
  PumpFor(20);
  EXPECT_EQ(ListFileText(), Joined({In + "two.wav", In + "one.wav", In + "three.wav"}));

  // No drop target (the cursor never passed a row), or nothing selected: nothing happens.
  List->DragLeft();
  Select({0});
  List->DragMoveTo(List, below);
  List->DropAt(List, below);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"two.wav", "one.wav", "three.wav"}));
  List->clearSelection();
  List->DragMoveTo(List, RowCenter(2));
  List->DropAt(List, RowCenter(2));
  EXPECT_EQ(Rows(), (std::vector<std::string>{"two.wav", "one.wav", "three.wav"}));
}

// A drag made with the mouse, through the event system: press on a selected row, a move past
// the drag threshold starts the drag, moves inside the drag's own loop, the release drops.
TEST_F(FileList, ARealMouseDragMovesTheRow) {
  if (QGuiApplication::platformName() == "offscreen")
    GTEST_SKIP() << "the offscreen platform ends every drag at once; ctest runs this case on 'minimal'";
  for (const char* name : {"one.wav", "two.wav", "three.wav"}) Form->AddFile(File(name));
  Form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get(), testsupport::kHangMs));
  ASSERT_TRUE(PumpUntil([&] { return List->visualItemRect(List->Row(2)).height() > 0; }));
  Select({0});
  QWindow* window = Form->windowHandle();
  // On the row's caption, near its left end: the row's middle can lie beyond a small window.
  auto at = [&](int row) { return List->viewport()->mapTo(Form.get(), QPoint(10, RowCenter(row).y())); };
  const QPoint start = at(0);
  QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, start);
  QTest::mouseMove(window, start + QPoint(0, List->DragThreshold - 1));
  EXPECT_TRUE(List->findChildren<QDrag*>().empty()) << "no drag within the threshold";
  // The moves past the threshold start the drag, whose loop then runs these.
  bool dropped = false;
  QTimer::singleShot(0, [&] {
    if (List->findChildren<QDrag*>().empty()) {
      ADD_FAILURE() << "the move past the threshold started no drag";
      QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, start);
      dropped = true;
      return;
    }
    QTest::mouseMove(window, at(1));
    QTest::mouseMove(window, at(2));
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, at(2));
    dropped = true;
  });
  QTest::mouseMove(window, start + QPoint(0, List->DragThreshold + 1));
  ASSERT_TRUE(PumpUntil([&] { return dropped; }));
  EXPECT_EQ(Rows(), (std::vector<std::string>{"two.wav", "one.wav", "three.wav"}));
}

TEST_F(FileList, DragMovesTheFirstSelectedRowOnly) {
  for (const char* name : {"one.wav", "two.wav", "three.wav", "four.wav"}) Form->AddFile(File(name));
  ASSERT_TRUE(PumpUntil([&] { return List->visualItemRect(List->Row(3)).height() > 0; }));
  Select({1, 3});
  List->DragMoveTo(List, RowCenter(0));
  List->DropAt(List, RowCenter(0));
  EXPECT_EQ(Rows(), (std::vector<std::string>{"two.wav", "one.wav", "three.wav", "four.wav"}));
  EXPECT_FALSE(List->IsSelected(0));
  EXPECT_TRUE(List->IsSelected(3));  // the other selected row stays where it was
}

TEST_F(FileList, AClickRefreshesTheCommands) {
  Form->AddFile(File("one.wav"));
  Form->AddFile(File("two.wav"));
  Form->LabelWorking->setText("stale");
  ASSERT_TRUE(PumpUntil([&] { return List->visualItemRect(List->Row(0)).height() > 0; }));
  const QPoint p = RowCenter(0);
  QMouseEvent press(QEvent::MouseButtonPress, p, List->viewport()->mapToGlobal(p), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QMouseEvent release(QEvent::MouseButtonRelease, p, List->viewport()->mapToGlobal(p), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(List->viewport(), &press);
  QApplication::sendEvent(List->viewport(), &release);
  EXPECT_EQ(Form->LabelWorking->text().toStdString(), "2 files to encode...");
  EXPECT_TRUE(List->IsSelected(0));
}

// The index finds the row a search row by row finds, whatever happened to the rows.
TEST_F(FileList, RowLookupAgreesWithALinearSearch) {
  std::vector<std::string> paths;
  for (const char* dir : {"p", "q"})
    for (const char* name : {"a.wav", "b.wav", "c.wav", "d.wav"}) paths.push_back(File(name, 5, Folder(dir)));
  std::mt19937 rng(4);
  for (int step = 0; step < 300; ++step) {
    const std::string& p = paths[rng() % paths.size()];
    switch (rng() % 6) {
      case 0:
      case 1: Form->AddFile(p); break;
      case 2: Form->MoveFileToEnd(p); break;
      case 3: Form->RemoveDoneFile(p); break;
      case 4: List->ColumnClick(static_cast<int>(rng() % 4)); break;
      case 5:
        if (List->Count() > 1) {
          Select({static_cast<int>(rng() % List->Count())});
          Form->ActionRemoveExecute();
        }
        break;
    }
    for (const std::string& q : paths) {
      ASSERT_EQ(List->FindRow(ExtractFileName(q), ExtractFilePath(q)), LinearFind(q)) << "step " << step;
    }
  }
}

// The list file is kept as bytes between saves and a save that would write the same bytes is
// skipped: whatever happens to the rows, and to the file behind the program's back, each save
// leaves the file holding the rows.
TEST_F(FileList, EverySaveLeavesTheListFileHoldingTheRows) {
  std::vector<std::string> paths;
  for (const char* dir : {"p", "q"})
    for (const char* name : {"a.wav", "b.wav", "c.wav", "d.wav"}) paths.push_back(File(name, 5, Folder(dir)));
  std::mt19937 rng(7);
  for (int step = 0; step < 300; ++step) {
    const std::string& p = paths[rng() % paths.size()];
    switch (rng() % 7) {
      case 0:
        Form->AddFile(p);
        // Unsaved additions (as the start-up load makes) before a finished file's removal.
        if (rng() % 2 == 0)
          Form->SaveFileList();
        else
          Form->RemoveDoneFile(FullRows().front());
        break;
      case 1:  // the batch's finished file
      case 2:
        if (List->Count() > 0) Form->RemoveDoneFile(FullRows().front());
        break;
      case 3: Form->MoveFileToEnd(p); break;
      case 4:
        List->ColumnClick(static_cast<int>(rng() % 4));
        Form->SaveFileList();
        break;
      case 5:
        if (List->Count() > 1) {
          Select({static_cast<int>(rng() % List->Count())});
          Form->ActionRemoveExecute();
        }
        break;
      case 6:  // emptied by someone else: the next save writes it again
        WriteAll(ListFile(), "");
        Form->SaveFileList();
        break;
    }
    QCoreApplication::processEvents();  // the deletions' own saves
    ASSERT_EQ(ListFileText(), Joined(FullRows())) << "step " << step;
  }
}

// Qt paints nothing under a widget it takes for opaque (one that fills its background itself,
// or says it paints every pixel): each such widget of the window, the list's scroll bars among
// them, must cover every pixel of its own whatever lies under it, in the built-in look and in
// the skin.
class OpaqueWidgets : public FileListFixture, public ::testing::WithParamInterface<bool> {
 protected:
  void BeforeWindow() override {
    if (GetParam()) WriteAll(Prog + "skin", ReadAll(std::string(TEST_SOURCE_DIR) + "/../resources/skin"));
  }
};

TEST_P(OpaqueWidgets, CoverEveryPixelOfTheirOwn) {
  ASSERT_EQ(GetParam(), Form->SeSkinEngine1->Active());
  for (int i = 0; i < 30; ++i) Form->AddFile(File("file" + std::to_string(i) + ".wav"));
  PumpFor(30);
  ASSERT_TRUE(List->verticalScrollBar()->isVisible());
  ASSERT_TRUE(List->horizontalScrollBar()->isVisible());
  auto paintedOver = [](QWidget* w, const QColor& ground) { return testsupport::Rendered(w, ground); };
  std::vector<QWidget*> opaque;
  for (QWidget* w : Form->findChildren<QWidget*>()) {
    if (!w->isVisible() || w->size().isEmpty()) continue;
    if (w->testAttribute(Qt::WA_OpaquePaintEvent) ||
        (w->autoFillBackground() && w->palette().brush(w->backgroundRole()).isOpaque()))
      opaque.push_back(w);
  }
  for (QWidget* w : opaque) {
    SCOPED_TRACE(std::string(w->metaObject()->className()) + " " + w->objectName().toStdString());
    EXPECT_TRUE(paintedOver(w, Qt::red) == paintedOver(w, Qt::green));
  }
  for (QScrollBar* bar : {List->verticalScrollBar(), List->horizontalScrollBar()})
    EXPECT_NE(std::find(opaque.begin(), opaque.end(), bar), opaque.end())
        << "the window paints under the bar first";
}
INSTANTIATE_TEST_SUITE_P(Looks, OpaqueWidgets, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Skin" : "BuiltIn"; });

// The list's scroll bars show what a plain bar of the same range, value and look shows, also
// after the list scrolled, lost rows or changed its colours.
TEST_P(OpaqueWidgets, ScrollBarsShowWhatAPlainBarShows) {
  for (int i = 0; i < 30; ++i) Form->AddFile(File("file" + std::to_string(i) + ".wav"));
  PumpFor(30);
  auto painted = [](QScrollBar* bar) { return testsupport::Rendered(bar, Qt::magenta); };
  auto plainLike = [&](QScrollBar* bar) {
    QScrollBar plain(bar->orientation(), List);
    plain.hide();
    plain.setAutoFillBackground(true);
    plain.resize(bar->size());
    plain.setRange(bar->minimum(), bar->maximum());
    plain.setPageStep(bar->pageStep());
    plain.setSingleStep(bar->singleStep());
    plain.setValue(bar->value());
    return painted(&plain);
  };
  const std::vector<std::pair<const char*, std::function<void()>>> steps = {
      {"at the start", [] {}},
      {"scrolled to the end",
       [&] { List->verticalScrollBar()->setValue(List->verticalScrollBar()->maximum()); }},
      {"scrolled sideways",
       [&] { List->horizontalScrollBar()->setValue(List->horizontalScrollBar()->maximum()); }},
      {"ten rows fewer",
       [&] {
         for (int i = 0; i < 10; ++i) List->DeleteRow(0);
       }},
      {"other colours",
       [&] {
         QPalette palette = List->palette();
         palette.setColor(QPalette::Button, QColor(0x20, 0x90, 0x30));
         palette.setColor(QPalette::Window, QColor(0x90, 0x20, 0x30));
         List->setPalette(palette);
       }},
  };
  for (const auto& [name, step] : steps) {
    SCOPED_TRACE(name);
    step();
    PumpFor(30);
    for (QScrollBar* bar : {List->verticalScrollBar(), List->horizontalScrollBar()}) {
      SCOPED_TRACE(bar->orientation() == Qt::Vertical ? "vertical" : "horizontal");
      ASSERT_TRUE(bar->isVisible());
      EXPECT_TRUE(painted(bar) == plainLike(bar));
    }
  }
}

}  // namespace
