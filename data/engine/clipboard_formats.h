// The system's clipboard formats and the helpers that move plain text
// through the clipboard: three private formats registered at start-up
// ("Koral" and "Data Records" registered only, "Forms Object" the marker the
// form designer puts beside copied objects), and text in the current
// locale's character set, CF_OEMTEXT for an OEM locale and CF_TEXT
// otherwise. The clipboard is always opened for the main window. Nothing
// here raises: a clipboard that cannot be opened or a block that cannot be
// had answers false or null.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/win32/types.h"

// The registered numbers of the three formats, by index.
class CClipboard {
 public:
  static constexpr int kKoral = 0, kDataRecords = 1, kFormsObject = 2;
  UINT GetAt(int index) const { return index >= 0 && index < 3 ? m_formats[index] : 0; }
  void SetAt(int index, UINT format) { m_formats[index] = format; }

 private:
  UINT m_formats[3] = {};
};
CClipboard &ClipboardFormats();

// Registers "Koral", "Data Records" and "Forms Object" at indices 0 to 2.
void RegisterClipboardFormats();

// A format of 0 means the text format of the current locale.
bool IsClipboardTextAvailable(UINT format = 0);
// Puts `length` bytes and a terminating zero on the emptied clipboard.
bool CopyTextToClipboard(const char *text, size_t length, UINT format = 0);
bool CopyStringToClipboard(const std::string &text, UINT format = 0);

// A shareable block, allocated and locked: its handle and its bytes.
struct ClipboardBlock {
  HGLOBAL handle = nullptr;
  char *data = nullptr;
};
// The block, or one with null members when it cannot be allocated or locked.
ClipboardBlock AllocClipboardBlock(size_t bytes);
void FreeClipboardBlock(ClipboardBlock &block);
// Unlocks the block and hands it to the emptied clipboard; on success the
// clipboard owns it.
bool SetClipboardBlock(ClipboardBlock &block, UINT format);

// The clipboard's data of the format. With copy: a new zero-terminated copy
// (up to and including the first zero byte, else the whole block with its
// last byte made the zero), freed with FreeClipboardTextCopy. Without: the
// clipboard's own data, locked until ReleaseClipboardText. Null when none.
char *GetClipboardText(UINT format, bool copy);
void ReleaseClipboardText(char *text);
void FreeClipboardTextCopy(char *text);
