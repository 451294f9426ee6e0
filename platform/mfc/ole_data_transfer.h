// Data that is dragged or taken from the clipboard, as the class library's
// OLE classes present it. COleDataSource holds blocks by format, given now
// (CacheGlobalData) or made when a receiver asks (DelayRenderData and
// OnRenderGlobalData), and runs a drag of them; COleDataObject is the
// receiver's view of a drag's data or of the clipboard. Only drags inside
// the process exist (platform/win32/user/drag_loop.h).
#pragma once

#include <map>
#include <set>

#include "platform/mfc/cmd_target.h"
#include "platform/mfc/file.h"
#include "platform/mfc/geometry.h"
#include "platform/win32/user/clipboard.h"
#include "platform/win32/user/drag_loop.h"

typedef WORD CLIPFORMAT;

#define TYMED_HGLOBAL 1
#define DVASPECT_CONTENT 1

// Which format a block is asked for in, and how it travels (only as a
// global block here).
struct FORMATETC {
  CLIPFORMAT cfFormat;
  void *ptd;
  DWORD dwAspect;
  LONG lindex;
  DWORD tymed;
};
typedef FORMATETC *LPFORMATETC;

class COleDropSource;

class COleDataSource : public CCmdTarget, public DragData {
  DECLARE_DYNAMIC(COleDataSource)
 public:
  COleDataSource() = default;
  ~COleDataSource() override;

  // The source keeps the block (and frees it with itself or Empty); a block
  // cached again in the same format replaces the earlier one.
  void CacheGlobalData(CLIPFORMAT cfFormat, HGLOBAL hGlobal, LPFORMATETC lpFormatEtc = nullptr);
  // The format is offered; its block is made by OnRenderGlobalData when a
  // receiver asks for it.
  void DelayRenderData(CLIPFORMAT cfFormat, LPFORMATETC lpFormatEtc = nullptr);
  // Forgets every format, freeing the cached blocks.
  void Empty();

  // Makes a delayed format's block: stores a new block in *phGlobal and
  // answers TRUE. The default makes none; a format also cached is then
  // served from the cache.
  virtual BOOL OnRenderGlobalData(LPFORMATETC lpFormatEtc, HGLOBAL *phGlobal);

  // Drags the data from the pointer's place. The drag starts once the
  // pointer leaves lpRectStartDrag (screen coordinates; null: a small square
  // around the pointer) or the drag delay passes, and not at all when the
  // button is released first. Answers the effect of the drop, or
  // DROPEFFECT_NONE for a cancelled or refused drag.
  DROPEFFECT DoDragDrop(DWORD dwEffects = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK,
                        LPCRECT lpRectStartDrag = nullptr, COleDropSource *pDropSource = nullptr);

  // DragData: the formats offered, and a new block of one for the receiver.
  std::vector<UINT> Formats() const override;
  HGLOBAL Render(UINT format) const override;

 private:
  std::vector<UINT> m_formats;         // in the order offered
  std::map<UINT, HGLOBAL> m_cache;     // blocks given now
  std::set<UINT> m_delayed;            // blocks made on demand
};

class COleDataObject {
 public:
  COleDataObject() = default;
  ~COleDataObject() { Release(); }
  COleDataObject(const COleDataObject &) = delete;
  COleDataObject &operator=(const COleDataObject &) = delete;

  // Reads a drag's data (which outlives the attachment).
  void Attach(const DragData *pData);
  // Reads the clipboard; FALSE when it is held open elsewhere.
  BOOL AttachClipboard();
  void Release();

  BOOL IsDataAvailable(CLIPFORMAT cfFormat, LPFORMATETC lpFormatEtc = nullptr);
  // A new block the caller frees, or null when the format is not there.
  HGLOBAL GetGlobalData(CLIPFORMAT cfFormat, LPFORMATETC lpFormatEtc = nullptr);
  // The format's bytes as a file to read (a CSharedFile over a new block
  // that goes with it), which the caller deletes; null when the format is
  // not there.
  CFile *GetFileData(CLIPFORMAT cfFormat, LPFORMATETC lpFormatEtc = nullptr);

 private:
  const DragData *m_pData = nullptr;
  bool m_bClipboard = false;
};
