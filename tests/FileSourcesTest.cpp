#include "tests/FileListFixture.h"

#include "frontend/FileUtils.h"
#include "frontend/MessageDialogs.h"
#include "frontend/ResStr.h"
#include "frontend/UtilFuncs.h"
#include "platform/IniFiles.h"
#include "platform/OpenDialog.h"
#include "tests/ModalDriver.h"
#include "tests/Unprivileged.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <future>
#include <thread>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace filelisttest;

namespace {

class FileSources : public FileListFixture {
 protected:
  void TearDown() override {
    TFormMain::TOpenDialog::ExecuteHook = nullptr;
    FileListFixture::TearDown();
  }

  std::string IniValue(const std::string& section, const std::string& key) {
    return TIniFile(IniFile()).ReadString(section, key, "<none>");
  }
  bool HasLegacySection() { return TIniFile(IniFile()).SectionExists("Files"); }
  void EmptyListAndLegacySection() {
    Form->ActionClearListExecute();
    PumpFor(10);
    TIniFile(IniFile()).EraseSection("Files");
  }

 public:
  std::string ListFileName() const { return ListFile(); }
  std::string IniFileName() const { return IniFile(); }

 protected:
  void WriteLegacy(const std::vector<std::pair<std::string, std::string>>& keys) {
    TIniFile ini(IniFile());
    for (const auto& [k, v] : keys) ini.WriteString("Files", k, v);
  }
};

// What the tests' open dialog saw and answers.
struct DialogScript {
  static inline bool Ok = true;
  static inline std::vector<std::string> Files;
  static inline std::string SeenInitialDir, SeenFileName, SeenFilter;
  static inline int Calls = 0;
  static bool Answer(TFormMain::TOpenDialog& d) {
    ++Calls;
    SeenInitialDir = d.InitialDir;
    SeenFileName = d.FileName;
    SeenFilter = d.Filter;
    if (!Ok) return false;
    d.Files = Files;
    d.FileName = Files.empty() ? "" : Files.front();
    return true;
  }
  static void Use(bool ok, std::vector<std::string> files) {
    Ok = ok;
    Files = std::move(files);
    Calls = 0;
    TFormMain::TOpenDialog::ExecuteHook = &Answer;
  }
};

// ---- The list file ----

TEST_F(FileSources, SaveWritesEveryLineWithCRLFThenErasesTheLegacySection) {
  const std::string a = File("a.wav"), b = File("b.wav", 10, Folder("sub"));
  Form->AddFile(a);
  Form->AddFile(b);
  WriteLegacy({{"1", a}});
  TIniFile(IniFile()).WriteString("System", "LastOpenDir", "/keep/");
  Form->SaveFileList();
  EXPECT_EQ(ListFileText(), a + "\r\n" + b + "\r\n");
  EXPECT_FALSE(HasLegacySection());
  EXPECT_EQ(IniValue("System", "LastOpenDir"), "/keep/");

  // Written again after the erase: the next save erases it again.
  WriteLegacy({{"1", a}});
  Form->ActionClearListExecute();
  PumpFor(20);
  EXPECT_FALSE(HasLegacySection());
  EXPECT_TRUE(FileExists(ListFile()));
  EXPECT_EQ(ListFileText(), "");  // an empty list: 0 bytes
}

TEST_F(FileSources, ListFileThatCannotBeCreated) {
  Form->AddFile(File("a.wav"));
  WriteLegacy({{"1", In + "a.wav"}});
  ASSERT_EQ(mkdir(ListFile().c_str(), 0755), 0);  // a folder stands where the file goes
  try {
    Form->SaveFileList();
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Cannot create file " + ListFile());
  }
  EXPECT_TRUE(HasLegacySection());  // not erased after a failed write
}

TEST_F(FileSources, SettingsFileThatRefusesTheErase) {
  Form->AddFile(File("a.wav"));
  ASSERT_EQ(unlink(IniFile().c_str()), 0);
  ASSERT_EQ(mkdir(IniFile().c_str(), 0755), 0);
  try {
    Form->SaveFileList();
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Unable to write to " + IniFile());
  }
  EXPECT_EQ(ListFileText(), In + "a.wav\r\n");  // written already
}

TEST_F(FileSources, APostedSaveReportsItsFailure) {
  Form->AddFile(File("a.wav"));
  ASSERT_EQ(mkdir(ListFile().c_str(), 0755), 0);
  Form->PostMessage(WM_SAVELIST);
  PumpFor(20);
  EXPECT_EQ(TakeErrors(), std::vector<std::string>{"Cannot create file " + ListFile()});
}

// ---- Side files that are no regular files ----

struct TSideFileCase {
  const char* Name;
  bool Settings;  // the settings file, else the list file
  bool Pipe;      // a pipe, else a folder
};

// Something other than a regular file at a side file's name: start-up neither waits on it nor
// breaks; it says so once, and the program goes on without that file, which stays as it is.
class SideFileInTheWay : public FileSources, public ::testing::WithParamInterface<TSideFileCase> {
 protected:
  void BeforeWindow() override {
    Path = GetParam().Settings ? IniFile() : ListFile();
    A = File("a.wav");
    if (GetParam().Settings)
      WriteAll(ListFile(), A + "\r\n");
    else
      TIniFile(IniFile()).WriteString("Files", "1", A);
    ASSERT_EQ(GetParam().Pipe ? mkfifo(Path.c_str(), 0644) : mkdir(Path.c_str(), 0755), 0);
    Rescue = std::make_unique<testsupport::TPipeRescue>(Path);
    modal::OnModal([this](QWidget* w) {
      Shown.push_back(modal::Describe(w).Text);
      static_cast<QDialog*>(w)->done(0);
    });
  }
  bool StillInTheWay() const {
    struct stat st {};
    return lstat(Path.c_str(), &st) == 0 && (GetParam().Pipe ? S_ISFIFO(st.st_mode) : S_ISDIR(st.st_mode));
  }
  std::string Path, A;
  std::unique_ptr<testsupport::TPipeRescue> Rescue;
  std::vector<std::string> Shown;
};

TEST_P(SideFileInTheWay, StartUpSaysSoAndGoesOnWithoutIt) {
  EXPECT_FALSE(Rescue->Rescued()) << "start-up waited on the pipe";
  PumpUntil([this] { return !Shown.empty(); });
  ASSERT_EQ(Shown.size(), 1u);
  EXPECT_NE(Shown[0].find("\"" + Path + "\" is not a regular file"), std::string::npos) << Shown[0];
  EXPECT_EQ(Form->windowTitle().toStdString(), SMainCaption);
  EXPECT_EQ(FullRows(), std::vector<std::string>{A});
  // Saves, settings and the close leave it alone and raise nothing.
  Rescue = std::make_unique<testsupport::TPipeRescue>(Path);
  Form->WMDropFiles({File("b.wav")});
  WriteIniString("System", "LastOpenDir", In);
  Form->FormClose();
  EXPECT_FALSE(Rescue->Rescued()) << "a save waited on the pipe";
  EXPECT_TRUE(StillInTheWay());
  EXPECT_TRUE(Errors.empty()) << Errors.front();
  if (GetParam().Settings) {
    EXPECT_EQ(ListFileText(), A + "\r\n" + In + "b.wav\r\n");
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, SideFileInTheWay,
                         ::testing::Values(TSideFileCase{"SettingsPipe", true, true},
                                           TSideFileCase{"SettingsFolder", true, false},
                                           TSideFileCase{"ListPipe", false, true},
                                           TSideFileCase{"ListFolder", false, false}),
                         [](const auto& info) { return std::string(info.param.Name); });

// ---- Loading at start ----

class LoadAtStart : public FileSources {
 protected:
  void Reload(const std::vector<std::string>& params) {
    Form->ActionClearListExecute();
    PumpFor(10);
    Restore();
    OverrideParams(params, true);
    Form->LoadFileList();
  }
  // The list file and legacy section as a test laid them, again (the clear saved).
  void Restore() {
    WriteAll(ListFile(), ListText);
    if (!Legacy.empty()) WriteLegacy(Legacy);
  }
  std::string ListText;
  std::vector<std::pair<std::string, std::string>> Legacy;
};

TEST_F(LoadAtStart, LegacyKeysByNumberThenTheListFile) {
  const std::string a = File("a.wav"), b = File("b.wav"), c = File("c.wav"), e = File("e.wav");
  Legacy = {{"1", a}, {"2", b}, {"5", e}};
  ListText = c + "\r\n" + a + "\n" + In + "gone.wav\r\n" + In + "x.mp3\r\n";
  Reload({});
  // Three non-empty keys: "1", "2" and "3" are asked for; "5" is not.
  EXPECT_EQ(FullRows(), (std::vector<std::string>{a, b, c}));
  // Nothing is written by a load.
  EXPECT_EQ(ListFileText(), ListText);
  EXPECT_TRUE(HasLegacySection());
  EXPECT_EQ(List->UpdateCount(), 0);

  // A key with an empty value does not count.
  Legacy = {{"1", ""}, {"2", b}, {"3", a}};
  ListText = "";
  TIniFile(IniFile()).EraseSection("Files");
  Reload({});
  EXPECT_EQ(FullRows(), (std::vector<std::string>{b}));
}

// A name may hold a line break; its row must not split into two lines of the list file.
TEST_F(LoadAtStart, RowsWithLineBreaksComeBackWhole) {
  const std::string plain = File("plain.wav"), lf = File("odd\nname.wav"),
                    cr = File("odd\rname.wav", 10, Folder("x\r\n"));
  const std::string percent = File("%%100%.wav");
  for (const std::string& f : {plain, lf, cr, percent}) Form->AddFile(f);
  Form->SaveFileList();
  const std::vector<std::string> lines = SplitLines(ListFileText());
  ASSERT_EQ(lines.size(), 4u) << ListFileText();
  EXPECT_EQ(lines[0], plain);  // ordinary rows stay as they were written ever
  ListText = ListFileText();
  Reload({});
  EXPECT_EQ(FullRows(), (std::vector<std::string>{plain, lf, cr, percent}));
}

TEST_F(LoadAtStart, ClipboardInsteadWithEitherCase) {
  const std::string a = File("a.wav"), b = File("b.wav"), c = File("c.wav");
  Legacy = {{"1", c}};
  ListText = c + "\r\n";
  for (const char* param : {"-c", "-C"}) {
    QGuiApplication::clipboard()->setText(QString::fromStdString(a + "\r\n\r\n" + b + "\n"));
    Reload({param});
    EXPECT_EQ(FullRows(), (std::vector<std::string>{a, b})) << param;
    EXPECT_EQ(ListFileText(), ListText) << param;
  }
  QGuiApplication::clipboard()->clear();
  Reload({"-C"});
  EXPECT_EQ(List->Count(), 0);
  EXPECT_EQ(ListFileText(), ListText);
  // Any other parameter reads the kept list.
  Reload({"-x"});
  EXPECT_EQ(FullRows(), (std::vector<std::string>{c}));
}

// The exact bytes of each row's path, as the list keeps them.
std::vector<std::string> ItemPaths(const TdfsEnhListView* list) {
  std::vector<std::string> r;
  for (int i = 0; i < list->Count(); ++i) r.push_back(list->Data(i)->Path + list->Data(i)->FileName);
  return r;
}

TEST_F(LoadAtStart, ClipboardCopiedFilesAndFileUriLines) {
  const std::string blank = File("My Song.wav"), latin1 = File("caf\xE9.wav"), plain = File("b.wav");
  const std::string uriBlank = "file://" + In + "My%20Song.wav",
                    uriLatin1 = "file://localhost" + In + "caf%E9.wav";
  struct Case {
    const char* name;
    std::string uriList;  // offered as text/uri-list when not empty
    std::string text;     // offered as plain text
    std::vector<std::string> rows;
  };
  const Case cases[] = {
      // A file manager offers both: the copied files count, in their order.
      {"copied files",
       "# comment\r\n" + uriLatin1 + "\r\nfile://otherhost" + plain + "\r\nhttp://x/b.wav\r\n" + uriBlank +
           "\r\n",
       plain + "\n",
       {latin1, blank}},
      {"plain text with file URIs",
       "",
       uriBlank + "\r\n" + plain + "\r\nfile://otherhost" + In + "x.wav\r\n",
       {blank, plain}},
  };
  for (const Case& c : cases) {
    auto* data = new QMimeData;
    if (!c.uriList.empty()) data->setData("text/uri-list", QByteArray::fromStdString(c.uriList));
    data->setText(QString::fromStdString(c.text));
    QGuiApplication::clipboard()->setMimeData(data);
    Reload({"-c"});
    EXPECT_EQ(ItemPaths(List), c.rows) << c.name;
  }
  QGuiApplication::clipboard()->clear();
}

TEST_F(LoadAtStart, LegacySectionOfManyKeysCostsItsSize) {
  const std::string a = File("a.wav"), b = File("b.wav");
  // Keys out of order and in other cases of spelling, most of them naming no file.
  constexpr int keys = 300000;
  std::string ini = "[Files]\n2=" + b + "\n";
  for (int n = 3; n <= keys; ++n) ini += std::to_string(n) + "=" + In + "gone" + std::to_string(n) + ".wav\n";
  ini += "1=" + a + "\n";
  Form->ActionClearListExecute();
  PumpFor(10);
  WriteAll(IniFile(), ini);
  OverrideParams({}, true);
  std::promise<void> done;
  std::future<void> ended = done.get_future();
  // The load runs here; a watchdog ends the program if it does not return.
  std::thread watchdog([&ended] {
    if (ended.wait_for(std::chrono::seconds(120)) != std::future_status::ready) {
      std::fprintf(stderr, "FAILED: loading a legacy section of %d keys has not ended after 120 s\n", keys);
      std::_Exit(1);
    }
  });
  Form->LoadFileList();
  done.set_value();
  watchdog.join();
  EXPECT_EQ(FullRows(), (std::vector<std::string>{a, b}));
}

// A list file that cannot be read fails the start after the rows of the legacy section, which
// stay (here: a file that the system lists as regular and that gives an input/output error).
TEST_F(LoadAtStart, AListFileThatCannotBeReadFailsAfterTheLegacyRows) {
  const std::string a = File("a.wav");
  Form->ActionClearListExecute();
  PumpFor(10);
  WriteLegacy({{"1", a}});
  unlink(ListFile().c_str());
  ASSERT_EQ(symlink("/proc/self/mem", ListFile().c_str()), 0);
  OverrideParams({}, true);
  try {
    Form->LoadFileList();
    ADD_FAILURE() << "no error";
  } catch (const EInOutError& e) {
    EXPECT_EQ(e.Message(), "Stream read error");
  }
  EXPECT_EQ(FullRows(), (std::vector<std::string>{a}));
  EXPECT_EQ(List->UpdateCount(), 0);
}

TEST_F(LoadAtStart, ListFileThatIsASocketIsLeftAlone) {
  const std::string a = File("a.wav");
  Form->ActionClearListExecute();
  PumpFor(10);
  TIniFile(IniFile()).WriteString("Files", "1", a);
  // A socket in the list file's place: it exists, but is no file to read or write.
  unlink(ListFile().c_str());
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  ASSERT_LT(ListFile().size(), sizeof addr.sun_path);
  std::strcpy(addr.sun_path, ListFile().c_str());
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  OverrideParams({}, true);
  std::string shown;
  modal::OnModal([&shown](QWidget* w) {
    shown = modal::Describe(w).Text;
    static_cast<QDialog*>(w)->done(0);
  });
  Form->LoadFileList();
  EXPECT_NE(shown.find("The list file \"" + ListFile() + "\" is not a regular file"), std::string::npos)
      << shown;
  EXPECT_EQ(FullRows(), (std::vector<std::string>{a}));  // the other source still loads
  EXPECT_EQ(List->UpdateCount(), 0);
  Form->SaveFileList();
  EXPECT_TRUE(HasLegacySection());  // the list was kept nowhere else
  close(fd);
  EXPECT_TRUE(Errors.empty());
}

// A relative name (a clipboard or list file line) names the file of the current folder, and
// is kept as a full path: handed on as it stands, "-h.wav" would read as a codec switch.
TEST_F(LoadAtStart, RelativeNamesAreListedAsFullPaths) {
  const std::string h = File("-h.wav"), decode = File("--decode.wav");
  const std::string before = CurrentDirectory();
  ASSERT_EQ(chdir(In.c_str()), 0);
  QGuiApplication::clipboard()->setText("-h.wav\r\n--decode.wav\r\n");
  Reload({"-c"});
  EXPECT_EQ(ItemPaths(List), (std::vector<std::string>{h, decode}));
  QGuiApplication::clipboard()->clear();
  ListText = "--decode.wav\r\n./-h.wav\r\n";
  Reload({});
  EXPECT_EQ(ItemPaths(List), (std::vector<std::string>{decode, In + "./-h.wav"}));
  ASSERT_EQ(chdir(before.c_str()), 0);
}

// Hand-written lists often begin with the byte order mark of UTF-8: it is no part of the
// first name.
TEST_F(LoadAtStart, AByteOrderMarkInFrontOfAListIsSkipped) {
  const std::string a = File("a.wav"), b = File("b.wav");
  ListText = "\xEF\xBB\xBF" + a + "\r\n";
  Reload({});
  EXPECT_EQ(FullRows(), (std::vector<std::string>{a}));
  WriteAll(In + "mix.m3u",
           "\xEF\xBB\xBF"
           "b.wav\r\n");
  Form->AddFileList({In + "mix.m3u"});
  EXPECT_EQ(FullRows(), (std::vector<std::string>{a, b}));
}

class StartWithFiles : public FileSources {
 protected:
  void BeforeWindow() override {
    A = File("a.wav");
    B = File("b.wav");
    WriteAll(ListFile(), B + "\r\n" + A + "\r\n");
    TIniFile(IniFile()).WriteString("Files", "1", A);
  }
  std::string A, B;
};

TEST_F(StartWithFiles, OnePathInBothPlacesGivesOneRow) {
  EXPECT_EQ(FullRows(), (std::vector<std::string>{A, B}));
  EXPECT_FALSE(List->SortArrowsShown());
  // The first change saves: the legacy section goes.
  List->SetSelected(1, true);
  Form->ActionRemoveExecute();
  PumpFor(20);
  EXPECT_EQ(ListFileText(), A + "\r\n");
  EXPECT_FALSE(HasLegacySection());
}

// ---- The add-files dialog ----

// The list kept elsewhere through a link: a save replaces the file the link leads to, whole
// or not at all, and the link stays. A save that fails half way (the disk full, here the file
// size limit, which binds root too) leaves the old list as it was, and says so.
TEST_F(FileSources, ASaveReplacesTheListWholeOrNotAtAllThroughItsLink) {
  const std::string kept = Root + "kept.lst";
  WriteAll(kept, "");
  ASSERT_EQ(symlink(kept.c_str(), ListFile().c_str()), 0);
  const std::string a = File("a.wav"), b = File("b.wav");
  Form->AddFileList({a, b});
  EXPECT_EQ(ReadAll(kept), a + "\r\n" + b + "\r\n");
  struct stat st {};
  ASSERT_EQ(lstat(ListFile().c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));

  bool raised = false;
  // Room for more than the two lists have in common, less than either.
  testsupport::WithFileSizeLimit(In.size() + 2, [&] {
    try {
      Form->RemoveDoneFile(a);  // its save is posted: made here
      Form->SaveFileList();
    } catch (const Exception& e) {
      raised = e.Message() == "Stream write error";
    }
  });
  EXPECT_TRUE(raised);
  EXPECT_EQ(ReadAll(kept), a + "\r\n" + b + "\r\n");
  EXPECT_EQ(system(("test -z \"$(ls -A '" + Prog + "' | grep -v '^lorvane.ini$\\|^Lorvane.lst$')\"").c_str()), 0)
      << "a part-written file is left in the program folder";
}

// Two instances of one program folder save into one list file. Rows the other saved stay in
// the file through our saves (they do not join our window, where both would run them) until
// that instance drops them itself; rows we drop do not come back.
TEST_F(FileSources, RowsAnotherInstanceSavedStayInTheListFile) {
  const std::string a = File("a.wav"), b = File("b.wav"), c = File("c.wav"), d = File("d.wav");
  Form->AddFileList({a, b});
  // The other instance read our list, added c and saved.
  WriteAll(ListFile(), a + "\r\n" + b + "\r\n" + c + "\r\n");
  Form->RemoveDoneFile(a);
  PumpFor(10);
  EXPECT_EQ(FullRows(), (std::vector<std::string>{b}));
  EXPECT_EQ(ListFileText(), b + "\r\n" + c + "\r\n");
  Form->AddFileList({d});
  EXPECT_EQ(ListFileText(), b + "\r\n" + d + "\r\n" + c + "\r\n");
  // It ran c and saved its list: c goes.
  WriteAll(ListFile(), b + "\r\n" + d + "\r\n");
  Form->RemoveDoneFile(b);
  PumpFor(10);
  EXPECT_EQ(ListFileText(), d + "\r\n");
}

// A second window of the program in this process stands for a second instance of it: its own
// list, its own saves into the same list file. Started with "-c", which loads the list as
// "-C" does and starts no batch.
class TOtherInstance {
 public:
  TOtherInstance(const std::vector<std::string>& clipboard, std::function<void(const std::exception&)> handler)
      : FHandler(std::move(handler)) {
    std::string text;
    for (const std::string& line : clipboard) text += line + "\n";
    QGuiApplication::clipboard()->setText(QString::fromStdString(text));
    OverrideParams({"-c"}, true);
    Form = std::make_unique<TFormMain>();
    SetApplicationExceptionHandler(FHandler);  // the new window took it
    // Shown first, then loaded, in one start-up step.
    PumpUntil([this, n = static_cast<int>(clipboard.size())] {
      return Form->isVisible() && Form->ListViewFiles->Count() == n;
    });
    QGuiApplication::clipboard()->clear();
    OverrideParams({}, true);
  }
  ~TOtherInstance() {
    Form.reset();
    SetApplicationExceptionHandler(FHandler);
  }
  std::unique_ptr<TFormMain> Form;

 private:
  std::function<void(const std::exception&)> FHandler;
};

// Both instances started with "-C", each booking a failed row while the other runs: the list
// file holds both instances' rows. The list of a run that has ended is still replaced by the
// first save after a "-C" start.
TEST_F(FileSources, TwoInstancesStartedWithTheClipboardKeepEachOthersRows) {
  const std::string a = File("a.wav"), b = File("b.wav"), c = File("c.wav"), d = File("d.wav");
  const std::string ended = File("ended.wav");
  const auto collect = [this](const std::exception& e) { Errors.push_back(e.what()); };
  WriteAll(ListFile(), ended + "\r\n");
  QGuiApplication::clipboard()->setText(QString::fromStdString(a + "\n" + b + "\n"));
  OverrideParams({"-C"}, true);
  Form->LoadFileList();
  QGuiApplication::clipboard()->clear();
  Form->MoveFileToEnd(a);  // a failed
  PumpFor(10);
  EXPECT_EQ(ListFileText(), b + "\r\n" + a + "\r\n");

  TOtherInstance second({c, d}, collect);
  second.Form->MoveFileToEnd(c);  // c failed
  PumpFor(10);
  EXPECT_EQ(ListFileText(), d + "\r\n" + c + "\r\n" + b + "\r\n" + a + "\r\n");
  Form->RemoveDoneFile(b);  // the first goes on: b is done
  PumpFor(10);
  EXPECT_EQ(ListFileText(), a + "\r\n" + d + "\r\n" + c + "\r\n");
  second.Form->RemoveDoneFile(d);
  PumpFor(10);
  EXPECT_EQ(ListFileText(), c + "\r\n" + a + "\r\n");
  EXPECT_TRUE(Errors.empty()) << Errors.front();
}

// A list file that another instance's rows may be in, and that cannot be read (here: it lets
// no one read it), is not written over: the save says so. Where it changed since our last
// save, and where it could not be read at our start while another instance runs.
TEST_F(FileSources, AListFileThatCannotBeReadIsNotWrittenOver) {
  const std::string a = File("a.wav"), b = File("b.wav"), c = File("c.wav");
  Form->AddFileList({a});
  TOtherInstance second({}, [this](const std::exception& e) { Errors.push_back(e.what()); });
  second.Form->AddFileList({c});
  const std::string kept = c + "\r\n" + a + "\r\n";
  ASSERT_EQ(ListFileText(), kept);
  ASSERT_EQ(chmod(Prog.c_str(), 0777), 0);  // the save would have its folder
  ASSERT_EQ(chmod(ListFile().c_str(), 0222), 0);
  const std::string notRead = "The list was not saved: the list file \"" + ListFile() + "\" cannot be read";
  const auto saveRefused = [&]() -> std::string {
    Form->AddFile(b);
    try {
      Form->SaveFileList();
      return "saved";
    } catch (const Exception& e) {
      return e.Message().rfind(notRead, 0) == 0 ? "" : "message \"" + e.Message() + "\"";
    }
  };
  for (const bool atStart : {false, true}) {
    SCOPED_TRACE(atStart ? "at the start" : "changed since our save");
    const auto run = unprivileged::RunWhereWritesAreDenied(Root, ListFile(), [&]() -> std::string {
      if (access(ListFile().c_str(), R_OK) == 0) return "readable here";
      if (atStart) {
        try {
          Form->LoadFileList();
          return "the start read it";
        } catch (const Exception& e) {
          if (e.Message() != "Cannot open file " + ListFile()) return "start: " + e.Message();
        }
      }
      return saveRefused();
    });
    if (!run.Ran || run.Failure == "readable here")
      GTEST_SKIP() << (run.Ran ? "only a read-only mount here, which root reads" : run.SkipReason);
    EXPECT_EQ(run.Failure, "");
    chmod(ListFile().c_str(), 0644);
    EXPECT_EQ(ListFileText(), kept);
    chmod(ListFile().c_str(), 0222);
  }
  chmod(ListFile().c_str(), 0644);
}

// Without the lock of its folder (here: no descriptor is left for it), a save could write over
// rows another instance saves at the same moment: the list is not saved, and the save says so.
TEST_F(FileSources, AListThatCannotBeLockedIsNotSaved) {
  const std::string a = File("a.wav");
  Form->AddFileList({a});
  Form->AddFile(File("b.wav"));
  std::string message = "saved";
  const int lowest = open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(lowest, 0);
  close(lowest);
  rlimit old{};
  getrlimit(RLIMIT_NOFILE, &old);
  rlimit none = old;
  none.rlim_cur = static_cast<rlim_t>(lowest);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &none), 0);
  try {
    Form->SaveFileList();
  } catch (const Exception& e) {
    message = e.Message();
  }
  setrlimit(RLIMIT_NOFILE, &old);
  EXPECT_EQ(message.rfind("The list was not saved: the folder of the list file \"" + ListFile() +
                              "\" cannot be locked",
                          0),
            0u)
      << message;
  EXPECT_EQ(ListFileText(), a + "\r\n");
}

