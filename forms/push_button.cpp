// The push button: its caption and size, its glyphs and states, the check
// state its two-state descendants share, and the script class "Button".
#include "forms/push_button.h"

#include <cstdarg>
#include <strings.h>

#include "forms/control_container.h"
#include "forms/control_font.h"
#include "forms/control_script_object.h"
#include "forms/form_services.h"
#include "forms/html_filing.h"
#include "forms/image_source.h"
#include "forms/panel_aggregate.h"
#include "forms/scale_units.h"
#include "forms/shared_control_rows.h"
#include "foundation/field_reference.h"
#include "foundation/interface_ids.h"
#include "foundation/name_table.h"
#include "foundation/scoped_cell.h"
#include "foundation/startup_switches.h"
#include "objects/auto_dispatch.h"
#include "objects/builtin_registry.h"
#include "objects/control_registry.h"
#include "objects/event_firing.h"
#include "objects/extern_function.h"
#include "objects/handler_source.h"
#include "objects/method_arguments.h"
#include "objects/property_rows.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/user/controls/controls.h"
#include "platform/win32/user/paint.h"
#include "platform/win32/user/system_metrics.h"
#include "platform/win32/user/window_procedure.h"
#include "platform/win32/user/window_text.h"
#include "script/vm/color_names.h"
#include "script/vm/conversions.h"

namespace {

// Child, clip siblings, group, tab stop.
constexpr uint32_t kPushButtonStyle = 0x44030000;
constexpr uint32_t kButtonStyleBorder = 0x00800000;
constexpr char kButtonNamePrefix[] = "button";
// The size leaves out the terminating zero, so the prefix counts 6 characters.
constexpr size_t kButtonNamePrefixLength = sizeof kButtonNamePrefix - 1;
// The size factor of a button outside a form (a report page).
constexpr int32_t kButtonFitFactorOutsideForm = 5;
constexpr int32_t kButtonPaletteOffset = 64;
constexpr int32_t kEventOnClick = 29;

// Passed to Text when it is only read: with set at 0 Text never looks at the value.
const CVar noButtonValue{};

PropertyDescriptor *const buttonProperties[] = {
    &ClassNameRow, &ControlVisibleRow, &ControlLeftRow,   &ControlTopRow,    &ControlWidthRow,
    &ControlTextRow, &ControlParentRow, &ControlFormRow, &ControlNameRow, &ControlPageNoRow,
    nullptr};
// onServerClick, onClick, onServerLoad, onDesignLoad.
constexpr int32_t buttonEvents[] = {30, 29, 41, 42, kEndOfEvents};
const ClassDescriptor buttonClass = {"Button", buttonProperties, ControlReleaseMethods, buttonEvents};
CDispatchMap *buttonClassMap = nullptr;

// Builds a button from the script's arguments. ReadControlArguments gives the container and the
// name; without a container the result is null and no button is made.
ISupports *NewButton(int32_t count, ...) {
  va_list list;
  va_start(list, count);
  CMethodArguments arguments(count, list);
  va_end(list);
  const ControlPlace place = ReadControlArguments(kButtonNamePrefix, arguments);
  if (!place.container) return nullptr;
  auto *button = new COrvikButton(place.container, place.nameId);
  button->SetClassWord("Button");
  return MakeControlScriptObject(*button, button->wrapper, buttonClass, buttonClassMap);
}

constexpr int32_t buttonConstructorTypes[] = {kTypeObject};
// The leading 1 matches the single entry of buttonConstructorTypes; the flag beside it goes with
// NewButton's variable argument list.
const BuiltinDescriptor buttonConstructorRecord = {"Button::Button", NativeEntryOf(&NewButton), 1 | kBuiltinVarArgs,
                                                   buttonConstructorTypes};

// A button's caption from its name: "button" at the start is written
// "Button".
std::string ButtonCaptionOf(int16_t nameId) {
  // "button1" and "BUTTON1" both become "Button1", while "mybutton" stays as it is, since only the
  // start is compared. An id of 0 or less gives an empty caption.
  std::string caption = nameId > 0 ? NameText(nameId) : "";
  if (caption.size() >= kButtonNamePrefixLength && strncasecmp(caption.c_str(), kButtonNamePrefix, kButtonNamePrefixLength) == 0)
    caption.replace(0, kButtonNamePrefixLength, "Button");
  return caption;
}

}  // namespace

