// The memo editor's documents: a text file shared by every editor and
// stream that opens its name, a memo field or a script value; opening,
// saving (with Save As), asking to save and closing, and the caption.
#include <algorithm>
#include <memory>

#include "controls/memo_edit.h"
#include "foundation/error_mappings.h"
#include "foundation/error_presenter.h"
#include "foundation/file_name.h"
#include "foundation/file_name_dialogs.h"
#include "foundation/file_stream.h"
#include "foundation/file_types.h"
#include "foundation/memo_file_stream.h"
#include "foundation/prompts.h"
#include "foundation/recent_file_list.h"
#include "foundation/recent_file_settings.h"
#include "foundation/res_string.h"
#include "foundation/runtime_error.h"
#include "foundation/runtime_host.h"
#include "foundation/var.h"
#include "foundation/var_file_stream.h"
#include "foundation/window_helpers.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/kernel/file_info.h"
#include "platform/win32/kernel/file_management.h"

namespace {

constexpr UINT kIdReadError = 20510;
constexpr UINT kIdWriteError = 20511;
constexpr UINT kIdUntitledTitle = 20056;
constexpr UINT kIdSaveAsTitle = 33221;
constexpr UINT kIdInsertFileTitle = 33222;
constexpr UINT kIdWriteFileTitle = 33223;
constexpr UINT kIdDocumentKind = 33240;
constexpr UINT kMemoHandIcon = 16;
// Told to the owner window when a document is attached to a windowed editor.
constexpr UINT kMemoDocumentAttached = 2898;
constexpr UINT kOpenReadDenyWrite = CFile::modeRead | CFile::shareDenyWrite;
constexpr UINT kCreateDenyWrite = CFile::modeCreate | CFile::modeReadWrite | CFile::shareDenyWrite;
constexpr UINT kCreateReadWrite = CFile::modeCreate | CFile::modeReadWrite;
constexpr int kTextFileType = 38;
constexpr const char *kMemoDocumentExtensions[] = {".txt", ".js", ".jfm", ".jcf", ".jrp", ".h", ".cc", ".sql"};

bool MemoFileExists(const char *name) { return GetFileAttributesA(name) != INVALID_FILE_ATTRIBUTES; }

// A file stream open on the name: the file when it exists, else a new one.
// Null with the run-time error number when it cannot be had.
std::unique_ptr<CFileStream> MemoOpenFileStream(const char *name, uint32_t *bufferFlags, bool *readOnly,
                                                int *error) {
  auto stream = std::make_unique<CFileStream>();
  CFileException failure;
  *readOnly = false;
  if (stream->Open(name, kOpenReadDenyWrite, &failure)) {
    // The stream opens for reading, so a read-only file gets this far too; its attribute is passed
    // on for the buffer to refuse edits.
    DWORD attributes = GetFileAttributesA(name);
    *readOnly = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY);
    *bufferFlags = kEdBufFileExisted;
    *error = 0;
    return stream;
  }
  // Only a file that is not there is created: an existing file that cannot
  // be opened is reported, never emptied.
  if (MemoFileExists(name)) {
    *error = FileErrorToRuntimeError(failure.m_cause, kOpenReadDenyWrite);
    return nullptr;
  }
  // The create attempt has its own exception, so the number reported is the cause of that failure
  // and not of the first open.
  CFileException createFailure;
  if (stream->Open(name, kCreateDenyWrite, &createFailure)) {
    *bufferFlags = kEdBufCreatedFile;
    *error = 0;
    return stream;
  }
  *error = FileErrorToRuntimeError(createFailure.m_cause, kCreateDenyWrite);
  return nullptr;
}

}  // namespace

CMEdit::~CMEdit() {
  // Set first: with this bit, Save shows no dialog and no message about a failed write.
  m_dwState |= kMemoClosing;
  LeaveEditorList();
  ReleaseDocumentName();
  DetachBuffer();
  // A font must not be deleted while it is selected in a DC, so the earlier one goes back before
  // the DC is deleted.
  if (m_hWindowMeasureDc) {
    ::SelectObject(m_hWindowMeasureDc, m_previousMeasureFont);
    ::DeleteDC(m_hWindowMeasureDc);
  }
}

