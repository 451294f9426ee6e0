// The entry field: its edit text loaded from the value through the
// template, the value read back from the text, its link, its page item and
// its script class.
#include "forms/entry_field.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <string>

#include "data/access/field_object.h"
#include "forms/control_container.h"
#include "forms/control_border.h"
#include "forms/control_font.h"
#include "foundation/notify.h"
#include "forms/display_format.h"
#include "forms/control_script_object.h"
#include "forms/edit_control_values.h"
#include "forms/shared_control_rows.h"
#include "forms/html_filing.h"
#include "forms/panel_aggregate.h"
#include "forms/scale_units.h"
#include "foundation/field_reference.h"
#include "foundation/interface_ids.h"
#include "foundation/runtime_settings.h"
#include "foundation/scoped_cell.h"
#include "foundation/var.h"
#include "objects/auto_dispatch.h"
#include "objects/builtin_registry.h"
#include "objects/handler_source.h"
#include "objects/control_registry.h"
#include "objects/extern_function.h"
#include "objects/method_arguments.h"
#include "objects/property_rows.h"
#include "platform/win32/user/non_client.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_geometry.h"
#include "script/vm/conversions.h"

namespace {

constexpr int32_t kEntryPaletteKind = 80;
constexpr int32_t kEntryBorderStyle = 7;
constexpr int32_t kEntryMemoMaxLength = 20;

COrvikEntry &EntryOf(void *part) { return *static_cast<COrvikEntry *>(static_cast<COrvikPanelObject *>(part)); }

void EntryDataLinkAccessor(void *part, PropertyValue &value, int set) { EntryOf(part).LinkProperty(*value.cell, set); }
void EntryTemplateAccessor(void *part, PropertyValue &value, int set) {
  value.text = EntryOf(part).Template(value.text, set);
}

PropertyDescriptor entryDataLinkRow =
    WithBuilder(PlainPropertyRow(kPropIdControlDataLink, "dataLink", kPropTypeValue, 0,
                                                       IID_IControlProps2, EntryDataLinkAccessor), ControlDataLinkBuilder);
PropertyDescriptor entryTemplateRow =
    PlainPropertyRow(kPropIdEntryTemplate, "template", kPropTypeText, 0, IID_IEntryFieldProps, EntryTemplateAccessor);

PropertyDescriptor *const entryProperties[] = {
    &ClassNameRow,    &ControlVisibleRow, &ControlLeftRow,  &ControlTopRow,  &ControlWidthRow,
    &ControlParentRow, &ControlFormRow,   &entryDataLinkRow, &entryTemplateRow, &ControlValueRow,
    &ControlNameRow,  &ControlPageNoRow,  nullptr};
constexpr int32_t entryEvents[] = {kEditEventFocus,      kEditEventBlur,   kEditEventServerLoad,
                                   kEditEventDesignLoad, kEditEventChange, kEditEventSelect,
                                   kEndOfEvents};
const ClassDescriptor entryClass = {"Text", entryProperties, ControlReleaseFocusMethods, entryEvents};

constexpr int32_t entryConstructorTypes[] = {kTypeObject};
const BuiltinDescriptor entryConstructorRecord = {"Text::Text", NativeEntryOf(&NewEntryField), 1 | kBuiltinVarArgs,
                                                  entryConstructorTypes};

bool RegisterEntryFieldClass() {
  RegisterControlEntry("Text", kEntryPaletteKind);
  return RegisterBuiltinDescriptor(entryConstructorRecord);
}

bool IsReadOnlyField(const CVar &value) { return (CVar::Flags(value) & TF_FIELD) && value.readOnly; }

// A posted number without the currency symbol, the fill characters and the
// thousands separators a template shows; a number in parentheses is
// negative.
std::string PostedNumberText(const std::string &posted) {
  const RuntimeSettings &settings = GetRuntimeSettings();
  std::string text = posted;
  const std::string symbol = settings.currencySymbol;
  if (!symbol.empty())
    for (size_t at = text.find(symbol); at != std::string::npos; at = text.find(symbol, at)) text.erase(at, symbol.size());
  std::string kept;
  bool negative = false;
  for (char c : text) {
    if (c == '(') negative = true;
    if (c == '*' || c == '(' || c == ')' || (c == settings.thousandsSeparator && c != settings.decimalPoint)) continue;
    kept += c;
  }
  const size_t first = kept.find_first_not_of(' ');
  if (negative && first != std::string::npos) kept.insert(first, 1, '-');
  return kept;
}

}  // namespace

extern const bool entryFieldClassRegistered;
const bool entryFieldClassRegistered = RegisterEntryFieldClass();

const ClassDescriptor &EntryFieldClass() { return entryClass; }

