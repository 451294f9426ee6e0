// The code-editor view's commands that reach beyond the text: opening the
// file named under the cursor, running and compiling the view's file,
// running the marked text or the cursor line as a command, and closing.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "foundation/editor_services.h"
#include "foundation/file_name.h"
#include "foundation/file_name_manager.h"
#include "foundation/file_name_resolution.h"
#include "foundation/file_types.h"
#include "foundation/full_path.h"
#include "foundation/locale.h"
#include "foundation/message_format.h"
#include "foundation/runtime_host.h"
#include "foundation/source_string.h"
#include "ide/editor/editor_workspace.h"
#include "ide/editor/kernel/kernel_shortcuts.h"
#include "ide/editor/scriv_editor.h"
#include "platform/mfc/exception.h"
#include "platform/mfc/menu.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/menu.h"
#include "platform/win32/user/window.h"
#include "script/compiler/preprocessor.h"

namespace editor {

namespace {

constexpr UINT kEditorRunProgramFormat = 35150;
// The file types the open-file-under-cursor command falls back on.
constexpr int kUnknownTypeUnderCursor = 41;
constexpr int kHeaderTypeUnderCursor = 19;
constexpr int kOpenUnderCursorForEditing = 3;
// A name longer than this that the include search did not find is shown cut.
constexpr size_t kShownNameLength = 31;
constexpr size_t kLongestNameUnderCursor = 260;

std::string fileUnderCursor;
bool fileUnderCursorFound = false;

// Where a word ends for the open-file-under-cursor command.
int IsFileNameCharacter(int c, void *) {
  return c != 0 && !std::strchr("\t\n\r'[]{}*|<>?\"", c);
}

std::string TrimNameUnderCursor(const std::string &text) {
  const size_t begin = text.find_first_not_of(" \t");
  if (begin == std::string::npos) return {};
  return text.substr(begin, text.find_last_not_of(" \t") - begin + 1);
}

}  // namespace

const std::string &CScrivEditor::FileUnderCursor() { return fileUnderCursor; }
bool CScrivEditor::FileUnderCursorFoundByInclude() { return fileUnderCursorFound; }

std::string CScrivEditor::FindFileUnderCursor(bool &foundByInclude) {
  foundByInclude = false;
  if (!HasKernel() || GetLineLengthAt(CursorLine()) == 0) return {};
  char word[kLongestNameUnderCursor + 1] = "";
  GetSelectionOrWord(word, sizeof word, &IsFileNameCharacter, nullptr);
  std::string name = word;
  if (name.empty()) return {};
  if (name[0] != '/' && name[0] != '\\' && (name.size() < 2 || (name[1] != '/' && name[1] != '\\'))) {
    const std::string trimmed = TrimNameUnderCursor(name);
    if (trimmed.empty()) return {};
    try {
      CFileName full;
      MakeFullPath(full, trimmed.c_str());
      std::string found;
      if (FindIncludeFile(full.Text(), found)) {
        name = found;
        foundByInclude = true;
      } else {
        CFileName normalized;
        NormalizeFileName(normalized, 0, full.Text(), kResolveQuiet);
        name = *normalized.Text() ? normalized.Text() : trimmed;
      }
    } catch (const CException &) {
      name = trimmed;  // a name the system cannot complete is offered as written
    }
  }
  if (!AnsiMode()) {
    std::vector<char> converted(name.begin(), name.end());
    ConvertToWindowsSet(converted.data(), converted.size());
    name.assign(converted.begin(), converted.end());
  }
  return name;
}

std::string MenuTextForFileUnderCursor(const std::string &itemText, const std::string &name, bool foundByInclude) {
  const size_t quote = itemText.find('"');
  const char *slash = std::max(std::strrchr(name.c_str(), '\\'), std::strrchr(name.c_str(), '/'));
  std::string shown = slash ? slash + 1 : name;
  if (shown.size() > kShownNameLength && !foundByInclude) shown = shown.substr(0, kShownNameLength) + "...";
  return itemText.substr(0, quote) + "\"" + shown + "\"";
}

void CScrivEditor::OnUpdateOpenFileUnderCursor(CCmdUI *pCmdUI) {
  fileUnderCursor.clear();
  fileUnderCursorFound = false;
  char item[512] = "";
  if (pCmdUI->m_pMenu)
    ::GetMenuStringA(pCmdUI->m_pMenu->m_hMenu, pCmdUI->m_nID, item, sizeof item, MF_BYCOMMAND);
  const std::string itemText = item;
  if (itemText.find('"') != std::string::npos) {
    fileUnderCursor = FindFileUnderCursor(fileUnderCursorFound);
    if (!fileUnderCursor.empty())
      pCmdUI->SetText(MenuTextForFileUnderCursor(itemText, fileUnderCursor, fileUnderCursorFound).c_str());
  }
  pCmdUI->Enable(!fileUnderCursor.empty() && EditorWorkspace().OpenFileByTypeAvailable());
}

void CScrivEditor::OnOpenFileUnderCursor() {
  if (fileUnderCursor.empty()) return;
  const std::string name = fileUnderCursor;
  int type = GetFileTypeFromExtension(FindFileExtensionOrNull(name.c_str()));
  if (type == kUnknownTypeUnderCursor || type <= 0) type = kHeaderTypeUnderCursor;
  HWND window = m_hWnd;
  EditorWorkspace().OpenFileByType(type, kOpenUnderCursorForEditing, name.c_str());
  if (::IsWindow(window)) ::SetFocus(window);
}

// ---- running and compiling ----------------------------------------------------------------

bool CScrivEditor::SaveBeforeRun() {
  // Saving replaces the source and deletes its compiled twin, from which a
  // copy the script machine still holds reads its code: the copy goes first,
  // so that the run or compile works on the saved text.
  if (!(stateFlags_ & kStateUntitled) && !fileName_.IsEmpty()) RuntimeHost().UnloadProgramFile(fileName_);
  // Saving is the save command's: afterwards a saved text is unmodified.
  HWND window = m_hWnd;
  SendMessage(WM_COMMAND, kCmdSaveFile, 0);
  return ::IsWindow(window) && !IsModified() && !(stateFlags_ & kStateUntitled) && !fileName_.IsEmpty();
}

void CScrivEditor::OnRunProgram() {
  if (creationFlags_ & kEditorForWaitingCaller) {
    SendMessage(WM_COMMAND, kCmdCloseWithSave, 0);
    return;
  }
  if (!SaveBeforeRun()) return;
  const std::string name = EscapeSourceString(static_cast<const char *>(fileName_));
  EditorCommands().ExecuteCommand(FormatResourceText(kEditorRunProgramFormat, name.c_str()));
}

void CScrivEditor::OnCompileProgram() {
  if (!SaveBeforeRun()) return;
  const std::string name = static_cast<const char *>(fileName_);
  // A registered name counts as in use, which would keep the compile from
  // the file; it is registered again however the compile ends.
  IFileNameManager *registry = GetFileNameManager();
  const bool held = registry->IsRegistered(name.c_str()) && registry->Release(name.c_str());
  EnableWindow(FALSE);
  HWND window = m_hWnd;
  CompileFile(EscapeSourceString(name));
  if (::IsWindow(window)) EnableWindow(TRUE);
  if (held) registry->Register(name.c_str(), 0);
}

void CScrivEditor::CompileFile(const std::string &escapedName) {
  EditorCommands().ExecuteCommand("_sys.scripts.compile(\"" + escapedName + "\")");
}

void CScrivEditor::OnExecuteSelection() {
  if (!HasKernel()) return;
  std::string command;
  if (IsCursorInBlock()) {
    const uint32_t length = edit_kernel::GetKernelTextLength(Execute(), &View());
    if (length == 0 || length == 0xFFFFFFFFu) return;
    auto text = std::make_unique<char[]>(length + 1);
    if (!edit_kernel::GetKernelText(length, text.get(), Execute(), &View())) return;
    command = text.get();
  } else {
    command = LineText(CursorLine());
  }
  if (command.empty()) return;
  EditorCommands().ExecuteCommand(command);
}

// ---- closing ------------------------------------------------------------------------------------

void CScrivEditor::CloseView() {
  if (Kind() != kEditorKindMemo && !fileName_.IsEmpty()) GetFileNameManager()->Release(fileName_);
  const std::string name = static_cast<const char *>(fileName_);
  const uint32_t creation = creationFlags_;
  const uint32_t state = stateFlags_;
  // The owner destroys its window and with it this view.
  NotifyOwner(kNotifyViewClosing);
  const uint32_t kind = creation & kEditorKindMask;
  if ((state & kStateLoaded) && !(creation & kEditorForWaitingCaller) &&
      (kind == kEditorKindSql || kind == kEditorKindProgram || kind == kEditorKindPlain) && !name.empty())
    RuntimeHost().UnloadProgramFile(name.c_str());
}

}  // namespace editor
