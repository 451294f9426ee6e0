// The HTML text control: its text (value or expression), the properties of
// its three interfaces, its script class "HTML" and its fragment of a
// served page.
#include "forms/html_text_control.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "data/access/rowset.h"
#include "forms/builder_services.h"
#include "forms/control_script_object.h"
#include "forms/control_border.h"
#include "forms/control_container.h"
#include "forms/control_window_host.h"
#include "forms/control_font.h"
#include "forms/display_format.h"
#include "forms/html_filing.h"
#include "forms/html_formatter.h"
#include "forms/html_text_layout.h"
#include "forms/scale_units.h"
#include "forms/shared_control_rows.h"
#include "foundation/interface_ids.h"
#include "foundation/memo_string.h"
#include "foundation/name_table.h"
#include "foundation/prompts.h"
#include "foundation/res_string.h"
#include "foundation/scoped_cell.h"
#include "foundation/runtime_error.h"
#include "objects/auto_dispatch.h"
#include "objects/builtin_registry.h"
#include "objects/class_descriptor.h"
#include "objects/control_registry.h"
#include "objects/extern_function.h"
#include "objects/member_helpers.h"
#include "objects/method_arguments.h"
#include "objects/property_rows.h"
#include "platform/mfc/supports.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/user/system_colors.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_text.h"
#include "script/vm/color_names.h"

