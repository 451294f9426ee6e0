// A form's open, close and release, and its View: a served form without
// serverEcho runs without a window, every other one opens its window.
#include <cstring>
#include <string>

#include "data/engine/work_area_context.h"
#include "data/engine/work_areas.h"
#include "foundation/database_layer_services.h"
#include "forms/panel_object.h"
#include "foundation/html_writer.h"
#include "foundation/interpreter_exceptions.h"
#include "foundation/name_table.h"
#include "foundation/runtime_error.h"
#include "foundation/runtime_host.h"
#include "foundation/scoped_cell.h"
#include "foundation/source_string.h"
#include "foundation/startup_switches.h"
#include "objects/auto_dispatch.h"
#include "objects/event_firing.h"
#include "objects/method_arguments.h"
#include "objects/procedure_service.h"
#include "platform/win32/kernel/path_functions.h"
#include "platform/win32/user/window_geometry.h"
#include "script/vm/procedure_files.h"
#include "script/vm/schedule_koral.h"
#include "server/form_aggregate.h"
#include "server/form_window.h"

namespace {

constexpr int kErrorCloseArguments = 59;
constexpr int kErrorFormWindowMissing = 291;
constexpr int kErrorModalMdiForm = 262;
constexpr int kErrorModalOpenForm = 340;

// The kinds of control that hear onServerUnload when their form closes.
bool HearsServerUnload(int32_t kind) { return kind == 24 || kind == 29; }

// A reference held on an object for the span of a scope.
class FormLifecycleHold {
 public:
  explicit FormLifecycleHold(ISupports *object) : m_object(object) {
    if (m_object) m_object->AddRef();
  }
  ~FormLifecycleHold() {
    if (m_object) m_object->Release();
  }
  FormLifecycleHold(const FormLifecycleHold &) = delete;
  FormLifecycleHold &operator=(const FormLifecycleHold &) = delete;

 private:
  ISupports *m_object;
};

}  // namespace

int32_t CDefWind::Open() {
  FormLifecycleHold self(this);
  if (IsServerAgent()) {
    m_aggregate->MakeFormDirectoryCurrent();
    GetHtmlWriter().FormOpened(ScriptObject());
  }
  if (HasWindow()) {
    ShowWindow(m_mdiChild ? SW_SHOW : SW_SHOWNORMAL);
    if (m_mdiChild) MDIActivate();
  } else if (m_openCount == 0) {
    m_openedOnce = true;
    FormLifecycleHold script(ScriptObject());
    OpenFormCore(false, false);
  }
  if (!IsServerAgent()) FirePreRender(ScriptObject());
  ++m_openCount;
  return 1;
}

bool CDefWind::MayCreateWindowNow() {
  return !((IsServerAgent() || GetHtmlWriter().IsServingRequest()) && !m_aggregate->GetServerEcho());
}

void CDefWind::OpenFormCore(bool showWithoutActivation, bool modal) {
  const bool readyBefore = m_ready;
  m_closedDuringOpen = false;
  m_closingThroughMessage = false;
  // While it runs, an open form keeps its script object alive.
  ISupports *script = ScriptObject();
  script->AddRef();
  ++m_openHolds;
  bool madeWindow = false;
  try {
    if (m_runMode) LoadProcedureFile();
    if (MayCreateWindowNow()) {
      if (!m_hWnd) {
        if (!CreateFormWindow(modal)) RaiseError(kErrorFormWindowMissing);
        madeWindow = true;
      }
      if (modal) RemoveSystemMenuItems();
      BuildControlWindows();
      if (m_aggregate->AutoSize(0, 0)) FitToControls();
      if (m_runMode && m_aggregate->AutoCenter(0, 0)) CenterOnScreen();
      if (showWithoutActivation) ShowWindow(SW_SHOWNA);
      UpdateScrollBars();
      if (m_controls.empty()) RuntimeHost().SetStatusPromptText(m_statusMessage, false);
      if (m_runMode) FocusFirstControl();
    }
    m_ready = true;
    if (m_runMode) {
      FireOnServerLoad(script);
      // A control may go while the events run: the list is read afresh.
      for (int32_t i = 0; i < GetControlCount(); ++i)
        if (COrvikPanelObject *control = GetControl(i)) FireOnServerLoad(control->ScriptFace());
      if (m_hWnd) SendMessage(WM_SETFOCUS);
      GetTaskQueue()->RunAll();
    } else {
      FireOnDesignLoad(script, 0);
      m_ready = readyBefore;
    }
  } catch (...) {
    if (!m_runMode) m_ready = readyBefore;
    // A window this open made goes again: the form stays closed and can
    // open later.
    if (madeWindow) DestroyFormWindow();
    DropOpenHold();
    throw;
  }
}

void CDefWind::DropOpenHold() {
  if (m_openHolds == 0 || !m_wrapper) return;
  --m_openHolds;
  m_wrapper->Release();
}

int32_t CDefWind::Close(const CMethodArguments &arguments) {
  FormLifecycleHold self(this);
  if (m_openCount > 0) --m_openCount;
  if (IsServerAgent()) {
    GetHtmlWriter().FormClosed(ScriptObject());
    if (!HasWindow()) DropOpenHold();
  }
  if (m_insideValidation) return 0;
  CVar::Clear(m_modalResult);
  m_closedDuringOpen = true;
  if (arguments.Count() > 1) RaiseErrorText(kErrorCloseArguments, "1");
  FormLifecycleHold script(ScriptObject());
  if (m_modalActive) {
    if (arguments.Count() == 1) {
      CVar::Assign(arguments[0], m_modalResult);
    } else if (m_currentControl && m_currentControl->ScriptFace()) {
      CVar::SetObject(m_modalResult, m_currentControl->ScriptFace());
    }
  }
  // A served form without a window stays as it is.
  if (!HasWindow() || !CanCloseForm()) return 0;
  CloseWindow(0, true);
  return 1;
}

