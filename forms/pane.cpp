// The pane: its list of children with their tab order, its painting (a
// white rectangle, its text at the top left, a black frame), its window,
// which draws nothing but the background of its colour, and the script
// class "Container", which no constructor makes.
#include "forms/pane.h"

#include <algorithm>
#include <memory>
#include <string>

#include "forms/control_border.h"
#include "forms/control_font.h"
#include "forms/panel_aggregate.h"
#include "forms/shared_control_rows.h"
#include "foundation/interface_ids.h"
#include "foundation/interpreter_exceptions.h"
#include "foundation/runtime_error.h"
#include "foundation/name_table.h"
#include "objects/auto_dispatch.h"
#include "objects/property_rows.h"
#include "platform/mfc/wnd.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/user/cursor.h"
#include "platform/win32/user/messages.h"
#include "platform/win32/user/paint.h"
#include "platform/win32/user/system_colors.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_class.h"
#include "platform/win32/user/window_family.h"
#include "platform/win32/user/window_geometry.h"
#include "script/vm/color_names.h"

namespace {

// Keeps a framed rectangle and the child controls that belong to it in step, both on screen and on
// a report page. CControlContainer holds the child pointers and a reference back to the pane; the
// window code, the report core and the form's colour queries all work from that one list. On
// screen, CreateControlWindow makes the pane's window before the children's, and each background
// erase also draws the child lines. On a report page the aggregate calls RenderPaneChildren, which
// leads to RenderPane and then to the core's RenderChildren. The list must exist before the core
// is built, and must end before the font is released.
constexpr int32_t kPaneDefaultColumns = 15;
constexpr int32_t kPaneDefaultRows = 5;
// Child, disabled, clipping its siblings and children: it takes no input.
constexpr uint32_t kPaneWindowStyle = 0x4E000000;
constexpr COLORREF kPaneWhite = 0xFFFFFF;
constexpr COLORREF kPaneBlack = 0x000000;
constexpr int32_t kPaneEventServerLoad = 41;
constexpr int32_t kPaneEventDesignLoad = 42;

}  // namespace

// The front child is read afresh on each pass, because DestroyControl may change m_children and so
// spoil an iterator. Either DestroyControl drops the entry or the pass erases it, so the loop
// moves on.
CControlContainer::~CControlContainer() {
  while (!m_children.empty()) {
    COrvikPanelObject *child = m_children.front();
    child->DestroyControl();
    // A child still counted elsewhere lives on without the pane.
    if (!m_children.empty() && m_children.front() == child) {
      child->DetachFromContainer();
      m_children.erase(m_children.begin());
    }
  }
  // Last: the children paint on it until they go.
  if (m_backgroundBrush) DeleteObject(m_backgroundBrush);
}

COrvikPanelObject *CControlContainer::GetControl(int32_t index) {
  return index >= 0 && index < GetControlCount() ? m_children[static_cast<size_t>(index)] : nullptr;
}

// Moves the control so that it ends up at index `to`. The answer is the last valid index whether
// or not anything moved, so it can't tell a refused move from a done one; an empty list gives -1.
int32_t CControlContainer::MoveControlOrder(int32_t from, int32_t to) {
  const int32_t last = GetControlCount() - 1;
  if (from < 0 || to < 0 || from == to || from > last || to > last) return last;
  COrvikPanelObject *moving = m_children[static_cast<size_t>(from)];
  // A line or shape shows where it was until it is drawn again.
  if ((moving->Kind() == kControlLine || moving->Kind() == kControlShape) && m_pane.Window())
    ::InvalidateRect(m_pane.Window(), nullptr, TRUE);
  // The pointer is inserted first and its old entry erased after, so both positions allow for the
  // extra entry. In A B C D, moving 0 to 2 inserts at 3 (A B C A D) and erases 0, giving B C A D;
  // moving 3 to 1 inserts at 1 (A D B C D) and erases 4, giving A D B C.
  const int32_t before = to >= from ? to + 1 : to;
  m_children.insert(m_children.begin() + before, moving);
  m_children.erase(m_children.begin() + (before <= from ? from + 1 : from));
  return last;
}

// Only the list entry goes; the control itself is neither detached nor destroyed here.
void CControlContainer::RemoveEntryAt(int32_t index) {
  if (index >= 0 && index < GetControlCount()) m_children.erase(m_children.begin() + index);
}

int32_t CControlContainer::FindControlIndex(COrvikPanelObject *control) {
  auto found = std::find(m_children.begin(), m_children.end(), control);
  return control && found != m_children.end() ? static_cast<int32_t>(found - m_children.begin()) : -1;
}

