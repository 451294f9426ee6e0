// The code-editor view's text and the outside: loading a file (sharing the
// text of a view that shows it already, creating a missing one), loading a
// caller's stream, saving through the safe rewrite with the backup rule,
// the save question, inserting a file at the cursor and writing the block
// to a file, the view's error boxes, and printing through the print
// protocol of the class library.
#include <cstring>
#include <memory>
#include <string>

#include "data/engine/catalog.h"
#include "foundation/error_mappings.h"
#include "foundation/error_presenter.h"
#include "foundation/file_name.h"
#include "foundation/file_name_dialogs.h"
#include "foundation/file_name_manager.h"
#include "foundation/file_stream.h"
#include "foundation/file_types.h"
#include "foundation/prompts.h"
#include "foundation/recent_file_list.h"
#include "foundation/recent_file_settings.h"
#include "foundation/res_string.h"
#include "foundation/runtime_error.h"
#include "foundation/runtime_host.h"
#include "ide/editor/editor_text_io.h"
#include "ide/editor/kernel/command_string.h"
#include "ide/editor/kernel/kernel_opcodes.h"
#include "ide/editor/kernel/kernel_shortcuts.h"
#include "ide/editor/scriv_editor.h"
#include "platform/mfc/dc.h"
#include "platform/mfc/file.h"
#include "platform/mfc/print_dialog.h"
#include "platform/win32/kernel/file_info.h"
#include "platform/win32/kernel/file_management.h"
#include "platform/win32/nls/ansi_text.h"
#include "platform/win32/user/cursor.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/message_box.h"
#include "platform/win32/user/window_text.h"

namespace editor {

namespace {

// Moves text between a view's kernel store and files, caller streams and the printer. A load
// clears the view, shares another view's text or transfers a stream, and records in stateFlags_
// whether the file existed or had to be made. SaveText later reads those flags, with fileName_ and
// sourceStream_, to choose the target, the backup and whether to ask for a name, and changes them
// only after a successful write. Long lines are reported through lineTooLongHit_, which must be
// cleared before each transfer. Printing keeps its progress in printState_, which lives from
// BeginPrinting to EndPrinting.
constexpr UINT kIdTextNotRead = 20510;
constexpr UINT kIdTextTooLarge = 20512;
constexpr UINT kIdTextNotWritten = 20511;
constexpr UINT kIdSaveAsTitle = 33221;
constexpr UINT kIdInsertFileTitle = 33222;
constexpr UINT kIdWriteFileTitle = 33223;
constexpr UINT kIdUntitled = 20056;
constexpr UINT kReadDenyWrite = CFile::modeRead | CFile::shareDenyWrite;                          // 0x20
// No write bit is in this mode, as modeRead is 0: 0x1000 | 0x20 gives 0x1020, so the new file is
// made but its handle can only read.
constexpr UINT kCreateDenyWrite = CFile::modeCreate | CFile::shareDenyWrite;                      // 0x1020
constexpr UINT kCreateReadWrite = CFile::modeCreate | CFile::modeReadWrite;                       // 0x1002
constexpr uint16_t kEditorLineMarkBit = 0x1;
// The run-time error of memory that cannot be had.
constexpr int kErrorNoMemoryForPrinting = 107;

// A text the kernel's store cannot hold is named as too large; any other
// failure as not read.
UINT TextNotReadMessage(const KernelTransfer &transfer) {
  // The result is tested as a set of bits, so other bits beside the out-of-memory one do not
  // matter. Callers come here only after ruling out a line too long, which has its own warning.
  return transfer.result & edit_kernel::kResultOutOfMemory ? kIdTextTooLarge : kIdTextNotRead;
}

// The file types a view's file dialog offers, the first giving the default
// extension.
const int kEditorSqlTypes[] = {3};
const int kEditorProgramTypes[] = {12, 4, 6, 10, 19, 8};
const int kEditorTextTypes[] = {38, 12, 4, 6, 10, 19, 8, 3};

// The hourglass for the life of a scope.
class EditorWaitCursor {
 public:
  // IDC_WAIT is a shared system cursor, so the destructor only puts the previous cursor back and
  // destroys nothing.
  EditorWaitCursor() : previous_(SetCursor(LoadCursorA(nullptr, IDC_WAIT))) {}
  ~EditorWaitCursor() { SetCursor(previous_); }

