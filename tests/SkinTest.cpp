// The skin layer: the skin file and its fall-back, the frameless border's client area and
// anchors, snapping, roll-up, stay-on-top, the fade-in and the system menu.
#include "platform/Skin.h"
#include "tests/TestSupport.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QProgressBar>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QWindow>
#include <filesystem>
#include <fstream>

#include "platform/SysUtils.h"
#include "platform/TrayIcon.h"

namespace {

// The default skin lies in the resources folder one level above the tests' sources; several tests
// load it, and one reads it as text to check the pictures it names.
const std::string kDefaultSkin = std::string(TEST_SOURCE_DIR) + "/../resources/skin";

// Binary mode writes the test's byte strings unchanged, including the PNG and Latin-1 cases; the
// temporary stream closes at the end of the statement, so the file is complete before the next
// line reads it.
void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Every message Qt logs while it lives: a skin must load without a word.
struct CaptureMessages {
  // The list is static because the handler is a captureless lambda, a plain function pointer that
  // cannot reach a member; each new capture clears what earlier ones gathered.
  static inline QStringList Messages;
  // The destructor puts this handler back, so captures must end in the reverse order they began.
  QtMessageHandler previous;
  CaptureMessages() {
    Messages.clear();
    previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& m) { Messages << m; });
  }
  ~CaptureMessages() { qInstallMessageHandler(previous); }
};

// sendEvent delivers the event synchronously, so the widget has handled it before this returns;
// the global point is mapped through the widget, so it follows the window's current place.
void SendMouse(QWidget* w, QEvent::Type type, const QPoint& local, Qt::MouseButtons buttons) {
  // A move reports no button of its own and carries the held state in buttons; press and release
  // report the left button.
  const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
  QMouseEvent e(type, QPointF(local), QPointF(w->mapToGlobal(local)), button, buttons, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}

// A window with the default skin and one skinned button.
struct SkinnedWindow {
  // The engine is declared before the form, so the form is destroyed first and the engine outlives
  // the window that was given it.
  TSeSkinEngine engine;
  QWidget form;
  TSeSkinForm* skin;
  TSeSkinButton* button;
  SkinnedWindow() {
    // The skin is loaded before the TSeSkinForm is made; the first test checks that this load
    // leaves the engine active.
    engine.LoadFromFile(kDefaultSkin);
    skin = new TSeSkinForm(&form, &engine);
    // With no fade the window is opaque at once; the fade test shows that otherwise the opacity
    // starts near zero and rises over the fade time.
    skin->FadeInTime = 0;
    button = new TSeSkinButton("&Add", skin->ClientArea());
  }
};

// A window of the main window's design size, placed where the design puts it.
class SkinFormTest : public ::testing::Test {
 protected:
  SkinFormTest() {
    skin = new TSeSkinForm(&form, &engine);
    skin->FadeInTime = 0;
    // The form takes the size FormSizeFor gives for this client size, as the first client-area
    // test checks.
    skin->SetClientSize(452, 261);
    form.move(194, 107);
  }
  // The work area of the form's screen, the rectangle the caption drag snaps against.
  QRect Area() const { return form.screen()->availableGeometry(); }

  TSeSkinEngine engine;
  QWidget form;
  TSeSkinForm* skin;
};

}  // namespace

// ---- The skin file ----------------------------------------------------------------------

TEST(SkinEngine, DefaultSkinLoadsSilentlyAndReachesOnlyTheMainWindow) {
  // The capture begins before the window is built, so messages from loading and polishing are
  // counted too.
  CaptureMessages capture;
  SkinnedWindow w;
  ASSERT_TRUE(w.engine.Active());
  auto* box = new TSeSkinCheckBox("&Exit when done encoding", w.skin->ClientArea());
  new QTreeWidget(w.skin->ClientArea());
  new QProgressBar(w.skin->ClientArea());
  w.form.show();
  QApplication::processEvents();
  // The skinned controls take the dark text colour once shown and polished; the plain look never
  // has it.
  EXPECT_EQ(w.button->palette().color(QPalette::ButtonText), QColor("#10253f"));
  EXPECT_EQ(box->palette().color(QPalette::WindowText), QColor("#10253f"));

  // A dialog of the window keeps the plain look.
  QDialog dialog(&w.form);
  QPushButton plain("OK", &dialog);
  // ensurePolished applies the style without showing the dialog.
  dialog.ensurePolished();
  plain.ensurePolished();
  EXPECT_NE(plain.palette().color(QPalette::ButtonText), QColor("#10253f"));
  EXPECT_TRUE(capture.Messages.isEmpty()) << capture.Messages.join("\n").toStdString();
}