// Returns 0 on success, else a run-time error number with the buffer untouched. On success the
// stream is handed over to the buffer, and the two origin flags are cleared first so that just one
// of them ends up set.
int CMEdit::OpenFileInto(const char *name, CEdBuffer *buffer) {
  uint32_t flags = 0;
  bool readOnly = false;
  int error = 0;
  std::unique_ptr<CFileStream> stream = MemoOpenFileStream(name, &flags, &readOnly, &error);
  if (!stream) return error;
  buffer->ClearFlags(kEdBufFileExisted | kEdBufCreatedFile);
  buffer->SetFlags(flags);
  if (readOnly) buffer->SetFlags(kEdBufReadOnly);
  buffer->SetStream(stream.release());
  return 0;
}

// The first editor to attach gives its options to the buffer; later ones take the buffer's, so
// editors of one document share read-only and word wrap. A read-only flag set by OpenFileInto is
// kept, as just word wrap is cleared before the options are applied.
void CMEdit::AttachBuffer(CEdBuffer *buffer) {
  m_pBuffer = buffer;
  buffer->AddRef(&m_caret);
  buffer->AddPosition(&m_top);
  if (!(buffer->GetFlags() & kEdBufSettingsApplied)) {
    buffer->ClearFlags(kEdBufWordWrap);
    if (m_dwOptions & kMemoOptionReadOnly) buffer->SetFlags(kEdBufReadOnly);
    if (m_dwOptions & kMemoOptionWordWrap) buffer->SetFlags(kEdBufWordWrap);
    buffer->SetFlags(kEdBufSettingsApplied);
  } else {
    // Copied bit for bit, so the two option bits must have the same values as the buffer's flags
    // for read-only and word wrap.
    m_dwOptions = buffer->GetFlags() & (kMemoOptionReadOnly | kMemoOptionWordWrap);
  }
  ResetView();
  if (m_hWnd) {
    RebuildRows(0, -1);
    if (CWnd *owner = Owner()) SendCommand(kMemoDocumentAttached, owner->m_hWnd);
  }
}

// Copies the document's options and saved state back to the editor, then withdraws its positions.
// Release comes last because it may drop the final reference; callers must not use the buffer
// afterwards unless something else holds it.
void CMEdit::DetachBuffer() {
  if (!m_pBuffer) return;
  CEdBuffer *buffer = m_pBuffer;
  m_pBuffer = nullptr;
  m_dwOptions = buffer->GetFlags() & (kMemoOptionReadOnly | kMemoOptionWordWrap);
  if (buffer->GetFlags() & kEdBufSaved) m_dwState |= kMemoSaved;
  buffer->RemovePosition(&m_anchor);
  buffer->RemovePosition(&m_undo);
  buffer->RemovePosition(&m_top);
  m_anchor.lineNumber = 0;
  m_undo.lineNumber = 0;
  buffer->Release(&m_caret);
}

void CMEdit::ResetView() {
  if (m_pBuffer) {
    ClearSelection();
    m_pBuffer->GetStartPos(&m_caret);
    m_pBuffer->GetStartPos(&m_top);
  }
  m_anchor.lineNumber = 0;
  m_undo.lineNumber = 0;
  m_top.column = -1;
}

// Line numbers start at 1, so 0 marks an unset anchor. An anchor at the caret's own place is set
// but selects nothing.
bool CMEdit::HasSelection() const {
  return m_anchor.lineNumber != 0 &&
         (m_anchor.lineNumber != m_caret.lineNumber || m_anchor.column != m_caret.column);
}