TEST_F(FileSources, AddFilesDialogStoresTheFolderAtOnce) {
  const std::string sub = Folder("sub");
  const std::string a = File("a.wav", 10, sub), b = File("b.wav");
  GlobalVars.LastOpenDir = "/start/";
  DialogScript::Use(true, {a, b});
  Form->ActionAddFilesExecute();
  EXPECT_EQ(DialogScript::SeenInitialDir, "/start/");
  EXPECT_EQ(DialogScript::SeenFilter,
            "Wave Files (*.wav)|*.wav|Playlists (*.m3u;*.pls)|*.m3u;*.pls|All Files|*.*");
  EXPECT_EQ(FullRows(), (std::vector<std::string>{a, b}));
  EXPECT_EQ(ListFileText(), a + "\r\n" + b + "\r\n");
  EXPECT_EQ(GlobalVars.LastOpenDir, sub);
  EXPECT_EQ(IniValue("System", "LastOpenDir"), sub);
  EXPECT_EQ(Form->OpenDialog.FileName, "");  // several chosen: an empty name box next time
  EXPECT_TRUE(Form->FListChanged);
  EXPECT_EQ(WaitCursorCount, 0);
  EXPECT_EQ(List->UpdateCount(), 0);

  // One file: its name is offered again.
  DialogScript::Use(true, {b});
  Form->ActionAddFilesExecute();
  EXPECT_EQ(DialogScript::SeenInitialDir, sub);
  EXPECT_EQ(Form->OpenDialog.FileName, b);
  EXPECT_EQ(GlobalVars.LastOpenDir, In);
}

