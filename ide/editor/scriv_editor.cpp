// The code-editor view's life and its window messages: construction over
// the host's settings with the kind's key map and options, the list of open
// views, focus and keys through the keyboard frame, painting, sizing and
// scrolling through the edit window, and the owner's notifications.
#include "ide/editor/scriv_editor.h"

#include <cstdio>
#include <cstring>

#include "foundation/editor_services.h"
#include "foundation/error_presenter.h"
#include "foundation/file_name.h"
#include "foundation/frame_window_handles.h"
#include "foundation/prompts.h"
#include "foundation/insert_mode.h"
#include "foundation/locale.h"
#include "foundation/window_helpers.h"
#include "ide/editor/design_form_link.h"
#include "ide/editor/editor_host.h"
#include "ide/editor/kernel/command_registration.h"
#include "ide/editor/kernel/command_string.h"
#include "ide/editor/kernel/kernel_shortcuts.h"
#include "ide/editor/kernel/kernel_status.h"
#include "platform/mfc/frame_wnd.h"
#include "platform/mfc/resource_handle.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/nls/ansi_text.h"
#include "platform/win32/user/caret.h"
#include "platform/win32/user/cursor.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/message_queue.h"
#include "platform/win32/user/paint.h"
#include "platform/win32/user/virtual_keys.h"
#include "platform/win32/kernel/file_management.h"
#include "platform/win32/user/keyboard_state.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_class.h"
#include "platform/win32/user/window_text.h"
#include "platform/win32/user/window_dc.h"
#include "platform/win32/user/window_geometry.h"