// Drops the undo step together with the selection, since Undo works from m_caret and would act on
// the wrong span once the caret has moved. Each position is unregistered before its line number
// becomes 0, as that number tells whether there is one to unregister.
void CMEdit::ClearSelection() {
  if (m_pBuffer && m_anchor.lineNumber) m_pBuffer->RemovePosition(&m_anchor);
  m_anchor.lineNumber = 0;
  m_highlightEnd = 0;
  if (m_pBuffer && m_undo.lineNumber) m_pBuffer->RemovePosition(&m_undo);
  m_undo.lineNumber = 0;
  m_undoText.clear();
  m_bHasUndoText = false;
}

void CMEdit::GoToLine(int32_t n) {
  if (!m_pBuffer) return;
  ClearSelection();
  m_caret.lineNumber = std::clamp(n, 1, m_pBuffer->GetLineCount() + 1);
  m_caret.line = m_pBuffer->GetLine(m_caret.lineNumber);
  m_caret.column = 0;
}

// BeginModify asks the buffer's flag, so this takes effect for the other editors that share the
// document as well.
void CMEdit::SetReadOnly(bool on) {
  m_dwOptions = on ? (m_dwOptions | kMemoOptionReadOnly) : (m_dwOptions & ~kMemoOptionReadOnly);
  if (!m_pBuffer) return;
  if (on)
    m_pBuffer->SetFlags(kEdBufReadOnly);
  else
    m_pBuffer->ClearFlags(kEdBufReadOnly);
}

void CMEdit::GetCaption(CString &out) const {
  std::string title = GetFileNamePart(static_cast<const char *>(m_strFileName));
  if (title.empty()) title = LoadResString(kIdUntitledTitle);
  std::string kind = LoadResString(kIdDocumentKind);
  out = FormatDocumentTitle(kind.c_str(), title.c_str());
}

int CMEdit::ShowDocumentMessage(HWND parent, UINT style, const char *text, const char *suffix, int error) const {
  std::string message = error ? FormatErrorText(error, suffix) : std::string(text ? text : "") + (suffix ? suffix : "");
  CString caption;
  GetCaption(caption);
  return OrvikMessageBox(parent, message, static_cast<const char *>(caption), style, "", 0);
}

int CMEdit::OpenFile(const char *name) {
  // The editor moves on to another document.
  ReleaseDocumentName();
  DetachBuffer();
  ResetView();
  CEdBuffer *buffer;
  if (name && *name) {
    // A document already open under this name is shared, unsaved edits included, instead of being
    // read again.
    buffer = CEdBuffer::FindByName(name);
    if (!buffer) {
      buffer = new CEdBuffer(name);
      if (int error = OpenFileInto(name, buffer)) {
        delete buffer;
        // The name is set just for the message, whose caption is built from m_strFileName. The
        // editor is then left with no name and no buffer.
        m_strFileName = name;
        ShowDocumentMessage(nullptr, kMemoHandIcon, "", name, error);
        m_strFileName.Empty();
        return 0;
      }
    }
    m_dwState &= ~kMemoUntitled;
    m_strFileName = name;
  } else {
    buffer = new CEdBuffer(nullptr);
    m_dwState |= kMemoUntitled;
    m_strFileName.Empty();
  }
  m_dwState |= kMemoFileDocument;
  AttachBuffer(buffer);
  buffer->ClearFlags(kEdBufMemoField);
  buffer->SetFlags(kEdBufTextFile);
  return LoadDocument();
}

int CMEdit::OpenValue(CVar &value, const char *name) {
  ReleaseDocumentName();
  DetachBuffer();
  ResetView();
  m_strFileName = name ? name : "";
  IFileStream *stream;
  uint32_t kind;
  if (CVar::Flags(value) & TF_MEMO) {
    auto memo = std::make_unique<CMemoFileStream>();
    CFileException failure;
    if (!memo->OpenOnField(value, CFile::modeReadWrite, &failure)) return 0;
    stream = memo.release();
    kind = kEdBufMemoField;
  } else {
    auto script = std::make_unique<CVarFileStream>();
    if (!script->OpenOnValue(value)) return 0;
    stream = script.release();
    kind = kEdBufScriptValue;
  }
  auto *buffer = new CEdBuffer(nullptr);
  buffer->SetStream(stream);
  m_dwState &= ~(kMemoUntitled | kMemoFileDocument);
  AttachBuffer(buffer);
  buffer->SetFlags(kind);
  return LoadDocument();
}