TEST_F(FileSources, CancelledDialogChangesOnlyTheFlag) {
  GlobalVars.LastOpenDir = "/start/";
  WriteAll(ListFile(), "kept");
  DialogScript::Use(false, {});
  Form->FListChanged = false;
  Form->ActionAddFilesExecute();
  EXPECT_EQ(DialogScript::Calls, 1);
  EXPECT_TRUE(Form->FListChanged);
  EXPECT_EQ(GlobalVars.LastOpenDir, "/start/");
  EXPECT_EQ(IniValue("System", "LastOpenDir"), "<none>");
  EXPECT_EQ(ListFileText(), "kept");
}

TEST_F(FileSources, DialogOpensPlaylistsAndTakesTypedNames) {
  const std::string lists = Folder("lists");
  const std::string a = File("a.wav", 10, lists), c = File("c.wav", 10, lists), x = File("x.wav");
  WriteAll(lists + "mix.m3u", "#EXTM3U\r\na.wav\r\nother.m3u\r\n");
  WriteAll(lists + "other.m3u", "c.wav\r\n");
  WriteAll(lists + "mix.pls", "[playlist]\r\nNumberOfEntries=1\r\nFile1=c.wav\r\n");
  DialogScript::Use(true, {lists + "mix.m3u", In + "typed.wav", In + "typed.pls", lists + "mix.pls", x});
  Form->ActionAddFilesExecute();
  // No row for the chosen playlists; the playlist named inside one becomes a row.
  EXPECT_EQ(FullRows(), (std::vector<std::string>{a, lists + "other.m3u", c, x}));
  EXPECT_TRUE(Errors.empty());
}