 private:
  HCURSOR previous_;
};

// A null or empty name matches nothing, so views without a name are not taken for the same file.
// Only the spelling is compared, without case: BOTH.JS equals both.js, but a relative and a full
// path do not match.
bool SameEditorFileName(const char *a, const char *b) { return a && b && *a && strcasecmp(a, b) == 0; }

}  // namespace

// ---- boxes ------------------------------------------------------------------------------

int CScrivEditor::ShowEditorError(HWND parent, UINT style, const std::string &text, const std::string &text2,
                                  int errorNumber) {
  // With an error number the message is built from that number and text2, and text is not shown.
  // With 0 the two texts are simply joined, which is why callers pass a resource string followed
  // by the file name.
  const std::string message = errorNumber ? FormatErrorText(errorNumber, text2.c_str()) : text + text2;
  CString caption;
  GetDocumentTitle(caption);
  const int answer = OrvikMessageBox(parent ? parent : m_hWnd, message, static_cast<const char *>(caption), style, "", 0);
  if (m_hWnd) ::SetFocus(m_hWnd);
  return answer;
}

// Writes name only when the user has chosen a file; on false the caller's name is unchanged and
// the caller gives up its work.
bool CScrivEditor::AskFileName(bool open, UINT titleId, CString &name) {
  const int *types = kEditorTextTypes;
  int count = static_cast<int>(std::size(kEditorTextTypes));
  if (Kind() == kEditorKindSql) types = kEditorSqlTypes, count = static_cast<int>(std::size(kEditorSqlTypes));
  if (Kind() == kEditorKindProgram) types = kEditorProgramTypes, count = static_cast<int>(std::size(kEditorProgramTypes));
  const std::string title = LoadResString(titleId);
  // The first type decides the pattern: 3 for an SQL view, 12 for a program, 38 for the other
  // kinds. Reordering a table therefore changes what the dialog shows first.
  const std::string pattern = std::string("*") + GetFileTypeExtension(types[0]);
  CFileName chosen;
  // An untitled view holds a placeholder from the resources in fileName_, which must not be
  // proposed as a file name.
  const bool chose = FileNameDialogs().ShowFileDialog(chosen, (stateFlags_ & kStateUntitled) ? "" : fileName_,
                                                      title.c_str(), pattern.c_str(),
                                                      open ? kFileDialogOpen : kFileDialogSaveConfirm, types, count);
  if (m_hWnd) ::SetFocus(m_hWnd);
  if (!chose) return false;
  name = chosen.Text();
  return true;
}

// ---- loading ----------------------------------------------------------------------------

CScrivEditor::FileOpen CScrivEditor::OpenTextFileStream(const char *name, std::unique_ptr<IFileStream> &stream,
                                                        bool &readOnly) {
  auto file = std::make_unique<CFileStream>();
  readOnly = false;
  CFileException failure;
  if (file->Open(name, kReadDenyWrite, &failure)) {
    // Opening for reading also succeeds on a read-only file, so the attribute needs its own query.
    // INVALID_FILE_ATTRIBUTES has all bits set and would pass for read-only if it were not
    // excluded first.
    const DWORD attributes = GetFileAttributesA(name);
    readOnly = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY);
    stream = std::move(file);
    return FileOpen::kOpened;
  }
  // The same stream and exception objects serve the second attempt, so the box below tells why the
  // file could not be made, not why it could not be read.
  if (file->Open(name, kCreateDenyWrite, &failure)) {
    stream = std::move(file);
    return FileOpen::kCreated;
  }
  ShowEditorError(nullptr, MB_ICONSTOP, "", name, FileErrorToRuntimeError(failure.m_cause, kCreateDenyWrite));
  return FileOpen::kFailed;
}

// Joins the first other view that has a kernel and shows this name. On false nothing in this view
// has changed, and the caller goes on to read the file itself.
bool CScrivEditor::ShareTextOfView(const char *name) {
  for (CScrivEditor *other = FirstView(); other; other = other->NextView()) {
    if (other == this || !other->HasKernel() || !SameEditorFileName(other->fileName_, name)) continue;
    ShareKernelView(*other);
    fileName_ = name;
    // This view's old file flags go and the other view's are taken over. A second view of a file
    // made by the first thus also carries kStateFileCreated.
    stateFlags_ = (stateFlags_ & ~(kStateUntitled | kStateFileExisted | kStateFileCreated | kStateFileReadOnly)) |
                  (other->stateFlags_ & (kStateFileExisted | kStateFileCreated | kStateFileReadOnly));
    GetFileNameManager()->Register(name, 0);
    return true;
  }
  return false;
}

