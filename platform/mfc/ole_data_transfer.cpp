// The data source's blocks and the receiver's view of them.
#include "platform/mfc/ole_data_transfer.h"

#include <algorithm>
#include <cstring>

#include "platform/mfc/mem_file.h"
#include "platform/mfc/ole_drop.h"
#include "platform/win32/kernel/global_memory.h"
#include "platform/win32/user/cursor.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/hit_test.h"
#include "platform/win32/user/system_metrics.h"

// A COleDataSource keeps an ordered list of formats, backed by cached blocks, by formats rendered
// on demand, or by both. DoDragDrop hands the source to the drag loop, and a COleDataObject reads
// it through Formats and Render, or reads the clipboard instead. Blocks handed to a receiver are
// its own to free, so cached and clipboard blocks are copied on the way out.
IMPLEMENT_DYNAMIC(COleDataSource, CCmdTarget)

namespace {

// A copy of a block the caller frees; null for none.
HGLOBAL CopyOfTransferBlock(HGLOBAL block) {
  // GlobalSize gives the allocated size, which can exceed the size asked for, so a receiver may
  // find extra bytes after the data.
  const SIZE_T size = block ? GlobalSize(block) : 0;
  if (!size) return nullptr;
  HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE, size);
  if (!copy) return nullptr;
  memcpy(GlobalLock(copy), GlobalLock(block), size);
  GlobalUnlock(block);
  GlobalUnlock(copy);
  return copy;
}

// The source's answers to the drag loop, from the class library's source.
class DropSourceBridge : public DragSourceSink {
 public:
  // Holds only a reference, so the source must outlive the bridge; in DoDragDrop both last until
  // the loop returns.
  explicit DropSourceBridge(COleDropSource &source) : source_(source) {}
  SCODE QueryContinueDrag(BOOL escapePressed, DWORD keyState) override {
    return source_.QueryContinueDrag(escapePressed, keyState);
  }
  SCODE GiveFeedback(DROPEFFECT effect) override { return source_.GiveFeedback(effect); }

 private:
  COleDropSource &source_;
};

}  // namespace

COleDataSource::~COleDataSource() { Empty(); }

void COleDataSource::CacheGlobalData(CLIPFORMAT cfFormat, HGLOBAL hGlobal, LPFORMATETC) {
  auto it = m_cache.find(cfFormat);
  // Caching the same handle again must not free it, as it stays in the cache.
  if (it != m_cache.end() && it->second != hGlobal) GlobalFree(it->second);
  m_cache[cfFormat] = hGlobal;
  // A format offered twice keeps its first place in the list.
  if (std::find(m_formats.begin(), m_formats.end(), cfFormat) == m_formats.end()) m_formats.push_back(cfFormat);
}

void COleDataSource::DelayRenderData(CLIPFORMAT cfFormat, LPFORMATETC) {
  m_delayed.insert(cfFormat);
  if (std::find(m_formats.begin(), m_formats.end(), cfFormat) == m_formats.end()) m_formats.push_back(cfFormat);
}

void COleDataSource::Empty() {
  for (auto &entry : m_cache) GlobalFree(entry.second);
  m_cache.clear();
  m_delayed.clear();
  m_formats.clear();
}

BOOL COleDataSource::OnRenderGlobalData(LPFORMATETC, HGLOBAL *) { return FALSE; }

std::vector<UINT> COleDataSource::Formats() const { return m_formats; }

// A delayed format is tried first, even when it is also cached, and a block made for it goes to
// the caller uncopied. If rendering refuses or leaves a null block, the cache answers, and null
// comes back when it has nothing either.
HGLOBAL COleDataSource::Render(UINT format) const {
  if (m_delayed.count(format)) {
    FORMATETC request{CLIPFORMAT(format), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    HGLOBAL made = nullptr;
    if (const_cast<COleDataSource *>(this)->OnRenderGlobalData(&request, &made) && made) return made;
  }
  auto it = m_cache.find(format);
  return it == m_cache.end() ? nullptr : CopyOfTransferBlock(it->second);
}

DROPEFFECT COleDataSource::DoDragDrop(DWORD dwEffects, LPCRECT lpRectStartDrag, COleDropSource *pDropSource) {
  COleDropSource standard;
  COleDropSource &source = pDropSource ? *pDropSource : standard;
  CPoint cursor;
  GetCursorPos(&cursor);
  // A caller's drop source may have served an earlier drag, so its state is reset.
  source.m_bDragStarted = FALSE;
  if (lpRectStartDrag) {
    source.m_rectStartDrag = *lpRectStartDrag;
  } else {
    source.m_rectStartDrag = CRect(cursor.x, cursor.y, cursor.x + 1, cursor.y + 1);
    // With a drag size of 4 and the pointer at x = 100, the square 100 to 101 grows by 2 on each
    // side to 98 to 103.
    source.m_rectStartDrag.InflateRect(GetSystemMetrics(SM_CXDRAG) / 2, GetSystemMetrics(SM_CYDRAG) / 2);
  }
  HWND from = GetCapture() ? GetCapture() : WindowFromPoint(cursor);
  if (!source.OnBeginDrag(CWnd::FromHandle(from))) return DROPEFFECT_NONE;
  DropSourceBridge bridge(source);
  DROPEFFECT effect = DROPEFFECT_NONE;
  // The effect counts only when the loop ends in a drop; any other ending reports none.
  return RunDragLoop(*this, bridge, dwEffects, &effect) == DRAGDROP_S_DROP ? effect : DROPEFFECT_NONE;
}

void COleDataObject::Attach(const DragData *pData) {
  Release();
  m_pData = pData;
}

BOOL COleDataObject::AttachClipboard() {
  Release();
  // Opening is only a probe. The clipboard is not held between calls, so its contents may change
  // before the data is read.
  if (!OpenClipboard(nullptr)) return FALSE;
  CloseClipboard();
  m_bClipboard = true;
  return TRUE;
}

// Frees nothing, since the drag's data is only borrowed. Both attach calls come through here, so
// at most one of the two sources is set.
void COleDataObject::Release() {
  m_pData = nullptr;
  m_bClipboard = false;
}

BOOL COleDataObject::IsDataAvailable(CLIPFORMAT cfFormat, LPFORMATETC) {
  if (m_bClipboard) return IsClipboardFormatAvailable(cfFormat);
  if (!m_pData) return FALSE;
  const std::vector<UINT> formats = m_pData->Formats();
  return std::find(formats.begin(), formats.end(), UINT(cfFormat)) != formats.end();
}

HGLOBAL COleDataObject::GetGlobalData(CLIPFORMAT cfFormat, LPFORMATETC) {
  if (m_bClipboard) {
    if (!OpenClipboard(nullptr)) return nullptr;
    // The clipboard keeps its own handle, so the copy is taken while it is still open.
    HGLOBAL copy = CopyOfTransferBlock(GetClipboardData(cfFormat));
    CloseClipboard();
    return copy;
  }
  // IsDataAvailable also covers a null m_pData, so Render is reached only for a format on offer.
  return IsDataAvailable(cfFormat) ? m_pData->Render(cfFormat) : nullptr;
}

CFile *COleDataObject::GetFileData(CLIPFORMAT cfFormat, LPFORMATETC lpFormatEtc) {
  HGLOBAL block = GetGlobalData(cfFormat, lpFormatEtc);
  if (!block) return nullptr;
  auto *file = new CSharedFile;
  file->SetHandle(block, FALSE);
  return file;
}
