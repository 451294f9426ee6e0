// The code-editor view's block drag and drop: dragging the marked block out
// (with the left button, or the right one and the drop menu), taking text
// dropped on the view (a move within one file deletes the block and inserts
// it in one undo group), and ".txt" files dropped from outside.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "foundation/file_types.h"
#include "foundation/frame_window_handles.h"
#include "foundation/runtime_error.h"
#include "ide/editor/editor_drag_source.h"
#include "ide/editor/kernel/command_string.h"
#include "ide/editor/kernel/edit_kernel.h"
#include "ide/editor/kernel/kernel_opcodes.h"
#include "ide/editor/kernel/kernel_shortcuts.h"
#include "ide/editor/scriv_editor.h"
#include "platform/mfc/file.h"
#include "platform/mfc/resource_handle.h"
#include "platform/win32/kernel/file_management.h"
#include "platform/win32/kernel/global_memory.h"
#include "platform/win32/user/caret.h"
#include "platform/win32/user/clipboard.h"
#include "platform/win32/user/cursor.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/menu.h"
#include "platform/win32/user/menu_loop.h"
#include "platform/win32/user/messages.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_procedure.h"

namespace editor {

using edit_kernel::CommandString;

namespace {

constexpr UINT kDropMenu = 2304;
constexpr UINT kDropMove = 4561;
constexpr UINT kDropCopy = 4562;
constexpr UINT kDropCancel = 4563;
// A move within one file overwrites this bookmark, so what it held before the drop is lost.
constexpr int16_t kDropBookmark = 9;
constexpr uint8_t kDroppedBlockType = edit_kernel::kBlockNonInclusive;
// Added while DoDragDrop runs, so a drop handled by a view on the same kernel status works under
// them too.
constexpr uint32_t kDragOptions = edit_kernel::kOptGroupUndo | edit_kernel::kOptPersistentBlocks;
constexpr int kDroppedFileType = 38;  // ".txt"

// The drag under way (one for the program, valid while DoDragDrop runs) and
// the drop being handled.
struct BlockDragState {
  // Null while no view of this program is dragging; the target tells its own file's block from
  // foreign text by it.
  CScrivEditor *source = nullptr;
  // Taken from the key state on entering a view, because the button is already up when the drop
  // arrives.
  bool rightButton = false;
  DROPEFFECT allowedEffects = DROPEFFECT_NONE;
  DROPEFFECT defaultEffect = DROPEFFECT_NONE;
  // Owned here between FetchDropText and ReleaseDropText.
  HGLOBAL droppedText = nullptr;
  uint8_t droppedType = kDroppedBlockType;
};
// Source and target meet in this record: a drop on a view of this program runs OnDropEx inside the
// source's DoDragDrop, before StartBlockDrag goes on.
BlockDragState blockDrag;

// The kernel's options for the life of a scope, with the cursor kept inside
// the text of a command window's view.
class DragOptionsScope {
 public:
  // A null status makes the scope do nothing. The padding bit is cleared after `add` is set, so a
  // command window never pads, whatever was added.
  DragOptionsScope(edit_kernel::KernelStatus *status, bool commandWindow, uint32_t add = 0)
      : status_(status), options_(status ? status->options : 0) {
    if (!status_) return;
    status_->options |= add;
    if (commandWindow) status_->options &= ~edit_kernel::kOptPadPastEnd;
  }
  ~DragOptionsScope() {
    // Puts the whole option word back, so an option changed by other code inside the scope is
    // undone as well; nested scopes must end in reverse order.
    if (status_) status_->options = options_;
  }