void CScrivEditor::AfterKernelLoad() {
  UpdateHorzScrollBar();
  UpdateVertScrollBar();
  UpdateViews(true);
}

void CScrivEditor::AfterLoad() {
  ClearModified();
  stateFlags_ &= ~kStateModificationAnnounced;
  NotifyOwner(kNotifyFileNameChanged);
  if (HasKernel()) SetLineValueBits(1, LineCount(), kEditorLineMarkBit, false);
  ProtectText();
  ChooseSyntax();
}

// Takes one of three ways: the text of another view, the file itself, or an untitled view for a
// null or empty name. The old text goes first, so a failed load leaves the view empty.
bool CScrivEditor::LoadFileOnce(const char *name) {
  ClearAll();
  bool ok = true;
  if (name && *name && ShareTextOfView(name)) {
    // The other view's text, as it stands.
  } else if (name && *name) {
    std::unique_ptr<IFileStream> stream;
    bool readOnly = false;
    const FileOpen opened = OpenTextFileStream(name, stream, readOnly);
    // The box has been shown already. Returning here leaves the name, the file flags and
    // kStateLoaded as they were.
    if (opened == FileOpen::kFailed) return false;
    stateFlags_ &= ~(kStateFileExisted | kStateFileCreated | kStateFileReadOnly);
    if (opened == FileOpen::kOpened) stateFlags_ |= kStateFileExisted | (readOnly ? kStateFileReadOnly : 0);
    else stateFlags_ |= kStateFileCreated;
    // A long line can be reported in the transfer or through this member, so it is cleared before
    // the load and both are checked after it.
    lineTooLongHit_ = false;
    KernelTransfer transfer;
    {
      // The inner block ends the hourglass before an error box can appear.
      EditorWaitCursor wait;
      transfer = LoadKernelText(*this, *stream);
    }
    AfterKernelLoad();
    ok = transfer.Succeeded() && !lineTooLongHit_;
    if (ok) {
      fileName_ = name;
      stateFlags_ &= ~kStateUntitled;
      GetFileNameManager()->Register(name, 0);
    } else {
      // Part of the file may have gone in before the failure; it must not stay as if it were the
      // whole text.
      ClearAll();
      if (!transfer.lineTooLong && !lineTooLongHit_)
        ShowEditorError(nullptr, MB_ICONSTOP, LoadResString(TextNotReadMessage(transfer)), name);
    }
    stream->Close();
  } else {
    stateFlags_ |= kStateUntitled;
    fileName_ = LoadResString(kIdUntitled);
  }
  // Set even when the transfer failed. For an untitled view SaveText uses it to choose between
  // asking for a name and dropping the changes.
  stateFlags_ |= kStateLoaded;
  if (ok) AfterLoad();
  if (ok && name && *name) BindToDesignForm(name);
  return ok;
}

// Makes one attempt with the line limit as it stands; LoadFileWithRetry is the way that raises it.
bool CScrivEditor::LoadFile(const char *name) { return LoadFileOnce(name); }

// Keeps the long-line warning quiet while the limit is raised and the file read again, then shows
// it once if the last attempt still failed on a line. In the tests a line of 2000 bytes loads this
// way, while one of 5000 ends in a warning that names 4096.
bool CScrivEditor::LoadFileWithRetry(const char *name) {
  const bool show = showLineTooLong_;
  showLineTooLong_ = false;
  lineTooLongHit_ = false;
  bool ok = false;
  LoadRaisingLineLimit(*this, [&] {
    KernelTransfer transfer;
    lineTooLongHit_ = false;
    ok = LoadFileOnce(name);
    // LoadFileOnce gives only a bool, so a transfer is made up for the retry: lineTooLong marks
    // the failure that a higher limit may cure.
    transfer.lineTooLong = !ok && lineTooLongHit_;
    transfer.status = ok ? 0 : 1;
    return transfer;
  });
  showLineTooLong_ = show;
  if (!ok && lineTooLongHit_) ShowLineTooLong();
  return ok;
}