namespace {

constexpr int kErrorHtmlTextOutOfRange = 192;
constexpr UINT kHtmlTextNegativeText = 30059;
// The text builder edits only texts that are strings.
constexpr UINT kIdTextNotEditable = 30091;
constexpr int32_t kHtmlTextPaletteImageOffset = 48;
constexpr int32_t kMetricTwips = 1;
// Render flags of the report engine.
constexpr int32_t kRenderPageBounded = 1;
// Render looks at the measure-only flag just in its branch for served pages; a drawing to a device
// context ignores it.
constexpr int32_t kRenderHtmlOutput = 2;
constexpr int32_t kRenderMeasureOnly = 4;
// Border styles drawn around no element, and the drawing mode of a report
// page (twips).
constexpr int32_t kHtmlTextBorderNone = 0;
constexpr int32_t kHtmlTextBorderInvisible = 3;
constexpr int kHtmlTextBorderModeTwips = 0;
// FormattedText passes no more than this many characters of a memo on to the layout or the served
// page.
constexpr uint32_t kLongestMemoText = 32000;
// The enumeration lists of the resource library.
constexpr uint32_t kEnumAlignVertical = 111;
constexpr uint32_t kEnumAlignHorizontal = 112;
constexpr uint32_t kEnumBorderStyle = 124;
constexpr uint32_t kEnumRotate = 126;

// Numbered in a range of their own, clear of every other table's rows.
enum HtmlTextPropertyId : uint32_t {
  // Just the first row has a written number and the rest count up from it, so left is 0x4201. A
  // row inserted in the middle renumbers all that follow it.
  kPropIdHtmlHeight = 0x4200,
  kPropIdHtmlLeft,
  kPropIdHtmlTop,
  kPropIdHtmlWidth,
  kPropIdHtmlName,
  kPropIdHtmlVisible,
  kPropIdHtmlParent,
  kPropIdHtmlForm,
  kPropIdHtmlVariableHeight,
  kPropIdHtmlFixed,
  kPropIdHtmlColor,
  kPropIdHtmlMarginHorizontal,
  kPropIdHtmlMarginVertical,
  kPropIdHtmlRotate,
  kPropIdHtmlAlignVertical,
  kPropIdHtmlAlignHorizontal,
  kPropIdHtmlTemplate,
  kPropIdHtmlLeading,
  kPropIdHtmlTracking,
  kPropIdHtmlTrackJustifyThreshold,
  kPropIdHtmlVerticalJustifyLimit,
  kPropIdHtmlSuppressIfDuplicate,
  kPropIdHtmlSuppressIfBlank,
  kPropIdHtmlFontName,
  kPropIdHtmlFontBold,
  kPropIdHtmlFontItalic,
  kPropIdHtmlFontStrikeout,
  kPropIdHtmlFontUnderline,
  kPropIdHtmlText,
  kPropIdHtmlBorderStyle,
  kPropIdHtmlPageNo,
};

// A void pointer must be cast back to the type it was made from before it is cast further, or the
// address of the wrong base is used. The rows that come through here name IID_IControlProps2,
// whose pointer is taken to be the COrvikPanelObject.
COrvikText &HtmlTextOf(void *part) { return *static_cast<COrvikText *>(static_cast<COrvikPanelObject *>(part)); }

void HtmlTextAccessor(void *part, PropertyValue &value, int set) { HtmlTextOf(part).TextValue(*value.cell, set); }
// Reading and writing share one call, and what Color answers goes back into the value in both
// cases.
void HtmlColorAccessor(void *part, PropertyValue &value, int set) {
  value.text = HtmlTextOf(part).Color(value.text, set);
}
// The member function is a template argument, so four geometry rows share this body without a
// run-time lookup. After a set, value.x holds what the control answered, which need not be the
// number that was passed.
template <long double (COrvikPanelObject::*Op)(long double, int)>
void HtmlGeometryAccessor(void *part, PropertyValue &value, int set) {
  value.x = (HtmlTextOf(part).*Op)(value.x, set);
}

// Accessor<Op> casts the part to the interface that Op belongs to, so interfaceId has to name that
// same interface. The flags come last here to allow a default, though PlainPropertyRow expects
// them before the interface id.
template <auto Op>
constexpr PropertyDescriptor HtmlTextRow(uint32_t id, const char *name, int32_t type, int32_t interfaceId,
                                     uint32_t flags = 0) {
  return PlainPropertyRow(id, name, type, flags, interfaceId, Accessor<Op>);
}
// The row is taken by value, completed and returned, so it can wrap another row function within
// one initializer.
constexpr PropertyDescriptor HtmlTextEnumRow(PropertyDescriptor row, uint32_t list) {
  row.enumList = list;
  return row;
}

PropertyDescriptor htmlHeightRow = PlainPropertyRow(kPropIdHtmlHeight, "height", kPropTypeNumber, 0,
                                                    IID_IControlProps2, HtmlGeometryAccessor<&COrvikPanelObject::Height>);
PropertyDescriptor htmlLeftRow = PlainPropertyRow(kPropIdHtmlLeft, "left", kPropTypeNumber, 0, IID_IControlProps2,
                                                  HtmlGeometryAccessor<&COrvikPanelObject::Left>);
PropertyDescriptor htmlTopRow = PlainPropertyRow(kPropIdHtmlTop, "top", kPropTypeNumber, 0, IID_IControlProps2,
                                                 HtmlGeometryAccessor<&COrvikPanelObject::Top>);
PropertyDescriptor htmlWidthRow = PlainPropertyRow(kPropIdHtmlWidth, "width", kPropTypeNumber, 0, IID_IControlProps2,
                                                   HtmlGeometryAccessor<&COrvikPanelObject::Width>);
PropertyDescriptor htmlNameRow =
    HtmlTextRow<&IControlAggregateProps::Name>(kPropIdHtmlName, "name", kPropTypeText, IID_IControlAggregateProps);
PropertyDescriptor htmlVisibleRow = HtmlTextRow<&IControlAggregateProps::Visible>(
    kPropIdHtmlVisible, "visible", kPropTypeLogical, IID_IControlAggregateProps);
PropertyDescriptor htmlParentRow =
    HtmlTextRow<&IControlAggregateProps::Parent>(kPropIdHtmlParent, "parent", kPropTypeObject,
                                             IID_IControlAggregateProps, kPropReadOnly | kPropNeverStreamed);
PropertyDescriptor htmlFormRow =
    HtmlTextRow<&IControlAggregateProps::Form>(kPropIdHtmlForm, "form", kPropTypeObject, IID_IControlAggregateProps,
                                           kPropReadOnly | kPropNeverStreamed);
PropertyDescriptor htmlBorderStyleRow = HtmlTextEnumRow(
    HtmlTextRow<&IControlAggregateProps::BorderStyle>(kPropIdHtmlBorderStyle, "borderStyle", kPropTypeEnumeration,
                                                  IID_IControlAggregateProps),
    kEnumBorderStyle);
PropertyDescriptor htmlPageNoRow = HtmlTextRow<&IControlAggregateProps::PageNo>(
    kPropIdHtmlPageNo, "pageno", kPropTypeInteger, IID_IControlAggregateProps);
PropertyDescriptor htmlVariableHeightRow =
    HtmlTextRow<&IRender::VariableHeight>(kPropIdHtmlVariableHeight, "variableHeight", kPropTypeLogical, IID_IRender);
PropertyDescriptor htmlFixedRow = HtmlTextRow<&IRender::Fixed>(kPropIdHtmlFixed, "fixed", kPropTypeLogical, IID_IRender);
PropertyDescriptor htmlColorRow =
    PlainPropertyRow(kPropIdHtmlColor, "color", kPropTypeText, 0, IID_IControlProps2, HtmlColorAccessor);
PropertyDescriptor htmlMarginHorizontalRow = HtmlTextRow<&IPageField::MarginHorizontal>(
    kPropIdHtmlMarginHorizontal, "marginHorizontal", kPropTypeNumber, IID_IPageField);
PropertyDescriptor htmlMarginVerticalRow = HtmlTextRow<&IPageField::MarginVertical>(
    kPropIdHtmlMarginVertical, "marginVertical", kPropTypeNumber, IID_IPageField);
PropertyDescriptor htmlRotateRow = HtmlTextEnumRow(
    HtmlTextRow<&IPageField::Rotate>(kPropIdHtmlRotate, "rotate", kPropTypeEnumeration, IID_IPageField), kEnumRotate);
PropertyDescriptor htmlAlignVerticalRow =
    HtmlTextEnumRow(HtmlTextRow<&IPageField::AlignVertical>(kPropIdHtmlAlignVertical, "alignVertical", kPropTypeEnumeration,
                                                    IID_IPageField),
                kEnumAlignVertical);
PropertyDescriptor htmlAlignHorizontalRow =
    HtmlTextEnumRow(HtmlTextRow<&IPageField::AlignHorizontal>(kPropIdHtmlAlignHorizontal, "alignHorizontal",
                                                      kPropTypeEnumeration, IID_IPageField),
                kEnumAlignHorizontal);
PropertyDescriptor htmlTemplateRow =
    HtmlTextRow<&ITextElement::Template>(kPropIdHtmlTemplate, "template", kPropTypeText, IID_ITextElement);
PropertyDescriptor htmlLeadingRow =
    HtmlTextRow<&ITextElement::Leading>(kPropIdHtmlLeading, "leading", kPropTypeNumber, IID_ITextElement);
PropertyDescriptor htmlTrackingRow =
    HtmlTextRow<&ITextElement::Tracking>(kPropIdHtmlTracking, "tracking", kPropTypeNumber, IID_ITextElement);
PropertyDescriptor htmlTrackJustifyThresholdRow = HtmlTextRow<&ITextElement::TrackJustifyThreshold>(
    kPropIdHtmlTrackJustifyThreshold, "trackJustifyThreshold", kPropTypeNumber, IID_ITextElement);
PropertyDescriptor htmlVerticalJustifyLimitRow = HtmlTextRow<&ITextElement::VerticalJustifyLimit>(
    kPropIdHtmlVerticalJustifyLimit, "verticalJustifyLimit", kPropTypeNumber, IID_ITextElement);
PropertyDescriptor htmlSuppressIfDuplicateRow = HtmlTextRow<&ITextElement::SuppressIfDuplicate>(
    kPropIdHtmlSuppressIfDuplicate, "suppressIfDuplicate", kPropTypeLogical, IID_ITextElement);
PropertyDescriptor htmlSuppressIfBlankRow = HtmlTextRow<&ITextElement::SuppressIfBlank>(
    kPropIdHtmlSuppressIfBlank, "suppressIfBlank", kPropTypeLogical, IID_ITextElement);
// The font builder marks the text control's own font rows.
int HtmlFontBuilder(void *font, ISupports *inspected) {
  // The row names IID_IFontProps, which makes this cast the right one for the pointer handed in.
  // When the builder answers 0 the function leaves before any row is marked as changed; otherwise
  // all five font rows are marked together, whichever of them the user touched.
  if (!static_cast<IFontProps *>(font)->FontBuilder(inspected)) return 0;
  MarkBuilderChanges(inspected, {kPropIdHtmlFontName, kPropIdHtmlFontBold, kPropIdHtmlFontItalic,
                                 kPropIdHtmlFontStrikeout, kPropIdHtmlFontUnderline});
  return 1;
}
PropertyDescriptor htmlFontNameRow = WithBuilder(
    HtmlTextRow<&IFontProps::FontName>(kPropIdHtmlFontName, "fontName", kPropTypeText, IID_IFontProps),
    HtmlFontBuilder);
PropertyDescriptor htmlFontBoldRow =
    HtmlTextRow<&IFontProps::FontBold>(kPropIdHtmlFontBold, "fontBold", kPropTypeLogical, IID_IFontProps);
PropertyDescriptor htmlFontItalicRow =
    HtmlTextRow<&IFontProps::FontItalic>(kPropIdHtmlFontItalic, "fontItalic", kPropTypeLogical, IID_IFontProps);
PropertyDescriptor htmlFontStrikeoutRow =
    HtmlTextRow<&IFontProps::FontStrikeout>(kPropIdHtmlFontStrikeout, "fontStrikeout", kPropTypeLogical, IID_IFontProps);
PropertyDescriptor htmlFontUnderlineRow =
    HtmlTextRow<&IFontProps::FontUnderline>(kPropIdHtmlFontUnderline, "fontUnderline", kPropTypeLogical, IID_IFontProps);
PropertyDescriptor htmlTextRow = WithBuilder(
    PlainPropertyRow(kPropIdHtmlText, "text", kPropTypeValue, 0, IID_IControlProps2, HtmlTextAccessor),
    ControlTextBuilder);

// The null pointer ends the table and has to stay last. A row defined above belongs to the class
// just by being listed here; ClassNameRow is one that this file does not define.
PropertyDescriptor *const htmlTextProperties[] = {
    &htmlHeightRow,           &htmlLeftRow,          &htmlTopRow,
    &htmlWidthRow,            &htmlNameRow,          &ClassNameRow,
    &htmlVisibleRow,          &htmlParentRow,        &htmlFormRow,
    &htmlVariableHeightRow,   &htmlFixedRow,         &htmlColorRow,
    &htmlMarginHorizontalRow, &htmlMarginVerticalRow, &htmlRotateRow,
    &htmlAlignVerticalRow,    &htmlAlignHorizontalRow, &htmlTemplateRow,
    &htmlLeadingRow,          &htmlTrackingRow,
    &htmlTrackJustifyThresholdRow, &htmlVerticalJustifyLimitRow, &htmlSuppressIfDuplicateRow,
    &htmlSuppressIfBlankRow,
    &htmlFontNameRow,         &htmlFontBoldRow,      &htmlFontItalicRow,
    &htmlFontStrikeoutRow,    &htmlFontUnderlineRow, &htmlTextRow,
    &htmlBorderStyleRow,      &htmlPageNoRow,        nullptr};

// onServerLoad, onDesignLoad, onRender, canRender.
constexpr int32_t htmlTextEvents[] = {41, 42, 81, 82, kEndOfEvents};
const ClassDescriptor htmlTextClass = {"HTML", htmlTextProperties, ControlReleaseMethods, htmlTextEvents};

constexpr int32_t htmlTextConstructorTypes[] = {kTypeObject};
// One typed argument, the object, is followed by a variable list, which matches the count and
// ellipsis of NewHtmlText.
const BuiltinDescriptor htmlTextConstructorRecord = {"HTML::HTML", NativeEntryOf(&NewHtmlText),
                                                     1 | kBuiltinVarArgs, htmlTextConstructorTypes};

// The palette entry and the constructor are registered together. The answer initialises the
// constant below, and that is what makes this run at program start, after the tables above it in
// the same file are ready.
bool RegisterHtmlTextClass() {
  RegisterControlEntry("HTML", kHtmlTextPaletteImageOffset);
  return RegisterBuiltinDescriptor(htmlTextConstructorRecord);
}

// Just these two kinds of value are run to obtain the text; whatever else the cell holds is
// formatted as it stands.
bool IsHtmlTextCallable(const CVar &value) { return value.tag == TAG_CODEBLOCK || value.tag == TAG_FUNCTION; }

}  // namespace