int CMEdit::LoadDocument() {
  if (!m_pBuffer) return 0;
  // A count of 1 means this editor alone holds the buffer, so its text is loaded now. With other
  // holders the text is there already, perhaps with edits that a reload would lose, so just caret
  // and top are set.
  if (m_pBuffer->GetRefCount() == 1) return ReloadView();
  m_pBuffer->GetStartPos(&m_caret);
  m_pBuffer->GetStartPos(&m_top);
  m_top.column = -1;
  return 1;
}

int CMEdit::ReloadView() {
  if (!m_pBuffer) return 0;
  ClearSelection();
  if (!m_pBuffer->Reload(&m_caret)) {
    ShowDocumentMessage(nullptr, kMemoHandIcon, LoadResString(kIdReadError), m_pBuffer->GetName(), 0);
    return 0;
  }
  m_pBuffer->GetStartPos(&m_top);
  m_top.column = -1;
  return 1;
}

void CMEdit::PlaceByLineNumbers(int32_t caretLine, int32_t caretColumn, int32_t topLine) {
  auto place = [this](EdPos &pos, int32_t line) {
    int32_t last = m_pBuffer->GetLineCount() + 1;
    pos.lineNumber = line < 1 ? 1 : (line > last ? last : line);
    pos.line = m_pBuffer->GetLine(pos.lineNumber);
  };
  place(m_caret, caretLine);
  m_caret.column = caretColumn > m_caret.line->length ? m_caret.line->length : caretColumn;
  place(m_top, topLine);
  m_top.column = -1;
}

// Moves the document to a new name in one of three ways. A shared document is copied into the
// named buffer; one held here alone gives its lines to a buffer already open under that name;
// otherwise the buffer keeps its text and gets a new stream and name. Null means failure, and the
// editor then still has its old buffer.
CEdBuffer *CMEdit::TakeSaveAsBuffer(const CString &name) {
  // Noted first, since AttachBuffer resets caret and top to the start.
  const int32_t caretLine = m_caret.lineNumber, caretColumn = m_caret.column, topLine = m_top.lineNumber;
  CEdBuffer *named = CEdBuffer::FindByName(name);
  if (m_pBuffer->GetRefCount() > 1) {
    // Others hold this document: they keep it, this editor goes on with a
    // copy under the new name.
    CEdBuffer *target = named;
    std::unique_ptr<CEdBuffer> fresh;
    if (!target) {
      fresh = std::make_unique<CEdBuffer>(name);
      if (int error = OpenFileInto(name, fresh.get())) {
        ShowDocumentMessage(nullptr, kMemoHandIcon, "", name, error);
        return nullptr;
      }
      target = fresh.get();
    }
    if (!target->CopyFrom(*m_pBuffer)) return nullptr;
    // Until here fresh frees the new buffer on failure; from now on the reference taken in
    // AttachBuffer holds it. For a buffer found by name, fresh is empty and this does nothing.
    fresh.release();
    DetachBuffer();
    AttachBuffer(target);
  } else if (named && named != m_pBuffer) {
    // The lines are taken before detaching, which may free the old buffer.
    named->TakeLines(*m_pBuffer);
    DetachBuffer();
    AttachBuffer(named);
  } else {
    // The new file is had before anything changes: a name that cannot be
    // opened leaves the document with its name, buffer and stream.
    uint32_t flags = 0;
    bool readOnly = false;
    int error = 0;
    std::unique_ptr<CFileStream> stream = MemoOpenFileStream(name, &flags, &readOnly, &error);
    if (!stream) {
      ShowDocumentMessage(nullptr, kMemoHandIcon, "", name, error);
      return nullptr;
    }
    m_pBuffer->ClearFlags(kEdBufFileExisted | kEdBufCreatedFile | kEdBufReadOnly);
    m_pBuffer->SetStream(stream.release());
    m_pBuffer->SetFlags(flags);
    m_pBuffer->SetName(name);
  }
  PlaceByLineNumbers(caretLine, caretColumn, topLine);
  return m_pBuffer;
}

