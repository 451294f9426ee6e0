// The clipboard: blocks by format, the open state of one window, and the
// table of registered format names.
#include "platform/win32/user/clipboard.h"

#include <strings.h>

#include <map>
#include <string>
#include <vector>

#include "platform/win32/kernel/global_memory.h"
#include "platform/win32/user/window_thread.h"

namespace {

constexpr UINT kFirstRegisteredFormat = 0xC000;

struct ClipboardState {
  std::map<UINT, HANDLE> blocks;
  bool open = false;
  HWND opener = nullptr;
  HWND owner = nullptr;
  std::vector<std::string> names;  // registered formats from 0xC000
};

ClipboardState &TheClipboard() {
  static ClipboardState state;
  return state;
}

void FreeBlocks(ClipboardState &state) {
  for (auto &entry : state.blocks) GlobalFree(entry.second);
  state.blocks.clear();
}

}  // namespace

UINT RegisterClipboardFormatA(LPCSTR lpszFormat) {
  if (!lpszFormat || !*lpszFormat) return 0;
  ClipboardState &state = TheClipboard();
  for (size_t k = 0; k < state.names.size(); ++k)
    if (strcasecmp(state.names[k].c_str(), lpszFormat) == 0) return kFirstRegisteredFormat + static_cast<UINT>(k);
  state.names.emplace_back(lpszFormat);
  return kFirstRegisteredFormat + static_cast<UINT>(state.names.size() - 1);
}

BOOL OpenClipboard(HWND hWndNewOwner) {
  RequireWindowThread("the clipboard");
  ClipboardState &state = TheClipboard();
  if (state.open && state.opener != hWndNewOwner) return FALSE;
  state.open = true;
  state.opener = hWndNewOwner;
  return TRUE;
}

BOOL CloseClipboard() {
  ClipboardState &state = TheClipboard();
  if (!state.open) return FALSE;
  state.open = false;
  state.opener = nullptr;
  return TRUE;
}

BOOL EmptyClipboard() {
  ClipboardState &state = TheClipboard();
  if (!state.open) return FALSE;
  FreeBlocks(state);
  state.owner = state.opener;
  return TRUE;
}

HANDLE SetClipboardData(UINT uFormat, HANDLE hMem) {
  ClipboardState &state = TheClipboard();
  if (!state.open || !hMem || GlobalSize(hMem) == 0) return nullptr;
  auto it = state.blocks.find(uFormat);
  if (it != state.blocks.end() && it->second != hMem) GlobalFree(it->second);
  state.blocks[uFormat] = hMem;
  return hMem;
}

HANDLE GetClipboardData(UINT uFormat) {
  ClipboardState &state = TheClipboard();
  if (!state.open) return nullptr;
  auto it = state.blocks.find(uFormat);
  return it == state.blocks.end() ? nullptr : it->second;
}

BOOL IsClipboardFormatAvailable(UINT format) { return TheClipboard().blocks.count(format) ? TRUE : FALSE; }