TEST(SkinEngine, EveryPictureTheDefaultSkinNamesIsBuiltIn) {
  QFile file(QString::fromStdString(kDefaultSkin));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QString sheet = QString::fromUtf8(file.readAll());
  QRegularExpression url(QStringLiteral("url\\(([^)]*)\\)"));
  int count = 0;
  // count rises after each match, so it ends at the number of url() references.
  for (auto m = url.globalMatch(sheet); m.hasNext(); ++count) {
    const QString name = m.next().captured(1);
    // QFile::exists also resolves ":/" resource paths, so built-in pictures pass here.
    EXPECT_TRUE(QFile::exists(name)) << name.toStdString();
  }
  // Without this, a sheet naming no pictures would pass with no check made.
  EXPECT_GT(count, 0);
}

TEST(SkinEngine, MissingOrBrokenSkinGivesTheBuiltInLookWithoutAWord) {
  QTemporaryDir dir;
  const std::string d = dir.path().toStdString() + "/";
  struct Case {
    const char* what;
    std::string file;
    std::string bytes;  // empty: not written
  } cases[] = {
      {"missing", d + "missing", ""},
      {"a folder", d + "folder", ""},
      {"not a sheet", d + "words", "this is no style sheet"},
      {"bad selector", d + "selector", "#SkinFrame }{ background: red; }"},
      {"unclosed rule", d + "unclosed", "#SkinFrame { background: red;\nTSeSkinButton { color: blue; }"},
      {"declarations only", d + "declarations", "color: red; background: blue;"},
      {"binary", d + "binary", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)},
      {"not UTF-8", d + "latin1", "#SkinFrame { background: red; } /* caf\xe9 */"},
  };
  // Made once before the loop, so the "a folder" case finds a directory at its path.
  std::filesystem::create_directory(d + "folder");

  for (const Case& c : cases) {
    if (!c.bytes.empty()) WriteFile(c.file, c.bytes);
    // The capture is declared after the window, so only the broken load and the showing are
    // counted, and the handler is restored before the window goes.
    SkinnedWindow w;  // a good skin first: a broken one must also undo it
    CaptureMessages capture;
    // A failed load returns false, leaves the engine inactive with an empty sheet, and still
    // records the name it was asked for.
    EXPECT_FALSE(w.engine.LoadFromFile(c.file)) << c.what;
    EXPECT_FALSE(w.engine.Active()) << c.what;
    EXPECT_TRUE(w.engine.StyleSheet().isEmpty()) << c.what;
    EXPECT_EQ(w.engine.SkinFile(), c.file) << c.what;
    w.form.show();
    QApplication::processEvents();
    EXPECT_NE(w.button->palette().color(QPalette::ButtonText), QColor("#10253f")) << c.what;
    EXPECT_TRUE(capture.Messages.isEmpty()) << c.what << ": " << capture.Messages.join("\n").toStdString();
  }
}

TEST(SkinEngine, NameWithoutFolderIsTakenFromTheProgramFolder) {
  QTemporaryDir dir;
  const std::string folder = dir.path().toStdString() + "/";
  // A bare name is looked up beside the program, so the program's path is pointed into the
  // temporary folder.
  OverrideExeName(folder + "Lorvane");
  WriteFile(folder + "skin", "TSeSkinButton { color: #123456; }");
  TSeSkinEngine engine;
  EXPECT_TRUE(engine.LoadFromFile("skin"));
  EXPECT_EQ(engine.StyleSheet(), QStringLiteral("TSeSkinButton { color: #123456; }"));
  // An EXPECT failure does not end the test, so this reset still runs and later tests do not look
  // in a folder about to be removed.
  OverrideExeName("");
}

TEST(SkinEngine, ProgramIconsAreBuiltInAtTheirSizes) {
  for (const char* program : {"Lorvane", "Dremmit"}) {
    const QIcon icon = ProgramIcon(program);
    // Each pixmap must come back at exactly the requested size.
    for (int size : {16, 22, 32, 48, 64})
      EXPECT_EQ(icon.pixmap(size, size).size(), QSize(size, size)) << program << " " << size;
  }
  for (const char* picture : {":/images/ImgOrg.png", ":/images/ImgMov.png"})
    EXPECT_EQ(QPixmap(picture).size(), QSize(15, 14)) << picture;
}

