// The clipboard: blocks by format, the open state of one window, the table of
// registered format names, and the text formats made from one another.
#include "platform/win32/user/clipboard.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/win32/kernel/global_memory.h"
#include "platform/win32/nls/ansi_text.h"
#include "platform/win32/nls/multi_byte.h"
#include "platform/win32/user/display_backend.h"
#include "platform/win32/user/window_thread.h"

namespace {

// Stores clipboard blocks by format in one static state and makes the missing text formats when
// they are asked for. OpenClipboard first pulls in text from the display; SetClipboardData then
// takes blocks over and offers new text to the display. GetClipboardData returns a stored block or
// converts the first text format set, by way of UTF-16, and caches the result. Setting, reading,
// emptying and enumerating all need the clipboard to be open.
constexpr UINT kFirstRegisteredFormat = 0xC000;
constexpr UINT kClipboardTextFormats[] = {CF_TEXT, CF_OEMTEXT, CF_UNICODETEXT};

// Each format in order has a block; a format in made has a block too but is not in order. The
// state owns the blocks, and FreeClipboardBlocks frees both kinds.
struct ClipboardState {
  std::vector<UINT> order;         // formats set, in the order they were set
  std::map<UINT, HANDLE> blocks;   // set and made blocks
  std::vector<UINT> made;          // formats whose block the clipboard made itself
  bool open = false;
  HWND opener = nullptr;
  HWND owner = nullptr;
  // The index is the format number less 0xC000, so names must never be removed or reordered.
  std::vector<std::string> names;  // registered formats from 0xC000
};

ClipboardState &TheClipboard() {
  static ClipboardState state;
  return state;
}

bool IsClipboardTextFormat(UINT format) {
  return std::find(std::begin(kClipboardTextFormats), std::end(kClipboardTextFormats), format) !=
         std::end(kClipboardTextFormats);
}

bool WasSet(const ClipboardState &state, UINT format) {
  return std::find(state.order.begin(), state.order.end(), format) != state.order.end();
}

// The text format the others are made from: the first one set.
UINT ClipboardTextSource(const ClipboardState &state) {
  for (UINT format : state.order)
    if (IsClipboardTextFormat(format)) return format;
  // 0 can mean "no text" because SetClipboardData refuses format 0.
  return 0;
}

// The block's text as UTF-16, up to its first NUL (or its end, for a block
// that has none).
std::vector<WCHAR> ClipboardBlockAsWide(HANDLE block, UINT format) {
  const size_t size = GlobalSize(block);
  const char *bytes = static_cast<const char *>(GlobalLock(block));
  std::vector<WCHAR> wide;
  if (!bytes) return wide;
  if (format == CF_UNICODETEXT) {
    // An odd last byte is ignored: 5 bytes give two units. The unsigned casts keep bytes from 0x80
    // up from being sign-extended into the high half.
    for (size_t at = 0; at + 1 < size; at += 2) {
      const WCHAR unit = WCHAR(static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8);
      if (unit == 0) break;
      wide.push_back(unit);
    }
  } else {
    // The search for the NUL is bounded by the block's size, so an unterminated block is not read
    // past its end.
    const int length = int(strnlen(bytes, size));
    const UINT page = format == CF_OEMTEXT ? CP_OEMCP : CP_ACP;
    std::vector<WCHAR> units(size_t(length) + 1);
    const int count = length ? MultiByteToWideChar(page, 0, bytes, length, units.data(), int(units.size())) : 0;
    wide.assign(units.begin(), units.begin() + count);
  }
  GlobalUnlock(block);
  return wide;
}

// A new block holding the text in the format, NUL-ended.
HANDLE ClipboardBlockFromWide(const std::vector<WCHAR> &units, UINT format) {
  std::vector<char> bytes;
  if (format == CF_UNICODETEXT) {
    for (WCHAR unit : units) {
      bytes.push_back(char(unit & 0xFF));
      bytes.push_back(char(unit >> 8));
    }
    // Two zero bytes make one UTF-16 NUL. Even empty text therefore gives a block of nonzero size.
    bytes.insert(bytes.end(), 2, '\0');
  } else {
    const UINT page = format == CF_OEMTEXT ? CP_OEMCP : CP_ACP;
    const int count = int(units.size());
    // The first call only measures and the second one writes. Empty text skips both, since the
    // conversion fails on a length of 0.
    bytes.resize(size_t(count ? WideCharToMultiByte(page, 0, units.data(), count, nullptr, 0, nullptr, nullptr) : 0));
    if (count) WideCharToMultiByte(page, 0, units.data(), count, bytes.data(), int(bytes.size()), nullptr, nullptr);
    bytes.push_back('\0');
  }
  // A movable block is a handle and not an address, so it has to be locked for the copy. The
  // caller owns the returned block.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
  if (!block) return nullptr;
  memcpy(GlobalLock(block), bytes.data(), bytes.size());
  GlobalUnlock(block);
  return block;
}

void FreeClipboardBlocks(ClipboardState &state) {
  // Covers the blocks the clipboard made as well as those it was given. The owner is left for the
  // caller to set.
  for (auto &entry : state.blocks) GlobalFree(entry.second);
  state.blocks.clear();
  state.order.clear();
  state.made.clear();
}

// The formats a reader can ask for: those set, then the text formats made.
std::vector<UINT> ClipboardFormatsOffered(const ClipboardState &state) {
  // With only CF_OEMTEXT set, the list is CF_OEMTEXT, CF_TEXT, CF_UNICODETEXT.
  std::vector<UINT> formats = state.order;
  if (ClipboardTextSource(state))
    for (UINT format : kClipboardTextFormats)
      if (!WasSet(state, format)) formats.push_back(format);
  return formats;
}

// Another program's text on the display's clipboard replaces what the
// process's clipboard held, owned by no window, as if that program had set it.
void TakeDisplayClipboardText(ClipboardState &state) {
  DisplayBackEnd *display = AttachedDisplayBackEnd();
  std::optional<std::string> text = display ? display->FetchClipboardText() : std::nullopt;
  // No display, or no text from it, leaves the present contents alone.
  if (!text) return;
  // UTF-8 never needs more UTF-16 units than it has bytes: a 2-byte character gives one unit and a
  // 4-byte character two.
  std::vector<WCHAR> units(text->size() + 1);
  const int count =
      text->empty() ? 0 : MultiByteToWideChar(CP_UTF8, 0, text->data(), int(text->size()), units.data(), int(units.size()));
  units.resize(size_t(count));
  // Made before the old blocks are freed, so a failed allocation keeps the old contents.
  HANDLE block = ClipboardBlockFromWide(units, CF_UNICODETEXT);
  if (!block) return;
  FreeClipboardBlocks(state);
  state.owner = nullptr;
  // Stored directly, since SetClipboardData would offer the text back to the display.
  state.blocks[CF_UNICODETEXT] = block;
  state.order.push_back(CF_UNICODETEXT);
}

}  // namespace