// Compares name ids, not text. A null name or one whose id is below 1 answers 0 before the
// children are looked at.
int CControlContainer::HasControlNamed(const char *name) {
  const int16_t id = name ? LookupName(name) : -1;
  if (id < 1) return 0;
  return std::any_of(m_children.begin(), m_children.end(),
                     [id](COrvikPanelObject *child) { return child->NameId() == id; })
             ? 1
             : 0;
}

ISupports *CControlContainer::GetObjectOfView() { return m_pane.ScriptFace(); }

// Tries the window as a listed child first, then its parent window as a listed select, since a
// drop-down list is not itself a control. When neither fits, `background` and the device context
// are left untouched.
bool CControlContainer::ChildWindowColors(HWND child, HDC dc, COLORREF &background) {
  std::string colorText;
  if (COrvikPanelObject *control = COrvikPanelObject::FromWindow(child); control && FindControlIndex(control) >= 0) {
    colorText = control->Color(nullptr, 0);
  } else if (COrvikPanelObject *select = COrvikPanelObject::FromWindow(::GetParent(child));
             select && select->Kind() == kControlSelect && FindControlIndex(select) >= 0) {
    colorText = m_pane.Color(nullptr, 0);
  } else {
    return false;
  }
  COLORREF text = GetSysColor(COLOR_WINDOWTEXT);
  background = GetSysColor(COLOR_WINDOW);
  if (!colorText.empty()) {
    ParseColorText(colorText.c_str(), &text, &background);
    // Text in its own background colour would be invisible, so the pane's background goes behind
    // it. The pane's text colour is parsed only because the call yields both, and is dropped.
    if (text == background) {
      COLORREF paneText = 0;
      ParseColorText(m_pane.Color(nullptr, 0), &paneText, &background);
    }
  }
  SetTextColor(dc, text);
  SetBkColor(dc, background);
  // Patterned fills line up with the pane.
  POINT origin{0, 0};
  if (m_pane.Window()) ::ClientToScreen(m_pane.Window(), &origin);
  SetBrushOrgEx(dc, origin.x, origin.y, nullptr);
  return true;
}

// The container owns the brush, so a caller must not delete it or keep it past a colour change:
// the next call with another background deletes it. The handle is tested before m_brushColor
// because that field starts at 0, which is also the value of black.
HBRUSH CControlContainer::GetBackgroundBrush() {
  const char *colorText = m_pane.Color(nullptr, 0);
  if (!colorText || !*colorText) return nullptr;
  COLORREF foreground = 0, background = 0;
  ParseColorText(colorText, &foreground, &background);
  if (m_backgroundBrush && m_brushColor == background) return m_backgroundBrush;
  if (m_backgroundBrush) DeleteObject(m_backgroundBrush);
  m_backgroundBrush = CreateSolidBrush(background);
  m_brushColor = background;
  return m_backgroundBrush;
}

void CControlContainer::PaintContainer(HDC dc) {
  HWND paneWindow = m_pane.Window();
  if (!paneWindow) return;
  // The lines know their places on the form.
  POINT corner{0, 0};
  ::MapWindowPoints(paneWindow, ::GetParent(paneWindow), &corner, 1);
  // With the pane at (40, 30) in its parent, the viewport shifts by (-40, -30), so a line starting
  // at form x 50 is drawn at x 10 of the pane. The earlier origin is put back afterwards for
  // whoever uses the device context next.
  POINT before{};
  ::OffsetViewportOrgEx(dc, -corner.x, -corner.y, &before);
  for (COrvikPanelObject *child : m_children)
    if (child->Kind() == kControlLine && child->IsOnCurrentPage()) child->Paint(dc, 0);
  ::SetViewportOrgEx(dc, before.x, before.y, nullptr);
}

COrvikPanelObject *CControlContainer::GetOwningControl() { return &m_pane; }

namespace {

int32_t RenderPaneChildren(COrvikPanelObject &control, HDC dc, const RECT &area, int32_t flags, int32_t) {
  return static_cast<COrvikPane &>(control).RenderPane(dc, area, flags);
}

}  // namespace