// ---- Client area and anchors ----------------------------------------------------------------

TEST_F(SkinFormTest, ClientAreaHasTheDesignSizeBelowTheCaption) {
  EXPECT_EQ(skin->ClientSize(), QSize(452, 261));
  EXPECT_EQ(skin->ClientArea()->size(), QSize(452, 261));
  EXPECT_EQ(form.size(), TSeSkinForm::FormSizeFor(QSize(452, 261)));
  auto* button = new TSeSkinButton("&Add", skin->ClientArea());
  button->setGeometry(10, 6, 57, 21);
  const QPoint inForm = button->mapTo(&form, QPoint(0, 0));
  // The client area's origin sits one border in from the left and a border plus the caption down
  // from the top, so (10, 6) maps to (10 + BorderWidth, 6 + BorderWidth + CaptionHeight).
  EXPECT_EQ(inForm,
            QPoint(10 + TSeSkinForm::BorderWidth, 6 + TSeSkinForm::BorderWidth + TSeSkinForm::CaptionHeight));
  form.show();
  // Showing the form must not change the client size.
  EXPECT_EQ(skin->ClientArea()->size(), QSize(452, 261));
}

TEST_F(SkinFormTest, AnchoredControlsFollowTheEdgesTheyAreTiedTo) {
  using F = TSeSkinForm;
  struct Case {
    const char* name;
    int anchors;
    QRect design;
    // The client grows from 452 × 261 to 552 × 341: a right anchor alone moves x from 382 to 482,
    // a bottom anchor moves y from 182 to 262, and left plus right widen 367 to 467.
    QRect grown;  // after the client area grew by 100 × 80
  } cases[] = {
      {"top left", F::akLeft | F::akTop, {10, 6, 57, 21}, {10, 6, 57, 21}},
      {"list", F::akLeft | F::akTop | F::akRight | F::akBottom, {9, 33, 434, 141}, {9, 33, 534, 221}},
      {"bottom right", F::akRight | F::akBottom, {382, 182, 61, 21}, {482, 262, 61, 21}},
      {"bottom, widens", F::akLeft | F::akRight | F::akBottom, {10, 180, 367, 13}, {10, 260, 467, 13}},
      {"top band", F::akLeft | F::akTop | F::akRight, {0, 0, 452, 33}, {0, 0, 552, 33}},
  };
  std::vector<QWidget*> widgets;
  for (const Case& c : cases) {
    auto* w = new QWidget(skin->ClientArea());
    w->setGeometry(c.design);
    skin->SetAnchors(w, c.anchors);
    widgets.push_back(w);
  }
  form.show();
  skin->SetClientSize(552, 341);
  for (size_t i = 0; i < widgets.size(); ++i)
    EXPECT_EQ(widgets[i]->geometry(), cases[i].grown) << cases[i].name;
  // A plain resize, as the user's sizing gives, must bring every control back to its design
  // rectangle after the resize event is handled.
  form.resize(TSeSkinForm::FormSizeFor(QSize(452, 261)));  // as the user's sizing would
  QApplication::processEvents();
  for (size_t i = 0; i < widgets.size(); ++i)
    EXPECT_EQ(widgets[i]->geometry(), cases[i].design) << cases[i].name;

  // The anchors must not touch a destroyed control; from the design size, 500 × 300 is a growth of
  // 48 × 39, so the bottom-right control goes from (382, 182) to (430, 221).
  delete widgets[1];  // a control that goes away is forgotten
  skin->SetClientSize(500, 300);
  EXPECT_EQ(widgets[2]->geometry(), QRect(430, 221, 61, 21));
}

TEST_F(SkinFormTest, CaptionTextFollowsTheWindowTitle) {
  // The caption text is a label found by its object name; each title change must reach it.
  auto* text = skin->CaptionBar()->findChild<QLabel*>("SkinCaptionText");
  ASSERT_NE(text, nullptr);
  form.setWindowTitle("Lorvane 1.22");
  EXPECT_EQ(text->text(), QStringLiteral("Lorvane 1.22"));
  form.setWindowTitle("Dremmit 1.22");
  EXPECT_EQ(text->text(), QStringLiteral("Dremmit 1.22"));
}