COrvikEntry::COrvikEntry(IControlContainer *container, int16_t nameId)
    : COrvikPanelObject(container, kControlEntry, nameId), m_font(new COrvikFont) {
  m_edit.m_pOwner = this;
  SetRegistryName("Text");
  SetStyle(Style() | kControlStyleGroup | kControlStyleTabStop);
  Aggregate().Border(1, 1);
  Aggregate().BorderStyle(kEntryBorderStyle, 1);
  Color("black", 1);
  ScopedCell text;
  CVar::SetCString(*text, "Text");
  Text(*text, 1);
  StoreValue(*text);
  LoadValue(true, *text);
  AutoSize();
  auto *notifier = static_cast<INotify *>(m_font->GetInterface(IID_INotify));
  m_fontAdvice = notifier->Advise(kNotifyChanges, &COrvikEntry::OnEntryFontChanged, this);
}

COrvikEntry::~COrvikEntry() {
  // The window goes while the field is whole: its last messages reach the
  // edit and the field's handlers.
  DestroyControlWindow();
  m_edit.m_pOwner = nullptr;
  static_cast<INotify *>(m_font->GetInterface(IID_INotify))->Unadvise(m_fontAdvice);
  m_font->Release();
}

ISupports *COrvikEntry::NewScriptFace() {
  static CDispatchMap *classMap = nullptr;
  return WrapperOf(this, m_wrapper, entryClass, classMap);
}

void *COrvikEntry::GetInterface(int id) {
  switch (id) {
    case IID_IEntryFieldProps: return static_cast<COrvikPanelObject *>(this);
    case IID_IControlClipEdit: return static_cast<IControlClipEdit *>(this);
    case IID_IFontProps:
    case IID_IDbFont:
    case IID_COrvikFont: return m_font->GetInterface(id);
    default: return COrvikPanelObject::GetInterface(id);
  }
}

const CVar *COrvikEntry::BoundValue() { return PeekValueCell(); }

const CVar *COrvikEntry::LinkedValue() { return IsLinked() ? PeekValueCell() : nullptr; }

bool COrvikEntry::LinkedFieldSize(int32_t *width, int32_t *decimals) {
  const CVar *value = IsLinked() ? PeekValueCell() : nullptr;
  if (!value || !(CVar::Flags(*value) & TF_FIELD)) return false;
  *width = CVar::FieldWidth(*value);
  *decimals = CVar::FieldDecimals(*value);
  return true;
}

int32_t COrvikEntry::LinkedDisplayWidth() {
  const CVar *value = IsLinked() ? PeekValueCell() : nullptr;
  if (!value) return 0;
  // A field object's value is the row's text without its padding.
  if (BoundField() && (CVar::Flags(*value) & TF_CHARACTER) && !(CVar::Flags(*value) & TF_MEMO))
    return BoundField()->Length();
  return ValueTextSize(*value) - 1;
}

void COrvikEntry::LoadValue(bool useDefaultTemplate, const CVar &value) {
  const bool noTemplate = useDefaultTemplate && m_edit.m_bDefaultTemplate && !(CVar::Flags(value) & TF_FIELD);
  std::string text;
  FormatValueForDisplay(noTemplate ? nullptr : m_edit.m_template.c_str(), m_edit.m_functions.c_str(), 0, value, text);
  const char *currency = GetRuntimeSettings().currencySymbol;
  const size_t currencyLength = std::strlen(currency);
  m_edit.m_bShowCurrency = 0;
  if (currencyLength && text.compare(0, currencyLength, currency) == 0) {
    text.erase(0, currencyLength);
    m_edit.m_bShowCurrency = 1;
  }
  m_edit.SetText(text);
  if (m_edit.m_bDefaultTemplate && useDefaultTemplate) m_edit.BuildDefaultTemplate(text, value);
  m_edit.m_nLastEntered = std::max<int32_t>(static_cast<int32_t>(m_edit.m_text.size()) - 1, 0);
  m_edit.m_bBlobField = (CVar::Flags(value) & TF_MEMO) ? 1 : 0;
  const bool readOnly = IsReadOnlyField(value) || value.tag == TAG_OBJECT || value.tag == TAG_FUNCTION;
  m_edit.m_dwFlags = readOnly ? (m_edit.m_dwFlags | 1u) : (m_edit.m_dwFlags & ~1u);
  m_edit.UpdateTemplateMode();
}

void COrvikEntry::Refresh(bool useDefaultTemplate) {
  // The row may have moved unannounced since the field was last read (a
  // rowset whose notifyControls is off holds its notices back).
  if (BoundField()) ReadBoundField();
  ScopedCell current;
  CVar::Assign(GetValueCell(), *current);
  LoadValue(useDefaultTemplate, *current);
}

