// The clipboard helpers over the window layer's clipboard and the kernel
// layer's global blocks. Locked clipboard data handed out without a copy is
// remembered by its address, so that ReleaseClipboardText finds its block.
#include "data/engine/clipboard_formats.h"

#include <cstdlib>
#include <cstring>
#include <map>

#include "foundation/frame_window_handles.h"
#include "foundation/locale.h"
#include "platform/win32/kernel/global_memory.h"
#include "platform/win32/user/clipboard.h"

namespace {

// The order must agree with the index constants of CClipboard, since RegisterClipboardFormats
// stores each number at its name's position.
const char *const kFormatNames[] = {"Koral", "Data Records", "Forms Object"};

UINT TextFormat(UINT format) {
  if (format) return format;
  // Without a locale descriptor the choice falls to CF_TEXT.
  const LocaleDescriptor *locale = CurrentLocale().Descriptor();
  return locale && locale->platform == kPlatformDos ? CF_OEMTEXT : CF_TEXT;
}

// The clipboard open for the main window while the object lives.
class OpenedClipboard {
 public:
  OpenedClipboard() : m_open(OpenClipboard(GetFrameWindow()) != FALSE) {}
  ~OpenedClipboard() {
    // Only a successful open is paired with a close; otherwise a failed attempt could close a
    // clipboard that other code in this thread holds open. Copying is barred for the same reason,
    // as two objects would close it twice.
    if (m_open) CloseClipboard();
  }
  OpenedClipboard(const OpenedClipboard &) = delete;
  OpenedClipboard &operator=(const OpenedClipboard &) = delete;
  explicit operator bool() const { return m_open; }

 private:
  bool m_open;
};

std::map<char *, HANDLE> &LockedTexts() {
  static std::map<char *, HANDLE> locked;
  return locked;
}

}  // namespace

CClipboard &ClipboardFormats() {
  static CClipboard formats;
  return formats;
}

void RegisterClipboardFormats() {
  // A registration that fails stores 0, the same answer GetAt gives for an index out of range.
  for (int k = 0; k < 3; ++k) ClipboardFormats().SetAt(k, RegisterClipboardFormatA(kFormatNames[k]));
}

bool IsClipboardTextAvailable(UINT format) {
  OpenedClipboard clipboard;
  return clipboard && IsClipboardFormatAvailable(TextFormat(format));
}

bool CopyTextToClipboard(const char *text, size_t length, UINT format) {
  ClipboardBlock block = AllocClipboardBlock(length + 1);
  if (!block.handle) return false;
  std::memcpy(block.data, text, length);
  block.data[length] = '\0';
  if (SetClipboardBlock(block, TextFormat(format))) return true;
  // The block is freed only on failure. After a success the system owns the memory, and freeing it
  // would destroy the clipboard's data.
  GlobalFree(block.handle);
  return false;
}

bool CopyStringToClipboard(const std::string &text, UINT format) {
  return CopyTextToClipboard(text.data(), text.size(), format);
}

ClipboardBlock AllocClipboardBlock(size_t bytes) {
  ClipboardBlock block;
  // The clipboard requires movable memory, which has no fixed address until it is locked.
  HGLOBAL handle = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, bytes);
  if (!handle) return block;
  char *data = static_cast<char *>(GlobalLock(handle));
  if (!data) {
    GlobalFree(handle);
    return block;
  }
  // The members are filled only once both allocation and lock have succeeded, so testing the
  // handle alone tells callers whether the bytes can be written.
  block.handle = handle;
  block.data = data;
  return block;
}

void FreeClipboardBlock(ClipboardBlock &block) {
  if (!block.handle) return;
  GlobalUnlock(block.handle);
  GlobalFree(block.handle);
  // Clearing the members makes a second call on the same block do nothing.
  block = ClipboardBlock{};
}

bool SetClipboardBlock(ClipboardBlock &block, UINT format) {
  OpenedClipboard clipboard;
  if (!clipboard || !block.handle) return false;
  // The block must be unlocked before the clipboard takes it, and its data pointer is no longer
  // valid from here on. The handle stays set, so a caller can still free the block when this
  // function fails, but must not do so after a success.
  GlobalUnlock(block.handle);
  block.data = nullptr;
  EmptyClipboard();
  return SetClipboardData(format, block.handle) != nullptr;
}

char *GetClipboardText(UINT format, bool copy) {
  OpenedClipboard clipboard;
  if (!clipboard) return nullptr;
  HANDLE handle = GetClipboardData(TextFormat(format));
  if (!handle) return nullptr;
  char *data = static_cast<char *>(GlobalLock(handle));
  if (!data) return nullptr;
  if (!copy) {
    // The lock is left in place on purpose; ReleaseClipboardText later needs the handle, which the
    // caller never sees.
    LockedTexts()[data] = handle;
    return data;
  }
  // Always a terminated copy: up to the first zero, else the whole block
  // with its last byte made the zero.
  const size_t size = GlobalSize(handle);
  const void *zero = std::memchr(data, 0, size);
  // The length includes the zero. The five bytes "ab", zero, "cd" give 3 and the copy "ab"; a
  // four-byte block "abcd" has no zero and gives 4, and the copy becomes "abc".
  const size_t length = zero ? static_cast<size_t>(static_cast<const char *>(zero) - data) + 1 : size;
  // An empty block still gets one byte, so the result is an empty string and not null.
  char *text = static_cast<char *>(std::malloc(length ? length : 1));
  if (text) {
    std::memcpy(text, data, length);
    text[length ? length - 1 : 0] = '\0';
  }
  // The unlock also runs when malloc failed, in which case null is returned.
  GlobalUnlock(handle);
  return text;
}

void ReleaseClipboardText(char *text) {
  auto it = LockedTexts().find(text);
  // An address that was not recorded, null included, is ignored, so passing a copy here does not
  // free it.
  if (it == LockedTexts().end()) return;
  GlobalUnlock(it->second);
  LockedTexts().erase(it);
}

void FreeClipboardTextCopy(char *text) { std::free(text); }