void CDefWind::LoadProcedureFile() {
  if (m_procedureFile.empty()) return;
  GetProcedureService().OpenProcedureFile(m_procedureFile.c_str());
  ++m_loadedProcedureFiles;
}

void CDefWind::UnloadProcedureFile() {
  if (m_loadedProcedureFiles <= 0) return;
  --m_loadedProcedureFiles;
  if (ProcedureFiles().empty()) return;
  try {
    // One load goes: another open form of the same program, or the
    // program's own SET PROCEDURE, keeps the file's functions.
    GetProcedureService().CloseProcedureFile(m_procedureFile.c_str());
  } catch (const CEndApplicationException &) {
    throw;
  } catch (const CException &) {
  }
}

void CDefWind::FireCloseEvents() {
  FireRunModeCloseEvents();
  UnloadProcedureFile();
}

void CDefWind::FireRunModeCloseEvents() {
  if (!m_runMode) return;
  try {
    if (m_currentControl) FireOnBlur(m_currentControl->ScriptFace());
    FireOnBlur(ScriptObject());
    FireOnServerUnload(ScriptObject());
    for (int32_t i = 0; i < GetControlCount(); ++i) {
      COrvikPanelObject *control = GetControl(i);
      if (control && HearsServerUnload(control->Kind())) FireOnServerUnload(control->ScriptFace());
    }
    GetTaskQueue()->Resume();
    GetTaskQueue()->RunAll();
  } catch (const CEndApplicationException &) {
    m_ready = false;
    throw;
  } catch (const CException &) {
    // A handler's error ends that handler; the form still closes.
  }
  m_ready = false;
}

int32_t CDefWind::CloseFormAfterError() {
  if (ModalFormIndex() >= 0) return -1;
  if (m_openedOnce) return 0;
  m_ready = false;
  if (m_wrapper) m_wrapper->Close();
  return 1;
}

int32_t CDefWind::ReleaseForm() {
  if (m_modalActive) return 0;
  FormLifecycleHold self(this);
  if (HasWindow()) CloseWindow(0, true);
  // A released form leaves the sessions that showed it; their pages go on
  // with the form beside it.
  if (IsServerAgent() && m_wrapper) GetHtmlWriter().FormDestroyed(ScriptObject());
  while (m_openHolds > 0 && m_wrapper) DropOpenHold();
  if (m_session > 0) VisitSession(m_session, true);
  m_session = 0;
  if (m_wrapper) m_wrapper->Close();
  return 1;
}

void CDefWind::ReadModal(CVar &result) {
  const char *name = m_nameId >= 1 ? NameText(m_nameId) : "";
  if (m_mdi) RaiseErrorText(kErrorModalMdiForm, name);
  if (HasWindow()) RaiseErrorText(kErrorModalOpenForm, name);
  CVar::Clear(m_modalResult);
  // A form with neither controls nor a menu bar has nothing to read.
  if (!m_controls.empty()) ModalReadLoop();
  CVar::Clear(result);
  CVar::Assign(m_modalResult, result);
  // Emptied, not only let go: the next read or close would let go of the
  // same object again.
  CVar::Clear(m_modalResult);
}

namespace {

// The text as View answers it: null for none, else without a leading copy
// of the current directory.
void ViewTextToCell(const std::string &text, CVar &value) {
  CVar::Release(value);
  if (text.empty()) {
    CVar::SetTag(value, TAG_NULL);
    return;
  }
  char directory[MAX_PATH] = "";
  GetCurrentDirectoryA(sizeof directory, directory);
  std::string shown = text;
  const size_t length = std::strlen(directory);
  if (length && shown.size() > length && strncasecmp(shown.c_str(), directory, length) == 0 &&
      (shown[length] == '/' || shown[length] == '\\'))
    shown.erase(0, length + 1);
  CVar::SetCString(value, shown.c_str());
}

std::string ViewTextOf(const CVar &value) {
  if (value.tag == TAG_NULL || !(CVar::Flags(value) & TF_CHARACTER)) return "";
  return CVar::GetText(value);
}

}  // namespace

void CDefWind::ApplySetView(const std::string &text) {
  if (text.empty()) return;
  const std::string command = SetViewCommand(text);
  // The command runs in the form's session; the one current before is
  // current again afterwards, also when the command fails.
  struct SessionBack {
    int32_t remembered;
    ~SessionBack() {
      DatabaseLayerServices().SwitchSession(remembered);
      if (remembered > 0) VisitSession(remembered, false);
    }
  } back{DatabaseLayerServices().SwitchSession(m_session)};
  GetTaskQueue()->RunText(command.c_str());
  if (const uint16_t area = CurrentWorkArea(); IsAreaInUse(area)) GetTableList().AddWindow(area, this);
}

void CDefWind::View(CVar &value, int set) {
  if (set) {
    const std::string text = ViewTextOf(value);
    ApplySetView(text);
    m_view = text;
    return;
  }
  ViewTextToCell(m_view, value);
}

void CDefWind::DesignView(CVar &value, int set) {
  // A running form takes no design-time view.
  if (set && !m_runMode) {
    const std::string text = ViewTextOf(value);
    ApplySetView(text);
    m_designView = text;
    return;
  }
  if (!set) ViewTextToCell(m_designView, value);
}
