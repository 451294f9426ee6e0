// The dragged block's data source: the scrap file and its drop block.
#include "ide/editor/editor_drag_source.h"

#include <cstring>

#include "foundation/error_mappings.h"
#include "foundation/file_types.h"
#include "foundation/runtime_error.h"
#include "foundation/scratch_files.h"
#include "platform/mfc/file_call_table.h"
#include "platform/mfc/file_exception.h"
#include "platform/win32/kernel/file_info.h"
#include "platform/win32/kernel/file_io.h"
#include "platform/win32/kernel/file_management.h"
#include "platform/win32/kernel/global_memory.h"
#include "platform/win32/user/clipboard.h"
#include "platform/win32/user/drop_files.h"

namespace editor {

namespace {
constexpr int kScrapFileType = 38;  // ".txt"
}  // namespace

bool CScrivDataSource::overEditorView = false;

HGLOBAL MakeDropFilesBlock(const std::string &name) {
  HGLOBAL block = GlobalAlloc(GHND, sizeof(DROPFILES) + name.size() + 2);
  if (!block) return nullptr;
  auto *bytes = static_cast<char *>(GlobalLock(block));
  const DROPFILES header{sizeof(DROPFILES), POINT{0, 0}, FALSE, FALSE};
  std::memcpy(bytes, &header, sizeof header);
  std::memcpy(bytes + sizeof header, name.data(), name.size());  // the NULs come zeroed
  GlobalUnlock(block);
  return block;
}

bool CScrivDataSource::WriteScrapFile() {
  if (!m_hText) return false;
  const char *text = static_cast<const char *>(GlobalLock(m_hText));
  if (!text) return false;
  const std::string body(text, strnlen(text, GlobalSize(m_hText)));
  GlobalUnlock(m_hText);
  const std::string name = MakeScrapFileName(body.c_str(), kScrapFileType);
  // An earlier drag of the same text left its file for its receiver: the
  // name is made anew. The file itself is created exclusively, so nothing
  // planted under the name (a link) is ever written through.
  ::DeleteFileA(name.c_str());
  const FileCallTable &calls = CurrentFileCalls();
  HANDLE file = calls.pfnCreateFile(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_TEMPORARY, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool complete = calls.pfnWriteFile(file, body.data(), static_cast<DWORD>(body.size()), &written, nullptr) &&
                        written == body.size();
  calls.pfnCloseHandle(file);
  if (!complete) {
    ::DeleteFileA(name.c_str());
    ShowErrorMessage(FileErrorToRuntimeError(CFileException::diskFull, 0), name.c_str(), nullptr);
    return false;
  }
  m_strScrapName = name.c_str();
  return true;
}

BOOL CScrivDataSource::OnRenderGlobalData(LPFORMATETC lpFormatEtc, HGLOBAL *phGlobal) {
  if (lpFormatEtc->cfFormat != CF_HDROP || overEditorView || !WriteScrapFile()) return FALSE;
  *phGlobal = MakeDropFilesBlock(static_cast<const char *>(m_strScrapName));
  return *phGlobal != nullptr;
}

}  // namespace editor
