// The form aggregate's properties.
#include "server/form_aggregate.h"

#include <sys/stat.h>

#include <string>

#include "foundation/interface_ids.h"
#include "foundation/runtime_error.h"
#include "objects/event_firing.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/kernel/path_functions.h"
#include "platform/win32/user/window_geometry.h"
#include "server/form_window.h"

namespace {

constexpr int kErrorHelpFileMissing = 7;
constexpr int kErrorNotARowset = 60;
constexpr int kErrorWrongMenuKind = 143;
constexpr int kErrorFormMustBeClosed = 142;
constexpr int kErrorAggregateValueRange = 192;
// Serves both as the top of the accepted range and as the bit mask in PageNo, so it has to stay
// one less than a power of two.
constexpr int32_t kLastFormPage = 255;

}  // namespace

// Each interface is a separate base with its own address inside the object, so the cast must come
// before the conversion to void; a plain this would hand callers the wrong method table. No
// reference is added here, and an unlisted id gives null.
void *CFormAg::GetInterface(int id) {
  switch (id) {
    case IID_IFormAggregateProps: return static_cast<IFormAggregateProps *>(this);
    case IID_IHTMLProps: return static_cast<IHTMLProps *>(this);
    case IID_IRenderHTMLImage: return static_cast<IRenderHTMLImage *>(this);
    default: return nullptr;
  }
}

CFormAg::~CFormAg() {
  // No page's address reaches the background after its form.
  DropObjectHandles(static_cast<IRenderHTMLImage *>(this));
  // Going through SetRowset also takes the form off the rowset's notice list, so the rowset keeps
  // no pointer to a destroyed aggregate.
  SetRowset(nullptr);
  HoldObject(m_popupMenu, nullptr);
  if (m_icon && m_iconOwned) DestroyIcon(m_icon);
  if (m_backgroundBitmap) DeleteObject(m_backgroundBitmap);
  DeleteBackgroundBitmap();
}

// The new value is counted before the old one is released, so storing the object already held
// cannot destroy it. The slot changes before Release, so code run by that release already sees the
// new value.
void CFormAg::HoldObject(ISupports *&slot, ISupports *value) {
  if (value) value->AddRef();
  ISupports *old = slot;
  slot = value;
  if (old) old->Release();
}

int32_t CFormAg::AddRef() { return m_owner.AddRef(); }

int32_t CFormAg::Release() { return m_owner.Release(); }

// Both conditions are needed: a designed form may change these properties with its window showing,
// and a running form may until it has a window.
void CFormAg::CheckClosedForChange() const {
  if (m_owner.IsRunning() && m_owner.HasWindow()) RaiseError(kErrorFormMustBeClosed);
}

int32_t CFormAg::ContextHelp(int32_t value, int set) {
  if (set) {
    CheckClosedForChange();
    m_contextHelp = value != 0;
  }
  return m_contextHelp;
}

int32_t CFormAg::SmallCaption(int32_t value, int set) {
  if (set) {
    CheckClosedForChange();
    m_smallCaption = value != 0;
  }
  return m_smallCaption;
}

int32_t CFormAg::Metric(int32_t value, int set) {
  if (set) {
    CheckClosedForChange();
    m_metric = value;
  }
  return m_metric;
}

ISupports *CFormAg::Rowset(ISupports *value, int set) {
  if (set) {
    if (value && !value->GetInterface(IID_IRowSetProps)) {
      RaiseError(kErrorNotARowset);
      return m_rowset;
    }
    SetRowset(value);
  }
  return m_rowset;
}

// The rowset held, and told of the aggregate in place of the one before.
void CFormAg::SetRowset(ISupports *value) {
  // Setting the same rowset again must not register the form twice.
  if (value == m_rowset) return;
  // The old rowset is still counted here; HoldObject comes last because its Release may destroy
  // it.
  if (auto *notices = GetInterfaceAs<IRowSetNotify>(m_rowset, IID_IRowSetNotify)) notices->RemoveNotifiee(this);
  if (auto *notices = GetInterfaceAs<IRowSetNotify>(value, IID_IRowSetNotify)) notices->AddNotifiee(this, false);
  HoldObject(m_rowset, value);
}

int32_t CFormAg::Notify(int32_t code) {
  if (code == kRowsetNoticeFieldsGone) SetRowset(nullptr);
  return 1;
}

ISupports *CFormAg::Elements() { return m_owner.RebuildElements(); }