// A const at namespace scope is private to its file unless it was first declared extern. This
// declaration gives the name external linkage, so that other files can refer to it.
extern const bool htmlTextClassRegistered;
const bool htmlTextClassRegistered = RegisterHtmlTextClass();

const ClassDescriptor &HtmlTextClass() { return htmlTextClass; }

// The alignments index small tables, with four entries across and three down because only the
// horizontal one can justify. Bold with 1 across and 2 down gives the bold, centre and bottom
// bits. An alignment outside its table adds no bit and raises no error.
int32_t HtmlTextStyleBits(bool bold, bool italic, int32_t alignHorizontal, int32_t alignVertical) {
  static const int32_t horizontal[] = {kHtmlAlignLeft, kHtmlAlignCenter, kHtmlAlignRight, kHtmlAlignJustify};
  static const int32_t vertical[] = {kHtmlAlignTop, kHtmlAlignMiddle, kHtmlAlignBottom};
  int32_t bits = (bold ? kHtmlStyleBold : 0) | (italic ? kHtmlStyleItalic : 0);
  if (alignHorizontal >= 0 && alignHorizontal <= 3) bits |= horizontal[alignHorizontal];
  if (alignVertical >= 0 && alignVertical <= 2) bits |= vertical[alignVertical];
  return bits;
}