void COrvikEntry::Value(CVar &value, int set) {
  if (!set) {
    // A shown field holds what the user typed; only a field nobody sees
    // reads its data again.
    if (IsLinked() && (!Window() || !IsWindowVisible(Window()))) Refresh(false);
    EditedValue(m_edit.m_text.substr(0, static_cast<size_t>(m_edit.m_nMaxLength)), GetValueCell(), value);
    return;
  }
  if (!CanEditBoundField() || m_edit.m_bBlobField) return;
  // A record that cannot be locked for the edit keeps its value: storing
  // anyway would change a record another user holds.
  if (!EditControlLockForEdit(*this)) return;
  ScopedCell blank;
  const CVar &given = NullToBlank(value, *blank);
  const int32_t oldMaxLength = m_edit.m_nMaxLength;
  if (IsLinked()) {
    // The data shows the stored value as it holds it (a number in its
    // field's width, under the template the field gave).
    const bool stored = StoreValue(given);
    Refresh(false);
    if (!stored) return;
  } else {
    // A value of another type than the text shows gets its own default
    // template; the field keeps its length when the new text is shorter.
    LoadValue(true, given);
    StoreValue(given);
    Refresh(true);
    if (m_edit.m_nMaxLength < oldMaxLength) m_edit.m_nMaxLength = oldMaxLength;
  }
  if (CVar::IsStringTag(given.tag) && ValueLength(given) == 0) m_edit.SetText("");
  m_edit.m_nCaret = std::min<int32_t>(m_edit.m_nCaret, static_cast<int32_t>(m_edit.m_text.size()));
}

void COrvikEntry::EditedValue(std::string text, const CVar &bound, CVar &value) {
  const bool stringResult = (CVar::Flags(bound) & TF_MEMO) || bound.tag == TAG_FIELD_BY_NAME || bound.tag == TAG_RAW;
  // A text nobody typed in is the data shown: the data is the value, as
  // a shown form (currency fill, separators) need not read back.
  if (!m_edit.m_bModified && !stringResult) {
    CVar::Assign(bound, value);
    if (CVar::Flags(value) & TF_FIELD) FieldRefToValue(value);
    return;
  }
  m_edit.ExtractValueText(bound, text, m_edit.m_nLastEntered, static_cast<int32_t>(text.size()));
  if (stringResult) {
    CVar::SetString(value, text.data(), static_cast<int32_t>(text.size()));
    return;
  }
  if (CVar::Flags(bound) & TF_NUMERIC) text.erase(text.find_last_not_of(' ') + 1);
  EditControlTypedValue(text, value, bound);
}

int32_t COrvikEntry::LinkedMaxLength() {
  const CVar *value = PeekValueCell();
  if (!value) return static_cast<int32_t>(m_edit.m_text.size());
  const uint32_t flags = CVar::Flags(*value);
  if (flags & TF_MEMO) return kEntryMemoMaxLength;
  if (BoundField() && (flags & TF_CHARACTER)) return LinkedDisplayWidth();
  if (flags & TF_FIELD) {
    const int32_t width = CVar::FieldWidth(*value);
    return (flags & TF_DATE) && GetRuntimeSettings().century ? width + 2 : width;
  }
  if (flags & TF_CHARACTER) return ValueTextSize(*value) - 1;
  return static_cast<int32_t>(m_edit.m_text.size());
}

void COrvikEntry::OnDataLinkChanged() {
  if (!IsLinked()) return;
  if (m_edit.m_bDefaultTemplate) m_edit.m_template.clear();
  Refresh(false);
  m_edit.m_nMaxLength = std::max<int32_t>(LinkedMaxLength(), 1);
  if (m_edit.m_bDefaultTemplate) {
    m_edit.SetTemplate("");
    ScopedCell current;
    CVar::Assign(GetValueCell(), *current);
    m_edit.BuildDefaultTemplate(m_edit.m_text, *current);
  }
  if (!HasFlag(kControlWidthSet)) AutoSize();
  m_edit.m_nLastEntered = 0;
}

void COrvikEntry::LinkProperty(CVar &value, int set) {
  DataLink(value, set);
  // A field object's binding does not pass through the text link's hook.
  if (set && value.tag == TAG_OBJECT) OnDataLinkChanged();
}

const char *COrvikEntry::Template(const char *value, int set) {
  if (set) {
    m_edit.SetTemplate(value ? value : "");
    Refresh(true);
    if (!HasFlag(kControlWidthSet)) AutoSize();
  }
  return m_edit.m_bDefaultTemplate ? "" : m_edit.m_template.c_str();
}

int32_t COrvikEntry::MaxLength(int32_t value, int set) {
  if (set && value > 0) {
    m_edit.SetMaxLength(std::min(value, kEntryLongestMaxLength));
    if (CVar *linked = IsLinked() ? PeekValueCell() : nullptr; linked && (CVar::Flags(*linked) & TF_NUMERIC))
      Refresh(false);
  }
  return m_edit.m_nMaxLength;
}

