// What the X server itself says about our windows (their names, their parent, whether they
// are mapped), a tray host that a test starts and stops, and screenshots on request. For the
// tests that run on a real X display (tests/x11/xsession.sh).
#pragma once

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QProcess>
#include <QRegularExpression>
#include <QSystemTrayIcon>
#include <QWidget>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <xcb/xcb.h>

#include "tests/TestSupport.h"

namespace x11test {

// The output of a tool that reads the X server (xprop, xwininfo), or "" when it failed.
inline QString Tool(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  if (!p.waitForFinished(testsupport::kHangMs) || p.exitCode() != 0) return QString();
  return QString::fromUtf8(p.readAllStandardOutput());
}

inline QString Hex(WId id) { return QStringLiteral("0x") + QString::number(id, 16); }

// A text property of a window as the X server holds it ("_NET_WM_NAME", "WM_NAME",
// "_NET_WM_ICON_NAME"); "<none>" when the window has no such property.
inline std::string TextProperty(WId id, const char* name) {
  const QString out = Tool("xprop", {"-id", Hex(id), name});
  const QRegularExpression value(QStringLiteral("= \"(.*)\"\\s*$"));
  const auto m = value.match(out);
  return m.hasMatch() ? m.captured(1).toStdString() : std::string("<none>");
}

// The window title the X server holds for a widget's window: _NET_WM_NAME, and WM_NAME must
// say the same.
inline std::string ServerTitle(QWidget* w) {
  const std::string net = TextProperty(w->winId(), "_NET_WM_NAME");
  const std::string plain = TextProperty(w->winId(), "WM_NAME");
  return net == plain ? net : net + " | WM_NAME: " + plain;
}

struct WindowInfo {
  bool Known = false;     // the server knows the window
  bool Viewable = false;  // mapped, and so are all its ancestors
  WId Parent = 0;
  WId Root = 0;
  QPoint TopLeft;  // on the screen
  QSize Size;
};

inline WindowInfo Info(WId id) {
  WindowInfo info;
  const QString tree = Tool("xwininfo", {"-id", Hex(id), "-children"});
  const QString stats = Tool("xwininfo", {"-id", Hex(id)});
  if (tree.isEmpty() || stats.isEmpty()) return info;
  info.Known = true;
  auto number = [](const QString& text, const char* pattern) {
    const auto m = QRegularExpression(QString::fromLatin1(pattern)).match(text);
    return m.hasMatch() ? m.captured(1) : QString();
  };
  info.Root = number(tree, "Root window id: (0x[0-9a-f]+)").toULongLong(nullptr, 16);
  info.Parent = number(tree, "Parent window id: (0x[0-9a-f]+)").toULongLong(nullptr, 16);
  info.Viewable = number(stats, "Map State: (\\w+)") == QLatin1String("IsViewable");
  info.TopLeft = QPoint(number(stats, "Absolute upper-left X:\\s+(-?\\d+)").toInt(),
                        number(stats, "Absolute upper-left Y:\\s+(-?\\d+)").toInt());
  info.Size = QSize(number(stats, "Width: (\\d+)").toInt(), number(stats, "Height: (\\d+)").toInt());
  return info;
}

// A tray host on this display ("trayer"), running from Start until Stop or the end of the
// object. Start returns once Qt sees the tray (the owner of _NET_SYSTEM_TRAY_S<screen>).
class TrayHost {
 public:
  ~TrayHost() { Stop(); }

  bool Start() {
    FProcess.setProgram("trayer");
    FProcess.setArguments({"--edge", "top", "--align", "right", "--widthtype", "pixel", "--width", "200",
                           "--height", "32", "--transparent", "false"});
    FProcess.start();
    if (!FProcess.waitForStarted(testsupport::kHangMs)) return false;
    return testsupport::PumpUntil([] { return QSystemTrayIcon::isSystemTrayAvailable(); });
  }

  void Stop() {
    if (FProcess.state() == QProcess::NotRunning) return;
    FProcess.kill();
    FProcess.waitForFinished(testsupport::kHangMs);
    testsupport::PumpUntil([] { return !QSystemTrayIcon::isSystemTrayAvailable(); });
  }

 private:
  QProcess FProcess;
};

// A window manager on this display ("openbox"), running from Start until Stop or the end of
// the object. Start returns once the manager has announced itself on the root window.
class WindowManager {
 public:
  ~WindowManager() { Stop(); }

  bool Start() {
    FProcess.setProgram("openbox");
    FProcess.setArguments({"--sm-disable"});
    // It warns of a menu file that a bare desktop has not: nothing the tests need.
    FProcess.setStandardOutputFile(QProcess::nullDevice());
    FProcess.setStandardErrorFile(QProcess::nullDevice());
    FProcess.start();
    if (!FProcess.waitForStarted(testsupport::kHangMs)) return false;
    return testsupport::PumpUntil([] { return Running(); });
  }

  void Stop() {
    if (FProcess.state() == QProcess::NotRunning) return;
    FProcess.kill();
    FProcess.waitForFinished(testsupport::kHangMs);
    testsupport::PumpUntil([] { return !Running(); });
  }

