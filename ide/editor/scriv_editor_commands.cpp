// The code-editor view's message map and its editing commands: the
// clipboard, undo, going to a line, bracket matching, case conversion,
// commenting lines, key macros and help, with the enabling of each.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "controls/hint_weave.h"
#include "controls/numeric_dialog.h"
#include "data/engine/clipboard_formats.h"
#include "foundation/runtime_host.h"
#include "ide/editor/char_class_table.h"
#include "ide/editor/editor_host.h"
#include "ide/editor/editor_workspace.h"
#include "ide/editor/kernel/command_string.h"
#include "ide/editor/kernel/edit_kernel.h"
#include "ide/editor/kernel/kernel_shortcuts.h"
#include "ide/editor/kernel/kernel_status.h"
#include "ide/editor/scriv_editor.h"
#include "platform/mfc/menu.h"
#include "platform/win32/nls/ansi_text.h"
#include "platform/win32/user/beep.h"
#include "platform/win32/user/clipboard.h"
#include "platform/win32/user/cursor.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/message_queue.h"
#include "platform/win32/user/messages.h"

namespace editor {

// Most commands here reach the text through the edit kernel, either by its helper functions or by
// short command strings run against this view. Handlers that alter the text let the kernel finish
// first and then call UpdateViews(false) to show the result. The enabling handlers read the state
// the commands depend on: the read-only flags, the block at the cursor, the kernel's undo status
// and the keyboard frame's macro state. Case conversion takes the block's text out, changes the
// copy and inserts it again, while commenting and macro playback wrap their many edits in an undo
// group.
BEGIN_MESSAGE_MAP(CScrivEditor, CView)
  ON_WM_SETFOCUS()
  ON_WM_KILLFOCUS()
  ON_MESSAGE(WM_ERASEBKGND, OnEraseBkgnd)
  ON_WM_PAINT()
  ON_WM_SIZE()
  ON_WM_KEYDOWN()
  ON_WM_CHAR()
  ON_MESSAGE(WM_SYSKEYDOWN, OnSysKeyDown)
  ON_MESSAGE(WM_SYSCHAR, OnSysChar)
  ON_WM_MOUSEMOVE()
  ON_WM_LBUTTONDBLCLK()
  ON_WM_LBUTTONUP()
  ON_WM_LBUTTONDOWN()
  ON_MESSAGE(WM_VSCROLL, OnVScroll)
  ON_MESSAGE(WM_HSCROLL, OnHScroll)
  ON_MESSAGE(WM_SETFONT, OnSetFontMessage)
  ON_COMMAND(kCmdCloseWithAbandon, CloseView)
  ON_COMMAND(kCmdEditClear, OnEditClear)
  ON_COMMAND(kCmdEditCopy, OnEditCopy)
  ON_COMMAND(kCmdEditCut, OnEditCut)
  ON_COMMAND(kCmdEditPaste, OnEditPaste)
  ON_COMMAND(kCmdEditSelectAll, OnEditSelectAll)
  ON_COMMAND(kCmdEditUndo, OnEditUndo)
  ON_COMMAND(kCmdEditRedo, OnEditRedo)
  ON_COMMAND(kCmdOpenFileUnderCursor, OnOpenFileUnderCursor)
  ON_COMMAND(kCmdGoToLine, OnGoToLine)
  ON_COMMAND(kCmdTopOfText, OnTopOfText)
  ON_COMMAND(kCmdEndOfText, OnEndOfText)
  ON_COMMAND(kCmdMatchForward, OnMatchForward)
  ON_COMMAND(kCmdMatchBackward, OnMatchBackward)
  ON_COMMAND_RANGE(kCmdUpperCase, kCmdToAnsi, OnConvertCase)
  ON_COMMAND(kCmdRecordKeyMacro, OnRecordKeyMacro)
  ON_COMMAND(kCmdPlaybackKeyMacro, OnPlaybackKeyMacro)
  ON_COMMAND(kCmdCommentLines, OnCommentLines)
  ON_COMMAND(kCmdBlockCommand, OnNothing)
  ON_COMMAND(kCmdUncommentLines, OnUncommentLines)
  ON_COMMAND(kCmdBuildExpression, OnNothing)
  ON_COMMAND(kCmdExecuteSelection, OnExecuteSelection)
  ON_COMMAND(kCmdRunProgram, OnRunProgram)
  ON_COMMAND(kCmdCompileProgram, OnCompileProgram)
  ON_COMMAND(kCmdEditorOptions, OnEditorOptions)
  ON_COMMAND(kCmdEditorOptionsAlso, OnEditorOptions)
  ON_COMMAND(kCmdHelpOnText, OnHelpOnText)
  ON_UPDATE_COMMAND_UI(kCmdSaveFile, OnUpdateNeedsModifiable)
  ON_UPDATE_COMMAND_UI(kCmdCloseWithSave, OnUpdateNeedsModifiable)
  ON_UPDATE_COMMAND_UI(kCmdInsertFile, OnUpdateNeedsModifiable)
  ON_UPDATE_COMMAND_UI(kCmdReplace, OnUpdateNeedsModifiable)
  ON_UPDATE_COMMAND_UI(kCmdCommentLines, OnUpdateNeedsModifiable)
  ON_UPDATE_COMMAND_UI(kCmdUncommentLines, OnUpdateNeedsModifiable)
  ON_UPDATE_COMMAND_UI(kCmdSaveAs, OnUpdateNeedsLoadedText)
  ON_UPDATE_COMMAND_UI(kCmdEditUndo, OnUpdateUndo)
  ON_UPDATE_COMMAND_UI(kCmdEditRedo, OnUpdateRedo)
  ON_UPDATE_COMMAND_UI(kCmdEditCut, OnUpdateModifiableBlock)
  ON_UPDATE_COMMAND_UI(kCmdEditClear, OnUpdateModifiableBlock)
  ON_UPDATE_COMMAND_UI_RANGE(kCmdUpperCase, kCmdToAnsi, OnUpdateModifiableBlock)
  ON_UPDATE_COMMAND_UI(kCmdBlockCommand, OnUpdateModifiableBlock)
  ON_UPDATE_COMMAND_UI(kCmdEditCopy, OnUpdateNeedsBlock)
  ON_UPDATE_COMMAND_UI(kCmdWriteBlock, OnUpdateNeedsBlock)
  ON_UPDATE_COMMAND_UI(kCmdEditPaste, OnUpdatePaste)
  ON_UPDATE_COMMAND_UI(kCmdEditSelectAll, OnUpdateAlways)
  ON_UPDATE_COMMAND_UI(kCmdExecuteSelection, OnUpdateExecuteSelection)
  ON_UPDATE_COMMAND_UI(kCmdPlaybackKeyMacro, OnUpdatePlayback)
  ON_UPDATE_COMMAND_UI(kCmdMatchForward, OnUpdateMatch)
  ON_UPDATE_COMMAND_UI(kCmdMatchBackward, OnUpdateMatch)
  ON_UPDATE_COMMAND_UI(kCmdSyntaxChecked, OnUpdateSyntaxChecked)
  ON_UPDATE_COMMAND_UI(kCmdQuickForm, OnUpdateQuickForm)
  ON_UPDATE_COMMAND_UI(kCmdEditorOptions, OnUpdateEditorOptions)
  ON_UPDATE_COMMAND_UI(kCmdEditorOptionsAlso, OnUpdateEditorOptions)
  ON_UPDATE_COMMAND_UI(kCmdRecordKeyMacro, OnUpdateRecordKeyMacro)
  ON_UPDATE_COMMAND_UI(kCmdOpenFileUnderCursor, OnUpdateOpenFileUnderCursor)
  ON_UPDATE_COMMAND_UI(kPanePosition, OnUpdatePositionPane)
END_MESSAGE_MAP()

namespace {

// Null when there is no editor host, so callers test the result before use. The frame comes from
// the host and not from the view, which means the recording state read through it is not the
// view's own.
edit_kernel::IDEKBDFrameAPIImpl *EditorKeyboardFrame() {
  CScrivGlobal *host = EditorHost();
  return host ? host->Frame() : nullptr;
}

void ShowEditorStatus(UINT id) {
  CString text;
  text.LoadString(id);
  RuntimeHost().SetStatusPromptText(static_cast<const char *>(text), true);
}

// The first letter of each run of non-blank characters upper case, the
// rest lower case; characters before a run's first letter are left alone.
void CapitaliseWords(char *text, size_t length, bool oemText) {
  // Digits and signs ahead of the first letter do not use up the capital: "(heLLO wORLD" becomes
  // "(Hello World", and "1st" becomes "1St".
  const uint8_t *classes = CharClassTable();
  bool inWord = false, letterSeen = false;
  for (size_t i = 0; i < length; ++i) {
    const auto c = static_cast<uint8_t>(text[i]);
    if (classes[c] & kCharClassBlank) {
      inWord = letterSeen = false;
      continue;
    }
    if (!inWord) inWord = true;
    char windowsChar = static_cast<char>(c);
    // IsCharAlphaA judges a byte by the Windows character set, so OEM text is converted first. The
    // conversion works on a copy of the one byte; the text keeps its own value.
    if (oemText) OemToCharBuffA(&windowsChar, &windowsChar, 1);
    const bool alphabetic = IsCharAlphaA(windowsChar);
    if (!letterSeen && !alphabetic) continue;
    if (!letterSeen) {
      CharUpperBuffA(text + i, 1);
      letterSeen = true;
    } else {
      CharLowerBuffA(text + i, 1);
    }
  }
}

}  // namespace

// ---- the clipboard and undo -----------------------------------------------------------

void CScrivEditor::CopyToClipboard() { CopyToClipboard(AnsiMode() ? CF_TEXT : CF_OEMTEXT); }

void CScrivEditor::OnEditClear() {
  DeleteMarkedBlock();
  UpdateViews(false);
}

void CScrivEditor::OnEditCopy() { CopyToClipboard(); }

// The copy has to come first, because the marked block is what gets copied and the next call
// deletes it.
void CScrivEditor::OnEditCut() {
  CopyToClipboard();
  DeleteMarkedBlock();
  UpdateViews(false);
}

// The format follows the view's character set, the same choice CopyToClipboard makes. Windows
// converts between CF_TEXT and CF_OEMTEXT on request, so text copied in the other set can still be
// pasted.
void CScrivEditor::OnEditPaste() {
  PasteFromClipboard(AnsiMode() ? CF_TEXT : CF_OEMTEXT);
  UpdateViews(false);
}

void CScrivEditor::OnEditSelectAll() { SelectAll(true); }

void CScrivEditor::OnEditUndo() {
  edit_kernel::KernelUndo(Execute(), &View());
  UpdateViews(false);
}

void CScrivEditor::OnEditRedo() {
  edit_kernel::KernelRedo(Execute(), &View());
  UpdateViews(false);
}

// ---- moving --------------------------------------------------------------------------------------

void CScrivEditor::OnGoToLine() {
  CString caption, label;
  caption.LoadString(31234);
  label.LoadString(31235);
  CNumericDialog dialog(caption, label, 1, LineCount(), CursorLine(), 340, this);
  if (dialog.DoModal() == IDOK) GoTo(dialog.value, 1);
}

void CScrivEditor::OnTopOfText() { GoTo(1, 1); }

void CScrivEditor::OnEndOfText() {
  const int32_t last = LineCount();
  // Columns count from 1, so the length plus one is the place just behind the last character: a
  // last line of 12 characters puts the cursor in column 13. A text without lines leaves the
  // cursor where it is.
  if (last > 0) GoTo(last, GetLineLengthAt(last) + 1);
}

// The pair at the cursor: status 1 when the string found its partner.
static uint8_t RunMatchPair(CScrivEditor &view, bool forward, bool move) {
  edit_kernel::CommandString commands;
  // One command string serves both the jump and the enabling test. Without move, no-ops stand in
  // for the steps that clear the match and fix the screen position, and the last byte given to the
  // match operation is 0.
  commands.Op(move ? edit_kernel::kOpClearMatch : edit_kernel::kOpNop)
      .Op(edit_kernel::kOpMatchPair)
      .Byte(forward ? 1 : 0)
      .Byte(0)
      .Byte(move ? 1 : 0)
      .Op(move ? edit_kernel::kOpFixScreenPos : edit_kernel::kOpNop)
      .Return();
  // Without a kernel the answer is 0, which callers take as no partner: MatchBracket beeps and
  // OnUpdateMatch disables the item.
  if (!view.HasKernel()) return 0;
  // The status lies in bits 8 to 15 of the kernel's result, so 0x0100 yields 1.
  return static_cast<uint8_t>(view.Execute()(commands.Data(), &view.View()) >> 8);
}

void CScrivEditor::MatchBracket(bool forward) {
  if (RunMatchPair(*this, forward, true) == 1)
    UpdateViews(false);
  else
    ::MessageBeep(0);
}

// ---- case conversion and commenting --------------------------------------------------------

void CScrivEditor::OnConvertCase(UINT id) {
  // CanModify comes before any work because it does more than test: it shows the message for a
  // read-only view and announces the first modification to the owner.
  if (!CanModify() || !HasKernel()) return;
  const uint32_t length = edit_kernel::GetKernelTextLength(Execute(), &View());
  // 0xFFFFFFFF is treated as a failed length query. It must be turned away before the allocation
  // below, where adding 1 would wrap the size to 0.
  if (length == 0 || length == 0xFFFFFFFFu) return;
  // make_unique zeroes the array, so the extra byte starts out as the terminator behind the text.
  auto text = std::make_unique<char[]>(length + 1);
  if (!edit_kernel::GetKernelText(length, text.get(), Execute(), &View())) return;
  HCURSOR previous = ::SetCursor(::LoadCursorA(nullptr, IDC_WAIT));
  switch (id) {
    case kCmdUpperCase:
      CharUpperBuffA(text.get(), length);
      break;
    case kCmdLowerCase:
      CharLowerBuffA(text.get(), length);
      break;
    case kCmdCapitalise:
      CapitaliseWords(text.get(), length, !AnsiMode());
      break;
    case kCmdToOem:
      ConvertToInternalSet(text.get(), length);
      break;
    // The message map sends only ids 2076 to 2080 here, which leaves kCmdToAnsi for this case.
    default:
      ConvertToWindowsSet(text.get(), length);
      break;
  }
  ::SetCursor(previous);
  // The converted text is already in its own buffer, so the old block can go before the new text
  // takes its place.
  edit_kernel::ClearMatchAndDeleteBlock(Execute(), &View());
  InsertString(text.get());
  UpdateViews(false);
}

void CScrivEditor::OnCommentLines() { CommentRange(true); }
void CScrivEditor::OnUncommentLines() { CommentRange(false); }

// Works on whole lines from the block's first to its last, whatever columns the block starts and
// ends in; without a block at the cursor, on the cursor line alone.
void CScrivEditor::CommentRange(bool comment) {
  if (!HasKernel()) return;
  int32_t first = CursorLine(), last = first;
  if (IsCursorInBlock()) {
    const edit_kernel::BlockSpan span = edit_kernel::KernelOf(View()).GetBlockSpan();
    first = span.start.line;
    last = span.end.line;
  }
  // This is a reference into the kernel's status, so setting the bit below takes effect for the
  // commands that follow. The whole former value is kept, so a grouping bit that was already set
  // stays set afterwards.
  uint32_t &options = Status()->options;
  const uint32_t saved = options;
  options |= edit_kernel::kOptGroupUndo;
  edit_kernel::CommandString begin;
  begin.Op(edit_kernel::kOpBeginUndoGroup).Return();
  Run(begin);
  for (int32_t line = first; line <= last; ++line) {
    // Only a "//" in column 1 counts when uncommenting; an indented one is left alone. An empty
    // line or a single "/" compares unequal and is skipped too.
    if (!comment && LineText(line).compare(0, 2, "//") != 0) continue;
    edit_kernel::CommandString edit;
    // The command string takes column and then line, the reverse of the view's own GoTo.
    edit.GoTo(1, line);
    // The inserted text is spelled out byte by byte and closed by a zero. The other way, two
    // deletions at column 1 remove the two slashes, so "//x" becomes "x".
    if (comment)
      edit.Op(edit_kernel::kOpInsertInline).Byte('/').Byte('/').Byte(0);
    else
      edit.Op(edit_kernel::kOpDeleteChar).Op(edit_kernel::kOpDeleteChar);
    edit.Return();
    Run(edit);
  }
  if (comment) MarkRange(edit_kernel::BlockSpan{0, {1, first}, {3, last}}, edit_kernel::kBlockNonInclusive);
  // Runs while the grouping option is still set; the saved options go back only after it.
  edit_kernel::RunKernelEnd(Execute(), &View());
  options = saved;
  UpdateViews(false);
}

// ---- key macros ----------------------------------------------------------------------------------

void CScrivEditor::OnRecordKeyMacro() {
  edit_kernel::IDEKBDFrameAPIImpl *frame = EditorKeyboardFrame();
  if (!frame) return;
  // The same command starts and ends a recording, so the frame's state decides which.
  if (frame->Recording()) {
    frame->EndRecording();
    ShowEditorStatus(34271);
  } else {
    frame->BeginRecording();
    ShowEditorStatus(34270);
  }
}

void CScrivEditor::OnPlaybackKeyMacro() {
  edit_kernel::IDEKBDFrameAPIImpl *frame = EditorKeyboardFrame();
  if (!frame || !HasKernel()) return;
  if (frame->Recording()) {
    ShowEditorStatus(34274);
    return;
  }
  // Keys played back can reach this command again; returning here keeps one playback from starting
  // inside another.
  if (frame->PlayingBack()) return;
  if (frame->RecordedCount() == 0) {
    ShowEditorStatus(34275);
    return;
  }
  edit_kernel::BeginMacroUndoGroup(Execute(), &View());
  // The replayed keys may close the view and destroy this object with it, so the handle is kept in
  // a local that can be tested without touching a member.
  HWND window = m_hWnd;
  frame->PlayBack();
  MSG pending;
  while (::IsWindow(window) && ::PeekMessageA(&pending, window, 0, 0, PM_REMOVE)) {
  }
  // Once the window is gone, Execute() and View() may belong to a deleted object, so nothing after
  // this point may run.
  if (!::IsWindow(window)) return;
  edit_kernel::EndMacroUndoGroup(Execute(), &View());
  UpdateViews(false);
  ShowEditorStatus(34273);
}

// ---- help and the workspace's dialogs -----------------------------------------------------

void CScrivEditor::OnHelpOnText() {
  ULONG_PTR context = 140;
  // The command kind is 0 under the mask, so it has to be compared and cannot be tested as a bit.
  // Flags 0x900 (SQL with the help variant) give 408; 0x100 alone is still the command kind and
  // keeps 140.
  if (Kind() != kEditorKindCommand) context = (creationFlags_ & kEditorHelpVariant) ? 408 : 337;
  std::string keyword;
  if (IsCursorInBlock()) {
    const uint32_t length = edit_kernel::GetKernelTextLength(Execute(), &View());
    if (length > 0 && length != 0xFFFFFFFFu) {
      auto text = std::make_unique<char[]>(length + 1);
      if (edit_kernel::GetKernelText(length, text.get(), Execute(), &View())) keyword = text.get();
    }
    // Trims blanks and tabs at both ends: for "\tfor " begin is 1 and end is 3, which leaves
    // "for". A block of nothing but blanks ends up empty and gets the context page.
    const size_t begin = keyword.find_first_not_of(" \t");
    const size_t end = keyword.find_last_not_of(" \t");
    keyword = begin == std::string::npos ? std::string() : keyword.substr(begin, end - begin + 1);
  }
  CHintWeave &help = HintWeave();
  if (keyword.empty() || keyword.size() > 64) {
    help.Help(1, context);
    return;
  }
  // The help calls receive a bare pointer into keyword, so the string must stay unchanged until
  // the last of them returns.
  const auto data = reinterpret_cast<ULONG_PTR>(keyword.c_str());
  if (help.Help(4100, data)) {
    help.Help(4101, data);
    help.Help(4102, data);
  } else {
    help.Help(1, context);
  }
}

void CScrivEditor::OnEditorOptions() {
  EditorWorkspace().RunEditorOptions();
  ::SetFocus(m_hWnd);
}

// ---- enabling ------------------------------------------------------------------------------------

void CScrivEditor::OnUpdateNeedsModifiable(CCmdUI *pCmdUI) { pCmdUI->Enable(!IsReadOnly()); }

void CScrivEditor::OnUpdateNeedsLoadedText(CCmdUI *pCmdUI) { pCmdUI->Enable((stateFlags_ & kStateLoaded) != 0); }

void CScrivEditor::OnUpdateUndo(CCmdUI *pCmdUI) {
  // HasKernel() is tested first so that Status() is read only when there is a kernel.
  pCmdUI->Enable(!IsReadOnly() && HasKernel() && Status()->canUndo != 0);
}

void CScrivEditor::OnUpdateRedo(CCmdUI *pCmdUI) {
  pCmdUI->Enable(!IsReadOnly() && HasKernel() && Status()->canRedo != 0);
}

void CScrivEditor::OnUpdateModifiableBlock(CCmdUI *pCmdUI) { pCmdUI->Enable(!IsReadOnly() && IsCursorInBlock()); }

void CScrivEditor::OnUpdateNeedsBlock(CCmdUI *pCmdUI) { pCmdUI->Enable(IsCursorInBlock()); }

void CScrivEditor::OnUpdatePaste(CCmdUI *pCmdUI) { pCmdUI->Enable(!IsReadOnly() && IsClipboardTextAvailable()); }

void CScrivEditor::OnUpdateAlways(CCmdUI *pCmdUI) { pCmdUI->Enable(TRUE); }

void CScrivEditor::OnUpdateExecuteSelection(CCmdUI *pCmdUI) {
  bool any = false;
  if (HasKernel()) {
    if (IsCursorInBlock()) {
      // A block counts only when its length is known and not zero; without one, the cursor line
      // must hold at least one character.
      const uint32_t length = edit_kernel::GetKernelTextLength(Execute(), &View());
      any = length != 0 && length != 0xFFFFFFFFu;
    } else {
      any = GetLineLengthAt(CursorLine()) > 0;
    }
  }
  pCmdUI->Enable(any);
}

void CScrivEditor::OnUpdatePlayback(CCmdUI *pCmdUI) {
  edit_kernel::IDEKBDFrameAPIImpl *frame = EditorKeyboardFrame();
  // Recording and an empty macro disable the item here, while OnPlaybackKeyMacro answers them with
  // a status message when it is called directly.
  pCmdUI->Enable(!IsReadOnly() && frame && !frame->Recording() && frame->RecordedCount() > 0);
}

void CScrivEditor::OnUpdateMatch(CCmdUI *pCmdUI) {
  // One handler serves both directions, told apart by the command id, and asks for the match
  // without the move.
  pCmdUI->Enable(RunMatchPair(*this, pCmdUI->m_nID == kCmdMatchForward, false) == 1);
}

void CScrivEditor::OnUpdateSyntaxChecked(CCmdUI *pCmdUI) {
  pCmdUI->Enable(TRUE);
  pCmdUI->SetCheck(1);
}

// Quick forms come with the form designer, which this program does not have.
void CScrivEditor::OnUpdateQuickForm(CCmdUI *pCmdUI) {
  pCmdUI->Enable(FALSE);
  pCmdUI->SetCheck(0);
}

void CScrivEditor::OnUpdateEditorOptions(CCmdUI *pCmdUI) { pCmdUI->Enable(EditorWorkspace().EditorOptionsAvailable()); }

void CScrivEditor::OnUpdateRecordKeyMacro(CCmdUI *pCmdUI) {
  edit_kernel::IDEKBDFrameAPIImpl *frame = EditorKeyboardFrame();
  // The item's text is rebuilt only when a menu is being updated; for a toolbar button m_pMenu is
  // null and just the enabling below applies.
  if (pCmdUI->m_pMenu) {
    char item[256] = "";
    ::GetMenuStringA(pCmdUI->m_pMenu->m_hMenu, pCmdUI->m_nID, item, sizeof item, MF_BYCOMMAND);
    // The old text is read only for its shortcut part: from "Record\tF5" the "\tF5" is kept and
    // put behind the new wording. An item without a tab gets the new wording alone.
    const char *tab = std::strchr(item, '\t');
    CString text;
    text.LoadString(frame && frame->Recording() ? 34277 : 34276);
    std::string newText = static_cast<const char *>(text);
    if (tab) newText += tab;
    pCmdUI->SetText(newText.c_str());
  }
  pCmdUI->Enable(!IsReadOnly() && frame != nullptr);
}

void CScrivEditor::OnUpdatePositionPane(CCmdUI *pCmdUI) {
  // A view that does not show its position leaves the pane's text and state untouched.
  if (!showsPosition_) return;
  CString format;
  format.LoadString(30027);
  char text[64];
  // The format comes from string 30027 and must take a long for the line and then an int for the
  // column, in that order. Longer results are cut to 63 characters.
  std::snprintf(text, sizeof text, static_cast<const char *>(format), static_cast<long>(CursorLine()),
                CursorColumn());
  pCmdUI->SetText(text);
  pCmdUI->Enable(TRUE);
}

}  // namespace editor