// Gives nothing when no text format is set, but an empty string when the text set is empty. The
// clipboard need not be open.
std::optional<std::string> ClipboardTextAsUtf8() {
  ClipboardState &state = TheClipboard();
  const UINT source = ClipboardTextSource(state);
  if (!source) return std::nullopt;
  const std::vector<WCHAR> units = ClipboardBlockAsWide(state.blocks[source], source);
  const int count = int(units.size());
  std::string text(size_t(count ? WideCharToMultiByte(CP_UTF8, 0, units.data(), count, nullptr, 0, nullptr, nullptr) : 0),
                   '\0');
  if (count) WideCharToMultiByte(CP_UTF8, 0, units.data(), count, text.data(), int(text.size()), nullptr, nullptr);
  return text;
}

UINT RegisterClipboardFormatA(LPCSTR lpszFormat) {
  if (!lpszFormat || !*lpszFormat) return 0;
  ClipboardState &state = TheClipboard();
  // Names are compared without regard to case, and a known name gets its old number back. The
  // first name gets 0xC000 and the third 0xC002.
  for (size_t k = 0; k < state.names.size(); ++k)
    if (strcasecmp(state.names[k].c_str(), lpszFormat) == 0) return kFirstRegisteredFormat + static_cast<UINT>(k);
  state.names.emplace_back(lpszFormat);
  return kFirstRegisteredFormat + static_cast<UINT>(state.names.size() - 1);
}

// Messages and clipboard formats share one table, so the same name gives the same number in both.
UINT RegisterWindowMessageA(LPCSTR lpString) { return RegisterClipboardFormatA(lpString); }

int GetClipboardFormatNameA(UINT format, LPSTR lpszFormatName, int cchMaxCount) {
  const ClipboardState &state = TheClipboard();
  // The lower bound is tested first, because the unsigned subtraction would wrap for a smaller
  // format.
  if (format < kFirstRegisteredFormat || format - kFirstRegisteredFormat >= state.names.size() || !lpszFormatName ||
      cchMaxCount <= 0)
    return 0;
  const std::string &name = state.names[format - kFirstRegisteredFormat];
  // The count includes the NUL: a 9-character name with room for 5 gives 4 characters, and 4 is
  // returned.
  const size_t copied = std::min(name.size(), size_t(cchMaxCount - 1));
  memcpy(lpszFormatName, name.data(), copied);
  lpszFormatName[copied] = '\0';
  return int(copied);
}