COrvikText::COrvikText(IControlContainer *container, int16_t nameId)
    : COrvikPanelObject(container, kControlHtml, nameId), m_font(new COrvikFont) {
  SetRegistryName("HTML");
  SetStyle(Style() | WS_CHILD | WS_DISABLED | WS_CLIPSIBLINGS | WS_GROUP);
  // "HTML" and the name from its fifth character: a default name ("HTML1")
  // is its own first text.
  const std::string name = nameId >= 0 ? NameText(nameId) : "";
  // "HTML1" has more than four characters, so its rest "1" gives "HTML1" again, while a control
  // named "Title1" starts with "HTMLe1". A name of four characters or fewer, or a negative name
  // id, leaves plain "HTML".
  const std::string first = "HTML" + (name.size() > 4 ? name.substr(4) : std::string());
  CVar::SetString(m_text, first.c_str(), static_cast<int32_t>(first.size()));
  Color("black", 1);
  m_transparent = true;
  WatchFont(m_font);
  // 1440 twips are one inch. A container measuring in twips gets a control one inch wide; with any
  // other metric, or without a container, the size is 10 by 1 in the units of Width and Height.
  if (container && container->GetMetric() == kMetricTwips) {
    SetRect(0, 0, container->UnitsToPixelsX(1440), container->UnitsToPixelsY(720));
    Width(1440, 1);
    Height(255, 1);
  } else {
    Width(10, 1);
    Height(1, 1);
  }
}

COrvikText::~COrvikText() {
  CVar::Release(m_text);
  // The font is released and not deleted because GetInterface hands out its interfaces, so others
  // may still hold a reference.
  m_font->Release();
}

// The casts matter because the result travels as a void pointer: each interface is a separate base
// with its own address, and a caller casts straight to the interface it asked for. The font is a
// member object and not a base, so its ids are passed on to it.
void *COrvikText::GetInterface(int id) {
  switch (id) {
    case IID_IPageField: return static_cast<IPageField *>(this);
    case IID_ITextElement: return static_cast<ITextElement *>(this);
    case IID_IRender: return static_cast<IRender *>(this);
    case IID_IFontProps:
    case IID_IDbFont:
    case IID_COrvikFont: return m_font->GetInterface(id);
    case IID_IPaintView: return static_cast<IControlPaintView *>(this);
    default: return COrvikPanelObject::GetInterface(id);
  }
}

ISupports *COrvikText::NewScriptFace() {
  // The class map is shared by all controls of this class, while the wrapper is kept for each
  // control.
  static CDispatchMap *classMap = nullptr;
  return WrapperOf(this, m_wrapper, htmlTextClass, classMap);
}

// CVar::Assign takes the source first and the target second, so the two calls below copy in
// opposite directions.
void COrvikText::TextValue(CVar &value, int set) {
  if (!set) {
    CVar::Assign(m_text, value);
    return;
  }
  CVar::Assign(value, m_text);
  // Lines laid out from the old text must go, or DrawLines would find some left over and carry on
  // with them. The changed flag makes the next drawing hand the new plain text to the window.
  m_drawing.Reset();
  m_textChanged = true;
  InvalidateWindow(true);
  m_textIsExpression = IsHtmlTextCallable(m_text);
  ISupports *face = ScriptFace();
  if (m_textIsExpression && face && m_text.w12.bound.object == face) {
    // A handler bound to the control's own script object would keep the
    // control alive; evaluation passes the script object anyway.
    m_text.w12.bound.object = nullptr;
    m_text.w12.bound.dispatch = nullptr;
    // This gives back the reference that the stored cell held. The pointers are cleared first, so
    // a later release of the cell does not give it back a second time.
    face->Release();
  }
}