// A const at namespace scope is local to its file by default; this declaration gives it external
// linkage so that other files can name it.
extern const bool buttonClassRegistered;
// The control entry is registered only after the constructor record was accepted. The comma drops
// that call's result, so the flag then reads true.
const bool buttonClassRegistered = RegisterBuiltinDescriptor(buttonConstructorRecord) &&
                                   (RegisterControlEntry("Button", kButtonPaletteOffset), true);

COrvikButton::COrvikButton(IControlContainer *container, int16_t nameId)
    : COrvikButton(container, kControlButton, nameId, kPushButtonStyle) {}

// Shared by the push button and its descendants, which pass their own kind and style. The style
// and caption are set before FitToCaption, because it measures the caption and looks at the border
// bit.
COrvikButton::COrvikButton(IControlContainer *container, int32_t kind, int16_t nameId, uint32_t style)
    : COrvikPanelObject(container, kind, nameId), m_font(new COrvikFont) {
  MarkAsMostRecent();
  SetStyle(style);
  Color("black", 1);
  if (container && container->GetMetric() == kScaleCharacters) SetFixedHeight(1.0L);
  // Only a plain push button gets the capitalised "Button" prefix; other kinds show their name
  // unchanged.
  SetCaption(kind == kControlButton ? ButtonCaptionOf(nameId).c_str() : (nameId > 0 ? NameText(nameId) : ""));
  FitToCaption();
  Aggregate().SetRenderCallback(&PaintForReport);
  WatchFont(m_font);
}

COrvikButton::~COrvikButton() {
  for (HBITMAP &glyph : m_glyphs)
    if (glyph) DeleteObject(glyph);
  // The font is given up by Release and not deleted, as GetInterface hands out its interfaces to
  // callers.
  m_font->Release();
}

// The font ids are answered by the font object, so a caller asking a button for them gets a
// pointer into m_font and not into the button.
void *COrvikButton::GetInterface(int id) {
  switch (id) {
    case IID_IButtonProps: return static_cast<IButtonProps *>(this);
    case IID_IFontProps:
    case IID_IDbFont:
    case IID_COrvikFont: return m_font->GetInterface(id);
    default: return COrvikPanelObject::GetInterface(id);
  }
}

const char *COrvikButton::Caption() { return Text(noButtonValue, 0); }

// Null counts as an empty caption. The text is stored through Text first, since the window is then
// given what WindowCaption returns, not the raw argument.
void COrvikButton::SetCaption(const char *text) {
  ScopedCell caption;
  CVar::SetCString(*caption, text ? text : "");
  Text(*caption, 1);
  if (HWND window = Window()) {
    SetWindowTextA(window, WindowCaption().c_str());
    InvalidateRect(window, nullptr, TRUE);
  }
}

// Sizes the button from its font and padded caption. With a text width of 60, an average character
// of 7, a height of 16 and borders of 1, a bordered button in a form is 60 + 2 + 21 = 83 wide;
// outside one, factor 5 makes it 60 + 10 + 105 = 175 wide and 16 + 10 + 8 = 34 high.
void COrvikButton::FitToCaption() {
  IControlContainer *container = Container();
  const bool inForm = container && container->GetFormServices();
  HFONT font = m_font->GetFont();
  TEXTMETRICA metrics{};
  GetFontTextMetrics(font, metrics);
  const std::string padded = std::string("  ") + Caption() + "  ";
  const int32_t textWidth = GetFontTextWidth(font, padded.c_str());
  const bool bordered = (Style() & kButtonStyleBorder) != 0;
  const int32_t borderX = bordered ? GetSystemMetrics(SM_CXBORDER) : 0;
  const int32_t borderY = bordered ? GetSystemMetrics(SM_CYBORDER) : 0;
  const int32_t factor = inForm ? 1 : kButtonFitFactorOutsideForm;
  RECT rect = PixelRect();
  rect.right = rect.left + textWidth + 2 * factor * borderX + 3 * factor * metrics.tmAveCharWidth;
  rect.bottom = rect.top + metrics.tmHeight + 2 * factor * borderY + metrics.tmHeight / 2;
  // In a form a plain push button is one vertical unit of its container high, whatever its font;
  // the measured height stands for the other kinds and outside forms.
  if (inForm && Kind() == kControlButton) rect.bottom = rect.top + container->UnitsToPixelsY(1.0L);
  SetInitialRect(rect, 0, 0);
}