TEST_F(FileSources, MissingM3UEndsTheAddition) {
  const std::string a = File("a.wav"), b = File("b.wav");
  GlobalVars.LastOpenDir = "/start/";
  WriteAll(ListFile(), "kept");
  DialogScript::Use(true, {a, In + "missing.m3u", b});
  Form->FListChanged = false;
  try {
    Form->ActionAddFilesExecute();
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "File not found");
  }
  EXPECT_EQ(FullRows(), std::vector<std::string>{a});  // rows before it stay
  EXPECT_EQ(ListFileText(), "kept");                   // not saved
  EXPECT_EQ(GlobalVars.LastOpenDir, "/start/");
  EXPECT_EQ(IniValue("System", "LastOpenDir"), "<none>");
  EXPECT_EQ(WaitCursorCount, 0);
  EXPECT_EQ(List->UpdateCount(), 0);
  // The command does not set the flag after a failure (a row added before it would).
  Form->FListChanged = false;
  DialogScript::Use(true, {In + "missing.m3u"});
  EXPECT_THROW(Form->ActionAddFilesExecute(), EInOutError);
  EXPECT_FALSE(Form->FListChanged);
}

TEST_F(FileSources, PlaylistTooLargeOrNotTextEndsTheAdditionWithItsReason) {
  const std::string a = File("a.wav"), b = File("b.wav");
  const std::string large = In + "large.pls", binary = In + "binary.m3u";
  WriteAll(large, "[playlist]\nNumberOfEntries=1\nFile1=b.wav\n" + std::string(kMaxPlaylistSize, '\n'));
  WriteAll(binary, std::string("b.wav\r\n\0\0\0", 10));
  for (const std::string& list : {large, binary}) {
    Form->ActionClearListExecute();
    PumpFor(10);
    WriteAll(ListFile(), "kept");
    DialogScript::Use(true, {a, list, b});
    try {
      Form->ActionAddFilesExecute();
      ADD_FAILURE() << list << ": no error";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), list == large
                                 ? Format(SPlaylistTooLarge, large, static_cast<int>(kMaxPlaylistSize >> 20))
                                 : Format(SPlaylistNotText, binary));
    }
    EXPECT_EQ(FullRows(), std::vector<std::string>{a}) << list;
    EXPECT_EQ(ListFileText(), "kept") << list;
    EXPECT_EQ(WaitCursorCount, 0);
    EXPECT_EQ(List->UpdateCount(), 0);
    // The window goes on: the next addition works.
    DialogScript::Use(true, {b});
    Form->ActionAddFilesExecute();
    EXPECT_EQ(FullRows(), (std::vector<std::string>{a, b})) << list;
  }
}