// The user edits a copy, and the control changes just when the builder reports success. Writing
// back through TextValue also drops the old layout and repaints. The answer is 0 both for a value
// that is not a string and for an edit that was given up.
int COrvikText::TextBuilder(ISupports *inspected) {
  ScopedCell value;
  TextValue(*value, 0);
  if (!CVar::IsStringTag(value->tag)) {
    ShowMessageBox(LoadResourceText(kIdTextNotEditable, 255));
    return 0;
  }
  std::string text = CVar::GetText(*value);
  ISupports *form = Container() ? Container()->GetTopObject() : nullptr;
  if (!PropertyBuilderServices().EditFormattedText(text, form)) return 0;
  CVar::SetString(*value, text.c_str(), static_cast<int32_t>(text.size()));
  TextValue(*value, 1);
  MarkBuilderChanges(inspected, {kPropIdHtmlText});
  return 1;
}

TaskResult COrvikText::EvaluateText() {
  // The empty result tells the caller that nothing was run, since a plain text needs no
  // evaluation.
  if (!m_textIsExpression) return nullptr;
  return GetTaskQueue()->RunNow(ScriptFace(), CVar::GetCodeRef(m_text), {});
}

// Evaluation, picture and memo handling meet here, so the drawing, the measuring and the served
// page all format the same value. A failed evaluation and a blank value both give an empty text.
std::string COrvikText::FormattedText() {
  // Evaluated into a cell of this frame: a report evaluates its texts for
  // every row.
  ScopedCell evaluated;
  if (m_textIsExpression && !GetTaskQueue()->RunNowInto(ScriptFace(), CVar::GetCodeRef(m_text), {}, *evaluated))
    return {};
  const CVar &value = m_textIsExpression ? *evaluated : m_text;
  const uint32_t flags = CVar::Flags(value);
  if (flags & TF_BLANK) return {};
  if (flags & TF_MEMO) {
    CMemoString memo(value, m_template.c_str(), m_function.c_str());
    const char *text = memo.GetRange(0, kLongestMemoText);
    // The copy ends at the terminator or at the limit, whichever comes first, and is made while
    // the memo object that supplied the pointer still exists.
    return std::string(text, strnlen(text, kLongestMemoText));
  }
  std::string text;
  FormatValueForDisplay(m_template.c_str(), m_function.c_str(), 0, value, text);
  return text;
}

void COrvikText::RenderHtml(int32_t left, int32_t top, int32_t width, int32_t height) {
  if (!Aggregate().Visible(0, 0)) return;
  std::string text = FormattedText();
  // In a detail band a repeated text is replaced by an empty one, but its item is still added:
  // rows "A", "A", "B" give "A", "" and "B". The comparison uses the formatted text with its tags,
  // where KeepsPlainText compares what is left once they are stripped.
  if (m_suppressIfDuplicate && InDetailBand()) {
    if (text == m_lastText)
      text.clear();
    else
      m_lastText = text;
  }
  m_blank = false;
  const int32_t style = HtmlTextStyleBits(m_font->FontBold(0, 0) != 0, m_font->FontItalic(0, 0) != 0,
                                          m_alignHorizontal, m_alignVertical);
  const char *colorText = Color(nullptr, 0);
  uint32_t color = 0;
  // This colour name is not parsed and leaves the number at 0. The comparison ignores case.
  if (strcasecmp(colorText, "BtnFace") != 0) {
    COLORREF foreground = 0, background = 0;
    ParseColorText(colorText, &foreground, &background);
    color = foreground;
  }
  // The top goes before the left here, the reverse of this method's own parameters.
  GetHtmlFiling().AddTextItem(top, left, width, height, text, style, color);
}

