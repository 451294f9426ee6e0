// The record notices of the work areas a form shows: whether its record may
// be left, and what the form does when a record moved, was written, re-read
// or its table closes. While a queued script task runs, a form that does not
// refresh always puts the moves, writes and re-reads off until the task ends
// and then shows each kind once for every area.
#include <cstdint>
#include <utility>

#include "data/engine/work_area_context.h"
#include "data/engine/work_areas.h"
#include "forms/panel_aggregate.h"
#include "forms/panel_object.h"
#include "forms/vbx_form_hooks.h"
#include "foundation/database_layer_services.h"
#include "foundation/interpreter_exceptions.h"
#include "foundation/var.h"
#include "objects/event_firing.h"
#include "platform/win32/user/paint.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_geometry.h"
#include "script/vm/conversions.h"
#include "script/vm/schedule_koral.h"
#include "server/form_aggregate.h"
#include "server/form_window.h"
#include "server/table_list.h"

namespace {

constexpr uint16_t kEveryWorkArea = 0xFFFF;
constexpr uint32_t kNoticeRecordMoved = 3025;
constexpr uint32_t kNoticeRecordWritten = 3027;
constexpr uint32_t kNoticeRecordReread = 3035;
constexpr LPARAM kRereadAfterAppend = 2;
// The flags of 3024 for which the form's CanNavigate is asked.
constexpr LPARAM kMayLeaveAskAlways = 8;

// The form's session is current while its controls read their records.
class RowNoticeSession {
 public:
  explicit RowNoticeSession(int32_t session) : m_previous(DatabaseLayerServices().SwitchSession(session)) {}
  ~RowNoticeSession() {
    DatabaseLayerServices().SwitchSession(m_previous);
    if (m_previous > 0) VisitSession(m_previous, false);
  }
  RowNoticeSession(const RowNoticeSession &) = delete;
  RowNoticeSession &operator=(const RowNoticeSession &) = delete;

 private:
  int32_t m_previous;
};

// The table list hears nothing while the form's controls read their
// records: the reads must not come back as notices.
class RowNoticeListQuiet {
 public:
  RowNoticeListQuiet() { GetTableList().SetRefreshEnabled(false); }
  ~RowNoticeListQuiet() { GetTableList().SetRefreshEnabled(true); }
  RowNoticeListQuiet(const RowNoticeListQuiet &) = delete;
  RowNoticeListQuiet &operator=(const RowNoticeListQuiet &) = delete;
};

bool RowNoticeAreaMatches(const COrvikPanelObject &control, uint16_t workArea) {
  if (workArea == kEveryWorkArea) return true;
  return control.GetLinkWorkArea() == static_cast<int32_t>(workArea);
}


// A handler's result read as a logical; no result allows.
bool RowNoticeAllows(const TaskResult &answer) {
  if (!answer) return true;
  const CVar &value = **answer;
  if (value.tag == TAG_CALL_MARKER || value.tag == TAG_RAW) return true;
  return ValueToLogical(value) != 0;
}

// The session switch and the record reads run inside the form's session;
// an error of the move's handlers ends only them.
template <typename Work>
void RunDiscardingErrors(Work &&work) {
  try {
    work();
  } catch (const CEndApplicationException &) {
    throw;
  } catch (const CException &) {
  }
}

}  // namespace

bool CDefWind::DeferRowNotice(uint32_t message) {
  if (m_aggregate->RefreshAlways(0, 0)) return false;
  if (message == kNoticeRecordReread) m_pendingReread = true;
  if (message == kNoticeRecordMoved) m_pendingMove = true;
  if (message == kNoticeRecordWritten) m_pendingWrite = true;
  return true;
}

bool CDefWind::FlushRowNotices() {
  const bool reread = std::exchange(m_pendingReread, false);
  const bool write = std::exchange(m_pendingWrite, false);
  const bool move = std::exchange(m_pendingMove, false);
  if (!m_hWnd) return reread || write || move;
  // A re-read shows what the write wrote as well; the move comes last, so
  // that its event sees the record the controls show.
  if (reread)
    OnRecordReread(kEveryWorkArea, 0);
  else if (write)
    OnRecordWritten(kEveryWorkArea, 0);
  if (move) OnRecordMoved(kEveryWorkArea, 0);
  return reread || write || move;
}

bool CDefWind::CanNavigateCheck(uint16_t workArea) {
  if (!m_ready) return true;
  return RowNoticeAllows(FireCanNavigate(ScriptObject(), static_cast<int16_t>(workArea + 1)));
}

