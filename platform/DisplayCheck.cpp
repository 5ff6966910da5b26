/*
 * Finds why no display can be reached and guards Qt's start. While a TDisplayStartWatch lives, its
 * message handler holds Qt's messages in file-scope storage. A fatal message becomes the one-line
 * no-display message and exit status 1. The destructor reinstates the previous handler and replays
 * what was held.
 */
#include "platform/DisplayCheck.h"

#include <QString>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include <xcb/xcb.h>

namespace {

std::string Env(const char* Name) {
  const char* value = std::getenv(Name);
  return value ? value : "";
}

bool IsSocket(const std::string& Path) {
  struct stat st {};
  return stat(Path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

// "" when the Wayland display named answers to its socket's name.
std::string WaylandProblem(const std::string& Display) {
  const std::string runtime = Env("XDG_RUNTIME_DIR");
  // A name without a leading slash lies in XDG_RUNTIME_DIR and needs that variable; an absolute
  // one is used as it stands. The caller passes only a non-empty name.
  if (Display[0] != '/' && runtime.empty())
    return "WAYLAND_DISPLAY is \"" + Display + "\", but XDG_RUNTIME_DIR, the folder of its socket, is not set";
  const std::string socket = Display[0] == '/' ? Display : runtime + "/" + Display;
  if (IsSocket(socket)) return "";
  return "the Wayland display \"" + Display + "\" has no socket " + socket;
}

bool XDisplayAnswers(const std::string& Display) {
  // The connection is tested for an error and disconnected either way, so the probe leaves nothing
  // open.
  xcb_connection_t* c = xcb_connect(Display.c_str(), nullptr);
  const bool answers = xcb_connection_has_error(c) == 0;
  xcb_disconnect(c);
  return answers;
}

struct HeldMessage {
  QtMsgType Type;
  std::string Category, File, Function, Text;
  int Line;
};

QtMessageHandler Previous = nullptr;
std::vector<HeldMessage> Held;

void WhileStarting(QtMsgType Type, const QMessageLogContext& Context, const QString& Text) {
  if (Type == QtFatalMsg) {
    std::string reason = NoDisplayReason();
    if (reason.empty()) reason = "no Qt platform plugin could open the display";
    std::fprintf(stderr, "%s\n", NoDisplayMessage(reason).c_str());
    std::fflush(stderr);
    // _exit ends the process at once, before Qt's own fatal handling can abort it.
    _exit(1);
  }
  auto text = [](const char* s) { return std::string(s ? s : ""); };
  // The context's strings are copied, since its pointers need not stay valid after this call.
  Held.push_back({Type, text(Context.category), text(Context.file), text(Context.function),
                  Text.toStdString(), Context.line});
}

}  // namespace

std::string NoDisplayReason() {
  const std::string wayland = Env("WAYLAND_DISPLAY"), x = Env("DISPLAY");
  std::string problem;
  if (!wayland.empty()) {
    problem = WaylandProblem(wayland);
    if (problem.empty()) return "";
  }
  if (!x.empty()) {
    if (XDisplayAnswers(x)) return "";
    // Both problems are joined: a missing Wayland socket plus a silent X display give "... has no
    // socket ... and the X display ... does not answer".
    problem += (problem.empty() ? "" : " and ") + std::string("the X display \"") + x + "\" does not answer";
  }
  return problem.empty() ? "neither DISPLAY nor WAYLAND_DISPLAY is set" : problem;
}

std::string NoDisplayMessage(const std::string& Reason) {
  return "Lorvane and Dremmit are desktop programs and need a desktop session to show their window: " + Reason +
         ".";
}

TDisplayStartWatch::TDisplayStartWatch() {
  Held.clear();
  Previous = qInstallMessageHandler(WhileStarting);
}

TDisplayStartWatch::~TDisplayStartWatch() {
  // The previous handler goes back before the replay, so the held messages reach it instead of
  // being held again.
  qInstallMessageHandler(Previous);
  for (const HeldMessage& m : Held) {
    const QMessageLogContext context(m.File.c_str(), m.Line, m.Function.c_str(), m.Category.c_str());
    qt_message_output(m.Type, context, QString::fromStdString(m.Text));
  }
  Held.clear();
}