// The add-files dialog that is open now, or null.
TOpenFileDialog* OpenFileDialog() {
  return qobject_cast<TOpenFileDialog*>(QApplication::activeModalWidget());
}

// The entry of the dialog's list whose name is `name`, byte for byte.
QListWidgetItem* Entry(QListWidget* list, const std::string& name) {
  for (int i = 0; i < list->count(); ++i)
    if (list->item(i)->data(Qt::UserRole).toByteArray() == QByteArray::fromStdString(name))
      return list->item(i);
  return nullptr;
}

TEST_F(FileSources, TheRealDialogTakesSeveralNamesThatNeedNotExist) {
  File("b.wav");
  Form->OpenDialog.InitialDir = In;
  Form->OpenDialog.FileName.clear();
  std::string seenDir;
  bool multi = false;
  modal::OnModal([&](QWidget*) {
    TOpenFileDialog* dialog = OpenFileDialog();
    if (!dialog) {
      ADD_FAILURE() << "no add-files dialog";
      return;
    }
    seenDir = dialog->Folder();
    multi = dialog->findChild<QListWidget*>("fileList")->selectionMode() ==
            QAbstractItemView::ExtendedSelection;
    dialog->findChild<QLineEdit*>("fileNameEdit")->setText("\"typed.m3u\" \"b.wav\"");
    dialog->accept();
  });
  ASSERT_TRUE(Form->OpenDialog.Execute(Form.get()));
  EXPECT_EQ(seenDir, In);
  EXPECT_TRUE(multi);
  EXPECT_EQ(Form->OpenDialog.Files, (std::vector<std::string>{In + "typed.m3u", In + "b.wav"}));
}