namespace editor {

IMPLEMENT_DYNAMIC(CScrivEditor, CView)

namespace {

// {nesting (2: when asked), unused, two characters, open, close}; a single
// character closes in the second byte.
const uint8_t kEditorBracketPairs[7][7] = {
    {1, 0, 0, '{', 0, 0, '}'},  {1, 0, 0, '[', 0, 0, ']'},   {1, 0, 0, '<', 0, 0, '>'},
    {1, 0, 0, '(', 0, 0, ')'},  {0, 0, 0, '\'', 0, 0, '\''}, {0, 0, 0, '"', 0, 0, '"'},
    {2, 0, 1, '/', '*', '*', '/'},
};

// Child window id given to the view's window at creation.
constexpr UINT kEditorViewId = 0xE900;

// Views made while no host runs have no kernel: their settings are empty.
edit_kernel::EditorSettings &EditorViewSettings() {
  // Static because the constructor hands the address of the returned settings to the edit window,
  // which must not be left with a dangling pointer.
  static edit_kernel::EditorSettings none;
  CScrivGlobal *host = EditorHost();
  return host ? host->settings : none;
}

// Registers the window class on first use and keeps its name. CS_DBLCLKS is what makes Windows
// send the double-click messages OnLButtonDblClk handles. There is no background brush, so
// OnEraseBkgnd has to fill the background.
LPCSTR EditorViewClass() {
  static LPCSTR name = nullptr;
  if (!name) name = AfxRegisterWndClass(CS_DBLCLKS, LoadCursorA(nullptr, IDC_IBEAM), nullptr, nullptr);
  return name;
}

// Head of the chain of open views, linked through nextView_ in order of creation. The constructor
// appends, the destructor unlinks, and TakeFont walks it to refresh each view.
CScrivEditor *firstEditorView = nullptr;

}  // namespace

CScrivEditor *CScrivEditor::FirstView() { return firstEditorView; }

// Works in three stages: the kernel's tables, listener and options are set first, then the window
// is created and attached, and last come the steps that need a window. A view whose window can't
// be created returns early and joins neither the view chain nor the host's list; the destructor
// copes with that, since its search simply finds nothing.
CScrivEditor::CScrivEditor(DWORD style, CWnd *parent, CDocument *document, CCreateContext *context, uint32_t flags)
    : CScrivEditWindow(&EditorViewSettings(), CScrivGlobal::GetClipboardFormatName().c_str(),
                       LocaleKeepsWindowsText()),
      owner_(parent),
      creationFlags_(flags) {
  CScrivGlobal *host = EditorHost();
  keyboardChild_.Query(edit_kernel::GetServiceRegistry(), edit_kernel::kKeyboardChildVersion);
  if (keyboardChild_) keyboardChild_->InitChild(Kind() == kEditorKindCommand ? "Editor" : "ModiComm");
  if (HasKernel()) {
    // The kernel is given a pointer to the static table, and the count must match its number of
    // rows.
    Status()->pairTable = kEditorBracketPairs;
    Status()->pairCount = 7;
    // Takes the first listener slot with an empty mask. When all slots are in use the view is not
    // registered, and ShowLineTooLong is then not reached through this kernel.
    for (edit_kernel::KernelListener &listener : Status()->listeners) {
      if (listener.mask != 0) continue;
      listener = {edit_kernel::kNotifyLineTooLong, &CScrivEditor::OnKernelNotice, this};
      break;
    }
  }
  // Order matters: the host's settings come first and the kind's options are then laid over them.
  // The other way round, a command window could lose its special options.
  if (host) host->ApplyHostSettingsToWindow(*this);
  ApplyKindOptions();
  ClearModified();
  // The destructor reads this count: at 1 or less, this view is the last one on the text.
  if (HasKernel()) Status()->hostShort = 1;

  // Stands in for a missing context, so that the document can be passed to Create either way. A
  // context supplied by the caller has its current document overwritten when a document is given.
  CCreateContext ownContext;
  if (!context) context = &ownContext;
  if (document) context->m_pCurrentDoc = document;
  // Stays all zero without a parent window, in which case the view starts with no size.
  RECT client{};
  if (parent && parent->m_hWnd) ::GetClientRect(parent->m_hWnd, &client);
  if (!Create(EditorViewClass(), "", style, client, parent, kEditorViewId, context)) return;
  ModifyStyleEx(WS_EX_CLIENTEDGE, 0);
  // From here on the edit window has a handle to draw into; PostNcDestroy takes it away again.
  AttachWindow(m_hWnd);
  ApplyTabStopsAndUndoLimit(nullptr, nullptr);
  ChooseSyntax();
  OnResize(client.right - client.left, client.bottom - client.top);
  // Follows the links themselves rather than the views, so appending to an empty chain needs no
  // special case.
  CScrivEditor **link = &firstEditorView;
  while (*link) link = &(*link)->nextView_;
  *link = this;
  if (host) host->AddView(this);
}

// Undoes the constructor's registrations: the form link, the host's list, the view chain and the
// kernel listeners. Each of them holds a pointer to this view, and one left behind would later be
// used after the view is gone.
CScrivEditor::~CScrivEditor() {
  if (designForm_) designForm_->Unsubscribe(this);
  if (CScrivGlobal *host = EditorHost()) host->RemoveView(this);
  for (CScrivEditor **link = &firstEditorView; *link; link = &(*link)->nextView_) {
    if (*link != this) continue;
    *link = nextView_;
    break;
  }
  if (HasKernel()) {
    for (edit_kernel::KernelListener &listener : Status()->listeners)
      if (listener.user == this) listener = {};
  }
  // A file made for this editing and never saved goes again, with the last
  // view that shows its text.
  if ((stateFlags_ & kStateFileCreated) && (!HasKernel() || Status()->hostShort <= 1)) {
    ::DeleteFileA(fileName_);
    stateFlags_ &= ~kStateFileCreated;
  }
  // The place pointed to belongs to whoever asked for the report and must outlive the view; null
  // means nobody asked.
  if (savedReport_) *savedReport_ = (stateFlags_ & kStateSavedOnce) != 0;
  stateFlags_ |= kStateDestroying;
  keyboardChild_.Release();
}

void CScrivEditor::PostNcDestroy() {
  // The window is gone: the edit window must not draw into it any more.
  AttachWindow(nullptr);
  // Has to stay the last statement: in MFC the view's base class deletes the object here, so no
  // member may be touched afterwards.
  CView::PostNcDestroy();
}

// Lays the kind's needs over the options already in the kernel. It has to run again whenever the
// whole option word is replaced, as UnprotectText does. The command kind is tested first, so a
// read-only command view keeps padding past the line end here.
void CScrivEditor::ApplyKindOptions() {
  if (!HasKernel()) return;
  uint32_t &options = Status()->options;
  if (Kind() == kEditorKindCommand) {
    options |= edit_kernel::kOptPadPastEnd | edit_kernel::kOptNoUndoThisExecution;
    options &= ~(0x8000u | edit_kernel::kOptAutoIndent);
  } else if (IsReadOnly()) {
    options &= ~edit_kernel::kOptPadPastEnd;
  }
}

// ---- fields and small operations -----------------------------------------------------------

bool CScrivEditor::IsCursorInBlock() {
  return HasKernel() && edit_kernel::KernelStateIs(14, Execute(), &View());
}

// Only the leading number of the setting counts: "4 8 12" gives 4, and a text that doesn't begin
// with a number gives 0.
int CScrivEditor::GetTabSize() const {
  return static_cast<int>(std::strtol(Settings()->options.tabStops, nullptr, 10));
}

// Without a host the indent falls back to 3.
int16_t CScrivEditor::GetIndentSize() const {
  CScrivGlobal *host = EditorHost();
  return host ? host->IndentSize() : 3;
}

int CScrivEditor::GetUndoLimitSetting() const {
  return static_cast<int>(std::strtol(Settings()->options.undoLimit, nullptr, 10));
}

int16_t CScrivEditor::GetMaxLineLength() const { return HasKernel() ? Status()->maxLineLength : 0; }

CString CScrivEditor::DocumentKindName() const {
  const UINT id = Kind() == kEditorKindSql ? 33241 : Kind() == kEditorKindProgram ? 33239 : 33240;
  CString name;
  name.LoadString(id);
  return name;
}

// The file part starts after the last slash of either sort: in "C:\src/a.cpp" the forward slash is
// the later one, leaving "a.cpp". An empty name, or one ending in a slash, gets the untitled text.
// Otherwise the whole name, not just the file part, goes to FormatDocumentTitle.
void CScrivEditor::GetDocumentTitle(CString &title) const {
  const char *name = fileName_;
  const char *slash = std::strrchr(name, '\\');
  if (const char *forward = std::strrchr(name, '/'); forward && (!slash || forward > slash)) slash = forward;
  const char *filePart = slash ? slash + 1 : name;
  const CString kind = DocumentKindName();
  if (*filePart == '\0') {
    CString untitled;
    untitled.LoadString(20056);
    title = untitled + " - " + kind;
    return;
  }
  title = FormatDocumentTitle(kind, name);
}

int32_t CScrivEditor::CursorLine() const { return kernelView_.cursor.line; }
int CScrivEditor::CursorColumn() const { return kernelView_.cursor.column; }

// Lines count from 1. A line outside the text, a view without a kernel and a failed copy all give
// an empty string, so callers can't tell these from an empty line.
std::string CScrivEditor::LineText(int32_t line) {
  if (!HasKernel() || line < 1 || line > LineCount()) return {};
  const int16_t length = GetLineLengthAt(line);
  std::unique_ptr<char[]> text = CopyLineText(line, length);
  return text ? std::string(text.get(), static_cast<size_t>(length)) : std::string();
}

void CScrivEditor::GoTo(int32_t line, int column) { GoToAndShow(line, column); }

// Takes the column before the line, the reverse of GoTo. The move and the screen position fix run
// as one command string, and the views are updated once after it.
void CScrivEditor::GoToSavedPosition(int16_t column, int32_t line) {
  edit_kernel::CommandString commands;
  commands.GoTo(column, line).Op(edit_kernel::kOpFixScreenPos).Return();
  Run(commands);
  UpdateViews(false);
}

void CScrivEditor::EraseBackground(HDC dc, const RECT &rectangle) {
  FillArea(dc, rectangle, Background(ColouringOn() ? edit_kernel::kElementText : edit_kernel::kElementPlain, false));
}

// Changes the flag alone. Line protection and kernel options follow only when ProtectText or
// UnprotectText is called.
void CScrivEditor::SetReadOnlyFlag(bool on) {
  creationFlags_ = on ? creationFlags_ | kEditorReadOnly : creationFlags_ & ~kEditorReadOnly;
}

void CScrivEditor::SetNotifyOwner(bool on) {
  creationFlags_ = on ? creationFlags_ | kEditorNotifyOwner : creationFlags_ & ~kEditorNotifyOwner;
}

// Does nothing unless the view already counts as read-only, so that state must be set before the
// call. The protection bit is put on the lines present now.
void CScrivEditor::ProtectText() {
  if (!HasKernel() || !IsReadOnly()) return;
  SetLineValueBits(1, LineCount(), edit_kernel::kProtectedLineBit, true);
  Status()->options &= ~edit_kernel::kOptPadPastEnd;
}

// Clears the bit from every line whether or not the view is read-only. With a host, the option
// word is computed afresh, which drops what ProtectText changed. ApplyKindOptions then runs again
// and would switch padding off once more if the view still counted as read-only, so that state
// should be cleared first.
void CScrivEditor::UnprotectText() {
  if (!HasKernel()) return;
  SetLineValueBits(1, LineCount(), edit_kernel::kProtectedLineBit, false);
  if (CScrivGlobal *host = EditorHost()) Status()->options = host->ComputeOptionFlags();
  ApplyKindOptions();
}

// Converts in place, exactly length bytes, so the text needs no terminator. ConvertToWindowsSet is
// the opposite direction and chooses its branch by the same locale test; the two must stay paired.
void CScrivEditor::ConvertToInternalSet(char *text, size_t length) const {
  if (LocaleKeepsWindowsText())
    CharToOemBuffA(text, text, static_cast<DWORD>(length));
  else
    LocaleWindowsToInternal(text, text, static_cast<int>(length));
}

void CScrivEditor::ConvertToWindowsSet(char *text, size_t length) const {
  if (LocaleKeepsWindowsText())
    OemToCharBuffA(text, text, static_cast<DWORD>(length));
  else
    LocaleInternalToWindows(text, text, static_cast<int>(length));
}

// The view's kind and state give a first choice and the file name may override it; a name that
// matches no rule leaves the first choice standing. Extensions compare without regard to case, so
// "main.cpp" is coloured as C.
void CScrivEditor::ChooseSyntax() {
  uint8_t syntax = kSyntaxNone;
  if (Kind() == kEditorKindCommand || (creationFlags_ & kEditorHelpVariant) ||
      (Kind() == kEditorKindProgram && (stateFlags_ & kStateUntitled)))
    syntax = kSyntaxScript;
  const char *name = fileName_;
  if (*name) {
    const char *dot = std::strrchr(name, '.');
    const char *slash = std::max(std::strrchr(name, '\\'), std::strrchr(name, '/'));
    // A dot counts only behind the last slash: "C:\my.dir\notes" has no extension.
    const char *extension = dot && (!slash || dot > slash) ? dot + 1 : "";
    if (IsSourceFileName(name))
      syntax = kSyntaxScript;
    else if (strcasecmp(extension, "CPP") == 0 || strcasecmp(extension, "C") == 0 ||
             strcasecmp(extension, "HPP") == 0)
      syntax = kSyntaxC;
  }
  // The choice is remembered even when the kernel is told to show plain text below, and also when
  // there is no kernel.
  syntax_ = syntax;
  if (!HasKernel()) return;
  // Without automatic colours the text is shown plain whatever it is.
  const uint8_t sent = (Status()->options & 0x4000) ? syntax : kSyntaxNone;
  edit_kernel::CommandString commands;
  commands.Op(edit_kernel::kOpSetSyntax).Byte(sent).Return();
  Run(commands);
  RefreshSyntaxFont();
  UpdateViews(false);
}

// Without an owner, the modified and Escape notices go to the parent window and the closing notice
// to the view itself; other notices are dropped. SendMessage returns only after the receiver has
// handled the notice, so the receiver may have changed or closed things by then.
void CScrivEditor::NotifyOwner(UINT id) {
  CWnd *target = owner_;
  if (!target && (id == kNotifyTextModified || id == kNotifyEscapePressed)) target = GetParent();
  if (!target && id == kNotifyViewClosing) target = this;
  if (target && target->m_hWnd) target->SendMessage(WM_COMMAND, id, 0);
}

void CScrivEditor::NotifyIfModified() {
  if ((creationFlags_ & kEditorNotifyOwner) && IsModified()) NotifyOwner(kNotifyTextModified);
}

void CScrivEditor::NotifyChanged() { NotifyIfModified(); }

// Asked before a change is made. A read-only view shows its message on each call and refuses.
// Otherwise the owner hears of the first change only: the flag stops further notices for as long
// as it stays set, and it is set even when the owner wants none.
bool CScrivEditor::CanModify() {
  if (IsReadOnly()) {
    CString text;
    text.LoadString(33260);
    ShowMessageBox(static_cast<const char *>(text));
    return false;
  }
  if (stateFlags_ & kStateModificationAnnounced) return true;
  if (creationFlags_ & kEditorNotifyOwner) NotifyOwner(kNotifyTextModified);
  stateFlags_ |= kStateModificationAnnounced;
  return true;
}

// Static because the kernel calls it through a plain function pointer; user is the view stored in
// the listener slot by the constructor.
void CScrivEditor::OnKernelNotice(void *user, uint16_t bits, edit_kernel::KernelStatus *) {
  if (bits & edit_kernel::kNotifyLineTooLong) static_cast<CScrivEditor *>(user)->ShowLineTooLong();
}

void CScrivEditor::ShowLineTooLong() {
  // Recorded before the test below, so the event is noted even while the message is switched off.
  lineTooLongHit_ = true;
  if (!showLineTooLong_) return;
  CString format;
  format.LoadString(34100);
  char text[300];
  // The resource text serves as the format and must take exactly one int, the maximum length. A
  // longer result is cut to fit the buffer.
  std::snprintf(text, sizeof text, static_cast<const char *>(format), static_cast<int>(GetMaxLineLength()));
  CString caption;
  if (Kind() == kEditorKindCommand) {
    caption.LoadString(31258);
  } else {
    char title[128] = "";
    // The caption stays empty when there is no frame window.
    if (HWND frame = GetFrameWindow()) ::GetWindowTextA(frame, title, sizeof title);
    caption = title;
  }
  OrvikMessageBox(m_hWnd, text, static_cast<const char *>(caption), MB_OK | MB_ICONEXCLAMATION, "", 0);
}

// ---- the view's drawing -------------------------------------------------------------------

void CScrivEditor::OnDraw(CDC *) {}

// Returning 1 tells Windows that the background is done.
LRESULT CScrivEditor::OnEraseBkgnd(WPARAM wParam, LPARAM) {
  RECT client{};
  ::GetClientRect(m_hWnd, &client);
  EraseBackground(reinterpret_cast<HDC>(wParam), client);
  return 1;
}

// Paints straight through the edit window, which is why OnDraw is empty. BeginPaint also marks the
// area as valid; without it Windows would go on sending WM_PAINT.
void CScrivEditor::OnPaint() {
  PAINTSTRUCT paint;
  ::BeginPaint(m_hWnd, &paint);
  RepaintArea(paint.rcPaint);
  ::EndPaint(m_hWnd, &paint);
}

void CScrivEditor::OnSize(UINT, int cx, int cy) { OnResize(cx, cy); }

// A negative kind means the scroll code has no counterpart in the edit window and is ignored. The
// high word carries the thumb position for the thumb codes. OnHScroll works the same way.
LRESULT CScrivEditor::OnVScroll(WPARAM wParam, LPARAM) {
  const int kind = edit_kernel::VertScrollKind(LOWORD(wParam));
  if (kind >= 0) ScrollVert(kind, static_cast<int16_t>(HIWORD(wParam)));
  return 0;
}

LRESULT CScrivEditor::OnHScroll(WPARAM wParam, LPARAM) {
  const int kind = edit_kernel::HorzScrollKind(LOWORD(wParam));
  if (kind >= 0) ScrollHorz(kind, static_cast<int16_t>(HIWORD(wParam)));
  return 0;
}

// Loads the screen fonts from the description of the given font, which is only read and not kept.
// Returns false, before any view is refreshed, for a null font, a font that can't be described or
// a failed load.
bool CScrivEditor::TakeFont(HFONT font) {
  LOGFONTA description{};
  if (!font || !::GetObject(font, sizeof description, &description)) return false;
  // The device context is needed only for the load and is released before the result is tested, so
  // a failure doesn't leak it.
  HDC dc = ::GetDC(m_hWnd);
  const bool made = LoadEditFont(dc, description.lfFaceName, description.lfHeight, description.lfCharSet,
                                 Settings()->colors, edit_kernel::ScreenFonts());
  ::ReleaseDC(m_hWnd, dc);
  if (!made) return false;
  // Every view shares the screen fonts: each takes the new metrics.
  for (CScrivEditor *view = firstEditorView; view; view = view->nextView_) {
    view->RefreshSyntaxFont();
    if (view->m_hWnd) ::InvalidateRect(view->m_hWnd, nullptr, TRUE);
  }
  return true;
}

// The font object's notice arrives as WM_SETFONT with its font.
LRESULT CScrivEditor::OnSetFontMessage(WPARAM wParam, LPARAM) {
  // A font that can't be used falls back to the stock font. ApplyEditorFont calls TakeFont
  // directly and sends no message, so this can't loop.
  if (!TakeFont(reinterpret_cast<HFONT>(wParam))) ApplyEditorFont();
  return 0;
}

void CScrivEditor::ApplyEditorFont() {
  // The editor's font is the fixed-pitch stock font; a font object, when the
  // window has one, is given its description so that it shows the same.
  TakeFont(static_cast<HFONT>(::GetStockObject(ANSI_FIXED_FONT)));
}

// ---- focus and keys --------------------------------------------------------------------------

void CScrivEditor::OnSetFocus(CWnd *) {
  stateFlags_ |= kStateFocused;
  CScrivGlobal *host = EditorHost();
  if (HasKernel()) {
    // The insert state is kept outside the kernel, so it is copied in at each focus change;
    // otherwise a view would go on in the mode it had when it was last left.
    if (IsInsertMode()) Status()->options |= edit_kernel::kOptInsert;
    else Status()->options &= ~edit_kernel::kOptInsert;
  }
  if (host) host->SetActiveView(this);
  edit_kernel::IDEKBDFrameAPIImpl *frame = host ? host->Frame() : nullptr;
  // The host runs bindings with its own state record.
  if (frame && frame->MacroState()) {
    // Cleared so that OnKillFocus can tell whether bindings changed anything while this view had
    // the focus.
    static_cast<edit_kernel::HostMacroState *>(frame->MacroState())->changed = 0;
    // During playback the new view starts without an open undo group of its own.
    if (frame->PlayingBack()) frame->SetUndoGroupOpen(false);
  }
  if (keyboardChild_) {
    keyboardChild_->SetFocus(m_hWnd);
    keyboardChild_->Activate();
  }
  OnFocusChange(true, ::IsIconic(m_hWnd) != FALSE);
  PlaceCaret(caretColumn_, caretRow_);
}

// Finishes what key bindings left open in this view's kernel before another view takes over. The
// caret goes first, because Windows keeps just one per message queue.
void CScrivEditor::OnKillFocus(CWnd *) {
  stateFlags_ &= ~kStateFocused;
  ::DestroyCaret();
  CScrivGlobal *host = EditorHost();
  edit_kernel::IDEKBDFrameAPIImpl *frame = host ? host->Frame() : nullptr;
  if (frame && frame->MacroState() && HasKernel()) {
    if (static_cast<edit_kernel::HostMacroState *>(frame->MacroState())->changed)
      edit_kernel::RunKernelEnd(Execute(), &View());
    // The group opened during playback belongs to this view's kernel, so it is closed here, and
    // the flag is cleared for the view that gets the focus next.
    if (frame->PlayingBack() && frame->UndoGroupOpen()) {
      edit_kernel::EndMacroUndoGroup(Execute(), &View());
      frame->SetUndoGroupOpen(false);
    }
    UpdateViews(false);
  }
  if (keyboardChild_) keyboardChild_->KillFocus();
  OnFocusChange(false, false);
}

// Hides the mouse pointer while typing, then offers the key to the keyboard frame. The view's own
// F9 and function key handling comes after that, and only if the window still exists.
void CScrivEditor::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
  ::SetCursor(nullptr);
  // The WM_CHAR already queued for Escape is removed, or it would arrive in OnChar as typed text
  // after the owner had been told.
  if ((creationFlags_ & kEditorNotifyOwner) && nChar == VK_ESCAPE) {
    MSG pending;
    ::PeekMessageA(&pending, m_hWnd, WM_CHAR, WM_CHAR, PM_REMOVE);
    NotifyOwner(kNotifyEscapePressed);
    return;
  }
  CScrivGlobal *host = EditorHost();
  edit_kernel::IDEKBDFrameAPIImpl *frame = host ? host->Frame() : nullptr;
  // The binding may close this view: what follows checks that it lives.
  HWND window = m_hWnd;
  if (frame) frame->TranslateKey(AnsiMode(), static_cast<uint16_t>(nFlags), static_cast<uint16_t>(nRepCnt), nChar,
                                 WM_KEYDOWN);
  // Tests the copied handle, since m_hWnd can't be read from a view that has been deleted.
  if (!::IsWindow(window)) return;
  NotifyIfModified();
  // Returns at once, because the close command may have destroyed the view.
  if (nChar == VK_F9 && f9Closes_) {
    SendMessage(WM_COMMAND, kCmdCloseWithSave, 0);
    return;
  }
  // F1 is left out: only F2 to F10 play a stored text.
  if (!f9Closes_ && nChar >= VK_F2 && nChar <= VK_F10) FunctionKeyTyped(nChar);
}

