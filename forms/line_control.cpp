// The line: its ends and their pixel rectangle, its pen and width, its
// rule on a served page and its script class "Rule".
#include "forms/line_control.h"

#include <algorithm>
#include <cstdarg>
#include <cstdlib>

#include "forms/control_container.h"
#include "forms/control_script_object.h"
#include "forms/edit_control_values.h"
#include "forms/html_filing.h"
#include "forms/panel_aggregate.h"
#include "forms/shared_control_rows.h"
#include "foundation/interface_ids.h"
#include "foundation/runtime_error.h"
#include "objects/auto_dispatch.h"
#include "objects/builtin_registry.h"
#include "objects/control_registry.h"
#include "objects/extern_function.h"
#include "objects/method_arguments.h"
#include "objects/property_rows.h"

namespace {

constexpr int kErrorLineSizeRange = 192;
constexpr int32_t kRulePaletteOffset = 32;
constexpr uint32_t kLineStyleChild = 0x40000000;
constexpr int32_t kLineDefaultCharacters = 8;
constexpr int kLinePropsInterface = IID_ILineProps;

// The ids count up from the first, so kPropIdLineRight is 0x4643; an entry put in between would
// shift those after it.
enum LinePropertyId : uint32_t {
  kPropIdLineLeft = 0x4640,
  kPropIdLineTop,
  kPropIdLineSize,
  kPropIdLineRight,
};

// COrvikLine has two bases, so the untyped pointer must first become the COrvikPanelObject pointer
// that GetInterface handed out, and only then the line. A direct cast would rely on both having
// the same address.
COrvikLine &LineOf(void *part) { return *static_cast<COrvikLine *>(static_cast<COrvikPanelObject *>(part)); }

// Reading and setting share one path: the result is written back into the value, which after a set
// holds what the line now has.
void LineLeftAccessor(void *part, PropertyValue &value, int set) { value.x = LineOf(part).LineLeft(value.x, set); }
void LineTopAccessor(void *part, PropertyValue &value, int set) { value.x = LineOf(part).LineTop(value.x, set); }
void LineRightAccessor(void *part, PropertyValue &value, int set) { value.x = LineOf(part).Right(value.x, set); }
// Size travels in the integer member, unlike the ends. A refused negative size comes back as the
// old width.
void LineSizeAccessor(void *part, PropertyValue &value, int set) { value.n = LineOf(part).Size(value.n, set); }

PropertyDescriptor lineLeftRow =
    PlainPropertyRow(kPropIdLineLeft, "left", kPropTypeNumber, 0, kLinePropsInterface, LineLeftAccessor);
PropertyDescriptor lineTopRow =
    PlainPropertyRow(kPropIdLineTop, "top", kPropTypeNumber, 0, kLinePropsInterface, LineTopAccessor);
PropertyDescriptor lineSizeRow =
    PlainPropertyRow(kPropIdLineSize, "size", kPropTypeInteger, 0, kLinePropsInterface, LineSizeAccessor);
PropertyDescriptor lineRightRow =
    PlainPropertyRow(kPropIdLineRight, "right", kPropTypeNumber, 0, kLinePropsInterface, LineRightAccessor);

// The null entry ends the list. Bottom and Pen have no row of their own here.
PropertyDescriptor *const lineProperties[] = {&ClassNameRow,   &lineLeftRow,    &lineTopRow,
                                              &lineSizeRow,    &ControlParentRow, &ControlFormRow,
                                              &ControlNameRow, &lineRightRow,   &ControlPageNoRow, nullptr};
// onServerLoad, onDesignLoad, onRender, canRender.
constexpr int32_t lineEvents[] = {kEditEventServerLoad, kEditEventDesignLoad, 81, 82, kEndOfEvents};
const ClassDescriptor ruleClass = {"Rule", lineProperties, ControlReleaseMethods, lineEvents};

constexpr int32_t ruleConstructorTypes[] = {kTypeObject};
// One typed argument, the form, is followed by a variable tail that can carry the name.
const BuiltinDescriptor ruleConstructorRecord = {"Rule::Rule", NativeEntryOf(&NewRule), 1 | kBuiltinVarArgs,
                                                 ruleConstructorTypes};

bool RegisterRuleClass() {
  RegisterControlEntry("Rule", kRulePaletteOffset);
  return RegisterBuiltinDescriptor(ruleConstructorRecord);
}

}  // namespace

// A const at namespace scope is local to its file unless declared extern first.
extern const bool ruleClassRegistered;
// Registration runs as this constant is initialised; the descriptors it uses stand earlier in the
// same file and so are ready by then.
const bool ruleClassRegistered = RegisterRuleClass();

const ClassDescriptor &RuleClass() { return ruleClass; }

COrvikLine::COrvikLine(IControlContainer *container, int16_t nameId)
    : COrvikPanelObject(container, kControlLine, nameId) {
  SetRegistryName("Rule");
  SetWindowId(-1);
  SetStyle(kLineStyleChild);
  Color("WindowText", 1);
  Aggregate().SetRenderCallback(&PaintForReport);
  // A new line is a default length long: 8 average characters of its form.
  if (container) {
    // Both ends start at 0, so with characters 7 pixels wide the right end lies 56 pixels along,
    // converted to form units. Without a container the line keeps zero length.
    m_right = m_left + container->PixelsToUnitsX(kLineDefaultCharacters * container->GetCharWidth());
    PixelRectFromEnds();
  }
}

ISupports *COrvikLine::NewScriptFace() {
  // One map serves all lines, while m_wrapper belongs to this line alone.
  static CDispatchMap *classMap = nullptr;
  return WrapperOf(this, m_wrapper, ruleClass, classMap);
}