// Shows no box for a failed load; the caller learns of it from the result alone. The steps inside
// the lambda may run more than once, so each attempt clears the text and resets its results.
bool CScrivEditor::LoadFromStream(IFileStream *stream, const char *name) {
  const bool show = showLineTooLong_;
  showLineTooLong_ = false;
  bool ok = false;
  LoadRaisingLineLimit(*this, [&] {
    ClearAll();
    KernelTransfer transfer;
    ok = false;
    if (name && *name && ShareTextOfView(name)) {
      ok = true;
      return transfer;
    }
    if (!stream) {
      transfer.result = 1;
      return transfer;
    }
    lineTooLongHit_ = false;
    try {
      // An earlier attempt has moved the position, and the caller may hand the stream over
      // part-way: a test seeks to 5 and still gets the whole text.
      stream->SeekToBegin();
    } catch (CFileException &) {
      transfer.result = 1;
      return transfer;
    }
    transfer = LoadKernelText(*this, *stream);
    transfer.lineTooLong = transfer.lineTooLong || lineTooLongHit_;
    ok = transfer.Succeeded();
    if (ok) {
      AfterKernelLoad();
      // The view keeps the bare pointer and does not own it. SaveText writes through it later, so
      // the caller must keep the stream alive as long as the view may save.
      sourceStream_ = stream;
      fileName_ = name && *name ? name : LoadResString(kIdUntitled);
    } else {
      ClearAll();
    }
    return transfer;
  });
  showLineTooLong_ = show;
  stateFlags_ &= ~(kStateUntitled | kStateLoaded);
  if (ok) AfterLoad();
  return ok;
}

// ---- saving -----------------------------------------------------------------------------

bool CScrivEditor::SaveText(bool saveAs) {
  // True means that nothing is left to save, not that something was written.
  if (!IsModified() && !saveAs) return true;
  if (stateFlags_ & kStateUntitled) {
    // An untitled view that was not marked as loaded has no file to go to, so its changes are
    // dropped and the save counts as done.
    if (!(stateFlags_ & kStateLoaded)) {
      ClearModified();
      stateFlags_ &= ~kStateModificationAnnounced;
      return true;
    }
    saveAs = true;
  }
  CString target = fileName_;
  if (saveAs) {
    // A view being destroyed opens no dialog; the save is refused instead.
    if (stateFlags_ & kStateDestroying) return false;
    if (!AskFileName(false, kIdSaveAsTitle, target)) return false;
  }
  // Save As onto the view's own name counts as the same file. An untitled view has no same file,
  // because its name is a placeholder.
  const bool sameFile = SameEditorFileName(target, fileName_) && !(stateFlags_ & kStateUntitled);
  int error = 0;
  bool createdBySave = false;
  if (sourceStream_ && !saveAs) {
    error = SaveKernelTextSafely(*this, *sourceStream_, (stateFlags_ & kStateFileExisted) != 0);
  } else {
    std::unique_ptr<IFileStream> stream;
    bool readOnly = false;
    const FileOpen opened = OpenTextFileStream(target, stream, readOnly);
    if (opened == FileOpen::kFailed) return false;
    // Save As to a missing other.txt gives kCreated with sameFile false, so this is true and a
    // failed save deletes the file. A file already made by this view's load is not counted as new
    // when it has to be made again.
    createdBySave = opened == FileOpen::kCreated && !(sameFile && (stateFlags_ & kStateFileCreated));
    // The backup is made only by the first save of a file that existed:
    // later saves of the same file keep that first backup.
    const bool keepBackup = sameFile ? (stateFlags_ & kStateFileExisted) != 0 : opened == FileOpen::kOpened;
    error = SaveKernelTextSafely(*this, *stream, keepBackup);
    // The handle shares reading only, so Windows would refuse the deletion below while it is open.
    stream->Close();
    if (error && createdBySave) ::DeleteFileA(target);
  }
  if (error) {
    ShowEditorError(nullptr, MB_ICONSTOP, "", static_cast<const char *>(target), error);
    // The first box gives the cause, the second says that the text was not written. Name, flags
    // and modified state are still untouched here, so the user can save again.
    ShowEditorError(nullptr, MB_ICONSTOP, LoadResString(kIdTextNotWritten), static_cast<const char *>(target));
    return false;
  }
  stateFlags_ = (stateFlags_ & ~(kStateUntitled | kStateFileExisted | kStateFileCreated)) | kStateSavedOnce;
  // The other views of the text now show a saved file too: none of them may
  // delete it as one made for the editing, nor back it up again.
  for (CScrivEditor *other = FirstView(); other; other = other->NextView())
    if (other != this && other->HasKernel() && other->Status() == Status() && SameEditorFileName(other->fileName_, target))
      other->stateFlags_ &= ~(kStateFileExisted | kStateFileCreated);
  ClearModified();
  stateFlags_ &= ~kStateModificationAnnounced;
  if (!Settings()->options.undoAfterSave && HasKernel()) edit_kernel::ClearKernelUndo(Execute(), &View());
  // The option word comes from the host again, but typing stays in the mode
  // the program is in.
  const uint32_t insert = HasKernel() ? Status()->options & edit_kernel::kOptInsert : 0;
  UnprotectText();
  if (HasKernel()) Status()->options = (Status()->options & ~edit_kernel::kOptInsert) | insert;
  // The old name must be released while fileName_ still holds it. Saving under the same name
  // releases and registers it again, which keeps the registrations balanced.
  if (!fileName_.IsEmpty()) GetFileNameManager()->Release(fileName_);
  fileName_ = target;
  GetFileNameManager()->Register(fileName_, 0);
  ChooseSyntax();
  NotifyOwner(kNotifyFileNameChanged);
  // These are the types that head the program and text dialogs; an SQL view is listed under 38 as
  // well.
  const int type = Kind() == kEditorKindProgram ? 12 : 38;
  AddRecentFile(GetRecentFileList(), fileName_, type, 3);
  const char *dot = std::strrchr(fileName_, '.');
  if (GetFileTypeFlagBit0(GetFileTypeFromExtension(dot))) NotifyFileSaved(static_cast<const char *>(fileName_), createdBySave, true);
  if (m_hWnd) ::SetFocus(m_hWnd);
  return true;
}