void COrvikText::RenderHtml(const RECT &rect) {
  RenderHtml(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
}

int32_t COrvikText::AlignmentNumber(int32_t value, int set) {
  if (set) {
    m_alignmentNumber = value;
    InvalidateWindow(true);
  }
  return m_alignmentNumber;
}

int32_t COrvikText::Alignment(int32_t value, int set) {
  if (set) {
    // The number counts through a grid of three columns: 5 is the middle row and column 2, and
    // reads back as 3 * 1 + 2 = 5. Values 9 to 11 keep their column but fall in the top row, so 10
    // reads back as 1. Anything else outside 0 to 8 becomes top left.
    m_alignVertical = value >= 3 && value <= 5 ? 1 : value >= 6 && value <= 8 ? 2 : 0;
    const int32_t column = value % 3;
    m_alignHorizontal = value >= 0 && value <= 11 && column != 0 ? column : 0;
    InvalidateWindow(true);
  }
  // Justified text, horizontal value 3, has no place in this numbering and is answered as 0.
  if (m_alignVertical < 0 || m_alignVertical > 2 || m_alignHorizontal < 0 || m_alignHorizontal > 2) return 0;
  return 3 * m_alignVertical + m_alignHorizontal;
}

// The caller passes the field to change, so one check can serve several properties. The sign is
// tested before truncation: 2.9 is stored as 2, and -0.4 raises the error and stores 0 although it
// would truncate to 0 anyway.
long double COrvikText::NonNegative(int32_t &field, long double value, int set) {
  if (set) {
    if (value < 0) {
      RaiseErrorText(kErrorHtmlTextOutOfRange, LoadResourceText(kHtmlTextNegativeText, 127).c_str());
      field = 0;
    } else {
      field = static_cast<int32_t>(std::trunc(value));
    }
  }
  return field;
}

long double COrvikText::MarginHorizontal(long double value, int set) {
  // Truncation goes towards zero, so -2.7 becomes -2. Unlike NonNegative, the margins accept
  // negative values.
  if (set) m_marginHorizontal = static_cast<int32_t>(std::trunc(value));
  return Repainted(m_marginHorizontal, set);
}

long double COrvikText::MarginVertical(long double value, int set) {
  if (set) m_marginVertical = static_cast<int32_t>(std::trunc(value));
  return Repainted(m_marginVertical, set);
}

int32_t COrvikText::Transparent(int32_t value, int set) {
  if (!set) return m_transparent;
  const bool on = value != 0;
  if (Window() && on != m_transparent) {
    if (!on) SetFlag(kControlWidthSet, false);
    // The new state is stored before the window is recreated, so code that runs during the
    // recreation sees it. The assignment after the block serves a control that has no window yet.
    m_transparent = on;
    RecreateWindow();
  }
  m_transparent = on;
  return m_transparent;
}

HtmlTextSettings COrvikText::Settings() const {
  HtmlTextSettings settings;
  // The mask keeps the rotation within the four directions the layout knows: 5 becomes 1, and -1
  // becomes 3.
  settings.rotate = m_rotate & 3;
  settings.marginHorizontal = m_marginHorizontal;
  settings.marginVertical = m_marginVertical;
  settings.alignHorizontal = m_alignHorizontal;
  settings.alignVertical = m_alignVertical;
  settings.leading = m_leading;
  settings.tracking = m_tracking;
  settings.trackJustifyThreshold = m_trackJustifyThreshold;
  settings.verticalJustifyLimit = m_verticalJustifyLimit;
  settings.variableHeight = m_variableHeight;
  return settings;
}

// The frame is relative to the corner of the area, as Render shows by moving the same rectangle
// there. After the border's insets come off, it is capped to the area's size. A frame from 10 to
// 110 in an area 300 high keeps its height of 100, but with variable height it reaches to 310.
RECT COrvikText::FrameIn(HDC dc, const RECT &area) {
  RECT frame{};
  RenderRect(frame, 0);
  RECT insets{};
  GetBorderInsets(dc, Aggregate().BorderStyle(0, 0), insets);
  frame.left += insets.left, frame.top += insets.top;
  frame.right -= insets.right, frame.bottom -= insets.bottom;
  const LONG height = m_variableHeight ? area.bottom - area.top : frame.bottom - frame.top;
  frame.right = std::min<LONG>(frame.right, area.right - area.left);
  frame.bottom = frame.top + std::min<LONG>(height, area.bottom - area.top);
  return frame;
}

LOGFONTA COrvikText::LayoutFont(HDC dc) {
  LOGFONTA font = m_font->BuildLogFont(dc);
  // A width of 0 lets GDI choose the one that suits the height, and a negative height means
  // character height instead of cell height. Escapement counts tenths of a degree anticlockwise,
  // so rotation 1 gives -900, a quarter turn clockwise, in step with the direction of the lines.
  font.lfWidth = 0;
  font.lfHeight = -std::abs(font.lfHeight);
  font.lfEscapement = -900 * (m_rotate & 3);
  // A report element asks for outline fonts, which turn and scale.
  IControlContainer *container = Container();
  ISupports *parent = container ? container->GetObjectOfView() : nullptr;
  if (parent && parent->GetInterface(IID_IPageElementCont)) font.lfOutPrecision = OUT_TT_PRECIS;
  return font;
}

// An empty colour text leaves black. The parser also fills in a background, which is dropped here
// because the text is drawn transparently.
COLORREF COrvikText::TextColor() {
  COLORREF foreground = 0, background = RGB(255, 255, 255);
  const char *text = Color(nullptr, 0);
  if (text && *text) ParseColorText(text, &foreground, &background);
  return foreground;
}

std::unique_ptr<CLineList> COrvikText::BuildLayout(HDC dc, const LOGFONTA &font, COLORREF color,
                                                   const HtmlTextFrame &frame, bool drawing) {
  try {
    const std::string text = FormattedText();
    std::unique_ptr<IFormatHtml> formatter = CreateFormatHtml();
    // The calls on the formatter have a fixed order: the link colour counts for tags parsed after
    // it, the fonts are built over the parsed text, and the layout measures with those fonts. A
    // null result means nothing to draw, whether the text was suppressed as a duplicate, gave no
    // lines or ran out of memory.
    formatter->SetLinkColor(LinkColor());
    formatter->SetText(text.c_str());
    // Only a drawing counts as the last text shown: measuring first must not
    // make the drawing after it a duplicate.
    if (drawing && !KeepsPlainText(formatter->GetText())) return nullptr;
    if (drawing && m_textChanged && Window()) {
      // The flag is lowered before the call, because SetWindowTextA sends a message to the window
      // before it returns, and a drawing set off by that should not come here again.
      m_textChanged = false;
      SetWindowTextA(Window(), formatter->GetText());
    }
    formatter->ApplyFonts(dc, font, color);
    // The line list takes the formatter over, since the runs of its lines point at font runs the
    // formatter owns. The local pointer is empty from here on.
    auto list = std::make_unique<CLineList>(std::move(formatter));
    m_blank = LayoutHtmlLines(dc, *list, Settings(), frame.lineWidth, frame.stackExtent);
    if (list->Lines().empty()) return nullptr;
    return list;
  } catch (const std::bad_alloc &) {
    // A text too large to lay out draws nothing; the control stays usable.
    m_blank = true;
    return nullptr;
  }
}

COLORREF COrvikText::LinkColor() {
  IControlContainer *container = Container();
  // This cell keeps the current parent referenced while the loop looks at it. The inner cell with
  // the next parent is released at the end of each round, so the object is copied here first and
  // the bare pointer is taken from this copy.
  ScopedCell holder;
  ISupports *object = container ? container->GetObjectOfView() : nullptr;
  // The nearest page up the parents that says how links look; the depth
  // bound stops a parent chain that loops.
  for (int depth = 0; object && depth < 64; ++depth) {
    if (object->GetInterface(IID_IHTMLProps)) {
      ScopedCell link;
      if (GetMemberByName(object, "linkColor", *link) && CVar::IsStringTag(link->tag) && *CVar::GetText(*link))
        return ParseColorValue(CVar::GetText(*link));
      // The search ends at the first page even when its link colour is missing, empty or not a
      // string; the blue below then applies.
      break;
    }
    ScopedCell parent;
    if (!GetMemberByName(object, "parent", *parent) || parent->tag != TAG_OBJECT) break;
    CVar::Assign(*holder, *parent);
    object = holder->w0.object;
  }
  return RGB(0, 0, 255);
}

bool COrvikText::InDetailBand() {
  IControlContainer *container = Container();
  ISupports *band = container ? container->GetObjectOfView() : nullptr;
  // Both conditions are needed: the container must be a band, and its name must be exactly
  // "detailBand", in this case of letters. In other places repeated texts are shown again.
  if (!band || !band->GetInterface(IID_IBandBody)) return false;
  ScopedCell name;
  return GetMemberByName(band, "name", *name) && CVar::IsStringTag(name->tag) &&
         strcmp(CVar::GetText(*name), "detailBand") == 0;
}

// Asking also records: a text that is kept becomes the one the next is compared with. For "A",
// "A", "B" the answers are true, false and true. A second call for the same drawing would
// therefore report a duplicate. Without the property, or outside the detail band, nothing is
// recorded.
bool COrvikText::KeepsPlainText(const char *plain) {
  if (!m_suppressIfDuplicate || !InDetailBand()) return true;
  const std::string text = plain ? plain : "";
  if (text == m_lastText) return false;
  m_lastText = text;
  return true;
}

namespace {

// The control's font, text colour, transparent background and tracking
// selected for the life of a drawing or measuring.
class HtmlTextDcScope {
 public:
  HtmlTextDcScope(HDC dc, const LOGFONTA &font, COLORREF color, int32_t tracking)
      : m_dc(dc), m_font(CreateFontIndirect(&font)) {
    m_oldFont = SelectObject(dc, m_font);
    m_oldMode = SetBkMode(dc, TRANSPARENT);
    m_oldColor = SetTextColor(dc, color);
    m_oldExtra = SetTextCharacterExtra(dc, tracking);
  }
  ~HtmlTextDcScope() {
    SetTextCharacterExtra(m_dc, m_oldExtra);
    SetTextColor(m_dc, m_oldColor);
    SetBkMode(m_dc, m_oldMode);
    // The old font goes back first because GDI objects must not be deleted while they are
    // selected.
    SelectObject(m_dc, m_oldFont);
    DeleteObject(m_font);
  }
  // A copy would restore the context twice and delete the same font twice.
  HtmlTextDcScope(const HtmlTextDcScope &) = delete;
  HtmlTextDcScope &operator=(const HtmlTextDcScope &) = delete;

 private:
  HDC m_dc;
  HFONT m_font;
  HGDIOBJ m_oldFont = nullptr;
  int m_oldMode = 0;
  COLORREF m_oldColor = 0;
  int m_oldExtra = 0;
};

}  // namespace

int32_t COrvikText::DrawLines(HDC dc, RECT &area, bool pageBounded) {
  const HtmlTextSettings settings = Settings();
  const HtmlTextFrame frame = HtmlTextFrameOf(FrameIn(dc, area), settings);
  const LOGFONTA font = LayoutFont(dc);
  const COLORREF color = TextColor();
  // The scope opens before the layout is built, so the measuring and the drawing find the same
  // font and tracking in the context, and it puts the old settings back on both ways out.
  HtmlTextDcScope scope(dc, font, color, m_tracking);
  // Lines left over from an earlier call are drawn on without evaluating or laying out the text
  // again, so an element continued on another page keeps the value it began with. A new layout is
  // made when none remain.
  if (!m_drawing.HasMore()) {
    std::unique_ptr<CLineList> list = BuildLayout(dc, font, color, frame, true);
    if (!list) {
      m_blank = true;
      // An element of variable height with nothing to show takes no room, while a fixed one leaves
      // the area as it was. The answer is 1 in both cases, so Render still goes on to the border.
      if (m_variableHeight) area.bottom = area.top;
      m_drawing.Reset();
      return 1;
    }
    m_drawing.Adopt(std::move(list));
  }
  m_drawing.Draw(dc, area, settings, frame, frame.lineWidth, pageBounded);
  return 1;
}

int32_t COrvikText::Render(HDC dc, RECT &area, int32_t flags, int32_t) {
  RECT element{};
  RenderRect(element, 0);
  OffsetRect(&element, area.left, area.top);
  // An area that ends to the left of the element cannot show any of it, so no height is used and
  // the answer is 0.
  if (area.right < element.left) {
    area.bottom = area.top;
    return 0;
  }
  if (flags & kRenderHtmlOutput) {
    const int32_t height = element.bottom - element.top;
    IControlContainer *container = Container();
    const int32_t dpiX = GetScreenDpiX(), dpiY = GetScreenDpiY();
    // Pixels become twips at 1440 to the inch: a row of 20 pixels at 96 dots per inch is 300
    // twips. The area then reaches to the element's height or to one row below its top, whichever
    // is more. Measuring alone sets this height and adds no item.
    const int32_t row = container ? container->GetRowHeight() * 1440 / dpiY : 0;
    const int32_t reach = std::max(height, row + static_cast<int32_t>(element.top - area.top));
    area.bottom = area.top + reach;
    if (!(flags & kRenderMeasureOnly)) {
      // An element without a height of its own is written with the reach worked out above. The way
      // back to pixels is the inverse, so 720 twips at 96 dots per inch are 48 pixels.
      const int32_t pixelHeight = (height ? height : reach) * dpiY / 1440;
      RenderHtml(element.left * dpiX / 1440, element.top * dpiY / 1440,
                 (element.right - element.left) * dpiX / 1440, pixelHeight);
    }
    return 1;
  }
  // Lines come before the border because DrawLines may change the area's bottom, and the border of
  // a growing element is sized from it.
  const int32_t drawn = DrawLines(dc, area, (flags & kRenderPageBounded) != 0);
  const int32_t style = Aggregate().BorderStyle(0, 0);
  if (drawn && style != kHtmlTextBorderNone && style != kHtmlTextBorderInvisible) {
    // A growing element's border takes the height its lines took.
    RECT border = element;
    // The border can just grow. If the lines took less than the element's height, or there were
    // none, it keeps the element's own rectangle.
    if (m_variableHeight && area.bottom - area.top > element.bottom - element.top) border.bottom = area.bottom;
    DrawBorderStyle(dc, border, style, GetSysColor(COLOR_BTNSHADOW), BackgroundBrush(), kHtmlTextBorderModeTwips);
  }
  return drawn;
}

void COrvikText::MeasureExtent(HDC dc, SIZE &size) {
  // Set first, so that a missing context or a text without lines answers an empty size.
  size = {0, 0};
  if (!dc) return;
  RECT element{};
  RenderRect(element, 0);
  // The control's own width and height are replaced by 10000 units each way, so its present size
  // does not limit the layout. The extent itself comes from MeasureText over the whole plain text
  // as one span, not from the broken lines.
  const RECT frameRect{element.left, element.top, element.left + 10000, element.top + 10000};
  const HtmlTextFrame frame = HtmlTextFrameOf(frameRect, Settings());
  const LOGFONTA font = LayoutFont(dc);
  const COLORREF color = TextColor();
  HtmlTextDcScope scope(dc, font, color, m_tracking);
  // Passing false keeps this from counting as a drawing: neither the remembered last text nor the
  // window's text changes.
  std::unique_ptr<CLineList> list = BuildLayout(dc, font, color, frame, false);
  if (!list) return;
  const char *text = list->Formatter().GetText();
  int32_t width = 0, height = 0;
  list->Formatter().MeasureText(dc, 0, static_cast<int32_t>(strlen(text)), &width, &height);
  size = {width, height};
}

int32_t COrvikText::GetAverageCharWidth(HDC dc) {
  if (!dc) return 0;
  const LOGFONTA font = LayoutFont(dc);
  // The average width depends on the selected font alone, so colour and tracking are passed as 0.
  HtmlTextDcScope scope(dc, font, 0, 0);
  TEXTMETRICA metrics{};
  GetTextMetrics(dc, &metrics);
  return metrics.tmAveCharWidth;
}

void COrvikText::PreEvaluate() {
  if (!m_textIsExpression) return;
  // Before a render a stream source's rowset may have no row at all (an
  // empty table): its fields read blank here instead of raising an error
  // the user would see for a report that has nothing to print.
  struct NoRowErrorsMeanwhile {
    // The old setting is remembered and put back by the destructor, so a caller that already
    // suppresses these errors still does afterwards, however this method is left.
    bool previous = SuppressRowsetError65(true);
    ~NoRowErrorsMeanwhile() { SuppressRowsetError65(previous); }
  } quiet;
  // The named result is destroyed before the guard above, locals being destroyed in reverse order,
  // so the evaluation and the release of its value both happen while the error is suppressed.
  TaskResult discarded = EvaluateText();
  (void)discarded;
}

void COrvikText::RenderRect(RECT &rect, int set) { Aggregate().RenderRect(rect, set); }

ISupports *NewHtmlText(int32_t count, ...) {
  va_list list;
  va_start(list, count);
  // The arguments are read out of the list here, between va_start and va_end, and the code below
  // works from this object alone.
  CMethodArguments arguments(count, list);
  va_end(list);
  const ControlPlace place = ReadControlArguments("HTML", arguments);
  // Without a container no control is created, and the script gets null.
  if (!place.container) return nullptr;
  auto *control = new COrvikText(place.container, place.nameId);
  ISupports *face = AdoptControlScriptObject(*control, control->NewScriptFace());
  // The window is created before the data link is announced, so whatever the link shows finds a
  // window to go to. If the control may not update its window yet, both steps are skipped and the
  // script object is answered all the same.
  if (control->CanUpdateWindow()) {
    control->CreateControlWindow();
    control->OnDataLinkChanged();
  }
  return face;
}
