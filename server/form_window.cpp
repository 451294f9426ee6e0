// The form window's construction, form list, geometry and properties.
#include "server/form_window.h"

#include <algorithm>
#include <vector>

#include "data/engine/work_area_context.h"
#include "forms/control_font.h"
#include "forms/panel_object.h"
#include "forms/scale_units.h"
#include "foundation/database_layer_services.h"
#include "foundation/dispatch.h"
#include "foundation/frame_window_handles.h"
#include "foundation/html_writer.h"
#include "foundation/interface_ids.h"
#include "foundation/name_table.h"
#include "foundation/notify.h"
#include "foundation/runtime_error.h"
#include "foundation/runtime_host.h"
#include "objects/auto_dispatch.h"
#include "objects/method_arguments.h"
#include "script/vm/program_files.h"
#include "platform/win32/user/cursor.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/menu.h"
#include "platform/win32/user/menu_bar.h"
#include "platform/win32/user/system_metrics.h"
#include "platform/win32/user/window_family.h"
#include "platform/win32/user/focus.h"
#include "script/vm/color_names.h"
#include "platform/win32/user/window_geometry.h"
#include "platform/win32/user/paint.h"
#include "server/form_aggregate.h"
#include "server/form_brushes.h"

namespace {

constexpr int kErrorRectMissing = 58;
// The highest index of the shapes table in FormPointerCursor, which checks a kind against it
// before indexing, so the two must change together.
constexpr int32_t kLastPointerKind = 11;
constexpr int kErrorRectArguments = 59;
constexpr int kErrorFormLengthRange = 192;
constexpr int32_t kLargestOffset = 32767;
// The most characters of a form's name that become its first title; a "$" earlier in the name ends
// the title sooner.
constexpr size_t kTitleFromName = 32;
constexpr long double kStartWidthCells = 60;
constexpr long double kStartHeightRows = 20;

// Pointers to the live forms, listed by the constructor and erased by the destructor. A form's
// m_listIndex is its position here, so whatever removes an entry must renumber the forms behind
// it.
std::vector<CDefWind *> &FormWindowList() {
  static std::vector<CDefWind *> forms;
  return forms;
}

// A script value as a length: a number, else the type's error.
long double FormLengthOf(const CVar &value) {
  // A logical value is read through the same integer word as an int, so true and false pass as
  // numbers here.
  if (value.tag == TAG_INT || value.tag == TAG_LOGICAL) return value.w0.n;
  if (value.tag == TAG_FLOAT) return CVar::GetFloat(value);
  RaiseErrorText(163, "");
  return 0;
}

}  // namespace

HCURSOR FormPointerCursor(int32_t kind) {
  static const LPCSTR shapes[] = {IDC_ARROW,    IDC_ARROW,  IDC_CROSS,    IDC_IBEAM, IDC_ICON,    IDC_SIZE,
                                  IDC_SIZENESW, IDC_SIZENS, IDC_SIZENWSE, IDC_SIZEWE, IDC_UPARROW, IDC_WAIT};
  // Kinds come straight from scripts through MousePointer. One outside 0 to 11 gives a null cursor
  // instead of reading past the table.
  if (kind < 0 || kind > kLastPointerKind) return nullptr;
  return ::LoadCursorA(nullptr, shapes[kind]);
}

int32_t FormWindowCount() { return static_cast<int32_t>(FormWindowList().size()); }

CDefWind *GetFormWindowAt(int32_t index) {
  auto &forms = FormWindowList();
  return index >= 0 && index < static_cast<int32_t>(forms.size()) ? forms[static_cast<size_t>(index)] : nullptr;
}

int32_t FindFormByNameId(int16_t nameId) {
  if (nameId == -1) return -1;
  const int32_t servedSession = GetHtmlWriter().GetSessionId();
  auto &forms = FormWindowList();
  for (size_t i = 0; i < forms.size(); ++i)
    if (forms[i]->NameId() == nameId && forms[i]->ServedSessionId() == servedSession) return static_cast<int32_t>(i);
  return -1;
}