// True lets the caller go on, whether the text was saved, given up or needed no question; false
// holds it back.
bool CScrivEditor::AskToSave() {
  if (Kind() == kEditorKindCommand || !IsModified()) return true;
  // hostShort is 2 while two views show one text, so closing one loses nothing and no question is
  // asked. A view with a waiting caller does not take this way out.
  if (HasKernel() && Status()->hostShort != 1 && !(creationFlags_ & kEditorForWaitingCaller)) return true;
  // With a waiting caller, a text that has a name is saved without asking; an untitled one still
  // brings the question.
  if ((creationFlags_ & kEditorForWaitingCaller) && !(stateFlags_ & kStateUntitled)) return SaveText(false);
  const int answer = AskSaveChanges(static_cast<const char *>(fileName_),
                                    static_cast<const char *>(DocumentKindName()));
  if (m_hWnd) ::SetFocus(m_hWnd);
  // 2 stands for Yes and 3 for No; any other answer, such as Cancel, returns false.
  if (answer == 2) return SaveText(false);
  return answer == 3;
}

// ---- a file into the text, the block out to a file -----------------------------------------

void CScrivEditor::InsertFileAtCursor() {
  // Measures the file first, raises the limit if needed, and only then changes the text, so a
  // refused file leaves text and block as they were.
  if (!CanModify()) return;
  CString name;
  if (!AskFileName(true, kIdInsertFileTitle, name)) return;
  CFileStream stream;
  CFileException failure;
  if (!stream.Open(name, kReadDenyWrite, &failure)) {
    ShowEditorError(nullptr, MB_ICONSTOP, "", static_cast<const char *>(name),
                    FileErrorToRuntimeError(failure.m_cause, 0));
    return;
  }
  // The line limit is raised before anything goes in; a line that no
  // limit holds keeps the whole file out, so no line is ever cut.
  int32_t longest = 0;
  try {
    longest = LongestStreamLine(stream);
  } catch (CFileException &error) {
    stream.Close();
    ShowEditorError(nullptr, MB_ICONSTOP, "", static_cast<const char *>(name), FileErrorToRuntimeError(error.m_cause, 0));
    return;
  }
  if (!RaiseLineLimitToHold(*this, longest)) {
    stream.Close();
    // The warning names the longest line the editor takes at all.
    const int16_t limit = Status()->maxLineLength;
    // ShowLineTooLong takes the number it names from this field, so the field holds the greatest
    // limit just for the box and then gets its real value back.
    Status()->maxLineLength = kLongestEditorLine;
    ShowLineTooLong();
    Status()->maxLineLength = limit;
    return;
  }
  // The block goes before the undo group is opened, so its deletion is not part of the group that
  // holds the inserted file.
  if (IsCursorInBlock()) edit_kernel::ClearMatchAndDeleteBlock(Execute(), &View());
  edit_kernel::CommandString begin;
  begin.Op(edit_kernel::kOpBeginUndoGroup).Return();
  Run(begin);
  KernelTransfer transfer;
  {
    EditorWaitCursor wait;
    transfer = InsertKernelStream(*this, stream);
  }
  // Runs whatever the transfer gave, and before the undo below, which has to take back the
  // insertion as one step.
  edit_kernel::RunKernelEnd(Execute(), &View());
  if (transfer.lineTooLong) {
    // The file changed since it was measured: its cut line goes again.
    edit_kernel::KernelUndo(Execute(), &View());
    ShowLineTooLong();
  } else if (!transfer.Succeeded()) {
    ShowEditorError(nullptr, MB_ICONSTOP, LoadResString(TextNotReadMessage(transfer)), static_cast<const char *>(name));
  }
  stream.Close();
  AfterKernelLoad();
}