// The base order matters: CPaneChildList makes the container before CRepContainerCore takes a
// reference to it. Without an owner no rectangle is set; inside another pane, whose character
// width is 8 and row height 14, the size comes to 120 by 70 pixels.
COrvikPane::COrvikPane(IControlContainer *container, int16_t nameId)
    : COrvikPanelObject(container, kControlPane, nameId),
      CPaneChildList(*this, container),
      CRepContainerCore(*m_children),
      m_font(new COrvikFont) {
  SetRegistryName("Container");
  SetStyle(kPaneWindowStyle);
  Color("BtnFace", 1);
  Aggregate().Border(1, 1);
  Aggregate().SetRenderCallback(&RenderPaneChildren);
  WatchFont(m_font);
  if (container) {
    const int32_t width = kPaneDefaultColumns * container->GetCharWidth();
    const int32_t height = kPaneDefaultRows * container->GetRowHeight();
    SetRect(0, 0, width, height);
    RecomputeUnits();
  }
}

COrvikPane::~COrvikPane() {
  // The children go first, while the pane is still whole.
  m_children.reset();
  m_font->Release();
}

// Each pointer is cast to its exact interface before it becomes void, because the bases lie at
// different addresses within the object. Font ids are answered by the font object, so the pane
// stands in for its font without implementing those interfaces.
void *COrvikPane::GetInterface(int id) {
  switch (id) {
    case IID_IPaintView: return static_cast<IControlPaintView *>(this);
    case IID_IControlContainer: return static_cast<IControlContainer *>(m_children.get());
    case IID_CRepContainerCore: return static_cast<IRepContainerCore *>(this);
    case IID_IFontProps:
    case IID_IDbFont:
    case IID_COrvikFont: return m_font->GetInterface(id);
    default: return COrvikPanelObject::GetInterface(id);
  }
}

void COrvikPane::Paint(HDC dc, int) {
  RECT box{};
  GetRect(box);
  HBRUSH white = CreateSolidBrush(kPaneWhite);
  FillRect(dc, &box, white);
  DeleteObject(white);
  RECT textBox{};
  const std::string text = WindowCaption();
  if (!text.empty()) {
    HGDIOBJ oldFont = SelectObject(dc, m_font->GetFont());
    SIZE extent{};
    GetTextExtentPoint32(dc, text.c_str(), static_cast<int>(text.size()), &extent);
    // A sixteenth of an inch in from the left edge: 6 pixels at 96 dots per inch. For the height,
    // a 16-pixel text moves up 8 pixels when the pane's top is at 8 or more, so the frame's top
    // edge runs through its middle.
    const int32_t left = box.left + GetDeviceCaps(dc, LOGPIXELSX) / 16;
    // Half a text height above the top edge when the pane has that room
    // above it on the form, else at the edge.
    const int32_t top = PixelRect().top >= extent.cy / 2 ? box.top - extent.cy / 2 : box.top;
    textBox = RECT{left, top, left + extent.cx, top + extent.cy};
    SetBkMode(dc, OPAQUE);
    SetBkColor(dc, kPaneWhite);
    SetTextColor(dc, kPaneBlack);
    ExtTextOut(dc, left, top, ETO_OPAQUE, &textBox, text.c_str(), static_cast<UINT>(text.size()), nullptr);
    SelectObject(dc, oldFont);
    // The frame leaves the text's place.
    ExcludeClipRect(dc, textBox.left, textBox.top, textBox.right, textBox.bottom);
  }
  HBRUSH black = CreateSolidBrush(kPaneBlack);
  FrameRect(dc, &box, black);
  DeleteObject(black);
  // The exclusion was needed only for the frame. A null region removes all clipping from the
  // device context, not just the text's rectangle.
  if (!text.empty()) SelectClipRgn(dc, nullptr);
}

const char *COrvikPane::WindowClassName() {
  static const LPCSTR className =
      AfxRegisterWndClass(CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS, LoadCursorA(nullptr, IDC_ARROW));
  return className;
}

LRESULT COrvikPane::HandleWindowMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    // BeginPaint and EndPaint have to run even with nothing to draw, since they validate the
    // window; otherwise Windows would go on sending WM_PAINT. BeginPaint also sends any pending
    // WM_ERASEBKGND, where the visible drawing happens.
    case WM_PAINT: {
      PAINTSTRUCT paint{};
      BeginPaint(Window(), &paint);
      EndPaint(Window(), &paint);
      return 0;
    }
    case WM_ERASEBKGND: {
      COLORREF foreground = 0, background = kPaneWhite;
      ParseColorText(Color(nullptr, 0), &foreground, &background);
      RECT client{};
      GetClientRect(Window(), &client);
      HBRUSH brush = CreateSolidBrush(background);
      FillRect(reinterpret_cast<HDC>(wParam), &client, brush);
      DeleteObject(brush);
      // The form's surface under the pane does not show: the lines among
      // the children are drawn here.
      m_children->PaintContainer(reinterpret_cast<HDC>(wParam));
      // Nonzero tells Windows that the background is done, so it does not stay marked for erasing.
      return 1;
    }
    case WM_SIZE: InvalidateRect(Window(), nullptr, TRUE); break;
    default: break;
  }
  return COrvikPanelObject::HandleWindowMessage(message, wParam, lParam);
}