  // A manager names its check window on the root window, and the window names it back.
  static bool Running() {
    const QRegularExpression id(QStringLiteral("window id # (0x[0-9a-f]+)"));
    const auto root = id.match(Tool("xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"}));
    if (!root.hasMatch()) return false;
    return Tool("xprop", {"-id", root.captured(1), "_NET_SUPPORTING_WM_CHECK"}).contains(root.captured(1));
  }

 private:
  QProcess FProcess;
};

// Returns once Qt has handled every event the server sent about a widget's window so far: a
// property of our own is changed on the window over Qt's connection, and the server tells of
// that change after everything it told before. For a case that looks at Qt's idea of a window
// right after the window manager changed it (what the server shows, see WmState, comes first).
class Settled : public QAbstractNativeEventFilter {
 public:
  explicit Settled(QWidget* w) : FWindow(static_cast<xcb_window_t>(w->winId())) {
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    FConnection = x11 ? x11->connection() : nullptr;
    if (!FConnection) return;
    static const char name[] = "_TEST_SETTLED";
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(FConnection, xcb_intern_atom(FConnection, 0, sizeof name - 1, name), nullptr);
    if (!atom) return;
    FAtom = atom->atom;
    free(atom);
    qApp->installNativeEventFilter(this);
    const uint32_t value = 1;
    xcb_change_property(FConnection, XCB_PROP_MODE_REPLACE, FWindow, FAtom, XCB_ATOM_CARDINAL, 32, 1, &value);
    xcb_flush(FConnection);
    testsupport::PumpUntil([this] { return FSeen; });
  }
  ~Settled() override { qApp->removeNativeEventFilter(this); }
  explicit operator bool() const { return FSeen; }

  bool nativeEventFilter(const QByteArray&, void* message, qintptr*) override {
    auto* e = static_cast<xcb_generic_event_t*>(message);
    if ((e->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) return false;
    auto* p = reinterpret_cast<xcb_property_notify_event_t*>(e);
    if (p->window == FWindow && p->atom == FAtom) FSeen = true;
    return false;
  }

 private:
  xcb_connection_t* FConnection = nullptr;
  xcb_window_t FWindow;
  xcb_atom_t FAtom = XCB_NONE;
  bool FSeen = false;
};

// The state the window manager keeps of a window in its WM_STATE: "Normal", "Iconic", or ""
// while the window is withdrawn (hidden).
inline std::string WmState(WId id) {
  const auto m = QRegularExpression(QStringLiteral("window state: (\\w+)"))
                     .match(Tool("xprop", {"-id", Hex(id), "WM_STATE"}));
  return m.hasMatch() ? m.captured(1).toStdString() : std::string();
}

// The window that holds a tray icon of ours: the one top-level widget of Qt's tray icon class.
inline QWidget* TrayIconWindow() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->inherits("QSystemTrayIconSys") && w->isVisible()) return w;
  return nullptr;
}

// Whether the tray host has taken the icon's window in (it is no longer a child of the root
// window) and shows it.
inline bool Embedded(QWidget* iconWindow) {
  if (!iconWindow) return false;
  const WindowInfo info = Info(iconWindow->winId());
  return info.Known && info.Parent != 0 && info.Parent != info.Root && info.Viewable && !info.Size.isEmpty();
}

// A left click on a widget as the mouse gives it, sent to the widget.
inline void Click(QWidget* w) {
  const QPointF at(w->width() / 2.0, w->height() / 2.0);
  QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(w, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(w, &release);
}

// A real double click with the left button in the middle of a window as the server has it
// (the tray host's, say); whether xdotool gave it.
inline bool DoubleClick(QWidget* window) {
  const WindowInfo at = Info(window->winId());
  const QPoint centre = at.TopLeft + QPoint(at.Size.width() / 2, at.Size.height() / 2);
  return QProcess::execute("xdotool", {"mousemove", QString::number(centre.x()), QString::number(centre.y()),
                                       "click", "--repeat", "2", "--delay", "60", "1"}) == 0;
}

// With X11TEST_SHOTS set to a folder, a screenshot of the whole screen as <folder>/<name>.png,
// for looking at what a case showed.
inline void Screenshot(const std::string& name) {
  const char* folder = std::getenv("X11TEST_SHOTS");
  if (!folder || !*folder) return;
  testsupport::PumpFor(300);  // for the picture only: every window painted
  Tool("import", {"-window", "root", QString::fromStdString(std::string(folder) + "/" + name + ".png")});
}

// A fixture whose cases share one tray host: started before the suite's first case, stopped
// after its last.
template <class Fixture>
class WithTrayHost : public Fixture {
 protected:
  static void SetUpTestSuite() {
    Host = new TrayHost;
    ASSERT_TRUE(Host->Start()) << "the tray host did not start";
  }
  static void TearDownTestSuite() {
    delete Host;
    Host = nullptr;
  }
  static inline TrayHost* Host = nullptr;
};

}  // namespace x11test