// Writes directly into the chosen file, without the twin and backup that SaveText uses, and leaves
// the view's name and modified state alone.
void CScrivEditor::WriteBlockToFile() {
  CString name;
  if (!AskFileName(false, kIdWriteFileTitle, name)) return;
  CFileStream stream;
  CFileException failure;
  if (!stream.Open(name, kCreateReadWrite, &failure)) {
    ShowEditorError(nullptr, MB_ICONSTOP, "", static_cast<const char *>(name),
                    FileErrorToRuntimeError(failure.m_cause, kCreateReadWrite));
    return;
  }
  const KernelTransfer transfer = WriteKernelText(*this, stream, IsCursorInBlock());
  if (!transfer.Succeeded())
    ShowEditorError(nullptr, MB_ICONSTOP, LoadResString(kIdTextNotWritten), static_cast<const char *>(name));
  stream.Close();
  // Refreshed after a failed write too, since opening may already have made the file.
  RuntimeHost().RefreshNavigator();
}

// ---- printing ---------------------------------------------------------------------------

BOOL CScrivEditor::OnPreparePrinting(CPrintInfo *pInfo) {
  // Must come before DoPreparePrinting, which shows the dialog: clearing the flag there lets the
  // user choose Selection.
  if (IsCursorInBlock()) pInfo->m_pPD->m_pd.Flags &= ~PD_NOSELECTION;
  return DoPreparePrinting(pInfo);
}

void CScrivEditor::BeginPrinting(CDC *pDC, CPrintInfo *) {
  printState_ = std::make_unique<EditorPrintState>();
  if (!BeginEditorPrinting(*this, pDC->GetSafeHdc(), *printState_)) {
    // With the state gone, OnPrepareDC and PrintPage treat the view as not printing.
    printState_.reset();
    RaiseError(kErrorNoMemoryForPrinting);
  }
}

void CScrivEditor::OnPrepareDC(CDC *pDC, CPrintInfo *pInfo) {
  // The job runs until the page that prints the last line; the pages are
  // not counted before.
  if (pInfo && printState_) {
    const bool selection = pInfo->m_pPD && pInfo->m_pPD->PrintSelection();
    // Two things end the job: the last line is already printed, or this page would hold no lines,
    // as with an empty text.
    if (printState_->lastPagePrinted ||
        EditorPageLines(*this, *printState_, static_cast<int>(pInfo->m_nCurPage), selection).Empty())
      pInfo->m_bContinuePrinting = FALSE;
  }
  // The print info is held back on purpose of the flag above: given one, CView sets
  // m_bContinuePrinting itself and stops a job of unknown length after page 1.
  CView::OnPrepareDC(pDC);
}

void CScrivEditor::PrintPage(CDC *pDC, CPrintInfo *pInfo) {
  if (!printState_ || !pInfo) return;
  // A view with a title of its own (the command window's) heads its pages
  // with it; a file editor's pages carry its window's title.
  char title[256] = "";
  // Room for 255 characters and the closing zero; a longer title is cut.
  if (m_hWnd) ::GetWindowTextA(m_hWnd, title, sizeof title);
  if (!*title && owner_ && owner_->m_hWnd) ::GetWindowTextA(owner_->m_hWnd, title, sizeof title);
  std::string heading = title;
  if (heading.empty()) {
    heading = static_cast<const char *>(fileName_);
    // Converts the copy in place, so fileName_ keeps its own characters.
    if (!AnsiMode()) ConvertToWindowsSet(heading.data(), heading.size());
  }
  const bool selection = pInfo->m_pPD && pInfo->m_pPD->PrintSelection();
  PrintEditorPage(*this, pDC->GetSafeHdc(), *printState_, static_cast<int>(pInfo->m_nCurPage), selection, heading);
}

void CScrivEditor::EndPrinting(CDC *, CPrintInfo *) {
  printState_.reset();
  EndEditorPrinting();
}

}  // namespace editor