// Generated ids are negative and count downwards. The search starts at 0, so positive ids don't
// matter: ids 5, -1 and -3 in the list give -4, and an empty list gives -1.
int16_t NextGeneratedNameId() {
  int16_t smallest = 0;
  for (CDefWind *form : FormWindowList()) smallest = std::min(smallest, form->NameId());
  return static_cast<int16_t>(smallest - 1);
}

// Builds a form without a window. The cell is measured before SetSizeCentered, because the
// conversions from units to pixels use it, and the font is asked to report its changes, with the
// advice number kept for the destructor.
CDefWind::CDefWind(int16_t nameId) : m_font(new COrvikFont), m_aggregate(std::make_unique<CFormAg>(*this)) {
  MeasureCell();
  auto *notifier = static_cast<INotify *>(m_font->GetInterface(IID_INotify));
  m_fontAdvice = notifier->Advise(kNotifyChanges, &CDefWind::OnFormFontChanged, this);
  if (nameId == -1) {
    nameId = NextGeneratedNameId();
  } else {
    m_title = NameText(nameId);
    // With no "$" in the name, find gives npos and the limit of 32 characters decides. A name such
    // as "ORDERS$2" gives the title "ORDERS".
    m_title = m_title.substr(0, std::min(m_title.find('$'), kTitleFromName));
  }
  // A new form replaces the live form of its name, which goes on without it;
  // in a server agent only the form the same browser session made.
  if (const int32_t old = FindFormByNameId(nameId); old >= 0) {
    CDefWind *replaced = GetFormWindowAt(old);
    // The old form gives up the name before it is asked to release itself, since it can live on
    // after that call: a release is refused while a modal read runs, and scripts may still hold
    // the object. The name is then free for this form either way.
    replaced->m_nameId = NextGeneratedNameId();
    replaced->ReleaseForm();
  }
  m_nameId = nameId;
  m_servedSessionId = GetHtmlWriter().GetSessionId();
  FormWindowList().push_back(this);
  m_listIndex = FormWindowCount() - 1;
  SetSizeCentered(kStartWidthCells, kStartHeightRows);
  m_cursor = FormPointerCursor(0);
  // The session current at construction stays with the form; ActivateContext switches back to it.
  m_session = CurrentDatabaseSession();
  m_procedureFile = CurrentProgramName(false);
  CVar::Init(m_modalResult);
}

// The form's raw pointer is known to the font, the table-window list and the form list, and each
// must drop it here. The list entry goes last, because the steps before it still use m_listIndex.
CDefWind::~CDefWind() {
  while (m_loadedProcedureFiles > 0) UnloadProcedureFile();
  m_refCount = kCountDuringCleanup;
  // A window still there goes while this object can still answer it.
  if (m_hWnd) DestroyWindow();
  // The modal form is remembered by list index, so it has to follow the erase below. If form 2
  // goes while form 5 is modal, the index becomes 4; if the modal form itself goes, it becomes -1.
  if (ModalFormIndex() == m_listIndex) SetModalFormIndex(-1);
  else if (ModalFormIndex() > m_listIndex) SetModalFormIndex(ModalFormIndex() - 1);
  CVar::Release(m_modalResult);
  // The advice ends before the reference is dropped. Another holder can keep the font alive, and a
  // later change to it would otherwise call OnFormFontChanged with a form that is gone.
  static_cast<INotify *>(m_font->GetInterface(IID_INotify))->Unadvise(m_fontAdvice);
  m_font->Release();
  if (m_session > 0) VisitSession(m_session, true);
  GetTableList().RemoveWindowEverywhere(this);
  FreeBrushAndPenCaches();
  DestroyControls();
  DetachMenus();
  auto &forms = FormWindowList();
  forms.erase(forms.begin() + m_listIndex);
  for (size_t i = static_cast<size_t>(m_listIndex); i < forms.size(); ++i) {
    // Forms behind the gap moved down by one place, and their stored index follows.
    forms[i]->m_listIndex = static_cast<int32_t>(i);
    if (forms[i]->m_openerIndex > m_listIndex) --forms[i]->m_openerIndex;
  }
}