// ---- Snapping ----------------------------------------------------------------------------

TEST(SkinSnap, SnapsToEachEdgeWithinTwentyPixelsAndNotBeyond) {
  const QRect area(0, 0, 1280, 1024);
  const QSize size(460, 293);  // right edge at x + 460, bottom at y + 293
  struct Case {
    QPoint at, expected;
  } cases[] = {
      {{20, 300}, {0, 300}},    {{21, 300}, {21, 300}},   {{-20, 300}, {0, 300}},   {{-21, 300}, {-21, 300}},
      {{800, 300}, {820, 300}}, {{799, 300}, {799, 300}}, {{840, 300}, {820, 300}}, {{841, 300}, {841, 300}},
      {{300, 20}, {300, 0}},    {{300, 21}, {300, 21}},   {{300, 711}, {300, 731}}, {{300, 710}, {300, 710}},
      {{300, 751}, {300, 731}}, {{300, 752}, {300, 752}}, {{15, 715}, {0, 731}},    {{400, 400}, {400, 400}},
  };
  // The threshold is inclusive on both sides of each edge: x = 20 snaps to 0 but 21 stays; x = 800
  // puts the right edge at 1260, 20 short of 1280, so x becomes 820; x = 840 is 20 beyond and also
  // snaps; (15, 715) snaps on both axes at once.
  for (const Case& c : cases)
    EXPECT_EQ(TSeSkinForm::SnapToEdges(QRect(c.at, size), area, 20), c.expected) << c.at.x() << "," << c.at.y();
  // A work area below a panel: its own top edge counts.
  EXPECT_EQ(TSeSkinForm::SnapToEdges(QRect({300, 45}, size), QRect(0, 30, 1280, 994), 20), QPoint(300, 30));
  EXPECT_EQ(TSeSkinForm::SnapToEdges(QRect({300, 51}, size), QRect(0, 30, 1280, 994), 20), QPoint(300, 51));
}

TEST_F(SkinFormTest, DraggingTheCaptionMovesAndSnaps) {
  form.show();
  QApplication::processEvents();
  QWidget* caption = skin->CaptionBar();
  const QPoint grip(100, 10);
  const QRect area = Area();
  auto drag = [&](const QPoint& topLeft) {
    SendMouse(caption, QEvent::MouseButtonPress, grip, Qt::LeftButton);
    // caption->mapTo(&form, grip) is the grip's offset inside the form, so adding the wanted
    // top-left gives the global point the grip must reach.
    const QPoint target = topLeft + caption->mapTo(&form, grip);  // where the grip must go
    // SendMouse maps back to global, so the target is given in caption coordinates.
    SendMouse(caption, QEvent::MouseMove, caption->mapFromGlobal(target), Qt::LeftButton);
    SendMouse(caption, QEvent::MouseButtonRelease, caption->mapFromGlobal(target), Qt::NoButton);
  };
  // 17 px from the left edge is within 20, so x snaps to the edge; 60 px from the top stays.
  drag(area.topLeft() + QPoint(17, 60));
  EXPECT_EQ(form.pos(), area.topLeft() + QPoint(0, 60));
  drag(area.topLeft() + QPoint(30, 60));
  EXPECT_EQ(form.pos(), area.topLeft() + QPoint(30, 60));
  // With Magnetic off, even 5 px from the edge is left as dropped.
  skin->Magnetic = false;
  drag(area.topLeft() + QPoint(5, 60));
  EXPECT_EQ(form.pos(), area.topLeft() + QPoint(5, 60));
}

// ---- Sizing, roll-up, maximise -------------------------------------------------------------