BOOL OpenClipboard(HWND hWndNewOwner) {
  RequireWindowThread("OpenClipboard");
  ClipboardState &state = TheClipboard();
  // The same window may open again, but opens are not counted: one CloseClipboard ends them all.
  if (state.open && state.opener != hWndNewOwner) return FALSE;
  state.open = true;
  state.opener = hWndNewOwner;
  TakeDisplayClipboardText(state);
  return TRUE;
}

BOOL CloseClipboard() {
  ClipboardState &state = TheClipboard();
  if (!state.open) return FALSE;
  state.open = false;
  // Only the open state ends; blocks and owner stay for later readers.
  state.opener = nullptr;
  return TRUE;
}

BOOL EmptyClipboard() {
  RequireWindowThread("EmptyClipboard");
  ClipboardState &state = TheClipboard();
  if (!state.open) return FALSE;
  FreeClipboardBlocks(state);
  // Ownership passes here and not in OpenClipboard, so a window that only reads does not become
  // the owner. A null opener leaves no owner.
  state.owner = state.opener;
  return TRUE;
}

HWND GetClipboardOwner() { return TheClipboard().owner; }

HANDLE SetClipboardData(UINT uFormat, HANDLE hMem) {
  RequireWindowThread("SetClipboardData");
  ClipboardState &state = TheClipboard();
  // A null result means the block was not taken and still belongs to the caller. On success it
  // belongs to the clipboard, which will free it.
  if (!state.open || !hMem || GlobalSize(hMem) == 0 || uFormat == 0) return nullptr;
  auto it = state.blocks.find(uFormat);
  // Setting the same handle again must not free it, as it is about to be stored.
  if (it != state.blocks.end() && it->second != hMem) GlobalFree(it->second);
  state.blocks[uFormat] = hMem;
  // A format the clipboard had made now counts as set. Left in made, its new block would be freed
  // by the loop below.
  state.made.erase(std::remove(state.made.begin(), state.made.end(), uFormat), state.made.end());
  if (!WasSet(state, uFormat)) state.order.push_back(uFormat);
  // A text format set now may change what the others are made from.
  if (IsClipboardTextFormat(uFormat)) {
    // Loops over a copy because the body erases from made. Handles returned earlier for these
    // formats stop being valid, and the next read makes them afresh.
    for (UINT format : std::vector<UINT>(state.made)) {
      GlobalFree(state.blocks[format]);
      state.blocks.erase(format);
      state.made.erase(std::remove(state.made.begin(), state.made.end(), format), state.made.end());
    }
    if (DisplayBackEnd *display = AttachedDisplayBackEnd()) display->OfferClipboardText();
  }
  return hMem;
}

HANDLE GetClipboardData(UINT uFormat) {
  RequireWindowThread("GetClipboardData");
  ClipboardState &state = TheClipboard();
  if (!state.open) return nullptr;
  auto it = state.blocks.find(uFormat);
  // The clipboard keeps ownership, so the caller must not free the handle.
  if (it != state.blocks.end()) return it->second;
  const UINT source = ClipboardTextSource(state);
  if (!IsClipboardTextFormat(uFormat) || !source) return nullptr;
  HANDLE made = ClipboardBlockFromWide(ClipboardBlockAsWide(state.blocks[source], source), uFormat);
  if (!made) return nullptr;
  // Cached, so a second read returns the same handle. It is not added to order, so text is still
  // converted from a format that was set.
  state.blocks[uFormat] = made;
  state.made.push_back(uFormat);
  return made;
}

BOOL IsClipboardFormatAvailable(UINT format) {
  // Another program's text counts before it is taken: a paste takes it.
  DisplayBackEnd *display = AttachedDisplayBackEnd();
  if (display && IsClipboardTextFormat(format) && display->OthersOwnClipboard()) return TRUE;
  const std::vector<UINT> formats = ClipboardFormatsOffered(TheClipboard());
  return std::find(formats.begin(), formats.end(), format) != formats.end() ? TRUE : FALSE;
}

// Formats that can be made count too: CF_TEXT alone gives 3.
int CountClipboardFormats() { return int(ClipboardFormatsOffered(TheClipboard()).size()); }

UINT EnumClipboardFormats(UINT format) {
  const ClipboardState &state = TheClipboard();
  if (!state.open) return 0;
  // Rebuilt on each call, yet stable while reading: a made format is not in order, so making one
  // moves nothing.
  const std::vector<UINT> formats = ClipboardFormatsOffered(state);
  if (format == 0) return formats.empty() ? 0 : formats.front();
  auto it = std::find(formats.begin(), formats.end(), format);
  // 0 ends the walk and also answers a format not on offer. With CF_OEMTEXT set, the calls give
  // CF_OEMTEXT, CF_TEXT, CF_UNICODETEXT, then 0.
  return it == formats.end() || it + 1 == formats.end() ? 0 : *(it + 1);
}