// Every chosen file is added as it is named: a name that is no UTF-8 shows in the dialog and
// comes back exact, a name with '"' is not cut, chosen with others or alone.
TEST_F(FileSources, TheRealDialogShowsEveryNameAndAddsEveryChosenFile) {
  const std::string latin = "caf\xE9.wav", quoted = "b\"c.wav";
  const std::vector<std::string> all = {File(latin), File(quoted), File("a.wav"), File("d.wav")};
  File("skip.mp3");
  GlobalVars.LastOpenDir = In;
  struct Case {
    const char* what;
    std::vector<std::string> chosen;  // names
  } cases[] = {{"all four", {latin, quoted, "a.wav", "d.wav"}},
               {"the quoted one alone", {quoted}},
               {"the Latin-1 one alone", {latin}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Form->ActionClearListExecute();
    PumpFor(10);
    int shown = -1;
    QString shownLatin;
    modal::OnModal([&](QWidget*) {
      TOpenFileDialog* dialog = OpenFileDialog();
      if (!dialog) {
        ADD_FAILURE() << "no add-files dialog";
        return;
      }
      auto* list = dialog->findChild<QListWidget*>("fileList");
      shown = list->count();
      if (QListWidgetItem* item = Entry(list, latin)) shownLatin = item->text();
      list->clearSelection();  // after a single file, the dialog offers it again
      for (const std::string& name : c.chosen) {
        if (QListWidgetItem* item = Entry(list, name))
          item->setSelected(true);
        else
          ADD_FAILURE() << "not listed: " << name;
      }
      dialog->accept();
    });
    Form->ActionAddFilesExecute();
    EXPECT_EQ(shown, 4) << "the WAV files, each once";
    EXPECT_EQ(shownLatin, QString::fromUtf8("caf\uFFFD.wav")) << "shown with a replacement character";
    std::vector<std::string> want;
    for (const std::string& name : c.chosen) want.push_back(In + name);
    std::vector<std::string> rows = FullRows();
    std::sort(rows.begin(), rows.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(rows, want);
    EXPECT_EQ(GlobalVars.LastOpenDir, In);
  }
}

// ---- Drops and folder scans ----

TEST_F(FileSources, DroppedFolderAddsEveryLevelHiddenFilesToo) {
  const std::string top = Folder("top"), sub = Folder("top/sub"), deep = Folder("top/sub/deeper"),
                    hidden = Folder("top/.hidden");
  const std::vector<std::string> expected = {File("a.wav", 1, top),    File(".dot.wav", 1, top),
                                             File("b.wav", 1, deep),   File("c.wav", 1, hidden),
                                             File("list.m3u", 1, top), File("d.wav", 1, sub),
                                             File("e.wav", 1, deep),   File("f.wav", 1, top)};
  File("skip.mp3", 1, top);
  TIniFile(IniFile()).WriteString("Files", "1", "x");
  Form->WMDropFiles({top});
  const std::vector<std::string> rows = FullRows();
  std::vector<std::string> sortedRows = rows, sortedExpected = expected;
  std::sort(sortedRows.begin(), sortedRows.end());
  std::sort(sortedExpected.begin(), sortedExpected.end());
  EXPECT_EQ(sortedRows, sortedExpected);
  EXPECT_EQ(ListFileText(), Joined(rows));  // saved once, at the end
  EXPECT_FALSE(HasLegacySection());
  EXPECT_EQ(WaitCursorCount, 0);
  EXPECT_EQ(List->UpdateCount(), 0);
  // Depth first: a sub-folder is scanned where the listing meets it, so its rows lie together.
  for (const std::string& folder : {sub, deep}) {
    std::vector<int> at;
    for (int i = 0; i < static_cast<int>(rows.size()); ++i)
      if (rows[i].rfind(folder, 0) == 0) at.push_back(i);
    ASSERT_FALSE(at.empty());
    EXPECT_EQ(at.back() - at.front() + 1, static_cast<int>(at.size())) << folder;
  }
}

TEST_F(FileSources, ADropOfFilesAndPlaylistsAndNothingUseful) {
  const std::string a = File("a.wav"), list = File("mix.m3u");
  WriteAll(list, "a.wav\r\n");
  Form->WMDropFiles({list, a, In + "missing.wav"});
  EXPECT_EQ(FullRows(), (std::vector<std::string>{list, a}));  // the playlist itself is a row

  // Nothing accepted: the list file is written all the same (the row another instance saved
  // there stays), the legacy section erased.
  Form->ActionClearListExecute();
  PumpFor(10);
  WriteAll(ListFile(), "old");
  TIniFile(IniFile()).WriteString("Files", "1", a);
  Form->WMDropFiles({File("x.mp3")});
  EXPECT_EQ(ListFileText(), "old\r\n");
  EXPECT_FALSE(HasLegacySection());
}

TEST_F(FileSources, LongDroppedNamesAreTakenWhole) {
  std::string folder = In;
  while (folder.size() < 300) folder = Folder(folder.substr(In.size()) + "a-rather-long-folder-name");
  const std::string file = File("song.wav", 1, folder);
  ASSERT_GT(file.size(), 255u);
  Form->WMDropFiles({file});
  EXPECT_EQ(FullRows(), std::vector<std::string>{file});
}

TEST_F(FileSources, LinksBackToAnEnclosingFolderEndTheScan) {
  const std::string top = Folder("top"), sub = Folder("top/sub");
  File("a.wav", 1, top);
  File("b.wav", 1, sub);
  ASSERT_EQ(symlink(top.c_str(), (sub + "up").c_str()), 0);    // back to the top
  ASSERT_EQ(symlink(sub.c_str(), (sub + "self").c_str()), 0);  // to itself
  const std::string other = Folder("other");
  File("c.wav", 1, other);
  ASSERT_EQ(symlink(other.c_str(), (top + "side").c_str()), 0);  // elsewhere: followed
  Form->WMDropFiles({top});
  std::vector<std::string> rows = FullRows();
  std::sort(rows.begin(), rows.end());
  EXPECT_EQ(rows, (std::vector<std::string>{top + "a.wav", top + "side/c.wav", sub + "b.wav"}));
}

TEST_F(FileSources, AFolderThatCannotBeListedAddsNothing) {
  EXPECT_NO_THROW(Form->AddFolder(In + "missing"));
  EXPECT_EQ(List->Count(), 0);
  EXPECT_EQ(WaitCursorCount, 0);
}

TEST_F(FileSources, ADropWhoseSaveFailsStillEndsTheWaitCursor) {
  const std::string a = File("a.wav");
  ASSERT_EQ(mkdir(ListFile().c_str(), 0755), 0);
  EXPECT_THROW(Form->WMDropFiles({a}), Exception);
  EXPECT_EQ(WaitCursorCount, 0);
  EXPECT_EQ(List->UpdateCount(), 0);
  EXPECT_EQ(FullRows(), std::vector<std::string>{a});
}

TEST_F(FileSources, DesktopDropOfFileUrls) {
  const std::string a = File("a.wav"), top = Folder("top");
  const std::string b = File("b.wav", 1, top);
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(QString::fromStdString(a)), QUrl("https://example.com/x.wav"),
                QUrl::fromLocalFile(QString::fromStdString(top))});
  EXPECT_TRUE(TFormMain::CanHandleUrlDrop(&data));
  Form->FListChanged = false;
  Form->HandleUrlDrop(&data);
  EXPECT_EQ(FullRows(), (std::vector<std::string>{a, b}));
  EXPECT_EQ(ListFileText(), Joined({a, b}));

  QMimeData remote;
  remote.setUrls({QUrl("https://example.com/x.wav")});
  EXPECT_FALSE(TFormMain::CanHandleUrlDrop(&remote));
  QMimeData text;
  text.setText(QString::fromStdString(a));
  EXPECT_FALSE(TFormMain::CanHandleUrlDrop(&text));
}

