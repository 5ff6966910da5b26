/*
 * Reads the CLIPBOARD selection's UTF8_STRING bytes straight from the X server, on an xcb
 * connection separate from Qt's. ReadX11ClipboardText opens the connection, finds the root of the
 * connection's screen and creates a hidden window that only receives property changes. Convert
 * asks the owner to write the text into a property on that window, waits for the SelectionNotify
 * and reads the property with TakeProperty, which also deletes it. An INCR type switches to
 * piecewise transfer, where each PropertyNotify with a new value carries the next piece.
 */
#include "platform/X11Selection.h"

#include <QClipboard>
#include <QGuiApplication>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <poll.h>
#include <xcb/xcb.h>

namespace {

using Clock = std::chrono::steady_clock;
// Applies to each single wait, not to the whole transfer: every INCR piece gets a fresh deadline.
constexpr std::chrono::milliseconds kAnswerTime{2000};

// xcb hands replies and events over as malloc'd memory, so the unique_ptr frees them with free on
// every return path.
struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};
template <typename T>
using XcbReply = std::unique_ptr<T, FreeDeleter>;

xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
  XcbReply<xcb_intern_atom_reply_t> reply(
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr));
  // A failed request gives XCB_ATOM_NONE instead of an error.
  return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

// The next event of the given type (response type without the "sent" bit) for the window,
// waiting until the deadline.
XcbReply<xcb_generic_event_t> WaitForEvent(xcb_connection_t* c, uint8_t type, Clock::time_point deadline) {
  for (;;) {
    // Events of any other type are freed and dropped here.
    while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
      XcbReply<xcb_generic_event_t> event(e);
      if ((event->response_type & 0x7f) == type) return event;
    }
    // Checked before sleeping, so a broken connection ends the wait instead of running on until
    // the deadline.
    if (xcb_connection_has_error(c)) return nullptr;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return nullptr;
    // poll only wakes the loop, and its result is ignored. Data, a timeout or an interruption all
    // lead back to xcb_poll_for_event, and the deadline is checked again after it.
    pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
    poll(&fd, 1, static_cast<int>(left));
  }
}

// Takes the property off the window (deleting it): its bytes, and its type.
bool TakeProperty(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property, std::string& bytes,
                  xcb_atom_t& type) {
  // The delete flag removes the property once it is read, which tells an INCR owner to send the
  // next piece. A length of UINT32_MAX / 4 (counted in 32-bit units) asks for the whole value in
  // one reply.
  XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
      c, xcb_get_property(c, 1, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, UINT32_MAX / 4), nullptr));
  if (!reply) return false;
  type = reply->type;
  bytes.assign(static_cast<const char*>(xcb_get_property_value(reply.get())),
               static_cast<size_t>(xcb_get_property_value_length(reply.get())));
  return true;
}

bool Convert(xcb_connection_t* c, xcb_window_t window, std::string& text) {
  const xcb_atom_t clipboard = Atom(c, "CLIPBOARD"), utf8 = Atom(c, "UTF8_STRING"),
                   property = Atom(c, "LORVANE_CLIPBOARD"), incr = Atom(c, "INCR");
  xcb_convert_selection(c, window, clipboard, utf8, property, XCB_CURRENT_TIME);
  xcb_flush(c);
  const XcbReply<xcb_generic_event_t> event = WaitForEvent(c, XCB_SELECTION_NOTIFY, Clock::now() + kAnswerTime);
  if (!event) return false;
  const auto* notify = reinterpret_cast<const xcb_selection_notify_event_t*>(event.get());
  if (notify->property == XCB_ATOM_NONE) return false;  // no owner, or no such text

  xcb_atom_t type = XCB_ATOM_NONE;
  std::string chunk;
  if (!TakeProperty(c, window, property, chunk, type)) return false;
  // Any type other than INCR means the whole text came at once.
  if (type != incr) {
    text = chunk;
    return true;
  }
  // Large texts come in pieces: each new value of the property is the next one, an empty one ends.
  text.clear();
  for (;;) {
    const XcbReply<xcb_generic_event_t> next = WaitForEvent(c, XCB_PROPERTY_NOTIFY, Clock::now() + kAnswerTime);
    if (!next) return false;
    const auto* change = reinterpret_cast<const xcb_property_notify_event_t*>(next.get());
    // Skips other properties and the deletion that TakeProperty itself caused, whose state is
    // Delete rather than NewValue.
    if (change->atom != property || change->state != XCB_PROPERTY_NEW_VALUE) continue;
    if (!TakeProperty(c, window, property, chunk, type)) return false;
    if (chunk.empty()) return true;
    text += chunk;
  }
}

}  // namespace

bool ReadX11ClipboardText(std::string& text) {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return false;
  // Our own data would have to be answered by this very thread, which is waiting here.
  if (const QClipboard* own = QGuiApplication::clipboard(); !own || own->ownsClipboard()) return false;
  int screenNumber = 0;
  // xcb_connect returns a connection object even when it fails, so the error path still has to
  // disconnect it.
  xcb_connection_t* c = xcb_connect(nullptr, &screenNumber);
  if (xcb_connection_has_error(c)) {
    xcb_disconnect(c);
    return false;
  }
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
  // If the display has fewer screens than screenNumber, rem reaches 0 and nothing is requested.
  for (int i = 0; i < screenNumber && screens.rem > 0; ++i) xcb_screen_next(&screens);
  bool ok = false;
  if (screens.rem > 0) {
    const xcb_window_t window = xcb_generate_id(c);
    const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    // A 1x1 input-only window that never needs mapping. It exists to receive the property, and its
    // PROPERTY_CHANGE mask brings the PropertyNotify events that INCR needs.
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screens.data->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, screens.data->root_visual, XCB_CW_EVENT_MASK, &events);
    ok = Convert(c, window, text);
    xcb_destroy_window(c, window);
  }
  xcb_disconnect(c);
  return ok;
}