// An unmodified document counts as saved unless Save As is asked for. An untitled text file is
// turned into a Save As; an untitled value has no file to go to, so its modified flag is cleared
// and nothing is written.
int CMEdit::Save(bool saveAs) {
  if (!m_pBuffer) return 0;
  if (!m_pBuffer->IsModified() && !saveAs) return 1;
  bool writeFile = true;
  if (m_dwState & kMemoUntitled) {
    if (m_dwState & kMemoFileDocument) {
      saveAs = true;
    } else {
      m_pBuffer->SetModified(0);
      writeFile = false;
    }
  }
  if (writeFile && saveAs) {
    if (m_dwState & kMemoClosing) return 0;
    int types[sizeof kMemoDocumentExtensions / sizeof *kMemoDocumentExtensions];
    int typeCount = 0;
    for (const char *extension : kMemoDocumentExtensions) types[typeCount++] = GetFileTypeFromExtension(extension);
    CFileName chosen;
    if (!FileNameDialogs().ShowFileDialog(chosen, m_strFileName, LoadResString(kIdSaveAsTitle), "*.txt",
                                          kFileDialogSaveConfirm, types, typeCount))
      return 0;
    CString name(static_cast<const char *>(chosen));
    if (!TakeSaveAsBuffer(name)) return 0;
    RegisterDocumentName(name);
    m_strFileName = name;
    m_dwState &= ~kMemoUntitled;
    // Text without edits must reach the new file too, so it counts as unsaved until Commit has
    // run.
    m_pBuffer->SetModified(1);
  }
  if (writeFile) {
    if (!m_pBuffer->Commit(&m_caret)) {
      if (!(m_dwState & kMemoClosing))
        ShowDocumentMessage(nullptr, kMemoHandIcon, LoadResString(kIdWriteError), m_pBuffer->GetName(), 0);
      return 0;
    }
    // Memo fields and script values skip this, as they are not files that a recent list could
    // open.
    if (m_pBuffer->GetFlags() & kEdBufTextFile) {
      if (RuntimeHost().IsAtCommandLevel()) AddRecentFile(GetRecentFileList(), m_strFileName, kTextFileType, 0);
      m_pBuffer->ClearFlags(kEdBufCreatedFile);
    }
  }
  m_dwState &= ~kMemoChanged;
  return 1;
}

int CMEdit::SaveIfModified() {
  if (!IsModified()) return 1;
  switch (AskSaveChanges(static_cast<const char *>(m_strFileName), LoadResString(kIdDocumentKind))) {
    case 2:
      return Save(false);
    case 3:
      // The edits stay in the buffer; clearing the flag just stops them from counting as unsaved.
      m_pBuffer->SetModified(0);
      return 1;
    default:
      // Cancel keeps the changes and the document.
      return 0;
  }
}

// Asks when this editor is the last holder; with others, the changes live on in the shared buffer.
// An untitled value is let go without a question. A 0, after Cancel or a failed save, means the
// editor was not detached.
int CMEdit::QueryCloseAndDetach() {
  const bool untitledValue = (m_dwState & kMemoUntitled) && !(m_dwState & kMemoFileDocument);
  if (IsModified() && !untitledValue && m_pBuffer->GetRefCount() == 1) {
    switch (AskSaveChanges(static_cast<const char *>(m_strFileName), LoadResString(kIdDocumentKind))) {
      case 2:
        if (!Save(false)) return 0;
        break;
      case 3:
        break;
      default:
        return 0;
    }
  }
  DetachBuffer();
  return 1;
}

