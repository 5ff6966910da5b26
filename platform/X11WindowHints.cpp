/*
 * Rewrites the initial state in a created top-level window's WM_HINTS from iconic to normal, using
 * Qt's own xcb connection. It reads up to nine 32-bit fields and writes them back only when the
 * state flag is set and the state is iconic.
 */
#include "platform/X11WindowHints.h"

#include <QGuiApplication>
#include <QWidget>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

namespace {

// The fields of WM_HINTS (ICCCM 4.1.2.4) that matter here.
constexpr uint32_t kStateHint = 1u << 1;
constexpr uint32_t kNormalState = 1;
constexpr uint32_t kIconicState = 3;
constexpr int kHintsLength = 9;  // CARD32 fields of the property

}  // namespace

void ClearIconicStartState(QWidget* Window) {
  if (!Window || !Window->isWindow() || !Window->testAttribute(Qt::WA_WState_Created)) return;
  if (Window->windowState() & Qt::WindowMinimized) return;
  auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  xcb_connection_t* c = x11 ? x11->connection() : nullptr;
  if (!c) return;
  const auto id = static_cast<xcb_window_t>(Window->winId());
  xcb_get_property_reply_t* reply = xcb_get_property_reply(
      c, xcb_get_property(c, 0, id, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 0, kHintsLength), nullptr);
  if (!reply) return;
  uint32_t hints[kHintsLength] = {};
  // At least three fields (flags, input, initial_state) in 32-bit format are needed, otherwise the
  // property is left alone.
  const bool readable = reply->format == 32 && xcb_get_property_value_length(reply) >= 3 * 4;
  if (readable)
    std::memcpy(hints, xcb_get_property_value(reply),
                std::min<size_t>(sizeof hints, static_cast<size_t>(xcb_get_property_value_length(reply))));
  std::free(reply);
  // hints[0] holds the flags and hints[2] the initial state.
  if (!readable || !(hints[0] & kStateHint) || hints[2] != kIconicState) return;
  hints[2] = kNormalState;
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32, kHintsLength,
                      hints);
  xcb_flush(c);
}