// Returns true once the key has been passed on for playing, and false when a key map other than 0
// is in use or the text may not be changed.
bool CScrivEditor::FunctionKeyTyped(UINT key) {
  CScrivGlobal *host = EditorHost();
  if (host && host->KeyMapSet() != 0) return false;
  if (!CanModify()) return false;
  // A marked block is deleted first, so what the key plays takes its place.
  if (IsCursorInBlock()) {
    DeleteMarkedBlock();
  }
  // GetKeyState sets the high bit while a key is down, which makes the result negative.
  const bool shift = ::GetKeyState(VK_SHIFT) < 0;
  const bool control = ::GetKeyState(VK_CONTROL) < 0;
  // The index counts from F1 as 0: F2 gives 1 and F10 gives 9.
  EditorCommands().PlayFunctionKey(static_cast<int>(key - VK_F1), shift, control);
  return true;
}

// Without a keyboard frame the character is dropped. Outside ANSI mode it is first converted to
// the internal character set the text is kept in.
void CScrivEditor::OnChar(UINT nChar, UINT nRepCnt, UINT) {
  CScrivGlobal *host = EditorHost();
  edit_kernel::IDEKBDFrameAPIImpl *frame = host ? host->Frame() : nullptr;
  if (!frame) return;
  uint8_t c = static_cast<uint8_t>(nChar);
  if (!AnsiMode()) c = static_cast<uint8_t>(LocaleWindowsToInternal(static_cast<char>(c)));
  HWND window = m_hWnd;
  // A repeat count of 0 still types once. The window is checked after each character, as the
  // command run for it may close the view; the display is updated once, after the last one.
  for (UINT i = 0; i < (nRepCnt ? nRepCnt : 1); ++i) {
    frame->ExecuteKey(false, c);
    if (!::IsWindow(window)) return;
  }
  UpdateViews(false);
  NotifyIfModified();
}

