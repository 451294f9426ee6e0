// The CLIPBOARD selection and the process's clipboard text: the program owns
// the selection while its clipboard holds text it put there, and answers
// other programs' requests for it; when another program owns it, the
// program's clipboard takes that program's text when it is opened.
#include <poll.h>

#include <cstdlib>
#include <string>

#include "platform/x11/x11_display.h"
#include "platform/x11/x11_entries.h"

namespace {

// How long another program may take to hand over its clipboard text.
constexpr int kSelectionWaitMs = 2000;

// Latin-1 from UTF-8 for the old STRING target; what Latin-1 lacks becomes "?".
std::string Utf8ToLatin1(const std::string &text) {
  std::string latin;
  for (size_t at = 0; at < text.size();) {
    const unsigned char lead = static_cast<unsigned char>(text[at]);
    uint32_t code = lead;
    size_t length = 1;
    // The lead byte's high bits tell the length and its low bits start the code: 0xC3 0xA9 starts
    // with 3, and 3 << 6 | 0x29 gives 0xE9, a single Latin-1 byte.
    if (lead >= 0xF0) code = lead & 0x07, length = 4;
    else if (lead >= 0xE0) code = lead & 0x0F, length = 3;
    else if (lead >= 0xC0) code = lead & 0x1F, length = 2;
    // The second bound keeps a sequence cut off at the end of the text from reading past it.
    for (size_t i = 1; i < length && at + i < text.size(); ++i)
      code = code << 6 | (static_cast<unsigned char>(text[at + i]) & 0x3F);
    // One "?" stands for the whole character, not for each of its bytes: the three bytes of U+20AC
    // give one.
    latin += code <= 0xFF ? static_cast<char>(code) : '?';
    at += length;
  }
  return latin;
}

// A Latin-1 byte is its own code point, so two UTF-8 bytes are enough from 0x80 up: 0xE9 becomes
// 0xC3 0xA9.
std::string Latin1ToUtf8(const std::string &text) {
  std::string utf8;
  for (char c : text) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      utf8 += c;
    } else {
      utf8 += static_cast<char>(0xC0 | byte >> 6);
      utf8 += static_cast<char>(0x80 | (byte & 0x3F));
    }
  }
  return utf8;
}

}  // namespace

// Claims the selection without sending any text: AnswerSelectionRequest reads the clipboard when a
// program asks. The flag holds until a SelectionClear event reaches Handle.
void X11Display::OfferClipboardText() {
  if (lost_) return;
  x11lib::xcb_set_selection_owner(connection_, selectionWindow_, Atom("CLIPBOARD"), XCB_CURRENT_TIME);
  x11lib::xcb_flush(connection_);
  ownsClipboard_ = true;
}

// Costs a round trip; XCB_NONE means either that nobody owns the selection or that no reply came.
xcb_window_t X11Display::ClipboardOwner() {
  xcb_get_selection_owner_reply_t *owner = x11lib::xcb_get_selection_owner_reply(
      connection_, x11lib::xcb_get_selection_owner(connection_, Atom("CLIPBOARD")), nullptr);
  const xcb_window_t window = owner ? owner->owner : XCB_NONE;
  std::free(owner);
  return window;
}

// The flag spares the round trip while the program is the owner. The comparison with
// selectionWindow_ keeps FetchClipboardText from asking the program itself, whose request would
// sit in held_ unanswered during the wait.
bool X11Display::OthersOwnClipboard() {
  if (lost_ || ownsClipboard_) return false;
  const xcb_window_t owner = ClipboardOwner();
  return owner != XCB_NONE && owner != selectionWindow_;
}