// The result is an untyped pointer, so each case must cast to exactly the interface asked for:
// with several base classes their addresses differ within the object. Font and aggregate
// interfaces are answered by those member objects, and what is left goes to the display window.
void *CDefWind::GetInterface(int id) {
  switch (id) {
    case IID_Self: return static_cast<ISupports *>(static_cast<CSupports *>(this));
    case IID_CDefWind: return this;
    case IID_IFormProps: return static_cast<IFormProps *>(this);
    case IID_IRunMode: return static_cast<IRunMode *>(this);
    case IID_IGetFormObj: return static_cast<IGetFormObj *>(this);
    case IID_IContext: return static_cast<IContext *>(this);
    case IID_IControlContainer: return static_cast<IControlContainer *>(this);
    case IID_IHTMLForm: return static_cast<IHTMLForm *>(this);
    case IID_IFontProps:
    case IID_IDbFont:
    case IID_COrvikFont: return m_font->GetInterface(id);
    case IID_IFormAggregateProps:
    case IID_IRenderHTMLImage:
    case IID_IHTMLProps: return m_aggregate->GetInterface(id);
    default: return CDisplayWindow::GetInterface(id);
  }
}

ISupports *CDefWind::ScriptObject() { return m_wrapper; }

ISupports *CDefWind::GetFormObject() { return ScriptObject(); }

int CDefWind::ActivateContext() { return DatabaseLayerServices().SwitchSession(m_session); }

// Reads or changes one bit of the options word and answers 0 or 1. Starting from 63, clearing
// Moveable (8) leaves 55. Only Moveable and Enabled act on an existing window here; the other bits
// just change the word.
int32_t CDefWind::FormOption(uint16_t bit, int32_t value, int set) {
  if (set) {
    m_options = static_cast<uint16_t>(value ? m_options | bit : m_options & ~bit);
    if (m_hWnd && bit == kFormOptionMoveable)
      if (HMENU menu = ::GetSystemMenu(m_hWnd, FALSE))
        ::EnableMenuItem(menu, SC_MOVE, MF_BYCOMMAND | (value ? MF_ENABLED : MF_GRAYED));
    if (m_hWnd && bit == kFormOptionEnabled && m_runMode) EnableWindow(value != 0);
  }
  return (m_options & bit) != 0;
}

int32_t CDefWind::Visible(int32_t value, int set) {
  // The window may have been shown or hidden by other means than this property, so its real state
  // is taken first. Otherwise the comparison below could skip a change that is needed.
  if (m_hWnd) m_visible = ::IsWindowVisible(m_hWnd) != 0;
  if (set && (value != 0) != m_visible) {
    if (m_hWnd && m_runMode) ShowWindow(value ? SW_SHOWNA : SW_HIDE);
    m_visible = value != 0;
  }
  return m_visible;
}

// States are 0 normal, 1 minimized and 2 maximized. A read asks the window of a running form,
// because the user can change the state; otherwise the stored value answers.
int32_t CDefWind::WindowState(int32_t value, int set) {
  if (set) {
    m_windowState = value;
    if (m_hWnd && m_runMode) ShowInWindowState(value);
  } else if (m_hWnd && m_runMode) {
    m_windowState = ::IsZoomed(m_hWnd) ? 2 : ::IsIconic(m_hWnd) ? 1 : 0;
  }
  return m_windowState;
}

void CDefWind::ShowInWindowState(int32_t state) {
  // Must be sampled before ShowWindow changes the state.
  const bool wasNormal = !::IsZoomed(m_hWnd) && !::IsIconic(m_hWnd);
  ShowWindow(state == 2 ? SW_SHOWMAXIMIZED : state == 1 ? SW_SHOWMINIMIZED : SW_SHOWNORMAL);
  // PlaceWindow does nothing while the window is minimized or maximized, so a position or size set
  // meanwhile reached only m_rect. It is applied now that the window is normal again.
  if (state == 0 && !wasNormal) PlaceWindow();
}