TEST_F(SkinFormTest, BordersSizeTheWindowDownToItsMinimum) {
  form.show();
  QApplication::processEvents();
  auto* frame = form.findChild<QWidget*>("SkinFrame");
  ASSERT_NE(frame, nullptr);
  const QSize start = form.size();
  // Two pixels inside the bottom-right corner of the frame, on its sizing border.
  const QPoint corner(frame->width() - 2, frame->height() - 2);
  SendMouse(frame, QEvent::MouseButtonPress, corner, Qt::LeftButton);
  SendMouse(frame, QEvent::MouseMove, corner + QPoint(40, 30), Qt::LeftButton);
  SendMouse(frame, QEvent::MouseButtonRelease, corner + QPoint(40, 30), Qt::NoButton);
  EXPECT_EQ(form.size(), start + QSize(40, 30));
  // The client grows with the form: 452 + 40 by 261 + 30.
  EXPECT_EQ(skin->ClientSize(), QSize(492, 291));

  form.setMinimumSize(300, 200);
  const QPoint left(1, frame->height() / 2);
  const QRect before = form.geometry();
  SendMouse(frame, QEvent::MouseButtonPress, left, Qt::LeftButton);
  // Dragging the left edge 1000 px right would make the width negative; the width stops at the
  // minimum of 300 and the right edge stays, so the left edge is what moves.
  SendMouse(frame, QEvent::MouseMove, left + QPoint(1000, 0), Qt::LeftButton);
  SendMouse(frame, QEvent::MouseButtonRelease, left + QPoint(1000, 0), Qt::NoButton);
  EXPECT_EQ(form.width(), 300);
  EXPECT_EQ(form.geometry().right(), before.right());  // the other edge stays
}

TEST_F(SkinFormTest, RollingUpAndDownGivesTheHeightBack) {
  auto* list = new QWidget(skin->ClientArea());
  list->setGeometry(9, 33, 434, 141);
  skin->SetAnchors(list,
                   TSeSkinForm::akLeft | TSeSkinForm::akTop | TSeSkinForm::akRight | TSeSkinForm::akBottom);
  // The minimum height must be the same after rolling down, whatever rolling up does with it.
  form.setMinimumHeight(150);
  form.show();
  const QRect normal = form.geometry();

  // The same caption button toggles: rolled up, the form is only caption and borders at its old
  // width, and NormalHeight keeps the height to give back.
  skin->CaptionButton(TSeSkinForm::cbRollUp)->click();
  EXPECT_TRUE(skin->RolledUp());
  EXPECT_EQ(form.height(), TSeSkinForm::CaptionHeight + 2 * TSeSkinForm::BorderWidth);
  EXPECT_EQ(form.width(), normal.width());
  EXPECT_FALSE(skin->ClientArea()->isVisible());
  EXPECT_EQ(skin->NormalHeight(), normal.height());

  skin->CaptionButton(TSeSkinForm::cbRollUp)->click();
  EXPECT_FALSE(skin->RolledUp());
  EXPECT_EQ(form.geometry(), normal);
  EXPECT_TRUE(skin->ClientArea()->isVisible());
  EXPECT_EQ(skin->ClientArea()->size(), QSize(452, 261));
  EXPECT_EQ(list->geometry(), QRect(9, 33, 434, 141));
  EXPECT_EQ(form.minimumHeight(), 150);

  // A client size set while rolled up is the one rolling down gives.
  skin->RollUp();
  skin->SetClientSize(500, 300);
  EXPECT_EQ(form.height(), TSeSkinForm::CaptionHeight + 2 * TSeSkinForm::BorderWidth);
  skin->RollDown();
  EXPECT_EQ(skin->ClientArea()->size(), QSize(500, 300));
  EXPECT_EQ(list->geometry(), QRect(9, 33, 482, 180));
}

TEST_F(SkinFormTest, MaximiseRollsDownFirstAndRestoreGivesTheBoundsBack) {
  form.show();
  QApplication::processEvents();
  const QRect normal = form.geometry();
  skin->RollUp();
  // Maximising a rolled-up form rolls it down first.
  skin->CaptionButton(TSeSkinForm::cbMaximize)->click();
  QApplication::processEvents();
  EXPECT_TRUE(form.isMaximized());
  EXPECT_FALSE(skin->RolledUp());
  EXPECT_TRUE(skin->ClientArea()->isVisible());
  // RollUp is refused while maximised.
  skin->RollUp();  // not while maximised
  EXPECT_FALSE(skin->RolledUp());
  skin->CaptionButton(TSeSkinForm::cbMaximize)->click();
  QApplication::processEvents();
  EXPECT_FALSE(form.isMaximized());
  // Restoring gives back the geometry from before both roll-up and maximise.
  EXPECT_EQ(form.geometry(), normal);
}

// ---- Stay on top -----------------------------------------------------------------------------