// ---- Names that are bytes, and special files ----

// The clipboard with exactly these bytes as its plain text.
void SetClipboardBytes(const std::string& text) {
  auto* data = new QMimeData;
  data->setData("text/plain", QByteArray::fromStdString(text));
  QGuiApplication::clipboard()->setMimeData(data);
}

// Lines of text, each ended by `end`.
std::string Lines(const std::vector<std::string>& lines, const std::string& end) {
  std::string text;
  for (const std::string& l : lines) text += l + end;
  return text;
}

// Hands the paths to the program through one of its sources, in one go.
struct Source {
  const char* name;
  std::function<void(FileSources&, TFormMain&, const std::vector<std::string>& paths)> add;
};

std::vector<Source> EverySource(const std::string& in) {
  using Paths = std::vector<std::string>;
  const auto load = [](TFormMain& form, std::vector<std::string> params) {
    OverrideParams(params, true);
    form.LoadFileList();
  };
  return {
      {"add-files dialog",
       [](FileSources&, TFormMain& form, const Paths& p) {
         DialogScript::Use(true, p);
         form.ActionAddFilesExecute();
       }},
      {"drop", [](FileSources&, TFormMain& form, const Paths& p) { form.WMDropFiles(p); }},
      {"desktop drop",
       [](FileSources&, TFormMain& form, const Paths& p) {
         QList<QUrl> urls;
         for (const std::string& path : p)
           urls << QUrl::fromEncoded("file://" + QByteArray::fromStdString(path).toPercentEncoding("/"));
         QMimeData data;
         data.setUrls(urls);
         form.HandleUrlDrop(&data);
       }},
      {"folder scan",
       [](FileSources&, TFormMain& form, const Paths& p) { form.WMDropFiles({ExtractFilePath(p.front())}); }},
      {".m3u playlist",
       [in](FileSources&, TFormMain& form, const Paths& p) {
         WriteAll(in + "mix.m3u", "#EXTM3U\n" + Lines(p, "\n"));
         DialogScript::Use(true, {in + "mix.m3u"});
         form.ActionAddFilesExecute();
       }},
      {".pls playlist",
       [in](FileSources&, TFormMain& form, const Paths& p) {
         std::string text = "[playlist]\nNumberOfEntries=" + std::to_string(p.size()) + "\n";
         for (size_t i = 0; i < p.size(); ++i) text += "File" + std::to_string(i + 1) + "=" + p[i] + "\n";
         WriteAll(in + "mix.pls", text);
         DialogScript::Use(true, {in + "mix.pls"});
         form.ActionAddFilesExecute();
       }},
      {"list file",
       [load](FileSources& t, TFormMain& form, const Paths& p) {
         WriteAll(t.ListFileName(), Lines(p, "\r\n"));
         load(form, {});
       }},
      {"legacy section",
       [load](FileSources& t, TFormMain& form, const Paths& p) {
         WriteAll(t.ListFileName(), "");
         TIniFile ini(t.IniFileName());
         for (size_t i = 0; i < p.size(); ++i) ini.WriteString("Files", std::to_string(i + 1), p[i]);
         load(form, {});
       }},
      {"clipboard",
       [load](FileSources&, TFormMain& form, const Paths& p) {
         SetClipboardBytes(Lines(p, "\n"));
         load(form, {"-c"});
       }},
  };
}

