// The receiving side of a file drop: the accept style and the reading of the
// drop block. Names of a wide block are converted to the ANSI set, as the
// shell's ANSI entry does.
#include "platform/win32/user/drop_files.h"

#include <cstring>
#include <string>
#include <vector>

#include "platform/win32/kernel/global_memory.h"
#include "platform/win32/nls/multi_byte.h"
#include "platform/win32/user/hit_test.h"
#include "platform/win32/user/message_queue.h"
#include "platform/win32/user/messages.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_family.h"
#include "platform/win32/user/window_geometry.h"
#include "platform/win32/user/window_long.h"

namespace {

// No name is compared with this index, so DragQueryFileA walks the whole list and its running
// index becomes the count.
constexpr UINT kCountQuery = 0xFFFFFFFFu;

// The first call measures and the second fills. The length is passed explicitly, so no NUL is
// counted into the string; Next calls this only with at least one unit.
std::string ToAnsi(const std::vector<WCHAR> &wide) {
  const int count = static_cast<int>(wide.size());
  std::string text(WideCharToMultiByte(CP_ACP, 0, wide.data(), count, nullptr, 0, nullptr, nullptr), '\0');
  WideCharToMultiByte(CP_ACP, 0, wide.data(), count, text.data(), static_cast<int>(text.size()), nullptr, nullptr);
  return text;
}

// The names of a locked block, one at a time; an offset that points outside
// the block ends the list, so a damaged block reads as fewer names.
class DropNames {
 public:
  explicit DropNames(HDROP drop) : m_drop(drop) {
    m_bytes = static_cast<const char *>(GlobalLock(drop));
    m_size = m_bytes ? GlobalSize(drop) : 0;
    if (m_size < sizeof(DROPFILES)) return;
    DROPFILES header;
    memcpy(&header, m_bytes, sizeof header);
    m_wide = header.fWide != 0;
    // An offset into the header counts as the end of the block. One beyond the block needs no test
    // here, because the bound in Next stops it.
    m_next = header.pFiles >= sizeof(DROPFILES) ? header.pFiles : m_size;
  }
  ~DropNames() {
    if (m_bytes) GlobalUnlock(m_drop);
  }

  // The next name, or false at the end of the list.
  bool Next(std::string &name) {
    // Reads up to the next NUL and leaves m_next behind it. For "a", NUL, "b", NUL, NUL the calls
    // give "a", "b" and then false, since the last NUL comes with no text before it. Callers stop
    // at the first false.
    name.clear();
    std::vector<WCHAR> wide;
    const size_t unit = m_wide ? 2 : 1;
    // Counting the whole unit keeps the second byte of a wide character inside the block too.
    for (size_t at = m_next; at + unit <= m_size; at += unit) {
      const unsigned char low = static_cast<unsigned char>(m_bytes[at]);
      // Wide units are low byte first: 0x41, 0x00 gives 0x0041. Joining bytes lets the names start
      // at an odd offset, and the unsigned casts keep 0xE9 from being sign-extended.
      const WCHAR code = m_wide ? static_cast<WCHAR>(low | static_cast<unsigned char>(m_bytes[at + 1]) << 8) : low;
      if (code == 0) {
        m_next = at + unit;
        if (m_wide && !wide.empty()) name = ToAnsi(wide);
        return !name.empty();
      }
      if (m_wide)
        wide.push_back(code);
      else
        name += static_cast<char>(low);
    }
    m_next = m_size;  // a list without its closing NUL ends here
    // An unfinished ANSI name may still be in the string, so callers go by the result and not by
    // the text.
    return false;
  }

 private:
  HDROP m_drop;
  const char *m_bytes = nullptr;
  size_t m_size = 0;
  size_t m_next = 0;
  bool m_wide = false;
};

}  // namespace

void DragAcceptFiles(HWND hWnd, BOOL fAccept) {
  const LONG_PTR style = GetWindowLongPtrA(hWnd, GWL_EXSTYLE);
  SetWindowLongPtrA(hWnd, GWL_EXSTYLE, fAccept ? style | WS_EX_ACCEPTFILES : style & ~WS_EX_ACCEPTFILES);
}

// Each call locks the block and walks the list from its start; the destructor of names unlocks it
// on every return.
UINT DragQueryFileA(HDROP hDrop, UINT iFile, LPSTR lpszFile, UINT cch) {
  DropNames names(hDrop);
  std::string name;
  UINT index = 0;
  while (names.Next(name)) {
    if (iFile != kCountQuery && index == iFile) {
      if (!lpszFile) return static_cast<UINT>(name.size());
      // Must come before the subtraction below, where cch - 1 would wrap round to the largest
      // UINT.
      if (cch == 0) return 0;
      // A 16-character name with cch = 5 copies 4 characters, and the NUL takes the fifth place.
      const size_t copied = name.size() < cch - 1 ? name.size() : cch - 1;
      memcpy(lpszFile, name.data(), copied);
      lpszFile[copied] = '\0';
      return static_cast<UINT>(copied);
    }
    ++index;
  }
  return iFile == kCountQuery ? index : 0;
}

void DragFinish(HDROP hDrop) { GlobalFree(hDrop); }

BOOL DragQueryPoint(HDROP hDrop, LPPOINT lppt) {
  const void *bytes = GlobalLock(hDrop);
  if (!bytes || !lppt) {
    if (bytes) GlobalUnlock(hDrop);
    return FALSE;
  }
  DROPFILES header{};
  const bool whole = GlobalSize(hDrop) >= sizeof header;
  if (whole) memcpy(&header, bytes, sizeof header);
  GlobalUnlock(hDrop);
  // A block shorter than the header leaves the caller's point untouched, whereas a drop on the
  // non-client area fills it and still answers FALSE.
  if (!whole) return FALSE;
  *lppt = header.pt;
  return header.fNC ? FALSE : TRUE;
}

HWND DeliverFileDrop(POINT screen, const char *const *names, int count) {
  HWND target = WindowFromPoint(screen);
  while (target && !(GetWindowLongPtrA(target, GWL_EXSTYLE) & WS_EX_ACCEPTFILES)) target = GetParent(target);
  if (!target || count <= 0) return nullptr;
  std::vector<char> list;
  for (int k = 0; k < count; ++k) {
    // A name must not be empty: its lone NUL would read as the end of the list and hide the names
    // after it.
    list.insert(list.end(), names[k], names[k] + strlen(names[k]));
    list.push_back('\0');
  }
  list.push_back('\0');
  RECT client{};
  GetClientRect(target, &client);
  POINT point = screen;
  ScreenToClient(target, &point);
  // The names start right after the header, at offset 20. PtInRect leaves out the right and bottom
  // edges, so a point on them counts as non-client.
  DROPFILES header{sizeof(DROPFILES), point, PtInRect(&client, point) ? FALSE : TRUE, FALSE};
  HGLOBAL block = GlobalAlloc(GHND, sizeof header + list.size());
  if (!block) return nullptr;
  char *bytes = static_cast<char *>(GlobalLock(block));
  memcpy(bytes, &header, sizeof header);
  memcpy(bytes + sizeof header, list.data(), list.size());
  GlobalUnlock(block);
  // Once posted, the block belongs to the receiver, which frees it with DragFinish. If posting
  // fails it is still owned here.
  if (!PostMessageA(target, WM_DROPFILES, reinterpret_cast<WPARAM>(block), 0)) {
    GlobalFree(block);
    return nullptr;
  }
  return target;
}