void COrvikEntry::AutoSize() {
  IControlContainer *container = Container();
  if (!container || m_edit.m_text.find_first_not_of(' ') == std::string::npos) return;
  int32_t count = static_cast<int32_t>(m_edit.m_text.size());
  if (IsLinked())
    if (const CVar *value = PeekValueCell(); value && (CVar::Flags(*value) & TF_CHARACTER) && !(CVar::Flags(*value) & TF_MEMO))
      count = m_edit.m_nMaxLength = std::max<int32_t>(LinkedDisplayWidth(), 1);
  // Room for every character at the font's average width, and at least for
  // the text itself, measured in the font the field draws with; beside it
  // the edit's left margin and the border the window really has, without
  // which the caret at the end scrolls the first characters out of view.
  TEXTMETRICA metrics{};
  const int32_t average = GetFontTextMetrics(m_font->GetFont(), metrics) ? metrics.tmAveCharWidth
                                                                          : container->GetCharWidth();
  const int32_t textWidth =
      std::max(count * average, GetFontTextWidth(m_font->GetFont(), m_edit.m_text.c_str()));
  RECT frame{0, 0, textWidth + m_edit.m_nLeftMargin + 1, 0};
  if (RECT insets{}; ControlBorderInsets(Aggregate().BorderStyle(0, 0), insets)) {
    frame.left -= insets.left;
    frame.right += insets.right;
  } else {
    // The frame of the style the window is made with.
    const DWORD style = Style() | WS_CHILD | (Aggregate().Border(0, 0) ? WS_BORDER : 0);
    AdjustWindowRectEx(&frame, style, FALSE, ExStyle());
  }
  const int32_t width = frame.right - frame.left;
  const RECT &rect = PixelRect();
  SetRect(rect.left, rect.top, rect.left + width, rect.top + container->GetRowHeight());
  RecomputeUnits();
}

void COrvikEntry::GetClientEventScript(std::string &script) {
  for (int32_t event : {kEditPageEventBlur, kEditEventChange, kEditPageEventFocus, kEditEventSelect}) {
    std::string name;
    GetEventHandlerSource(ScriptFace(), event, script, name);
  }
}

void COrvikEntry::ApplyPostedValue(const char *text) {
  std::string posted = text ? text : "";
  ScopedCell current;
  CVar::Assign(GetValueCell(), *current);
  if (CVar::Flags(*current) & TF_FIELD) FieldRefToValue(*current);
  // A number comes back as the page showed it: its currency symbol, fill
  // and separators are no part of the number.
  if ((CVar::Flags(*current) & TF_NUMERIC) && !(CVar::Flags(*current) & TF_LOGICAL)) posted = PostedNumberText(posted);
  COrvikPanelObject::ApplyPostedValue(posted.c_str());
}

void COrvikEntry::RenderHtml(const RECT &rect) {
  // A linked field shows its data as the field holds it (a number in the
  // field's width), not as the typed value read from it.
  if (IsLinked()) {
    Refresh(false);
  } else {
    ScopedCell current;
    Value(*current, 0);
    LoadValue(false, *current);
  }
  // The currency symbol stands where the format put it, not after the
  // number: the page shows the value as formatted.
  // A refused post shows what the person typed, not the value kept.
  const std::string text = KeptPostedText()          ? *KeptPostedText()
                           : m_edit.m_bShowCurrency ? GetRuntimeSettings().currencySymbol + m_edit.m_text
                                                    : m_edit.m_text;
  const std::string name = Aggregate().Name(nullptr, 0);
  const int32_t size = static_cast<int32_t>(std::trunc(Width(0, 0)));
  const int32_t maxLength = std::max<int32_t>(m_edit.m_nMaxLength, static_cast<int32_t>(m_edit.m_template.size()));
  std::string attributes, script;
  IHTML &page = GetHtmlFiling();
  for (int32_t event : {kEditPageEventBlur, kEditEventChange, kEditPageEventFocus, kEditEventSelect})
    page.GetEventAttribute(ScriptFace(), event, attributes, script, name);
  page.AddEntryFieldItem(rect.top, rect.left, rect.right - rect.left, rect.bottom - rect.top, name, text, size,
                         maxLength, false, attributes, script);
  RenderPostedMessage(rect);
}

ISupports *NewEntryField(int32_t count, ...) {
  va_list list;
  va_start(list, count);
  CMethodArguments arguments(count, list);
  va_end(list);
  const ControlPlace place = ReadControlArguments("text", arguments);
  if (!place.container) return nullptr;
  auto *control = new COrvikEntry(place.container, place.nameId);
  return AdoptControlScriptObject(*control, control->NewScriptFace());
}