const char *CDefWind::StatusMessage(const char *value, int set) {
  if (set) {
    m_statusMessage = value ? value : "";
    if (m_hWnd) {
      // A current control's own message comes before the form's.
      const std::string *shown = &m_statusMessage;
      if (m_currentControl && !m_currentControl->StatusText().empty()) shown = &m_currentControl->StatusText();
      RuntimeHost().SetStatusPromptText(*shown, false);
    }
  }
  return m_statusMessage.c_str();
}

const char *CDefWind::Title(const char *value, int set) {
  if (set) {
    m_title = value ? value : "";
    if (m_hWnd && m_runMode) SetWindowText(FormTitle().c_str());
  }
  return m_title.c_str();
}

const char *CDefWind::Color(const char *value, int set) {
  const char *answer = ColorTextProperty(m_color, value, set);
  if (set) {
    // The picture is drawn anew over the new colour.
    m_aggregate->DeleteBackgroundBitmap();
    if (m_hWnd) ::InvalidateRect(SurfaceWindow(), nullptr, TRUE);
  }
  return answer;
}

int32_t CDefWind::EscExit(int32_t value, int set) {
  // Stored inverted, so that the field's initial false means Esc closes the form.
  if (set) m_escExitCleared = value == 0;
  return !m_escExitCleared;
}

int32_t CDefWind::MousePointer(int32_t value, int set) {
  if (set) {
    m_mousePointer = value;
    m_cursor = FormPointerCursor(value);
    POINT mouse{};
    RECT window{};
    // The cursor changes at once only when the mouse is within the window's rectangle; elsewhere
    // it would replace the cursor of whatever lies under the mouse.
    if (m_hWnd && ::GetCursorPos(&mouse) && ::GetWindowRect(m_hWnd, &window) && ::PtInRect(&window, mouse))
      ::SetCursor(m_cursor);
  }
  return m_mousePointer;
}

int32_t CDefWind::ScrollBar(int32_t value, int set) {
  if (set) {
    m_scrollBar = value;
    UpdateScrollBars();
  }
  return m_scrollBar;
}

// Setting a value that is no panel object raises 188. A control that isn't in this form's list is
// ignored, and the current control stays as it was.
ISupports *CDefWind::ActiveControl(ISupports *value, int set) {
  if (set) {
    auto *control = GetInterfaceAs<COrvikPanelObject>(value, IID_COrvikPanelObject);
    if (!control) {
      RaiseErrorText(188, "");
      return nullptr;
    }
    if (FindControlIndex(control) >= 0) {
      // Set before the focus moves: SetFocus sends its messages before it returns, and their
      // handlers should already find the new current control.
      m_currentControl = control;
      if (HWND window = ControlWindowHandle(control)) ::SetFocus(window);
    }
  }
  return m_currentControl ? m_currentControl->ScriptFace() : nullptr;
}

void CDefWind::MeasureCell() {
  TEXTMETRICA metrics{};
  GetFontTextMetrics(m_font->GetFont(), metrics);
  m_charWidth = metrics.tmAveCharWidth;
  m_charHeight = metrics.tmHeight;
}

// Called by the font when it changes. It only records sizes and places in units, while m_charWidth
// and m_charHeight still hold the old cell; ApplyFontChange does the rest when a cell size or the
// rectangle is next needed.
void CDefWind::OnFormFontChanged(void *form, ISupports *, int) {
  auto *self = static_cast<CDefWind *>(form);
  // Several changes in a row keep the first snapshot, since the cell has not been measured again
  // in between.
  if (self->m_fontChanged) return;
  // The old cell still holds: the sizes and places in units are what the
  // form and its controls keep.
  self->m_widthBeforeFont = self->Width(0, 0);
  self->m_heightBeforeFont = self->Height(0, 0);
  self->m_controlsBeforeFont.clear();
  for (COrvikPanelObject *control : self->m_controls) {
    if (control->Kind() == kControlLine) continue;
    self->m_controlsBeforeFont.push_back(
        {control, control->Left(0, 0), control->Top(0, 0), control->Width(0, 0), control->Height(0, 0)});
  }
  // Raised last, because the reads above reach ApplyFontChange through the unit conversions. With
  // the flag already up they would apply the change in the middle of the snapshot.
  self->m_fontChanged = true;
}