 private:
  edit_kernel::KernelStatus *status_;
  uint32_t options_;
};

// Null and empty names never match, so two views without a file name do not pass for the same
// file.
bool SameFileNameForDrop(const char *a, const char *b) { return a && b && *a && strcasecmp(a, b) == 0; }

DROPEFFECT EffectOfKeys(DWORD keyState) {
  // Both keys must be tested first, or Ctrl would turn the refusal into a copy. Shift alone moves,
  // like no key at all.
  if ((keyState & MK_SHIFT) && (keyState & MK_CONTROL)) return DROPEFFECT_NONE;
  return (keyState & MK_CONTROL) ? DROPEFFECT_COPY : DROPEFFECT_MOVE;
}

}  // namespace

CScrivEditor *CScrivEditor::DragSource() { return blockDrag.source; }

void CScrivEditor::ClearRightButtonDrag() { blockDrag.rightButton = false; }

// ---- the view as the source -----------------------------------------------------------

void CScrivEditor::DeleteBlockForMove() {
  if (!HasKernel()) return;
  edit_kernel::EditKernel &kernel = *static_cast<edit_kernel::EditKernel *>(Status());
  // Read before the deletion, while the block still exists to give its start. The caller opens the
  // undo group.
  const edit_kernel::BlockSpan span = kernel.GetBlockSpan();
  CommandString commands;
  // GoTo takes the column one higher than the span has it: a start column of 6 becomes 7.
  commands.Op(edit_kernel::kOpDeleteBlock).Byte(0).GoTo(static_cast<int16_t>(span.start.column + 1), span.start.line);
  commands.Op(edit_kernel::kOpFixScreenPos).Return();
  Run(commands);
}

void CScrivEditor::StartBlockDrag(int32_t line, int column) {
  HGLOBAL text = GetClipboardBlock();
  if (!text) return;
  // Receivers expect the Windows character set; InsertDropText converts back when the text lands
  // in a view that is not in ANSI mode.
  if (!AnsiMode()) {
    char *bytes = static_cast<char *>(GlobalLock(text));
    ConvertToWindowsSet(bytes, std::strlen(bytes));
    GlobalUnlock(text);
  }
  CScrivDataSource data(text);
  data.CacheGlobalData(CF_TEXT, text);
  // A second format carries the block type beside the plain text, so that a receiving view can
  // insert the block as the same type.
  if (const UINT typeFormat = BlockTypeFormat())
    if (HGLOBAL type = GetClipboardBlockType()) data.CacheGlobalData(static_cast<CLIPFORMAT>(typeFormat), type);
  // Only promised here: the file is made when a receiver asks for it, and not while overEditorView
  // is set.
  data.DelayRenderData(CF_HDROP);

  CScrivDataSource::overEditorView = true;
  // OnDropEx clears this when the target shows the same file. The target then deletes the block
  // itself, and a second deletion here would take out other text.
  sourceResponsible_ = 1;
  blockDrag.source = this;
  // Dragging over this view moves its cursor along with the mouse, so the old place must be kept.
  const edit_kernel::TextPos saved = kernelView_.cursor;
  // The lambda bounds the option scope: the kernel's own options are back before the cursor and
  // caret are set below.
  const DROPEFFECT effect = [&] {
    DragOptionsScope options(Status(), Kind() == kEditorKindCommand, kDragOptions);
    const DROPEFFECT done = data.DoDragDrop(DROPEFFECT_COPY | DROPEFFECT_MOVE);
    if (done == DROPEFFECT_COPY) {
      if (sourceResponsible_) GoToSavedPosition(saved.column, saved.line);
    } else if (done == DROPEFFECT_MOVE) {
      if (sourceResponsible_) {
        // The block went to another text, so its deletion gets an undo group in this file; the
        // insertion is undone separately over there.
        CommandString begin;
        begin.Op(edit_kernel::kOpBeginUndoGroup).Return();
        Run(begin);
        DeleteBlockForMove();
        edit_kernel::RunKernelEnd(Execute(), &View());
        UpdateViews(true);
      }
    } else {
      // No drop: a file made for a receiver that did not take it goes.
      if (!data.ScrapFileName().IsEmpty()) ::DeleteFileA(data.ScrapFileName());
      int32_t overLine = 0;
      int overColumn = 0;
      // With the left button released over the text the old cursor is not restored, since the
      // press position is set after the lambda.
      if (!blockDrag.rightButton && MousePosToText(GetMousePosition(), overLine, overColumn)) return done;
      GoToSavedPosition(saved.column, saved.line);
    }
    return done;
  }();
  // A left-button press released inside the text: the cursor goes where the
  // button was pressed, as for a click.
  if (effect == DROPEFFECT_NONE && !blockDrag.rightButton) {
    int32_t overLine = 0;
    int overColumn = 0;
    // This also follows a drop refused inside the block: pressed at column 5 and released at 6,
    // the cursor ends at 5.
    if (MousePosToText(GetMousePosition(), overLine, overColumn)) GoTo(line, column);
  }
  CScrivDataSource::overEditorView = false;
  blockDrag.source = nullptr;
  // The caret is placed relative to the first visible cell: cursor column 12 with left column 3
  // gives 9. It must be made again because OnDragOver destroyed it.
  caretColumn_ = kernelView_.cursor.column - kernelView_.leftColumn;
  caretRow_ = kernelView_.cursor.line - kernelView_.topLine;
  PlaceCaret(caretColumn_, caretRow_);
  if (m_hWnd) ::SetFocus(m_hWnd);
}

// ---- the view as the target -----------------------------------------------------------

bool CScrivEditor::DropPointToText(POINT point, int32_t &line, int &column) {
  // Without a kernel the outputs stay untouched; callers start them at 0 and take values below 1
  // as no position.
  if (!HasKernel()) return false;
  const bool inside = point.x >= left_ && point.x < right_ && point.y >= top_ && point.y < bottom_;
  // A point above the text counts as its top row. Line and column are filled in even when the
  // result is false, and the drag handlers use them regardless.
  line = PixelToRow(std::max<int>(point.y - top_, 0)).first;
  // Below the last line only where the cursor may go there.
  if (!(Status()->options & edit_kernel::kOptPadPastEnd)) line = std::min(line, std::max(LineCount(), 1));
  column = PixelToColumn(line, std::max<int>(point.x - left_, 0));
  return inside;
}

DROPEFFECT CScrivEditor::OnDragEnter(COleDataObject *pDataObject, DWORD dwKeyState, CPoint point) {
  CScrivDataSource::overEditorView = true;
  blockDrag.rightButton = (dwKeyState & MK_RBUTTON) != 0;
  // Asked once on entry; OnDragOver relies on the answer for the later mouse moves.
  textOffered_ = pDataObject->IsDataAvailable(CF_TEXT) ? 1 : 0;
  return OnDragOver(pDataObject, dwKeyState, point);
}

DROPEFFECT CScrivEditor::OnDragOver(COleDataObject *, DWORD dwKeyState, CPoint point) {
  DROPEFFECT effect = EffectOfKeys(dwKeyState);
  // Must come before DropPointToText, which reads the padding option to decide whether a line
  // below the text is allowed.
  DragOptionsScope options(Status(), Kind() == kEditorKindCommand);
  ::HideCaret(m_hWnd);
  ::DestroyCaret();
  int32_t line = 0;
  int column = 0;
  DropPointToText(point, line, column);
  if (line < 1 || column < 1) return DROPEFFECT_NONE;
  // The cursor follows the mouse to show where the text would land.
  GoTo(line, column);
  // Over the source view no caret is shown during the drag; StartBlockDrag puts it back at the
  // end.
  if (blockDrag.source != this)
    PlaceCaret(kernelView_.cursor.column - kernelView_.leftColumn, kernelView_.cursor.line - kernelView_.topLine);
  if (!textOffered_) effect = DROPEFFECT_NONE;
  return effect;
}

void CScrivEditor::OnDragLeave() {
  ::HideCaret(m_hWnd);
  ::DestroyCaret();
  CScrivDataSource::overEditorView = false;
  blockDrag.rightButton = false;
}

DROPEFFECT CScrivEditor::OnDropEx(COleDataObject *pDataObject, DROPEFFECT dropDefault, DROPEFFECT dropList,
                                  CPoint point) {
  blockDrag.allowedEffects = dropList;
  int32_t line = 0;
  int column = 0;
  DropPointToText(point, line, column);
  DragOptionsScope options(Status(), Kind() == kEditorKindCommand);
  DROPEFFECT effect = dropDefault;
  if (line < 1 || column < 1) {
    effect = DROPEFFECT_NONE;
  } else {
    // InsertDropText takes no position: the cursor set here is the insertion point.
    GoTo(line, column);
    if (!pDataObject->IsDataAvailable(CF_TEXT)) effect = DROPEFFECT_NONE;
  }
  ::HideCaret(m_hWnd);
  ::DestroyCaret();
  CScrivEditor *source = blockDrag.source;
  const bool sameFile = source && (source == this || SameFileNameForDrop(source->fileName_, fileName_));
  if (effect != DROPEFFECT_NONE) {
    if (sameFile) {
      // Tells the waiting StartBlockDrag to leave block and cursor alone, as this drop handles
      // both.
      source->sourceResponsible_ = 0;
      if (IsInMarkedBlock(line, column)) effect = DROPEFFECT_NONE;
    }
    if (effect != DROPEFFECT_NONE && FetchDropText(pDataObject)) {
      blockDrag.defaultEffect = dropDefault;
      // The drop menu may change the effect, and the source acts on the one returned.
      effect = InsertDropText(sameFile, effect);
      ReleaseDropText();
    }
  }
  return effect;
}

bool CScrivEditor::FetchDropText(COleDataObject *data) {
  ReleaseDropText();
  // Reset for each drop, so that data without a type does not inherit the type of the drop before.
  blockDrag.droppedType = kDroppedBlockType;
  if (HGLOBAL text = data->GetGlobalData(CF_TEXT)) {
    blockDrag.droppedText = text;
    if (const UINT typeFormat = BlockTypeFormat())
      if (HGLOBAL type = data->GetGlobalData(static_cast<CLIPFORMAT>(typeFormat))) {
        blockDrag.droppedType = *static_cast<const uint8_t *>(GlobalLock(type));
        GlobalUnlock(type);
        GlobalFree(type);
      }
    return true;
  }
  // Some sources offer the text only as a stream; it is copied into a memory block so that the
  // insertion has one form to handle.
  std::unique_ptr<CFile> stream(data->GetFileData(CF_TEXT));
  if (!stream) return false;
  try {
    const ULONGLONG length = stream->GetLength();
    // GHND zeroes the memory and the extra byte becomes the terminator: 10 bytes of text get a
    // block of at least 11.
    HGLOBAL block = GlobalAlloc(GHND, static_cast<SIZE_T>(length) + 1);
    if (!block) return false;
    const UINT got = stream->Read(GlobalLock(block), static_cast<UINT>(length));
    GlobalUnlock(block);
    if (got != length) {
      GlobalFree(block);
      return false;
    }
    blockDrag.droppedText = block;
  } catch (CFileException &failure) {
    ShowErrorMessage(2, failure.m_strFileName, nullptr);
    return false;
  }
  return blockDrag.droppedText != nullptr;
}

void CScrivEditor::ReleaseDropText() {
  if (blockDrag.droppedText) GlobalFree(blockDrag.droppedText);
  blockDrag.droppedText = nullptr;
}

DROPEFFECT CScrivEditor::InsertDropText(bool sameFile, DROPEFFECT effect) {
  // The menu's answer replaces the effect from the keys; without a menu or a choice, nothing is
  // dropped.
  if (blockDrag.rightButton) {
    effect = DROPEFFECT_NONE;
    if (HMENU menu = ::LoadMenuA(AfxGetResourceHandle(), MAKEINTRESOURCEA(kDropMenu))) {
      HMENU popup = ::GetSubMenu(menu, 0);
      // The items the drop allows, the default effect's one as the default.
      for (int position = 0; popup && position < ::GetMenuItemCount(popup); ++position) {
        const UINT id = ::GetMenuItemID(popup, position);
        const DROPEFFECT itemEffect = id == kDropMove ? DROPEFFECT_MOVE : id == kDropCopy ? DROPEFFECT_COPY : 0;
        if (!itemEffect) continue;
        ::EnableMenuItem(popup, id, (blockDrag.allowedEffects & itemEffect) ? MF_ENABLED : MF_GRAYED);
        // TRUE makes the argument a position, while EnableMenuItem above finds its item by id.
        if (blockDrag.defaultEffect & itemEffect) ::SetMenuDefaultItem(popup, static_cast<UINT>(position), TRUE);
      }
      POINT at{};
      ::GetCursorPos(&at);
      // TPM_RETURNCMD returns the chosen id instead of sending a command; 0 means the menu was
      // dismissed.
      const UINT chosen = popup ? static_cast<UINT>(::TrackPopupMenu(popup, TPM_RETURNCMD | TPM_RIGHTBUTTON, at.x, at.y,
                                                                     0, GetFrameWindow(), nullptr))
                                : 0;
      ::DestroyMenu(menu);
      effect = chosen == kDropMove ? DROPEFFECT_MOVE : chosen == kDropCopy ? DROPEFFECT_COPY : DROPEFFECT_NONE;
    }
  }
  if (effect != DROPEFFECT_COPY && effect != DROPEFFECT_MOVE) return DROPEFFECT_NONE;

  CommandString begin;
  begin.Op(edit_kernel::kOpBeginUndoGroup).Return();
  if (effect == DROPEFFECT_MOVE && sameFile && blockDrag.source) {
    // The deletion can shift the drop point, so it is marked first and found again through the
    // bookmark. The numbers are kept for a drop below the last line, where the line is computed
    // instead.
    const edit_kernel::TextPos drop = kernelView_.cursor;
    const int32_t linesBefore = LineCount();
    // Opened before the deletion, so that deletion, blank and insertion are taken back by one
    // undo.
    Run(begin);
    CommandString mark;
    mark.Op(edit_kernel::kOpSetMark).Short(kDropBookmark).Return();
    Run(mark);
    blockDrag.source->DeleteBlockForMove();
    CommandString back;
    back.Op(edit_kernel::kOpMoveToMark).Short(kDropBookmark).Return();
    Run(back);
    // Below the last line the drop keeps its distance from the shortened text.
    const int32_t line = linesBefore < drop.line ? drop.line + (LineCount() - linesBefore) : kernelView_.cursor.line;
    GoToSavedPosition(drop.column, line);
    const int32_t cursorLine = kernelView_.cursor.line;
    const int length = cursorLine <= LineCount() ? GetLineLengthAt(cursorLine) : 0;
    bool blank = cursorLine > LineCount() || length * GetTabSize() < 1;
    if (!blank) {
      std::unique_ptr<char[]> text = CopyLineText(cursorLine, static_cast<int16_t>(length));
      int expanded = 0;
      // Counts screen columns, with a tab running to the next tab stop: at tab size 4, "a", tab,
      // "b" gives 1, 4, 5.
      for (int i = 0; text && i < length; ++i)
        expanded = text[i] == '\t' ? (expanded / GetTabSize() + 1) * GetTabSize() : expanded + 1;
      // "abc" is 3 wide, so a drop at column 4 is past its end and "word" becomes "abc word"; at
      // column 3 no blank is added.
      blank = expanded < kernelView_.cursor.column;
    }
    if (blank) CScrivEditWindow::InsertString(" ");
  } else {
    // For a copy, or text from elsewhere, nothing is deleted here and the cursor already stands at
    // the drop point.
    Run(begin);
  }
  if (!AnsiMode()) {
    // Text from elsewhere need not be terminated inside its block.
    char *bytes = static_cast<char *>(GlobalLock(blockDrag.droppedText));
    ConvertToInternalSet(bytes, strnlen(bytes, GlobalSize(blockDrag.droppedText)));
    GlobalUnlock(blockDrag.droppedText);
  }
  InsertGlobalText(blockDrag.droppedText, blockDrag.droppedType);
  edit_kernel::EditKernel &kernel = *static_cast<edit_kernel::EditKernel *>(Status());
  if (kernel.BlockMarked()) {
    edit_kernel::BlockSpan span = kernel.GetBlockSpan();
    // The span is brought to column positions before the inserted block is marked again with the
    // kernel's current block type.
    if (!span.isColumn) span = kernel.SpanToColumns(span);
    MarkRange(span, edit_kernel::GetKernelBlockType(Execute(), &View()));
  }
  return effect;
}

// ---- files dropped from outside ---------------------------------------------------------

bool CScrivEditor::InsertDroppedFile(HDROP drop) {
  char name[261] = "";
  // Only the first file of the drop is looked at. False tells the caller that nothing was
  // inserted.
  if (!DragQueryFileA(drop, 0, name, sizeof name)) return false;
  if (GetFileTypeFromExtension(std::strrchr(name, '.')) != kDroppedFileType) return false;
  CFile file;
  if (!file.Open(name, CFile::modeRead | CFile::shareDenyNone, nullptr)) return false;
  HGLOBAL block = nullptr;
  try {
    const ULONGLONG length = file.GetLength();
    block = GlobalAlloc(GHND, static_cast<SIZE_T>(length) + 1);
    if (!block) return false;
    const UINT got = file.Read(GlobalLock(block), static_cast<UINT>(length));
    GlobalUnlock(block);
    if (got != length) {
      GlobalFree(block);
      return false;
    }
  } catch (CFileException &) {
    // The block is declared outside the try so that a failed read can still free it here.
    if (block) GlobalFree(block);
    return false;
  }
  if (!AnsiMode()) {
    char *bytes = static_cast<char *>(GlobalLock(block));
    ConvertToInternalSet(bytes, strnlen(bytes, GlobalSize(block)));
    GlobalUnlock(block);
  }
  {
    // The braces end this scope, and restore the options, once the insertion is done.
    DragOptionsScope options(Status(), false, edit_kernel::kOptGroupUndo);
    CommandString begin;
    begin.Op(edit_kernel::kOpBeginUndoGroup).Return();
    Run(begin);
    InsertGlobalText(block, kDroppedBlockType);
    edit_kernel::RunKernelEnd(Execute(), &View());
    UpdateViews(true);
  }
  GlobalFree(block);
  return true;
}

void CScrivEditor::OnRightButtonDown(UINT flags, POINT point) {
  blockDrag.rightButton = true;
  const int32_t line = PixelToRow(point.y - top_).first;
  const int column = PixelToColumn(line, point.x - left_);
  // Outside the block there is nothing to drag, and the press gets the window's default handling.
  if (!IsInMarkedBlock(line, column)) {
    ::DefWindowProcA(m_hWnd, WM_RBUTTONDOWN, flags, MAKELPARAM(point.x, point.y));
    return;
  }
  StartBlockDrag(line, column);
  // StartBlockDrag returns only when the drag is over, so this is the release point. Pressed at x
  // 100, a release at 100 or 101 counts as the same place, and the press and release are then
  // replayed.
  const POINT now = GetMousePosition();
  // Released where it was pressed: no drag, the window's context menu.
  if (point.x >= now.x - 1 && point.x < now.x + 1 && point.y >= now.y - 1 && point.y < now.y + 1) {
    ::DefWindowProcA(m_hWnd, WM_RBUTTONDOWN, flags, MAKELPARAM(point.x, point.y));
    ::DefWindowProcA(m_hWnd, WM_RBUTTONUP, flags & ~MK_RBUTTON, MAKELPARAM(point.x, point.y));
  }
}

}  // namespace editor
