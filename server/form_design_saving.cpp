// Keeping a workspace form's file: naming it through the save dialog, the
// question before a modified form closes, and the close that asks it.
#include <string>

#include "foundation/file_name.h"
#include "foundation/file_name_dialogs.h"
#include "foundation/file_name_manager.h"
#include "foundation/file_types.h"
#include "foundation/prompts.h"
#include "foundation/res_string.h"
#include "foundation/runtime_host.h"
#include "server/form_design_window.h"
#include "server/form_source_writer.h"

namespace {

constexpr UINT kUntitledFormNameId = 20056;
constexpr UINT kFormDesignerTitleId = 31350;
constexpr UINT kSaveFormDialogTitleId = 31352;
constexpr int kSavingTextLength = 255;
constexpr int kFormFileType = 4;
// The flag a design window's file name is registered with.
constexpr uint32_t kDesignFileRegistered = 1;
// AskSaveChanges's answers.
constexpr int kSaveAnswerYes = 2, kSaveAnswerNo = 3, kSaveAnswerCancel = -1;
// A WM_CLOSE whose first parameter is this closes without asking.
constexpr WPARAM kCloseWithoutAsking = 1;

}  // namespace

int CDefFormWind::SaveAsPrompt(bool force) {
  if (!force && !m_untitled) return 1;
  CFileName chosen;
  const int types[] = {kFormFileType};
  if (!FileNameDialogs().ShowFileDialog(chosen, m_untitled ? "" : m_fileName.c_str(),
                                        LoadResourceText(kSaveFormDialogTitleId, kSavingTextLength).c_str(),
                                        GetFileTypeExtension(kFormFileType), kFileDialogSave, types, 1))
    return 0;
  if (!m_untitled) GetFileNameManager()->Release(m_fileName.c_str());
  SetFileName(chosen.Text());
  GetFileNameManager()->Register(m_fileName.c_str(), kDesignFileRegistered);
  return 1;
}

bool CDefFormWind::QuerySave() {
  if (!m_modified) return true;
  const std::string name = m_untitled ? LoadResourceText(kUntitledFormNameId, kSavingTextLength) : m_fileName;
  switch (AskSaveChanges(name, LoadResourceText(kFormDesignerTitleId, kSavingTextLength))) {
    case kSaveAnswerCancel: return false;
    case kSaveAnswerNo:
      // Declined once: a second close does not ask again.
      m_modified = false;
      return true;
    case kSaveAnswerYes:
      return SaveAsPrompt(false) && FormSourceWriter().WriteFormSource(*this, RuntimeHost().IsAtCommandLevel());
    default: return true;
  }
}

LRESULT CDefFormWind::OnCloseMessage(WPARAM wParam, LPARAM) {
  if (wParam != kCloseWithoutAsking && !QuerySave()) return 0;
  OnClose();
  return 0;
}
