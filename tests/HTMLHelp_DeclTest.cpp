// The binding of the help run time at its first use, its failures and its retries.
#include "frontend/HTMLHelp_Decl.h"

#include "platform/SysUtils.h"

#include <QPointer>
#include <dlfcn.h>
#include <gtest/gtest.h>

namespace {

const std::string NotInstalled = std::string("HHCtrl.OCX not installed!") + '\r' +
                                 " HTMLHELP cannot displayed!";
const std::string NoEntryPoint = "Function HTMLHELP cannot loaded!";
const std::string OptionsTopic = std::string(PROGRAM_DIR) + "/Quessel.chm::Options.htm";

// The message HtmlHelp raises, or "" when it raises nothing.
std::string RaisedBy(const std::string& FileName, QPointer<QWidget>* Shown = nullptr) {
  try {
    QWidget* window = HtmlHelp(nullptr, FileName, HH_DISPLAY_TOC, 0);
    if (Shown) *Shown = window;
    return "";
  } catch (const Exception& e) {
    return e.Message();
  }
}

// Each case starts unbound, as a fresh process does. A library loaded by an earlier case stays
// loaded, as the binding never releases it.
class HtmlHelpBinding : public ::testing::Test {
 protected:
  void SetUp() override { Unbind(); }
  void TearDown() override {
    Unbind();
    for (QPointer<QWidget>& w : FWindows) delete w.data();
  }
  static void Unbind() {
    HtmlHelpLibrary = nullptr;
    HtmlHelpEntry = nullptr;
    HtmlHelpCookie = 0;
    HtmlHelpLibraryFile = "libchm.so.1";
  }
  QPointer<QWidget>& Window() { return FWindows.emplace_back(); }
  std::vector<QPointer<QWidget>> FWindows;
};

TEST_F(HtmlHelpBinding, FirstUseBindsOnceAndInitialisesOnce) {
  int initialised = HelpRuntimeInitializeCount();
  QPointer<QWidget>& first = Window();
  ASSERT_EQ(RaisedBy(OptionsTopic, &first), "");
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->isVisible());
  EXPECT_NE(HtmlHelpLibrary, nullptr);
  EXPECT_NE(HtmlHelpEntry, nullptr);
  EXPECT_NE(HtmlHelpCookie, 0u);
  EXPECT_EQ(HelpRuntimeInitializeCount(), initialised + 1);

  // Bound for good: later calls neither load nor look up again, so a library that has gone
  // since changes nothing, and the run time is not initialised again.
  void* library = HtmlHelpLibrary;
  THtmlHelpEntry entry = HtmlHelpEntry;
  HtmlHelpLibraryFile = "/nonexistent/libchm.so.1";
  for (const char* topic : {"/Lorvane.chm::/Frequently Asked Questions.htm", "/Dremmit.chm"}) {
    QPointer<QWidget>& later = Window();
    EXPECT_EQ(RaisedBy(std::string(PROGRAM_DIR) + topic, &later), "") << topic;
    EXPECT_NE(later, nullptr) << topic;
  }
  EXPECT_EQ(HtmlHelpLibrary, library);
  EXPECT_EQ(HtmlHelpEntry, entry);
  EXPECT_EQ(HelpRuntimeInitializeCount(), initialised + 1);
}

TEST_F(HtmlHelpBinding, MissingLibraryRaisesAndTheNextCallTriesAgain) {
  HtmlHelpLibraryFile = "/nonexistent/libchm.so.1";
  EXPECT_EQ(RaisedBy(OptionsTopic), NotInstalled);
  EXPECT_EQ(HtmlHelpLibrary, nullptr);
  EXPECT_EQ(HtmlHelpEntry, nullptr);
  EXPECT_EQ(RaisedBy(OptionsTopic), NotInstalled);

  // Once the library is there, the next call binds and shows the topic.
  int initialised = HelpRuntimeInitializeCount();
  HtmlHelpLibraryFile = "libchm.so.1";
  QPointer<QWidget>& shown = Window();
  EXPECT_EQ(RaisedBy(OptionsTopic, &shown), "");
  EXPECT_NE(shown, nullptr);
  EXPECT_EQ(HelpRuntimeInitializeCount(), initialised + 1);
}

TEST_F(HtmlHelpBinding, MissingEntryPointRaisesAndTheNextCallLooksItUpAgain) {
  HtmlHelpLibraryFile = "libm.so.6";  // a library without chmlib's entry points
  EXPECT_EQ(RaisedBy(OptionsTopic), NoEntryPoint);
  void* loaded = HtmlHelpLibrary;
  EXPECT_NE(loaded, nullptr);
  EXPECT_EQ(HtmlHelpEntry, nullptr);
  EXPECT_EQ(RaisedBy(OptionsTopic), NoEntryPoint);
  EXPECT_EQ(HtmlHelpLibrary, loaded) << "the loaded library is kept, not loaded again";

  // The lookup is repeated in the library held: with chmlib there, the next call binds.
  HtmlHelpLibrary = dlopen("libchm.so.1", RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(HtmlHelpLibrary, nullptr);
  QPointer<QWidget>& shown = Window();
  EXPECT_EQ(RaisedBy(OptionsTopic, &shown), "");
  EXPECT_NE(shown, nullptr);
}

}  // namespace