void *COrvikLine::GetInterface(int id) {
  // LineOf casts back from exactly this type, so the two must change together.
  if (id == kLinePropsInterface) return static_cast<COrvikPanelObject *>(this);
  // IWndPosition is the second base; the cast moves the pointer to that part of the object before
  // its type is lost.
  if (id == IID_IWndPosition) return static_cast<IWndPosition *>(this);
  return COrvikPanelObject::GetInterface(id);
}

// On a form window the result has gone through whole pixels and is never negative. Elsewhere it is
// the plain difference: ends at 5 and 2 give -3, where the form would give about 3.
long double COrvikLine::Width(long double value, int set) {
  IControlContainer *container = Container();
  if (container && HostWindow()) {
    PixelRectFromEnds();
    return container->PixelsToUnitsX(PixelRect().right - PixelRect().left);
  }
  if (set) Right(m_left + value, 1);
  return m_right - m_left;
}

long double COrvikLine::Height(long double value, int set) {
  IControlContainer *container = Container();
  if (container && HostWindow()) {
    PixelRectFromEnds();
    return container->PixelsToUnitsY(PixelRect().bottom - PixelRect().top);
  }
  // A height other than 0 makes the ends slope; the next LineTop set levels them again.
  if (set) Bottom(m_top + value, 1);
  return m_bottom - m_top;
}

void COrvikLine::SetPositionFromCorners(long double top, long double left, long double bottom, long double right,
                                        int resize) {
  // LineTop also overwrites the bottom, so Bottom has to come after it: with top 2 and bottom 6
  // the reverse order would leave both at 2. Without `resize` the right end keeps its x, so a new
  // left changes the length.
  LineLeft(left, 1);
  LineTop(top, 1);
  if (!resize) return;
  Bottom(bottom, 1);
  Right(right, 1);
}

// Without a container the rectangle and the direction stay as they were.
void COrvikLine::PixelRectFromEnds() {
  IControlContainer *container = Container();
  if (!container) return;
  const int32_t x1 = container->UnitsToPixelsX(m_left), y1 = container->UnitsToPixelsY(m_top);
  const int32_t x2 = container->UnitsToPixelsX(m_right), y2 = container->UnitsToPixelsY(m_bottom);
  // The rectangle below is sorted and no longer tells which end was which, so the direction is
  // taken first. Ends at pixels (100, 10) and (40, 30) give false and a rectangle from 40 to 100;
  // a scroll of 15 then makes that 25 to 85. A FlipDirection lasts only until this runs again.
  m_direction = (y2 >= y1 && x2 >= x1) || (y2 < y1 && x2 < x1);
  const int32_t scrollX = container->GetScrollX(), scrollY = container->GetScrollY();
  SetRect(std::min(x1, x2) - scrollX, std::min(y1, y2) - scrollY, std::max(x1, x2) - scrollX,
          std::max(y1, y2) - scrollY);
}

int32_t COrvikLine::Pen(int32_t value, int set) {
  if (!set) return m_pen;
  // The accepted numbers are passed to CreatePen as its style, which happens only while the size
  // is below 2.
  if (value >= 0 && value <= 4) m_pen = value;
  Refresh();
  return m_pen;
}

int32_t COrvikLine::Size(int32_t value, int set) {
  if (!set) return m_size;
  if (value < 0) {
    // A line without a container is treated like one on a running form. Zero is not negative and
    // is accepted.
    if (!Container() || Container()->IsContainerRunning()) RaiseError(kErrorLineSizeRange);
    return m_size;
  }
  // The old width is painted over as well as the new one.
  if (m_shown) Refresh();
  // Refresh takes its margin from m_size, so the assignment must stand between the two calls.
  // Going from 10 to 2, the first repaints 10 pixels around and clears the wide line, which the
  // second alone would not reach.
  m_size = value;
  if (m_shown) Refresh();
  return m_size;
}

long double COrvikLine::LineLeft(long double value, int set) {
  if (set) {
    // The end may be overwritten first: EndsChanged finds the old place in the stored pixel
    // rectangle, which it repaints before working out the new one.
    m_left = value;
    EndsChanged();
  }
  return m_left;
}

long double COrvikLine::LineTop(long double value, int set) {
  if (set) {
    m_top = m_bottom = value;
    EndsChanged();
  }
  return m_top;
}

long double COrvikLine::Bottom(long double value, int set) {
  if (set) {
    // Only the second end moves. The form still draws a level rule, at the higher of the two ends.
    m_bottom = value;
    EndsChanged();
  }
  return m_bottom;
}

long double COrvikLine::Right(long double value, int set) {
  if (set) {
    // The right end may lie left of the first; the pixel rectangle sorts the two.
    m_right = value;
    EndsChanged();
  }
  return m_right;
}

void COrvikLine::RenderHtml(const RECT &rect) {
  // Sides in either order are accepted: 300 and 100 give a rule from 100, 200 wide. The bottom is
  // not used; the rule's thickness is the pen width.
  const int32_t left = std::min(rect.left, rect.right);
  const int32_t width = std::abs(rect.right - rect.left);
  GetHtmlFiling().AddRuleItem(rect.top, left, width, m_size);
}

ISupports *NewRule(int32_t count, ...) {
  va_list list;
  va_start(list, count);
  CMethodArguments arguments(count, list);
  va_end(list);
  const ControlPlace place = ReadControlArguments("rule", arguments);
  // Without a form no control is created and the script gets null.
  if (!place.container) return nullptr;
  auto *control = new COrvikLine(place.container, place.nameId);
  return AdoptControlScriptObject(*control, control->NewScriptFace());
}