// Bold is 1 and italic is 2, so a bold italic font gives 3.
int32_t COrvikButton::FontStyleFlags() {
  return (m_font->FontBold(0, 0) ? 1 : 0) | (m_font->FontItalic(0, 0) ? 2 : 0);
}

int32_t COrvikButton::Default(int32_t value, int set) {
  if (set) {
    if (value) {
      // The earlier default gives up its bit before this button takes it. In the other order the
      // search could find this button first and leave two defaults. The nested call passes 0, so
      // it goes no deeper.
      if (IControlContainer *container = Container())
        if (COrvikButton *current = FindDefaultButton(*container); current && current != this) current->Default(0, 1);
      SetStyle(Style() | kButtonStyleDefault);
    } else {
      SetStyle(Style() & ~kButtonStyleDefault);
    }
  }
  return (Style() & kButtonStyleDefault) ? 1 : 0;
}

int32_t COrvikButton::TextLeft(int32_t value, int set) {
  if (set) SetStyle(value ? Style() | kButtonStyleTextLeft : Style() & ~kButtonStyleTextLeft);
  return (Style() & kButtonStyleTextLeft) ? 1 : 0;
}

const char *COrvikButton::GroupName(const char *value, int set) {
  if (set) m_groupName = value ? value : "";
  return m_groupName.c_str();
}

// A speed bar button refuses the focus and returns 0.
int32_t COrvikButton::SetFocus() {
  if (m_state & kStateSpeedBar) return 0;
  Aggregate().Focus();
  return 1;
}

// Sets or clears one bit of m_state when asked, then returns that bit as 0 or 1; the other bits
// keep their values.
int32_t COrvikButton::StateBit(uint8_t bit, int32_t value, int set) {
  if (set) m_state = static_cast<uint8_t>(value ? m_state | bit : m_state & ~bit);
  return (m_state & bit) ? 1 : 0;
}

const char *COrvikButton::Glyph(GlyphSlot slot, const char *value, int set) {
  if (set) {
    // The old picture goes only once the window holds the new one: it may
    // be drawing with it.
    HBITMAP old = m_glyphs[slot];
    // Emptied before loading, so an empty text leaves the slot without a picture and not with a
    // handle about to be deleted.
    m_glyphs[slot] = nullptr;
    m_glyphTexts[slot] = NormalizeSourceSpec(value ? value : "");
    if (!m_glyphTexts[slot].empty()) {
      int glyphs = 1;
      m_glyphs[slot] = LoadImageSource(m_glyphTexts[slot].c_str(), glyphs);
      // The up picture alone decides how many glyphs the button counts; the other slots' counts
      // are dropped.
      if (slot == kGlyphUp) m_glyphCount = glyphs;
    }
    ApplyGlyph(slot);
    if (old) DeleteObject(old);
  }
  return m_glyphTexts[slot].c_str();
}

// m_state is kept even without a window. A plain push button's window has no check mark, so it is
// sent no message.
void COrvikButton::SetChecked(bool checked) {
  m_state = static_cast<uint8_t>(checked ? m_state | kStateChecked : m_state & ~kStateChecked);
  if (Window() && Kind() != kControlButton) SendMessageA(Window(), BM_SETCHECK, checked ? BST_CHECKED : 0, 0);
}