int32_t CDefWind::RefreshAreaControls(uint16_t workArea, LPARAM sender) {
  if (!m_hWnd || !::IsWindowVisible(m_hWnd)) return 0;
  RowNoticeListQuiet quiet;
  for (COrvikPanelObject *control : m_controls) {
    HWND window = control->Window();
    if (!window || !control->Aggregate().Visible(0, 0) || !RowNoticeAreaMatches(*control, workArea)) continue;
    // The list box that moved the record already shows it.
    if (control->Kind() == kControlListBox && sender == reinterpret_cast<LPARAM>(window)) continue;
    control->ShowLinkedValueAgain();
  }
  ::UpdateWindow(m_hWnd);
  return 1;
}

void CDefWind::RepaintAreaControls(uint16_t workArea, bool full) {
  for (COrvikPanelObject *control : m_controls) {
    HWND window = control->Window();
    if (!window || !::IsWindowVisible(window) || !RowNoticeAreaMatches(*control, workArea)) continue;
    if (control->Kind() == kControlListBox && full) continue;
    control->ShowLinkedValueAgain();
  }
}

LRESULT CDefWind::OnMayLeaveRecord(WPARAM wParam, LPARAM lParam) {
  const auto workArea = static_cast<uint16_t>(wParam);
  if (workArea == kEveryWorkArea) return 1;
  FlushControlEdits(false);
  TellVbxRecordMove(false);
  if ((lParam == 0 || lParam == kMayLeaveAskAlways) && !CanNavigateCheck(workArea)) return 0;
  return PostSlotRecord(static_cast<int16_t>(workArea)) == 1 ? 1 : -1;
}

LRESULT CDefWind::OnRecordMoved(WPARAM wParam, LPARAM lParam) {
  const auto workArea = static_cast<uint16_t>(wParam);
  RowNoticeSession session(m_session);
  RunDiscardingErrors([&] {
    RefreshAreaControls(workArea, lParam);
    TellVbxRecordMove(true);
    FireOnNavigate(ScriptObject(), static_cast<int16_t>(workArea + 1));
  });
  return 1;
}

LRESULT CDefWind::OnRecordWritten(WPARAM wParam, LPARAM) {
  FireOnChange(ScriptObject());
  RepaintAreaControls(static_cast<uint16_t>(wParam), false);
  return 1;
}

LRESULT CDefWind::OnTableClosing(WPARAM wParam, LPARAM) {
  const auto workArea = static_cast<uint16_t>(wParam);
  for (COrvikPanelObject *control : m_controls)
    if (control->GetLinkWorkArea() == static_cast<int32_t>(workArea)) control->ValidateOnLeave();
  if (!m_runMode) return 1;
  // The controls let go of the closing table; a list box keeps its items.
  for (COrvikPanelObject *control : m_controls) {
    if (control->Kind() == kControlListBox || control->GetLinkWorkArea() != static_cast<int32_t>(workArea)) continue;
    CVar empty;
    CVar::Init(empty);
    CVar::SetString(empty, "", 0);
    control->DataLink(empty, 1);
    CVar::Release(empty);
  }
  return 1;
}

LRESULT CDefWind::OnRecordReread(WPARAM wParam, LPARAM lParam) {
  RowNoticeSession session(m_session);
  RepaintAreaControls(static_cast<uint16_t>(wParam), true);
  if (lParam == kRereadAfterAppend) FireOnAppend(ScriptObject());
  return 1;
}

LRESULT CDefWind::OnCurrentValueChanged(WPARAM, LPARAM) {
  COrvikPanelObject *control = m_currentControl;
  if (!control) return 0;
  const CVar *value = control->PeekValueCell();
  if (!value || !(CVar::Flags(*value) & TF_DATE)) return 0;
  control->ShowLinkedValueAgain();
  control->SetFlag(kControlValueChanged, true);
  return 0;
}

// The hook of the task queue: every form shows what it put off. (Only a
// task's own form can have put anything off, but a task of an object that
// is no form's would otherwise leave its form's notices pending for good.)
void FlushRowNoticesOfTask(ISupports *) {
  // A flush's events may close forms: the list is read anew each time.
  for (int32_t i = 0; i < FormWindowCount(); ++i)
    if (CDefWind *form = GetFormWindowAt(i)) form->FlushRowNotices();
}