void CDefWind::ApplyFontChange() {
  if (!m_fontChanged) return;
  // Cleared first: Width and Height below come back here through GetCharWidth and GetRowHeight,
  // and would recurse without end.
  m_fontChanged = false;
  // The new cell must be in place before the sizes are set again. With one unit to a character, a
  // width of 60 goes from 480 pixels at 8 per character to 600 at 10.
  MeasureCell();
  Width(m_widthBeforeFont, 1);
  Height(m_heightBeforeFont, 1);
  std::vector<ControlUnits> controls;
  // Taken out of the member, so a further font change during the loop can fill that list without
  // disturbing this one.
  controls.swap(m_controlsBeforeFont);
  for (const ControlUnits &units : controls) {
    // A control that went meanwhile is no longer listed.
    if (FindControlIndex(units.control) < 0) continue;
    units.control->Width(units.width, 1);
    units.control->Height(units.height, 1);
    units.control->Left(units.left, 1);
    units.control->Top(units.top, 1);
  }
}

int32_t CDefWind::GetCharWidth() {
  ApplyFontChange();
  return m_charWidth;
}

int32_t CDefWind::GetRowHeight() {
  ApplyFontChange();
  // A row is the font's height plus 4 pixels, so a 16-pixel font gives rows of 20.
  return m_charHeight + 4;
}

int32_t CDefWind::UnitsToPixelsX(long double value) {
  return ScaleUnitsToPixels(value, m_aggregate->GetMetric(), GetScreenDpiX(), GetCharWidth());
}

int32_t CDefWind::UnitsToPixelsY(long double value) {
  return ScaleUnitsToPixels(value, m_aggregate->GetMetric(), GetScreenDpiY(), GetRowHeight());
}

long double CDefWind::PixelsToUnitsX(long double pixels) {
  return PixelsToScaleUnits(pixels, m_aggregate->GetMetric(), GetScreenDpiX(), GetCharWidth());
}

long double CDefWind::PixelsToUnitsY(long double pixels) {
  return PixelsToScaleUnits(pixels, m_aggregate->GetMetric(), GetScreenDpiY(), GetRowHeight());
}

// Keeps pixel values within 32767 either way: 40000 becomes 32767 and -40000 becomes -32767.
int32_t CDefWind::CheckedPixelOffset(int32_t pixels) {
  if (pixels <= kLargestOffset && pixels >= -kLargestOffset) return pixels;
  if (m_runMode) RaiseError(kErrorFormLengthRange);
  return pixels > 0 ? kLargestOffset : -kLargestOffset;
}

bool CDefWind::WindowInNormalState() const { return m_hWnd && !::IsZoomed(m_hWnd) && !::IsIconic(m_hWnd); }

// Brings m_rect up to date after the user moved or sized the window. The geometry properties call
// it before they read or change the rectangle.
void CDefWind::RefreshRectFromWindow() {
  // A font change still pending moves the rectangle to keep the form's
  // size in its units: that comes before the rectangle is read.
  ApplyFontChange();
  // A minimized or maximized window leaves m_rect alone, so it keeps the normal geometry.
  if (!WindowInNormalState()) return;
  RECT window{}, client{};
  ::GetWindowRect(m_hWnd, &window);
  // GetWindowRect answers in screen coordinates, but a child window is placed in its parent's. The
  // style is tested too because GetParent also returns the owner of a popup, whose place stays in
  // screen coordinates.
  if (HWND parent = ::GetParent(m_hWnd); parent && (GetStyle() & WS_CHILD))
    ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT *>(&window), 2);
  ::GetClientRect(m_hWnd, &client);
  // The corner is the window's, the size its client area's: a window at 100,50 with a client area
  // of 480 by 400 gives 100,50,580,450.
  m_rect = {window.left, window.top, window.left + client.right, window.top + client.bottom};
}