void COrvikButton::TakeCheckFromWindow() {
  if (!Window() || Kind() == kControlButton) return;
  // Anything but BST_CHECKED, the indeterminate state included, counts as unchecked.
  const bool checked = SendMessageA(Window(), BM_GETCHECK, 0, 0) == BST_CHECKED;
  m_state = static_cast<uint8_t>(checked ? m_state | kStateChecked : m_state & ~kStateChecked);
}

// Reads the linked value as a logical. When there is no link, no cell or a value of another type
// it returns false and leaves `checked` untouched.
bool COrvikButton::ReadLinkedLogical(bool &checked) {
  if (!IsLinked()) return false;
  // The row may have moved unannounced since the field was last read (a
  // rowset whose notifyControls is off holds its notices back).
  if (BoundField()) ReadBoundField();
  CVar *cell = PeekValueCell();
  if (!cell) return false;
  ScopedCell linked;
  // Works on a copy: FieldRefToValue replaces the reference with the field's value, and the link's
  // own cell must stay a reference.
  CVar::Assign(*cell, *linked);
  if (CVar::Flags(*linked) & TF_FIELD) FieldRefToValue(*linked);
  if (!(CVar::Flags(*linked) & TF_LOGICAL)) return false;
  checked = ValueToLogical(*linked) != 0;
  return true;
}

void COrvikButton::Value(CVar &value, int set) {
  if (set) {
    // A bound field that can't be edited on the server stops the change before the check state
    // moves.
    if (IsServerAgent() && !CanEditBoundField()) return;
    const bool checked = ValueToLogical(value) != 0;
    SetChecked(checked);
    if (!IsLinked()) return;
    bool linked = false;
    // The change is flagged when the linked value differs or can't be read as a logical; setting
    // true over a linked true raises nothing.
    if (!ReadLinkedLogical(linked) || linked != checked) SetFlag(kControlValueChanged, true);
    FlushValue();
    return;
  }
  // An open window takes precedence over the link. Without one, a readable link refreshes m_state
  // first; failing that, the last state is returned.
  if (Window())
    TakeCheckFromWindow();
  else if (bool linked = false; ReadLinkedLogical(linked))
    SetChecked(linked);
  CVar::SetLogical(value, IsChecked());
}

int32_t COrvikButton::FlushValue() { return 0; }

// Returns the container's first default button, or null. Controls without IButtonProps are passed
// over; the downcast relies on COrvikButton being what implements that interface.
COrvikButton *FindDefaultButton(IControlContainer &container) {
  for (int32_t i = 0; i < container.GetControlCount(); ++i) {
    COrvikPanelObject *control = container.GetControl(i);
    auto *button = GetInterfaceAs<IButtonProps>(control, IID_IButtonProps);
    if (button && button->Default(0, 0)) return static_cast<COrvikButton *>(button);
  }
  return nullptr;
}

void COrvikButton::GetPageEventParts(std::string &attribute, std::string &script) {
  GetHtmlFiling().GetEventAttribute(ScriptFace(), kEventOnClick, attribute, script, Aggregate().Name(nullptr, 0));
}

// The foreground half of the colour text; "BtnFace" in any letter case gives 0, which is black as
// a COLORREF.
uint32_t COrvikButton::PageLabelColor() {
  const char *text = Color(nullptr, 0);
  if (strcasecmp(text, "BtnFace") == 0) return 0;
  COLORREF foreground = 0, background = 0;
  ParseColorText(text, &foreground, &background);
  return foreground;
}

void COrvikButton::RenderHtml(const RECT &rect) {
  // A hidden button adds nothing to the page.
  if (!Aggregate().Visible(0, 0)) return;
  std::string attribute, script;
  GetPageEventParts(attribute, script);
  GetHtmlFiling().AddPushButtonItem(rect.top, rect.left, rect.right - rect.left, rect.bottom - rect.top,
                                    Aggregate().Name(nullptr, 0), Caption(), attribute, script);
}

// Only the handler's source is passed on; the name that comes with it is dropped.
void COrvikButton::GetClientEventScript(std::string &script) {
  std::string name;
  GetEventHandlerSource(ScriptFace(), kEventOnClick, script, name);
}