ISupports *CFormAg::PopupMenu(ISupports *value, int set) {
  if (set) {
    if (value && !value->GetInterface(IID_IPopupMenuProps)) {
      RaiseError(kErrorWrongMenuKind);
      return m_popupMenu;
    }
    HoldObject(m_popupMenu, value);
    // An open form takes the new popup menu's keys at once.
    if (value && m_owner.HasWindow()) m_owner.InstallPopupMenuKeys();
  }
  return m_popupMenu;
}

// The returned pointer looks into the member string, so it holds only until the next set. An empty
// root on a running form falls back to the source file's directory.
const char *CFormAg::VirtualRoot(const char *value, int set) {
  if (set) {
    m_virtualRoot = value ? value : "";
    if (m_owner.IsRunning()) MakeFormDirectoryCurrent();
  }
  return m_virtualRoot.c_str();
}

const char *CFormAg::HelpFile(const char *value, int set) {
  if (set) {
    struct stat info {};
    // A relative name is looked up from the working directory, which setting VirtualRoot on a
    // running form can move.
    if (value && *value && stat(value, &info) != 0) RaiseErrorText(kErrorHelpFileMissing, value);
    m_helpFile = value ? value : "";
  }
  return m_helpFile.c_str();
}

const char *CFormAg::HelpId(const char *value, int set) { return StoredText(m_helpId, value, set); }

int32_t CFormAg::PageNo(int32_t value, int set) {
  if (set) {
    if (m_owner.IsRunning() && (value < 0 || value > kLastFormPage)) RaiseError(kErrorAggregateValueRange);
    // A designed form keeps the page's low byte, as the page field holds it.
    const int32_t page = value & kLastFormPage;
    const bool changed = page != m_pageNo;
    m_pageNo = page;
    if (changed) m_owner.ShowCurrentPage();
  }
  return m_pageNo;
}

int32_t CFormAg::TopMost(int32_t value, int set) {
  Stored(m_topMost, value, set);
  if (set && m_owner.HasWindow())
    ::SetWindowPos(m_owner.m_hWnd, m_topMost ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                   SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  return m_topMost;
}

// The first style argument is removed and the second added. SWP_FRAMECHANGED makes Windows
// recompute the frame, without which the edge would not follow the new style.
int32_t CFormAg::ClientEdge(int32_t value, int set) {
  Stored(m_clientEdge, value, set);
  if (set && m_owner.HasWindow())
    m_owner.ModifyStyleEx(m_clientEdge ? 0 : WS_EX_CLIENTEDGE, m_clientEdge ? WS_EX_CLIENTEDGE : 0, SWP_FRAMECHANGED);
  return m_clientEdge;
}

int32_t CFormAg::Mdi(int32_t value, int set) {
  if (set) {
    CheckClosedForChange();
    m_owner.SetMdi(value != 0);
  }
  return m_owner.IsMdi();
}

int32_t CFormAg::Enabled(int32_t value, int set) { return m_owner.FormOption(kFormOptionEnabled, value, set); }

int32_t CFormAg::Maximize(int32_t value, int set) { return m_owner.FormOption(kFormOptionMaximize, value, set); }

int32_t CFormAg::Minimize(int32_t value, int set) { return m_owner.FormOption(kFormOptionMinimize, value, set); }

int32_t CFormAg::GridLineWidth(int32_t value, int set) {
  if (set) {
    if (value < 0 && m_owner.IsRunning()) RaiseError(kErrorAggregateValueRange);
    // A negative width is stored as 0, so -3 on a designed form reads back as 0.
    m_gridLineWidth = value < 0 ? 0 : value;
  }
  return m_gridLineWidth;
}

int32_t CFormAg::Submit() {
  FireOnServerSubmit(m_owner.ScriptObject());
  return 1;
}

// The working directory belongs to the whole process, so this affects every relative path used
// afterwards.
void CFormAg::MakeFormDirectoryCurrent() {
  if (!m_virtualRoot.empty()) {
    SetCurrentDirectoryA(m_virtualRoot.c_str());
    return;
  }
  // Else the directory of the form's source file, when it has one.
  const char *file = m_owner.FormFileName();
  const std::string path = file ? file : "";
  const size_t separator = path.find_last_of("/\\");
  // "forms/a" selects "forms"; a bare "a" has no separator, and "/a" has it at position 0, so both
  // leave the directory unchanged.
  if (separator != std::string::npos && separator > 0) SetCurrentDirectoryA(path.substr(0, separator).c_str());
}