TEST_F(SkinFormTest, StayOnTopChangesWithoutLosingTheWindowsState) {
  form.setWindowTitle("Lorvane 1.22");
  form.show();
  QApplication::processEvents();
  skin->RollUp();
  const QRect rolled = form.geometry();

  // Changing Qt window flags hides a shown widget and can move it, so the checks cover visibility,
  // geometry, roll-up and the frameless flag as well as the hint.
  skin->SetStayOnTop(true);
  QApplication::processEvents();
  EXPECT_TRUE(skin->StayOnTop());
  EXPECT_TRUE(form.windowFlags() & Qt::WindowStaysOnTopHint);
  // The widget's flags alone are not enough; the native window must carry the hint too.
  EXPECT_TRUE(form.windowHandle()->flags() & Qt::WindowStaysOnTopHint);
  EXPECT_TRUE(form.windowFlags() & Qt::FramelessWindowHint);
  EXPECT_TRUE(form.isVisible());
  EXPECT_EQ(form.geometry(), rolled);
  EXPECT_TRUE(skin->RolledUp());

  skin->SetStayOnTop(false);  // two changes give the earlier state
  QApplication::processEvents();
  EXPECT_FALSE(form.windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_FALSE(form.windowHandle()->flags() & Qt::WindowStaysOnTopHint);
  EXPECT_TRUE(form.isVisible());
  EXPECT_EQ(form.geometry(), rolled);

  skin->RollDown();
  form.showMaximized();
  QApplication::processEvents();
  // Turning it on while maximised must keep the window maximised and visible.
  skin->SetStayOnTop(true);
  QApplication::processEvents();
  EXPECT_TRUE(form.isMaximized());
  EXPECT_TRUE(form.isVisible());
}

TEST(SkinStayOnTop, SetBeforeTheWindowIsShown) {
  QWidget form;
  TSeSkinForm skin(&form);
  skin.FadeInTime = 0;
  // Set before showing, the hint must still reach the native window once it exists.
  skin.SetStayOnTop(true);
  form.show();
  QApplication::processEvents();
  EXPECT_TRUE(form.windowHandle()->flags() & Qt::WindowStaysOnTopHint);
  EXPECT_TRUE(form.windowFlags() & Qt::FramelessWindowHint);
}

// ---- Fade-in and system menu -------------------------------------------------------------------

TEST_F(SkinFormTest, FadesInOverFourHundredMilliseconds) {
  skin->FadeInTime = 400;
  CaptureMessages quiet;  // the offscreen platform has no window opacity and says so
  // Shows the form and waits for it to be opaque; a stalled machine only makes that later.
  const auto showAndFadeIn = [this] {
    QElapsedTimer t;
    t.start();
    form.show();
    // Just after show the window is almost transparent.
    EXPECT_LT(form.windowOpacity(), 0.05);
    // The two-minute cap only ends a hang; a slow machine can make the fade last longer than 400
    // ms but never shorter.
    while (form.windowOpacity() < 1.0 && t.elapsed() < 120000)
      QApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_DOUBLE_EQ(form.windowOpacity(), 1.0);
    // At least 380 ms must have passed, a little under the 400 ms fade time.
    EXPECT_GE(t.elapsed(), 380);
  };
  showAndFadeIn();
  // Hiding and showing again must run the fade again.
  form.hide();  // every showing fades in again (coming back from the tray)
  showAndFadeIn();
}

TEST_F(SkinFormTest, SystemMenuOffersWhatTheStateAllows) {
  QMenu* menu = skin->SystemMenu();
  auto item = [&](const QString& text) -> QAction* {
    for (QAction* a : menu->actions())
      if (a->text().remove('&').startsWith(text)) return a;
    return nullptr;
  };
  // The names' order is the order of the digits states() returns.
  const QStringList names = {"Restore", "Move", "Size", "Minimize", "Maximize", "Close"};
  for (const QString& n : names) ASSERT_NE(item(n), nullptr) << n.toStdString();
  auto states = [&] {
    std::string s;
    for (const QString& n : names) s += item(n)->isEnabled() ? '1' : '0';
    return s;
  };
  form.show();
  QApplication::processEvents();
  // The enabled states refresh only when UpdateSystemMenu runs, so it is called after each change.
  skin->UpdateSystemMenu();
  EXPECT_EQ(states(), "011111");  // normal
  skin->RollUp();
  skin->UpdateSystemMenu();
  // Rolled up, Size is off and Restore is on: "110111" reads Restore, Move, Size, Minimize,
  // Maximize, Close.
  EXPECT_EQ(states(), "110111");  // rolled up: Restore rolls down, no sizing
  // Restore on a rolled-up form rolls it down.
  item("Restore")->trigger();
  EXPECT_FALSE(skin->RolledUp());
  form.showMaximized();
  QApplication::processEvents();
  skin->UpdateSystemMenu();
  // Maximised, only Restore, Minimize and Close are on.
  EXPECT_EQ(states(), "100101");  // maximised
  item("Restore")->trigger();
  QApplication::processEvents();
  EXPECT_FALSE(form.isMaximized());
}

TEST_F(SkinFormTest, SystemMenuMoveAndSizeFollowTheKeys) {
  form.show();
  QApplication::processEvents();
  auto* frame = form.findChild<QWidget*>("SkinFrame");
  auto item = [&](const char* text) {
    for (QAction* a : skin->SystemMenu()->actions())
      if (a->text().remove('&').startsWith(text)) return a;
    // The cast gives both returns the same type, as a lambda's deduced return type needs.
    return static_cast<QAction*>(nullptr);
  };
  auto key = [&](int k) {
    QKeyEvent e(QEvent::KeyPress, k, Qt::NoModifier);
    // Keys go straight to the frame, which handles the keyboard move and size modes.
    QApplication::sendEvent(frame, &e);
  };
  const QRect start = form.geometry();
  CaptureMessages quiet;  // the offscreen platform cannot grab the keyboard and says so
  item("Move")->trigger();
  QApplication::processEvents();
  key(Qt::Key_Right);
  key(Qt::Key_Right);
  key(Qt::Key_Down);
  // Each arrow key moves by 8 px: two Rights and a Down give (16, 8).
  EXPECT_EQ(form.pos(), start.topLeft() + QPoint(16, 8));
  key(Qt::Key_Escape);  // gives the place back
  EXPECT_EQ(form.geometry(), start);

  item("Size")->trigger();
  QApplication::processEvents();
  key(Qt::Key_Right);
  key(Qt::Key_Down);
  // Return ends the mode and keeps the size; the key after it must change nothing.
  key(Qt::Key_Return);  // keeps the new size
  EXPECT_EQ(form.size(), start.size() + QSize(8, 8));
  key(Qt::Key_Right);  // the mode has ended
  EXPECT_EQ(form.size(), start.size() + QSize(8, 8));
}

// ---- A look at the window under a real X server ---------------------------------------------

// Not part of the suite: shows a skinned window like the main window for a screenshot.
//   xvfb-run -a -s "-screen 0 1280x1024x24" env QT_QPA_PLATFORM=xcb SKIN_DEMO_MS=8000
//   build/tests/SkinTest --gtest_also_run_disabled_tests --gtest_filter='*Demo*'
TEST(SkinDemo, DISABLED_ShowsASkinnedWindow) {
  TSeSkinEngine engine;
  // SKIN_DEMO_PLAIN shows the window without the default skin, for comparison.
  engine.LoadFromFile(qEnvironmentVariableIsSet("SKIN_DEMO_PLAIN") ? "" : kDefaultSkin);
  QApplication::setWindowIcon(ProgramIcon("Lorvane"));
  QWidget form;
  TSeSkinForm skin(&form, &engine);
  skin.SetClientSize(452, 261);
  form.move(194, 107);
  form.setWindowTitle("Lorvane 1.22");
  QFont font = form.font();
  font.setPointSize(8);
  form.setFont(font);
  QWidget* c = skin.ClientArea();
  // place sets a control's rectangle and anchors and returns it, so a name can be set in the same
  // statement.
  auto place = [&](QWidget* w, QRect r, int anchors) {
    w->setGeometry(r);
    skin.SetAnchors(w, anchors);
    return w;
  };
  using F = TSeSkinForm;
  struct Band {
    const char* name;
    QRect r;
    int anchors;
  } bands[] = {{"Image1", {0, 0, 452, 33}, F::akLeft | F::akTop | F::akRight},
               {"Image2", {0, 33, 9, 141}, F::akLeft | F::akTop | F::akBottom},
               {"Image3", {443, 33, 9, 141}, F::akRight | F::akTop | F::akBottom},
               {"Image4", {0, 174, 452, 87}, F::akLeft | F::akRight | F::akBottom}};
  // The four bands tile the client area around the list: 33 + 141 + 87 = 261 high, and 9 + 434 + 9
  // = 452 wide.
  for (const Band& b : bands) place(new QLabel(c), b.r, b.anchors)->setObjectName(b.name);
  const char* captions[] = {"&Add", "&Remove", "&Clear", "&Options"};
  for (int i = 0; i < 4; ++i)
    place(new TSeSkinButton(captions[i], c), {10 + 66 * i, 6, 57, 21}, F::akLeft | F::akTop);
  auto* help = new QLabel("Help", c);
  QFont helpFont("Arial");
  helpFont.setPixelSize(12);
  help->setFont(helpFont);
  place(help, {414, 9, 30, 16}, F::akRight | F::akTop);
  auto* list = new QTreeWidget(c);
  list->setHeaderLabels({"Wave File", "Path", "Size", "Date"});
  list->setRootIsDecorated(false);
  list->setAlternatingRowColors(true);
  for (int i = 1; i <= 6; ++i)
    list->addTopLevelItem(new QTreeWidgetItem({QString("track%1.wav").arg(i), "/home/user/Music/",
                                               QString("%1 KB").arg(41000 + i * 1234), "15.12.2026"}));
  list->setCurrentItem(list->topLevelItem(1));
  list->setColumnWidth(0, 110);
  list->setColumnWidth(1, 150);
  place(list, {9, 33, 434, 141}, F::akLeft | F::akTop | F::akRight | F::akBottom);
  place(new QLabel("Current file: track1.wav, 42%", c), {10, 180, 367, 16},
        F::akLeft | F::akRight | F::akBottom);
  place(new QLabel("Remaining time:", c), {10, 198, 90, 16}, F::akLeft | F::akBottom);
  place(new QLabel("0:01:24", c), {104, 198, 120, 16}, F::akLeft | F::akBottom);
  auto* gauge = new QProgressBar(c);
  gauge->setRange(0, 1000);
  // 420 of 1000 shows the 42% the status line names.
  gauge->setValue(420);
  place(gauge, {10, 217, 362, 14}, F::akLeft | F::akRight | F::akBottom);
  place(new TSeSkinButton("&Encode", c), {382, 182, 61, 21}, F::akRight | F::akBottom);
  auto* cancel = new TSeSkinButton("&Cancel", c);
  cancel->setEnabled(false);
  place(cancel, {382, 210, 61, 21}, F::akRight | F::akBottom);
  auto* box = new TSeSkinCheckBox("&Exit when done encoding", c);
  box->setChecked(true);
  place(box, {10, 238, 200, 17}, F::akLeft | F::akBottom);
  auto* tray = new QLabel(c);
  tray->setPixmap(QPixmap(":/images/ImgOrg.png"));
  place(tray, {428, 239, 15, 14}, F::akRight | F::akBottom);
  // With a tray host running (trayer), the icon and its menu can be looked at too.
  TTrayIcon trayIcon;
  QMenu trayMenu;
  trayMenu.addAction("&ShowWindow");
  trayMenu.addAction("&Exit");
  trayIcon.SetPopupMenu(&trayMenu);
  trayIcon.SetToolTip("Current file:track1.wav, Percent: 42%");
  QObject::connect(&trayIcon, &TTrayIcon::OnClick, [] { qInfo("tray: click"); });
  QObject::connect(&trayIcon, &TTrayIcon::OnDblClick, [] { qInfo("tray: double click"); });
  // The tray icon shows only when SKIN_DEMO_TRAY is set.
  trayIcon.SetActive(qEnvironmentVariableIsSet("SKIN_DEMO_TRAY"));
  form.show();
  // The window has a second to show before stay-on-top is changed, as the stay-on-top tests change
  // it on a shown window.
  testsupport::PumpFor(1000);
  skin.SetStayOnTop(qEnvironmentVariableIsSet("SKIN_DEMO_ON_TOP"));
  // qEnvironmentVariableIntValue gives 0 when SKIN_DEMO_MS is unset or not a number, so by default
  // the demo ends right away.
  testsupport::PumpFor(qEnvironmentVariableIntValue("SKIN_DEMO_MS"));
}
