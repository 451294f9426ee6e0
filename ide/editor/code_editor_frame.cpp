// The code-editor window and the opening of files in one: the template and
// icon by kind, the placement from the kind's saved position, the view made
// over an empty document, the commands the frame takes before its view, and
// the wait of a caller that edits on the user's behalf.
#include "ide/editor/code_editor_frame.h"

#include <cstring>
#include <string>

#include "foundation/file_name_manager.h"
#include "foundation/settings_store.h"
#include "ide/editor/editor_host.h"
#include "ide/editor/editor_workspace.h"
#include "platform/mfc/resource_handle.h"
#include "platform/mfc/win_app.h"
#include "platform/win32/comdlg/print_dialog.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/user/cursor.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/icon.h"
#include "platform/win32/user/messages.h"
#include "platform/win32/user/modal_state.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_class.h"
#include "platform/win32/user/window_dc.h"
#include "platform/win32/user/window_geometry.h"
#include "platform/win32/user/window_text.h"
#include "shell/frames/dummy_doc.h"
#include "shell/frames/modal_wait.h"

namespace editor {

IMPLEMENT_DYNAMIC(CEditor, CSystemFrameWnd)

BEGIN_MESSAGE_MAP(CEditor, CSystemFrameWnd)
  ON_MESSAGE(WM_ERASEBKGND, OnEraseBkgnd)
  ON_WM_CLOSE()
  ON_WM_SIZE()
  ON_MESSAGE(WM_QUERYENDSESSION, OnQueryEndSession)
  ON_COMMAND(2029, OnPrintWindow)
  ON_COMMAND(2114, OnNothing)
  ON_COMMAND(2115, OnNothing)
  ON_COMMAND(kNotifyViewClosing, OnViewClosing)
  ON_COMMAND(kNotifyFileNameChanged, OnViewFileNameChanged)
END_MESSAGE_MAP()

namespace {

constexpr DWORD kEditorFrameStyle = WS_CHILD | WS_OVERLAPPEDWINDOW;
constexpr DWORD kEditorViewStyle = 0x54800000;  // child, visible, clipping siblings, border
constexpr uint32_t kEditorWaitForClose = 0x8000;

// Bits 11 to 14 as a number: 1 SQL, 2 program, 4 plain text, 8 memo text.
int EditorKindNumber(uint32_t flags) { return static_cast<int>((flags >> 11) & 0xF); }

UINT EditorTemplateOfKind(uint32_t flags) {
  if (flags & kEditorKindSql) return kSqlEditorTemplate;
  if (flags & kEditorKindProgram) return kProgramEditorTemplate;
  return kTextEditorTemplate;
}

UINT EditorIconOfKind(uint32_t flags) {
  if (flags & kEditorKindSql) return 4;
  if (flags & kEditorKindProgram) return 2;
  return 60;
}

// The section whose "Position" the window closes with; null for none.
const char *PositionSectionWritten(uint32_t flags) {
  switch (EditorKindNumber(flags)) {
    case 1:
    case 4:
      return "TextEditor";
    case 2:
      return "Editor";
    case 8:
      return "MemoEditor";
    default:
      return nullptr;
  }
}

// The rectangle a new window takes: the caller's for SQL texts that give
// one, else the kind's saved position; an empty one leaves the placement to
// the MDI client.
RECT EditorPlacementOfKind(uint32_t flags, const RECT *given) {
  const int kind = EditorKindNumber(flags);
  if (kind == 1 && given) return *given;
  SettingRect saved;
  ReadRectSetting(saved, kind == 1 || kind == 4 ? "TextEditor" : "Editor", "Position");
  if (saved.right <= saved.left || saved.bottom <= saved.top) return RECT{CW_USEDEFAULT, 0, CW_USEDEFAULT, 0};
  return RECT{saved.left, saved.top, saved.right, saved.bottom};
}

// A saved-flag the destructor of a waiting window's view writes.
struct EditorWait {
  bool waiting = false;
  bool saved = false;
};

}  // namespace

CEditor::CEditor(CMDIFrameWnd *mainFrame, uint32_t flags, const RECT &rectangle) : flags_(flags) {
  const HCURSOR ibeam = ::LoadCursorA(nullptr, IDC_IBEAM);
  const HICON icon = ::LoadIconA(AfxGetResourceHandle(), MAKEINTRESOURCEA(EditorIconOfKind(flags)));
  LPCSTR windowClass = AfxRegisterWndClass(CS_DBLCLKS, ibeam, nullptr, icon);
  CMultiDocTemplate *docTemplate = EditorWorkspace().FindDocTemplate(EditorTemplateOfKind(flags));
  if (docTemplate) {
    m_hMenuShared = docTemplate->SharedMenu();
    m_hAccelShared = docTemplate->m_hAccelTable;
  }
  auto *document = new CDummyDoc;
  document->OnNewDocument();
  if (docTemplate) docTemplate->AddDocument(document);
  CCreateContext context;
  context.m_pCurrentDoc = document;
  context.m_pNewDocTemplate = docTemplate;
  context.m_pCurrentFrame = this;
  // A failed creation deletes this object; the document goes with it then.
  if (!Create(windowClass, "", kEditorFrameStyle, rectangle, mainFrame, &context)) {
    delete document;
    return;
  }
  ShowWindow(SW_SHOWNORMAL);
  view_ = new CScrivEditor(kEditorViewStyle, this, document, &context, flags & 0xF800);
  if (!view_->m_hWnd) {
    // The view never had a window: it is deleted here, the document with it.
    delete view_;
    view_ = nullptr;
    return;
  }
  SetActiveView(view_, FALSE);
  // The Script Pad's input font, when one is set, is every editor's.
  char font[128] = "";
  GetProfileText("ScriptPad", "InputPaneFont", "", font, sizeof font);
  CScrivGlobal *host = EditorHost();
  if (!*font || !host || !host->SetFontOfView(*view_, font)) view_->ApplyEditorFont();
  MDIActivate();
  view_->SetShowsPosition(true);
  ActivateEditorView();
}

bool CEditor::LoadIntoEditor(const char *name, int32_t line) {
  if (!view_) return true;
  if (!view_->LoadFileWithRetry(name && *name ? name : nullptr)) return false;
  if (view_ && line > 0 && line != view_->CursorLine()) view_->GoTo(line, 1);
  return true;
}

void CEditor::WritePosition() {
  const char *section = PositionSectionWritten(flags_);
  if (!section || !m_hWnd) return;
  WINDOWPLACEMENT placement{};
  placement.length = sizeof placement;
  if (!::GetWindowPlacement(m_hWnd, &placement)) return;
  const RECT &normal = placement.rcNormalPosition;
  WriteRectSetting(section, "Position", normal.left, normal.top, normal.right, normal.bottom);
}

void CEditor::CloseEditorFrame() {
  WritePosition();
  if (waiting_) *waiting_ = false;
  waiting_ = nullptr;
  if (m_hWnd)
    DestroyWindow();
  else
    delete this;
}

void CEditor::UpdateEditorTitle() {
  if (!view_) return;
  CString title;
  view_->GetDocumentTitle(title);
  SetWindowText(title);
}

void CEditor::ActivateEditorView() {
  if (view_ && view_->m_hWnd) ::SetFocus(view_->m_hWnd);
}

BOOL CEditor::OnCmdMsg(UINT nMessage, UINT nID, int nCode, void *pExtra) {
  if (!view_) return FALSE;
  if (nID != kNotifyViewClosing && nID != kNotifyFileNameChanged && nID != 2029 &&
      view_->OnCmdMsg(nMessage, nID, nCode, pExtra))
    return TRUE;
  return CSystemFrameWnd::OnCmdMsg(nMessage, nID, nCode, pExtra);
}

LRESULT CEditor::OnEraseBkgnd(WPARAM, LPARAM) { return 1; }

void CEditor::OnClose() {
  if (view_)
    view_->SendMessage(WM_COMMAND, kCmdCloseWindow, 0);
  else
    CloseEditorFrame();
}

void CEditor::OnSize(UINT nType, int, int) {
  if (nType == SIZE_MINIMIZED) return;
  if (view_ && view_->m_hWnd) {
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    view_->MoveWindow(0, 0, client.right, client.bottom, TRUE);
  }
  Default();
}

LRESULT CEditor::OnQueryEndSession(WPARAM wParam, LPARAM lParam) {
  return view_ ? view_->SendMessage(WM_QUERYENDSESSION, wParam, lParam) : TRUE;
}

void CEditor::OnPrintWindow() { OnFilePrint(); }

CPrintInfo &CEditor::ViewPrintInfo(CKXWPrintInfo *info) {
  viewPrintInfo_.m_pPD = info->printDialog.get();
  viewPrintInfo_.m_nCurPage = info->currentPage;
  viewPrintInfo_.m_bContinuePrinting = info->continuePrinting ? TRUE : FALSE;
  return viewPrintInfo_;
}

BOOL CEditor::OnPreparePrinting(CKXWPrintInfo *info) {
  DWORD &flags = info->printDialog->m_pd.Flags;
  flags |= PD_HIDEPRINTTOFILE | PD_USEDEVMODECOPIES;
  if (view_ && view_->IsCursorInBlock())
    flags &= ~static_cast<DWORD>(PD_NOSELECTION);
  else
    flags |= PD_NOSELECTION;
  return CSystemFrameWnd::OnPreparePrinting(info);
}

void CEditor::OnBeginPrinting(CDC *dc, CKXWPrintInfo *info) {
  if (view_) view_->BeginPrinting(dc, &ViewPrintInfo(info));
}

void CEditor::OnPrepareDC(CDC *dc, CKXWPrintInfo *info) {
  if (!view_) {
    info->continuePrinting = false;
    return;
  }
  CPrintInfo &viewInfo = ViewPrintInfo(info);
  view_->OnPrepareDC(dc, &viewInfo);
  info->continuePrinting = viewInfo.m_bContinuePrinting != FALSE;
}

void CEditor::OnPrint(CDC *dc, CKXWPrintInfo *info) {
  if (view_) view_->PrintPage(dc, &ViewPrintInfo(info));
}

void CEditor::OnEndPrinting(CDC *dc, CKXWPrintInfo *info) {
  if (view_) view_->EndPrinting(dc, &ViewPrintInfo(info));
}

void CEditor::OnViewClosing() {
  view_ = nullptr;
  CloseEditorFrame();
}

void CEditor::OnViewFileNameChanged() { UpdateEditorTitle(); }

// ---- opening ----------------------------------------------------------------------------------

int OpenEditorWindow(const char *fileName, int32_t line, uint32_t flags, const RECT *rectangle, bool *opened) {
  if (opened) *opened = false;
  auto *mainFrame = dynamic_cast<CMDIFrameWnd *>(AfxGetMainWnd());
  if (!mainFrame) return 0;
  RECT place = EditorPlacementOfKind(flags, rectangle);
  if ((flags & kEditorWaitForClose) && place.left != CW_USEDEFAULT) {
    HDC screen = ::GetDC(nullptr);
    const int dx = ::GetDeviceCaps(screen, LOGPIXELSX) / 4, dy = ::GetDeviceCaps(screen, LOGPIXELSY) / 4;
    ::ReleaseDC(nullptr, screen);
    place.left += dx;
    place.right += dx;
    place.top += dy;
    place.bottom += dy;
  }
  auto *frame = new CEditor(mainFrame, flags & 0xF800, place);
  const HWND window = frame->m_hWnd;
  if (!window || !frame->View()) {
    if (window) frame->CloseEditorFrame();
    return 0;
  }
  if (!frame->LoadIntoEditor(fileName, line)) {
    // Closing the view closes the frame.
    if (::IsWindow(window) && frame->View()) frame->View()->CloseView();
    return 0;
  }
  if (opened) *opened = true;
  if (fileName && *fileName) GetFileNameManager()->Register(frame->View()->FileName(), 0);
  frame->UpdateEditorTitle();
  if (!(flags & kEditorWaitForClose)) return 0;
  if (!IsDisplayAttached() || IsNonInteractiveMode()) {
    // Nobody sees the window, so nobody could end the wait: as a dialog
    // does in such a run, it says so and closes unsaved.
    char title[300] = "";
    ::GetWindowTextA(window, title, sizeof title);
    LogNonInteractive(std::string("Editor window not shown: ") + title);
    frame->View()->CloseView();
    return 0;
  }
  EditorWait wait;
  frame->SetWaitingFlag(&wait.waiting);
  frame->View()->ReportSavedTo(&wait.saved);
  RunEditorModalLoop(wait.waiting);
  // The loop also ends when the program quits: a window still open must not
  // write into this wait any more.
  if (::IsWindow(window) && CWnd::FromHandlePermanent(window) == frame) {
    frame->SetWaitingFlag(nullptr);
    if (frame->View()) frame->View()->ReportSavedTo(nullptr);
  }
  return wait.saved ? 1 : 0;
}

}  // namespace editor
