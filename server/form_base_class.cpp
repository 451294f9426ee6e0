// Changing a designed form's base class: the designer reopens the form on
// the new base. A form without controls is reopened from its file as it
// is; one with controls is written under the new base to a temporary file
// first, and the window opened on that file takes the form's own name and
// class back. The temporary file and its compiled twin go afterwards
// whatever the new base, so none is left behind.
#include <cctype>
#include <string>

#include "data/engine/work_area_context.h"
#include "foundation/dispatch.h"
#include "foundation/file_name.h"
#include "foundation/interface_ids.h"
#include "foundation/name_table.h"
#include "foundation/prompts.h"
#include "foundation/recent_file_list.h"
#include "foundation/recent_file_settings.h"
#include "foundation/res_string.h"
#include "foundation/runtime_error.h"
#include "foundation/runtime_host.h"
#include "foundation/setting_keys.h"
#include "foundation/temporary_names.h"
#include "objects/procedure_service.h"
#include "platform/win32/kernel/file_management.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_geometry.h"
#include "server/form_design_window.h"
#include "server/form_source_writer.h"

namespace {

// The designer's open flags of a form, and of a custom form class,
// reopened on a new base class.
constexpr int kOpenOnNewBaseClass = 1024, kOpenCustomClassOnNewBaseClass = 1536;
constexpr UINT kBaseIsTheFormItselfId = 32187;
constexpr int kBaseClassTextLength = 255;
constexpr int kErrorFileNotCreated = 1;

bool SameTextIgnoringCase(const std::string &a, const std::string &b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// The recent-file list takes in no file opened while the form is reopened.
class RecentFilesHeld {
 public:
  RecentFilesHeld() : m_before(SuspendRecentFiles(GetRecentFileList(), true)) {}
  ~RecentFilesHeld() { SuspendRecentFiles(GetRecentFileList(), m_before); }
  RecentFilesHeld(const RecentFilesHeld &) = delete;
  RecentFilesHeld &operator=(const RecentFilesHeld &) = delete;

 private:
  bool m_before;
};

void RemoveBaseChangeCopy(const std::string &temporary) {
  ::DeleteFileA(temporary.c_str());
  CFileName compiled(temporary.c_str());
  MakeCompiledFileName(compiled);
  ::DeleteFileA(compiled.Text());
}

}  // namespace

void CDefFormWind::OnSetBaseFormClass() {
  if (IsRunning()) return;
  std::string file = static_cast<const char *>(GetFormDesignerBaseFormClassFileName());
  std::string name = static_cast<const char *>(GetFormDesignerBaseFormClassName());
  if (!FormDesignerServices().ChooseBaseFormClass(*this, file, name)) return;
  std::string ownClass = m_className;
  if (ownClass.empty())
    if (auto *bag = GetInterfaceAs<IBDispatch>(ScriptObject(), IID_IBDispatch))
      if (const char *bagClass = bag->GetClassName()) ownClass = bagClass;
  if (!file.empty() && SameTextIgnoringCase(file, m_fileName) && SameTextIgnoringCase(name, ownClass)) {
    ShowErrorBox(LoadResourceText(kBaseIsTheFormItselfId, kBaseClassTextLength), m_hWnd);
    return;
  }
  SetFormDesignerBaseFormClassFileName(file.c_str());
  SetFormDesignerBaseFormClassName(name.c_str());
  ChangeBaseFormClass(file, name);
}

void CDefFormWind::ChangeBaseFormClass(const std::string &baseFile, const std::string &baseClass) {
  auto *bag = GetInterfaceAs<IBDispatch>(ScriptObject(), IID_IBDispatch);
  if (!bag) return;
  if (const char *classFile = bag->GetClassFile()) GetProcedureService().CloseProcedureFile(classFile);
  bag->SetClassFile(baseFile.c_str());
  if (!baseFile.empty()) GetProcedureService().OpenProcedureFile(baseFile.c_str());
  RecentFilesHeld recentFilesHeld;
  const int16_t baseId = InternNameCopy(baseFile.empty() ? "Form" : baseClass.c_str());
  const int32_t session = Session();
  const std::string fileName = m_fileName;
  const int openFlags = m_customClass ? kOpenCustomClassOnNewBaseClass : kOpenOnNewBaseClass;
  if (GetControlCount() == 0) {
    if (m_hWnd) ::ShowWindow(m_hWnd, SW_HIDE);
    EscExit(1, 1);
    CloseDesignWindow();
    const int32_t previous = SetActiveSession(session);
    FormDesignerServices().OpenFormDesigner(fileName, openFlags);
    VisitSession(previous, false);
    return;
  }
  const bool untitled = m_untitled;
  const std::string className = m_className;
  const int16_t classIdBefore = bag->GetClassId();
  CFileName temporary;
  if (!MakeTempFileName(temporary, "BAS")) RaiseError(kErrorFileNotCreated);
  const std::string copy = temporary.Text();
  m_className.clear();
  bag->SetClassId(baseId);
  SetFileName(copy);
  if (!FormSourceWriter().WriteFormSource(*this, false)) {
    // Nothing was reopened: the window stays as it was.
    SetFileName(untitled ? "" : fileName);
    m_className = className;
    bag->SetClassId(classIdBefore);
    RemoveBaseChangeCopy(copy);
    return;
  }
  EscExit(1, 1);
  CloseDesignWindow();
  const int32_t previous = SetActiveSession(session);
  FormDesignerServices().OpenFormDesigner(copy, openFlags);
  RuntimeHost().UnloadProgramFile(copy.c_str());
  CDefFormWind *reopened = CurrentFormWindow();
  if (reopened && reopened != this) {
    reopened->SetFileName(untitled ? "" : fileName);
    reopened->UpdateTitle();
    if (auto *reopenedBag = GetInterfaceAs<IBDispatch>(reopened->ScriptObject(), IID_IBDispatch))
      reopenedBag->SetClassId(baseId);
    reopened->m_className = untitled ? "" : className;
  }
  VisitSession(previous, false);
  RemoveBaseChangeCopy(copy);
}