// A Latin-1 name in a Latin-1 folder is listed, saved, found and taken out as the same bytes,
// whichever source it came from.
TEST_F(FileSources, NamesThatAreNoUtf8KeepTheirBytesFromEverySource) {
  const std::string folder = Folder("d\xE9j\xE0");
  const std::string path = File("caf\xE9.wav", 10, folder);
  for (const Source& source : EverySource(In)) {
    SCOPED_TRACE(source.name);
    EmptyListAndLegacySection();
    source.add(*this, *Form, {path});
    EXPECT_EQ(FullRows(), std::vector<std::string>{path});
    if (List->Count() != 1) continue;
    EXPECT_EQ(List->Row(0)->text(0), QString::fromUtf8("caf\uFFFD.wav")) << "the screen's text";
    Form->AddFile(path);
    EXPECT_EQ(List->Count(), 1) << "the same file is not listed twice";
    Form->SaveFileList();
    EXPECT_EQ(ListFileText(), path + "\r\n");
    Form->AddFile(File("b.wav"));
    Form->MoveFileToEnd(path);
    EXPECT_EQ(FullRows(), (std::vector<std::string>{In + "b.wav", path}));
    Form->RemoveDoneFile(path);
    EXPECT_EQ(FullRows(), std::vector<std::string>{In + "b.wav"});
  }
  OverrideParams({}, true);
  QGuiApplication::clipboard()->clear();
}

// A pipe and a device named like WAV files are never listed; one message after each source
// names them, and the regular file beside them is listed.
TEST_F(FileSources, SpecialFilesAreRefusedWithAMessageFromEverySource) {
  const std::string folder = Folder("special");
  const std::string pipe = folder + "pipe.wav", device = folder + "null.wav";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0644), 0);
  ASSERT_EQ(symlink("/dev/null", device.c_str()), 0);  // a link that leads to a device
  const std::string good = File("a.wav", 10, folder);
  for (const Source& source : EverySource(In)) {
    SCOPED_TRACE(source.name);
    EmptyListAndLegacySection();
    std::vector<std::string> texts;
    modal::OnModal([&](QWidget* w) {
      std::string text;
      for (QLabel* l : w->findChildren<QLabel*>()) text += l->text().toStdString() + "\n";
      texts.push_back(w->windowTitle().toStdString() + ": " + text);
      if (auto* d = qobject_cast<QDialog*>(w)) d->done(0);
    });
    source.add(*this, *Form, {pipe, device, good});
    EXPECT_EQ(FullRows(), std::vector<std::string>{good});
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_NE(texts[0].find("Only regular files can be added"), std::string::npos) << texts[0];
    EXPECT_NE(texts[0].find(pipe), std::string::npos) << texts[0];
    EXPECT_NE(texts[0].find(device), std::string::npos) << texts[0];
  }
  OverrideParams({}, true);
  QGuiApplication::clipboard()->clear();
}

}  // namespace