// If the first and third of four children fail with a nested error, the second and fourth still
// get windows and the first child's error is raised at the end. Any other end-of-execution code
// leaves at once, and later children are not reached.
void COrvikPane::CreateControlWindow() {
  COrvikPanelObject::CreateControlWindow();
  // Made disabled: the pane takes no keys or clicks of its own.
  if (Window()) EnableWindow(Window(), FALSE);
  uint16_t waitingNumber = 0;
  std::string waitingText;
  for (int32_t i = 0; i < m_children->GetControlCount(); ++i) {
    try {
      m_children->GetControl(i)->CreateControlWindow();
    } catch (const CEndIntExecException &end) {
      if (end.m_code != kEndExecNestedError) throw;
      // The number and text are copied at the first failure, because a later child's error could
      // replace what GetErrorWord and GetErrorText answer.
      if (waitingNumber == 0) {
        waitingNumber = GetErrorWord();
        waitingText = GetErrorText();
      }
    }
  }
  if (waitingNumber != 0) RaiseErrorText(waitingNumber, waitingText.c_str());
}

// Answers 0, with no border drawn, when there is no renderer or RenderChildren answers 0. A null
// device context still goes through RenderChildren and skips only the border. A rectangle from
// (10, 10) to (110, 60) with the area's corner at (5, 20) becomes (15, 30) to (115, 80), its
// height still 50.
int32_t COrvikPane::RenderPane(HDC dc, const RECT &area, int32_t flags) {
  RECT rect{};
  Aggregate().RenderRect(rect, 0);
  OffsetRect(&rect, area.left, area.top);
  RECT inside = rect;
  IReportElementRenderer *renderer = GetReportElementRenderer();
  if (!renderer || !RenderChildren(dc, inside, rect.bottom - rect.top, flags, renderer->CurrentHits())) return 0;
  if (dc) DrawBorderStyle(dc, rect, Aggregate().BorderStyle(0, 0), GetSysColor(COLOR_BTNSHADOW), nullptr, 0);
  return 1;
}

namespace {

enum PanePropertyId : uint32_t {
  kPropIdPaneExpandable = 0x4660,
};

// The row is registered for the control base's interface, so the untyped pointer goes back to that
// type before the step down to the pane. `value.n` carries the new value in and the answer out.
void PaneExpandableAccessor(void *part, PropertyValue &value, int set) {
  auto &pane = *static_cast<COrvikPane *>(static_cast<COrvikPanelObject *>(part));
  value.n = pane.Expandable(value.n, set);
}

PropertyDescriptor paneExpandableRow = PlainPropertyRow(kPropIdPaneExpandable, "expandable", kPropTypeLogical, 0,
                                                        IID_COrvikPanelObject, PaneExpandableAccessor);

// The closing null marks the end of the rows, so a new row goes before it; the event list ends
// with kEndOfEvents in the same way.
PropertyDescriptor *const paneProperties[] = {
    &ClassNameRow,         &ControlVisibleRow,        &ControlLeftRow,        &ControlTopRow,
    &ControlWidthRow,      &ControlHeightRow,         &ControlParentRow,      &ControlFormRow,
    &ControlColorRow,      &ControlNameRow,           &ControlFontNameRow,    &ControlFontBoldRow,
    &ControlFontItalicRow, &ControlFontStrikeoutRow,  &ControlFontUnderlineRow, &ControlPageNoRow,
    &paneExpandableRow,    nullptr};
// onServerLoad, onDesignLoad, onRender, canRender.
constexpr int32_t paneEvents[] = {kPaneEventServerLoad, kPaneEventDesignLoad, 81, 82, kEndOfEvents};
const ClassDescriptor containerClass = {"Container", paneProperties, ControlReleaseMethods, paneEvents};

}  // namespace

const ClassDescriptor &ContainerClass() { return containerClass; }

// The static map pointer is shared by all panes, while m_wrapper belongs to this one.
ISupports *COrvikPane::NewScriptFace() {
  static CDispatchMap *classMap = nullptr;
  return WrapperOf(this, m_wrapper, containerClass, classMap);
}