// The owner is asked to write its text into a property of selectionWindow_ and to report that with
// a SelectionNotify; the property is read after that. Without another owner, an answer or a usable
// format the result is nullopt.
std::optional<std::string> X11Display::FetchClipboardText() {
  if (!OthersOwnClipboard()) return std::nullopt;
  const xcb_atom_t clipboard = Atom("CLIPBOARD"), utf8 = Atom("UTF8_STRING"), into = Atom("VELMORA_CLIPBOARD");
  x11lib::xcb_convert_selection(connection_, selectionWindow_, clipboard, utf8, into, XCB_CURRENT_TIME);
  x11lib::xcb_flush(connection_);
  // Other events that come meanwhile are held for the next dispatch.
  xcb_selection_notify_event_t answer{};
  bool answered = false;
  // Each look that finds the queue empty counts as 50 ms, so 40 of them end the wait.
  for (int waited = 0; !answered && waited < kSelectionWaitMs;) {
    xcb_generic_event_t *event = x11lib::xcb_poll_for_event(connection_);
    if (!event) {
      if (x11lib::xcb_connection_has_error(connection_)) return std::nullopt;
      pollfd wait{x11lib::xcb_get_file_descriptor(connection_), POLLIN, 0};
      poll(&wait, 1, 50);
      waited += 50;
      continue;
    }
    if ((event->response_type & 0x7F) == XCB_SELECTION_NOTIFY &&
        reinterpret_cast<xcb_selection_notify_event_t *>(event)->requestor == selectionWindow_) {
      answer = *reinterpret_cast<xcb_selection_notify_event_t *>(event);
      answered = true;
      std::free(event);
    } else {
      // held_ owns the event from here: NextEvent hands it out later, in order of arrival, and the
      // destructor frees what is left.
      held_.push_back(event);
    }
  }
  // An owner that cannot convert its selection to the target answers with no property.
  if (!answered || answer.property == XCB_NONE) return std::nullopt;
  // The property is deleted once read. The length limit counts four-byte units, so 1 << 24 allows
  // 64 MiB.
  xcb_get_property_reply_t *property = x11lib::xcb_get_property_reply(
      connection_,
      x11lib::xcb_get_property(connection_, 1, selectionWindow_, into, XCB_GET_PROPERTY_TYPE_ANY, 0, 1 << 24), nullptr);
  std::optional<std::string> text;
  // An INCR answer (a text handed over in parts) is not taken.
  if (property && property->format == 8 && (property->type == utf8 || property->type == XCB_ATOM_STRING)) {
    std::string bytes(static_cast<const char *>(x11lib::xcb_get_property_value(property)),
                      static_cast<size_t>(x11lib::xcb_get_property_value_length(property)));
    text = property->type == utf8 ? bytes : Latin1ToUtf8(bytes);
  }
  std::free(property);
  return text;
}

void X11Display::AnswerSelectionRequest(const xcb_selection_request_event_t &request) {
  const xcb_atom_t utf8 = Atom("UTF8_STRING"), targets = Atom("TARGETS"), text = Atom("TEXT");
  // Old clients may name no property; the convention is then to use the target atom as the
  // property's name.
  xcb_atom_t property = request.property != XCB_NONE ? request.property : request.target;
  // No text here means a refusal: the selection is another one, or the program no longer owns the
  // clipboard.
  std::optional<std::string> ours =
      ownsClipboard_ && request.selection == Atom("CLIPBOARD") ? ClipboardTextAsUtf8() : std::nullopt;
  if (!ours) {
    property = XCB_NONE;
  } else if (request.target == targets) {
    const xcb_atom_t offered[] = {targets, utf8, text, XCB_ATOM_STRING};
    x11lib::xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, request.requestor, property, XCB_ATOM_ATOM, 32, 4,
                                offered);
  } else if (request.target == utf8 || request.target == text) {
    // TEXT leaves the encoding to the owner, and the property's type tells the requestor that it
    // is UTF-8.
    x11lib::xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, request.requestor, property, utf8, 8,
                                static_cast<uint32_t>(ours->size()), ours->data());
  } else if (request.target == XCB_ATOM_STRING) {
    const std::string latin = Utf8ToLatin1(*ours);
    x11lib::xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, request.requestor, property, XCB_ATOM_STRING, 8,
                                static_cast<uint32_t>(latin.size()), latin.data());
  } else {
    // An unknown target is refused through the empty property, so the requestor still gets an
    // answer instead of waiting.
    property = XCB_NONE;
  }
  xcb_selection_notify_event_t notify{};
  notify.response_type = XCB_SELECTION_NOTIFY;
  notify.time = request.time;
  notify.requestor = request.requestor;
  notify.selection = request.selection;
  notify.target = request.target;
  notify.property = property;
  x11lib::xcb_send_event(connection_, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT,
                         reinterpret_cast<const char *>(&notify));
  x11lib::xcb_flush(connection_);
}