// Only key map 1 sends Alt keys to the frame, with the flags from the high word of lParam and the
// repeat count from the low word. The result is kept for the WM_SYSCHAR that follows. Under other
// key maps the message takes the default route.
LRESULT CScrivEditor::OnSysKeyDown(WPARAM wParam, LPARAM lParam) {
  CScrivGlobal *host = EditorHost();
  edit_kernel::IDEKBDFrameAPIImpl *frame = host ? host->Frame() : nullptr;
  if (host && host->KeyMapSet() == 1 && frame) {
    systemKeyHandled_ = frame->TranslateKey(AnsiMode(), HIWORD(lParam), LOWORD(lParam),
                                            static_cast<uint32_t>(wParam), WM_SYSKEYDOWN);
    if (m_hWnd) NotifyIfModified();
    return 0;
  }
  systemKeyHandled_ = false;
  return Default();
}

// Swallows the character of an Alt key that a binding has already used; passed on, it would be
// tried as a menu shortcut as well.
LRESULT CScrivEditor::OnSysChar(WPARAM, LPARAM) {
  if (systemKeyHandled_) return 0;
  return Default();
}

// ---- the mouse -----------------------------------------------------------------------------------

void CScrivEditor::OnLButtonDown(UINT nFlags, CPoint point) {
  if (::GetFocus() != m_hWnd) ::SetFocus(m_hWnd);
  if (nFlags & MK_SHIFT)
    OnExtendClick(point.x, point.y);
  else
    OnButtonDown(point.x, point.y);
}

void CScrivEditor::OnLButtonUp(UINT, CPoint) { OnButtonUp(); }
void CScrivEditor::OnMouseMove(UINT, CPoint) { CScrivEditWindow::OnMouseMove(); }
void CScrivEditor::OnLButtonDblClk(UINT, CPoint point) { OnDoubleClick(point.x, point.y); }

// The editor's own file and search commands come first; whatever they don't handle goes along the
// usual MFC command route.
BOOL CScrivEditor::OnCmdMsg(UINT nMessage, UINT nID, int nCode, void *pExtra) {
  if (OnFileAndSearchCommand(nMessage, nID, nCode, pExtra)) return TRUE;
  return CView::OnCmdMsg(nMessage, nID, nCode, pExtra);
}

}  // namespace editor