void CDefWind::PlaceWindow() {
  if (!WindowInNormalState()) return;
  const RECT frame = AdjustRectForFrame(m_rect);
  ::SetWindowPos(m_hWnd, nullptr, frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

long double CDefWind::Left(long double value, int set) {
  RefreshRectFromWindow();
  if (set) {
    const int32_t left = CheckedPixelOffset(UnitsToPixelsX(value));
    // The right edge moves by the same distance, so the width holds, and it must do so before the
    // left edge is overwritten: moving 100 to 150 takes a right edge of 580 to 630.
    m_rect.right += left - m_rect.left;
    m_rect.left = left;
    PlaceWindow();
  }
  return PixelsToUnitsX(m_rect.left);
}

long double CDefWind::Top(long double value, int set) {
  RefreshRectFromWindow();
  if (set) {
    const int32_t top = CheckedPixelOffset(UnitsToPixelsY(value));
    m_rect.bottom += top - m_rect.top;
    m_rect.top = top;
    PlaceWindow();
  }
  return PixelsToUnitsY(m_rect.top);
}

long double CDefWind::Width(long double value, int set) {
  RefreshRectFromWindow();
  if (set) {
    // A negative width changes nothing; only a running form reports it.
    if (value < 0) {
      if (m_runMode) RaiseError(kErrorFormLengthRange);
    } else {
      m_widthPixels = CheckedPixelOffset(UnitsToPixelsX(value));
      m_rect.right = m_rect.left + m_widthPixels;
      PlaceWindow();
    }
  }
  return PixelsToUnitsX(m_rect.right - m_rect.left);
}

long double CDefWind::Height(long double value, int set) {
  RefreshRectFromWindow();
  if (set) {
    if (value < 0) {
      if (m_runMode) RaiseError(kErrorFormLengthRange);
    } else {
      m_heightPixels = CheckedPixelOffset(UnitsToPixelsY(value));
      m_rect.bottom = m_rect.top + m_heightPixels;
      PlaceWindow();
    }
  }
  return PixelsToUnitsY(m_rect.bottom - m_rect.top);
}

void CDefWind::SetSizeCentered(long double width, long double height) {
  Width(width, 1);
  Height(height, 1);
  RECT client{};
  if (HWND frameClient = GetFrameClientWindow()) {
    ::GetClientRect(frameClient, &client);
  } else {
    // Only the width is used below, so the bottom edge can stay 0.
    client.right = GetSystemMetrics(SM_CXSCREEN);
  }
  // Whole character cells that fit across, with 0 when the font gave no width to divide by. A
  // client width of 1024 with 8-pixel characters holds 128 cells, so a form 60 wide gets a left of
  // 34.
  const long double cells = m_charWidth > 0 ? static_cast<int32_t>(client.right / m_charWidth) : 0;
  Left((cells - width) * 0.5L, 1);
  Top(0, 1);
}

void CDefWind::SetRectFromArgs(const CMethodArguments &arguments) {
  if (arguments.Count() < 1) RaiseErrorText(kErrorRectMissing, "1");
  if (arguments.Count() > 4) RaiseErrorText(kErrorRectArguments, "4");
  // Runs from the last argument to the first, so the size is set before the position. Arguments
  // left out keep their values: two arguments set Top, then Left.
  for (int32_t i = arguments.Count() - 1; i >= 0; --i) {
    const long double value = FormLengthOf(arguments[i]);
    switch (i) {
      case 3: Height(value, 1); break;
      case 2: Width(value, 1); break;
      case 1: Top(value, 1); break;
      default: Left(value, 1); break;
    }
  }
}
