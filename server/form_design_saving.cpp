// Keeping a workspace form's file: naming it through the save dialog, the
// caption that shows it, the question before a modified form closes, and
// the close that asks it.
#include <string>

#include "data/access/companion_position.h"
#include "forms/panel_object.h"
#include "foundation/file_name.h"
#include "foundation/file_name_dialogs.h"
#include "foundation/file_name_manager.h"
#include "foundation/file_types.h"
#include "foundation/interface_ids.h"
#include "foundation/prompts.h"
#include "foundation/res_string.h"
#include "foundation/runtime_host.h"
#include "foundation/window_helpers.h"
#include "server/form_design_window.h"
#include "server/form_source_writer.h"

namespace {

constexpr UINT kUntitledFormNameId = 20056;
constexpr UINT kFormDesignerTitleId = 31350;
constexpr UINT kCustomClassDesignerTitleId = 31351;
constexpr UINT kSaveFormDialogTitleId = 31352;
constexpr int kSavingTextLength = 255;
constexpr int kFormFileType = 4, kCustomFormClassFileType = 6;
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
  const int fileType = m_customClass ? kCustomFormClassFileType : kFormFileType;
  const int types[] = {fileType};
  if (!FileNameDialogs().ShowFileDialog(chosen, m_untitled ? "" : m_fileName.c_str(),
                                        LoadResourceText(kSaveFormDialogTitleId, kSavingTextLength).c_str(),
                                        GetFileTypeExtension(fileType), kFileDialogSave, types, 1))
    return 0;
  if (!m_untitled) GetFileNameManager()->Release(m_fileName.c_str());
  SetFileName(chosen.Text());
  GetFileNameManager()->Register(m_fileName.c_str(), kDesignFileRegistered);
  UpdateTitle();
  return 1;
}

void CDefFormWind::UpdateTitle() {
  if (!m_hWnd) return;
  if (IsRunning()) {
    SetWindowText(FormTitle().c_str());
    return;
  }
  const std::string designer =
      LoadResourceText(m_customClass ? kCustomClassDesignerTitleId : kFormDesignerTitleId, kSavingTextLength);
  const std::string name = m_untitled ? LoadResourceText(kUntitledFormNameId, kSavingTextLength) : FileTitle();
  SetWindowText(FormatDocumentTitle(designer.c_str(), name.c_str()));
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
  if (IsRunning())
    OnClose();
  else
    CloseDesignWindow();
  return 0;
}

void CDefFormWind::CloseDesignWindow() {
  if (m_overlay) {
    if (m_overlay->ControlOrderMode()) m_overlay->SetControlOrderMode(false);
    m_overlay->ClearSelection();
    m_overlay->ClearLastDragSource();
  }
  RefreshInspector();
  // Left registered, the file would be refused as open elsewhere when it is
  // run or designed again.
  if (!m_untitled) GetFileNameManager()->Release(m_fileName.c_str());
  NotifyCompanionsOfDesignClose();
  DestroyFormWindow();
  // The reference the open took, which kept the designed form alive; it
  // may be the last, so nothing of the window is touched after it.
  DropOpenHold();
  // As after a running form's close, the shell sees that a window may be
  // left to the user.
  NotifyAfterFormRun(true);
}

void CDefFormWind::NotifyCompanionsOfDesignClose() {
  ISupports *formFace = ScriptObject();
  for (int32_t index = 0; index < GetControlCount(); ++index) {
    COrvikPanelObject *control = GetControl(index);
    ISupports *object = control ? control->ScriptFace() : nullptr;
    // The icons' data objects leave the members of the form that goes; the
    // icon holds its object for as long as it stands.
    if (auto *position = GetInterfaceAs<ICompanionPositionObject>(object, IID_CCompanionPositionObject))
      position->RemoveFromOwner(object, formFace);
  }
}