int CMEdit::InsertFile() {
  // Tested before the dialog, so a read-only document is refused before a file is chosen.
  if (!m_pBuffer || !BeginModify()) return 0;
  CFileName chosen;
  int types[sizeof kMemoDocumentExtensions / sizeof *kMemoDocumentExtensions];
  int typeCount = 0;
  for (const char *extension : kMemoDocumentExtensions) types[typeCount++] = GetFileTypeFromExtension(extension);
  if (!FileNameDialogs().ShowFileDialog(chosen, "", LoadResString(kIdInsertFileTitle), "*.txt", kFileDialogOpen, types,
                                        typeCount))
    return 0;
  const char *name = chosen;
  CFileStream stream;
  CFileException failure;
  if (!stream.Open(name, kOpenReadDenyWrite, &failure)) {
    ShowDocumentMessage(nullptr, kMemoHandIcon, "", name, FileErrorToRuntimeError(failure.m_cause, kOpenReadDenyWrite));
    return 0;
  }
  // Comes after the file is open, so a file that cannot be opened leaves the selection in place.
  DeleteSelection();
  const int32_t firstLine = m_caret.lineNumber;
  const int32_t linesBefore = m_pBuffer->GetLineCount();
  const int read = m_pBuffer->ReadStream(&m_caret, &stream);
  if (m_pBuffer->GetLineCount() != linesBefore && (m_pBuffer->GetFlags() & kEdBufWordWrap)) {
    EdLine *first = m_pBuffer->GetLine(firstLine);
    int32_t from = firstLine > 1 && first && (first->prev->flags & kEdLineSoftBreak) ? firstLine - 1 : firstLine;
    WrapRange(from, m_caret.lineNumber + (m_caret.column > 0 ? 1 : 0));
  }
  // Tested after the wrap, so lines that came in before a read failure are wrapped too.
  if (!read) {
    ShowDocumentMessage(nullptr, kMemoHandIcon, LoadResString(kIdReadError), name, 0);
    return 0;
  }
  return 1;
}

// Exports the selection, or the whole text when there is none, and leaves the document's name,
// stream and modified flag as they were.
int CMEdit::WriteToFile() {
  if (!m_pBuffer) return 0;
  CFileName chosen;
  int types[sizeof kMemoDocumentExtensions / sizeof *kMemoDocumentExtensions];
  int typeCount = 0;
  for (const char *extension : kMemoDocumentExtensions) types[typeCount++] = GetFileTypeFromExtension(extension);
  if (!FileNameDialogs().ShowFileDialog(chosen, "", LoadResString(kIdWriteFileTitle), "*.txt", kFileDialogSaveConfirm,
                                        types, typeCount))
    return 0;
  const char *name = chosen;
  CFileStream stream;
  CFileException failure;
  if (!stream.Open(name, kCreateReadWrite, &failure)) {
    ShowDocumentMessage(nullptr, kMemoHandIcon, "", name, FileErrorToRuntimeError(failure.m_cause, kCreateReadWrite));
    return 0;
  }
  int written;
  if (HasSelection()) {
    const std::string text = SelectedText();
    try {
      written = stream.Write(text.data(), static_cast<UINT>(text.size())) == text.size() ? 1 : 0;
    } catch (CFileException &) {
      written = 0;
    }
  } else {
    EdPos from;
    m_pBuffer->GetStartPos(&from);
    written = m_pBuffer->WriteStream(&from, &stream);
  }
  try {
    // Closed by hand, because an error that shows up when the file is closed must still count as a
    // failed write.
    stream.Close();
  } catch (CFileException &) {
    written = 0;
  }
  if (!written) {
    ShowDocumentMessage(nullptr, kMemoHandIcon, LoadResString(kIdWriteError), name, 0);
    return 0;
  }
  return 1;
}
