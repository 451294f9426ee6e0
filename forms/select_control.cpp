// The select: its options from an array or a file mask, its choice and
// value, the write-back and commit of a changed choice, posted choices, its
// page item and its script class.
#include "forms/select_control.h"

#include <cctype>
#include <cmath>
#include <cstdarg>
#include <string>
#include <strings.h>

#include "data/access/field_object.h"
#include "data/access/object_array.h"
#include "data/access/rowset.h"
#include "forms/control_container.h"
#include "forms/display_format.h"
#include "forms/control_script_object.h"
#include "forms/edit_control_values.h"
#include "forms/shared_control_rows.h"
#include "forms/html_filing.h"
#include "forms/image_source.h"
#include "forms/panel_aggregate.h"
#include "foundation/compiler_messages.h"
#include "foundation/dispatch.h"
#include "foundation/field_reference.h"
#include "foundation/interface_ids.h"
#include "foundation/name_table.h"
#include "foundation/runtime_error.h"
#include "foundation/scoped_cell.h"
#include "foundation/startup_switches.h"
#include "foundation/value_text.h"
#include "foundation/var.h"
#include "objects/array_info.h"
#include "objects/auto_dispatch.h"
#include "objects/builtin_registry.h"
#include "objects/handler_source.h"
#include "objects/control_registry.h"
#include "objects/extern_function.h"
#include "objects/method_arguments.h"
#include "objects/property_rows.h"
#include "platform/win32/kernel/file_info.h"
#include "platform/win32/kernel/find_files.h"
#include "platform/win32/user/controls/controls.h"
#include "script/vm/command_strings.h"
#include "script/vm/conversions.h"

namespace {

// Keeps a list of option texts and one current text in step with a source, an optional linked
// field, the control's window and a served page. Setting the options checks the source, stores it
// and rebuilds the list; the current text is then settled against that list and the window
// refilled from both. Reading the value asks the window first, then the linked field, then the
// kept text. Setting it goes the other way: text, window, then the field. Posted texts are
// filtered against the list before the base class applies them.
constexpr int kErrorSelectKeyword = 63;
constexpr int kErrorSelectExpected = 67;
constexpr int kErrorSelectNotArray = 163;
constexpr int kSelectExpressionText = 29;
constexpr int kSelectArrayText = 134;
constexpr int32_t kSelectPaletteKind = 160;

// The pointer must go back through COrvikPanelObject, the type GetInterface hands out for the
// list's properties. A cast straight from void* to COrvikComboBox would be right only if the two
// happened to share an address.
COrvikComboBox &SelectOf(void *part) { return *static_cast<COrvikComboBox *>(static_cast<COrvikPanelObject *>(part)); }

void SelectDataLinkAccessor(void *part, PropertyValue &value, int set) { SelectOf(part).LinkProperty(*value.cell, set); }
void SelectOptionsAccessor(void *part, PropertyValue &value, int set) {
  value.text = SelectOf(part).Options(value.text, set);
}

PropertyDescriptor selectDataLinkRow =
    WithBuilder(PlainPropertyRow(kPropIdControlDataLink, "dataLink", kPropTypeValue, 0,
                                                        IID_IControlProps2, SelectDataLinkAccessor), ControlDataLinkBuilder);
PropertyDescriptor selectOptionsRow =
    PlainPropertyRow(kPropIdSelectOptions, "options", kPropTypeText, 0, IID_IListBoxProps, SelectOptionsAccessor);

// The null entry ends the table, so new rows go before it.
PropertyDescriptor *const selectProperties[] = {
    &ClassNameRow,     &ControlVisibleRow, &ControlLeftRow,    &ControlTopRow,    &ControlWidthRow,
    &ControlParentRow, &ControlFormRow,    &selectDataLinkRow, &selectOptionsRow, &ControlValueRow,
    &ControlNameRow,   &ControlPageNoRow,  nullptr};
constexpr int32_t selectEvents[] = {kEditEventFocus,      kEditEventBlur,       kEditEventChange,
                                    kEditEventServerLoad, kEditEventDesignLoad, kEndOfEvents};
const ClassDescriptor selectClass = {"Select", selectProperties, ControlReleaseFocusMethods, selectEvents};

constexpr int32_t selectConstructorTypes[] = {kTypeObject};
const BuiltinDescriptor selectConstructorRecord = {"Select::Select", NativeEntryOf(&NewSelect), 1 | kBuiltinVarArgs,
                                                   selectConstructorTypes};

bool RegisterSelectClass() {
  RegisterControlEntry("Select", kSelectPaletteKind);
  return RegisterBuiltinDescriptor(selectConstructorRecord);
}

// For a text of blanks alone, find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole
// text is erased. "ab  " finds position 1 and is cut from 2.
std::string SelectTrailingBlanksCut(std::string text) {
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

std::string SelectLowerCase(std::string text) {
  // tolower is undefined for negative values, so characters above 127 go through unsigned char
  // first.
  for (char &c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

// A const at namespace scope is local to its file unless declared extern first; this line gives
// the flag external linkage. Its initializer registers the class during static initialization.
extern const bool selectClassRegistered;
const bool selectClassRegistered = RegisterSelectClass();

const ClassDescriptor &SelectClass() { return selectClass; }

// The caption is "Select" plus whatever follows the first six characters of the name, which are
// dropped unchecked: SELECT3 gives "Select3", a name of six or fewer gives plain "Select". The
// caption is also the starting text and sets the width, (7 + 8) character widths for "Select3",
// one row high. Without a container no rectangle is set.
COrvikComboBox::COrvikComboBox(IControlContainer *container, int16_t nameId)
    : COrvikPanelObject(container, kControlSelect, nameId) {
  CVar::SetTag(m_sourceValue, TAG_RAW);
  SetRegistryName("Select");
  SetStyle(Style() | kControlStyleGroup | kControlStyleTabStop | CBS_DROPDOWNLIST);
  Color("black", 1);
  const std::string name = nameId > 0 ? NameText(nameId) : "";
  const std::string caption = "Select" + (name.size() > 6 ? name.substr(6) : std::string());
  ScopedCell text;
  CVar::SetCString(*text, caption.c_str());
  Text(*text, 1);
  m_text = caption;
  if (container) {
    const int32_t width = (static_cast<int32_t>(caption.size()) + 8) * container->GetCharWidth();
    SetRect(0, 0, width, container->GetRowHeight());
    RecomputeUnits();
  }
}

COrvikComboBox::~COrvikComboBox() {
  // The window goes while the control is whole: its last messages reach
  // the control's handlers.
  DestroyControlWindow();
  CVar::Release(m_sourceValue);
}

// The class map is a single static pointer shared by all selects, while m_wrapper belongs to this
// control.
ISupports *COrvikComboBox::NewScriptFace() {
  static CDispatchMap *classMap = nullptr;
  return WrapperOf(this, m_wrapper, selectClass, classMap);
}

// The pointer type returned here and the cast in SelectOf must stay a pair, since the void*
// between them carries no type.
void *COrvikComboBox::GetInterface(int id) {
  if (id == IID_IListBoxProps) return static_cast<COrvikPanelObject *>(this);
  return COrvikPanelObject::GetInterface(id);
}

// The new source is worked out in locals and stored only after the last check that can refuse it;
// m_fileMask is set early because nothing after that branch fails. The text splits at its first
// blank, so an expression may contain more of them. "array" must be written in full, while
// "filename" and "filemask" may be abbreviated and both read back as "filename". The returned
// pointer is into m_optionsText and lasts until that is next set.
const char *COrvikComboBox::Options(const char *value, int set) {
  if (!set) return m_optionsText.c_str();
  const std::string normalised = NormalizeSourceSpec(value);
  const size_t blank = normalised.find(' ');
  const std::string keyword = normalised.substr(0, blank);
  const std::string argument = blank == std::string::npos ? std::string() : normalised.substr(blank + 1);
  uint32_t kind = kSelectSourceNone;
  std::string canonical;
  ScopedCell source;
  CVar::SetTag(*source, TAG_RAW);
  if (normalised.empty()) {
    kind = kSelectSourceNone;
  } else if (strcasecmp(keyword.c_str(), "array") == 0) {
    if (argument.empty()) {
      RaiseErrorText(kErrorSelectExpected, CompilerMessage(kSelectExpressionText));
      return m_optionsText.c_str();
    }
    // Cleared so that a nonzero word after a failed evaluation is known to come from the
    // expression itself; if it is still 0, the not-an-array error is raised instead.
    SetErrorWord(0);
    if (!EvaluateExpressionText(argument.c_str(), *source)) {
      const std::string message = GetErrorText();
      RaiseErrorText(GetErrorWord() ? GetErrorWord() : kErrorSelectNotArray, message.c_str());
      return m_optionsText.c_str();
    }
    if (!GetInterfaceAs<IArrayInfo>(source->tag == TAG_OBJECT ? CVar::GetObject(*source) : nullptr, IID_IArrayInfo)) {
      RaiseErrorText(kErrorSelectNotArray, CompilerMessage(kSelectArrayText));
      return m_optionsText.c_str();
    }
    kind = kSelectSourceArray;
    canonical = "array";
  } else if (IsKeywordAbbreviation(keyword.c_str(), "filename") || IsKeywordAbbreviation(keyword.c_str(), "filemask")) {
    kind = kSelectSourceFiles;
    canonical = "filename";
    // A missing mask searches *.*, but the stored options text stays a bare "filename".
    m_fileMask = argument.empty() ? "*.*" : argument;
  } else {
    RaiseError(kErrorSelectKeyword);
    return m_optionsText.c_str();
  }
  m_sourceKind = kind;
  CVar::Release(m_sourceValue);
  // The cell's content moves into the member, and the tag set raw on the next line keeps the
  // ScopedCell from releasing what the member now owns. The old value has to be released before it
  // is overwritten.
  m_sourceValue = *source;
  CVar::SetTag(*source, TAG_RAW);
  m_optionsText = canonical.empty() ? "" : canonical + (argument.empty() ? "" : " " + argument);
  FillList();
  if (!IsLinked() && !m_options.empty()) {
    m_text = m_options.front();
  }
  return m_optionsText.c_str();
}

// Rebuilds the option texts from the stored source. They are a snapshot: a later change to the
// array or the directory shows only after another call. With no source the list ends up empty, as
// it does when the file search finds nothing.
void COrvikComboBox::FillList() {
  m_options.clear();
  if (m_sourceKind == kSelectSourceFiles) {
    WIN32_FIND_DATAA found{};
    HANDLE search = FindFirstFileA(m_fileMask.c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
      do {
        const std::string name = found.cFileName;
        // In a do-while, continue jumps to the condition, so FindNextFileA still advances past a
        // skipped entry.
        if (name == "." || name == ".." || (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
        m_options.push_back(SelectLowerCase(name));
      } while (FindNextFileA(search, &found));
      FindClose(search);
    }
  } else if (m_sourceKind == kSelectSourceArray) {
    auto *array = GetInterfaceAs<IArrayInfo>(m_sourceValue.tag == TAG_OBJECT ? CVar::GetObject(m_sourceValue) : nullptr,
                                             IID_IArrayInfo);
    if (!array) {
      RaiseErrorText(kErrorSelectNotArray, CompilerMessage(kSelectArrayText));
      return;
    }
    const int32_t count = array->GetCount();
    // Elements count from 1. A null element is left out, so there may be fewer options than the
    // array's count.
    for (int32_t k = 1; k <= count; ++k)
      if (const CVar *element = array->ElementAt(k)) m_options.push_back(FormatValueToText(*element, false));
  }
  // The linked field decides the text first, then the text already held, then the first option.
  // The window is filled last because it selects by m_text.
  if (IsLinked())
    RefreshFromLink();
  else if (!m_text.empty())
    SelectText(m_text);
  else if (!m_options.empty())
    SelectText(m_options.front());
  FillWindowList();
}

// Only as many characters as the text has are compared: with "apple" and "apricot", "ap" becomes
// "apple" because the first match wins. An empty text compares nothing and so takes the first
// option.
void COrvikComboBox::SelectText(const std::string &text) {
  for (const std::string &option : m_options) {
    if (strncasecmp(option.c_str(), text.c_str(), text.size()) != 0) continue;
    m_text = option;
    return;
  }
}

// Compares whole texts, unlike SelectText: "ap" is not an option because "apple" is.
bool COrvikComboBox::IsOption(const std::string &text) const {
  for (const std::string &option : m_options)
    if (strcasecmp(option.c_str(), text.c_str()) == 0) return true;
  return false;
}

void COrvikComboBox::RefreshFromLink() {
  CVar *bound = PeekValueCell();
  if (!bound) return;
  // A copy: the resolved field cell is the link's scratch, read again by
  // every look-up.
  ScopedCell current;
  CVar::Assign(*bound, *current);
  std::string text;
  FormatValueForDisplay(nullptr, nullptr, 0, *current, text);
  // A padded "Red   " would not match the option "Red", since SelectText compares the blanks too.
  // If no option matches, the cut text itself stays as the current one.
  m_text = SelectTrailingBlanksCut(text);
  SelectText(m_text);
}

void COrvikComboBox::OnDataLinkChanged() {
  if (IsLinked()) RefreshFromLink();
}

void COrvikComboBox::LinkProperty(CVar &value, int set) {
  DataLink(value, set);
  if (set && value.tag == TAG_OBJECT) RefreshFromLink();
}

// A set changes the text and the window first and the linked field last, so a field that cannot be
// locked for editing is left unwritten while the select already shows the new choice. On a server
// agent a field that cannot be edited stops the set before anything changes.
void COrvikComboBox::Value(CVar &value, int set) {
  if (!set) {
    if (Window()) {
      // The window holds the choice: the linked value reads it as its type.
      m_text = ChosenText();
      if (IsLinked())
        EditControlTypedValue(m_text, value, GetValueCell());
      else
        CVar::SetString(value, m_text.data(), static_cast<int32_t>(m_text.size()));
      return;
    }
    if (IsLinked()) {
      // The field is read before its cell is copied, and a copied field reference is then turned
      // into the value it refers to.
      ReadBoundField();
      CVar::Assign(GetValueCell(), value);
      if (CVar::Flags(value) & TF_FIELD) FieldRefToValue(value);
      return;
    }
    CVar::SetString(value, m_text.data(), static_cast<int32_t>(m_text.size()));
    return;
  }
  if (IsServerAgent() && !CanEditBoundField()) return;
  if (CVar::IsStringTag(value.tag)) {
    m_text.assign(CVar::GetText(value), static_cast<size_t>(ValueLength(value)));
  } else {
    m_text = FormatValueToText(value, false);
  }
  SelectText(m_text);
  FillWindowList();
  if (!IsLinked() || !EditControlLockForEdit(*this)) return;
  // A string is stored from m_text, after SelectText has completed it, and converted to the
  // field's type: "ap" stores "apple". Other types are stored as given, not as their text.
  ScopedCell typed;
  if (CVar::IsStringTag(value.tag))
    EditControlTypedValue(m_text, *typed, GetValueCell());
  else
    CVar::Assign(value, *typed);
  // Read back after the store, so the text is what the field now holds.
  if (StoreValue(*typed)) RefreshFromLink();
}

// The check uses the options held when the post arrives, so one that has left the list since the
// page was rendered is ignored. A null text is checked as an empty one.
void COrvikComboBox::ApplyPostedValue(const char *text) {
  const std::string posted = text ? text : "";
  // The page offered the options alone (and a blank while searching); any
  // other text did not come from it.
  const bool searching = LinkedRowsetState() == kRowsetFilterState || LinkedRowsetState() == kRowsetLocateState;
  if (!IsOption(posted) && !(searching && SelectTrailingBlanksCut(posted).empty())) return;
  COrvikPanelObject::ApplyPostedValue(text);
}

// Climbs from the field to its field array and on to the rowset. A gap at any step gives -1, which
// the callers take as not searching.
int32_t COrvikComboBox::LinkedRowsetState() const {
  IFieldProps *field = BoundField();
  auto *array = GetInterfaceAs<IObjectArray>(field ? field->Parent(nullptr, 0) : nullptr, IID_IObjectArray);
  auto *rowset = array ? GetInterfaceAs<IRowSetProps>(array->Parent(nullptr, 0), IID_IRowSetProps) : nullptr;
  return rowset ? rowset->State() : -1;
}

// The events are the same three, in the same order, that RenderHtml turns into attributes; the two
// lists need to change together.
void COrvikComboBox::GetClientEventScript(std::string &script) {
  for (int32_t event : {kEditPageEventBlur, kEditEventChange, kEditPageEventFocus}) {
    std::string name;
    GetEventHandlerSource(ScriptFace(), event, script, name);
  }
}

void COrvikComboBox::RenderHtml(const RECT &rect) {
  ScopedCell current;
  Value(*current, 0);
  // A refused post chooses again what the person chose.
  const std::string text =
      KeptPostedText() ? *KeptPostedText() : SelectTrailingBlanksCut(FormatValueToText(*current, false));
  const std::string name = Aggregate().Name(nullptr, 0);
  std::string attributes, script;
  IHTML &page = GetHtmlFiling();
  for (int32_t event : {kEditPageEventBlur, kEditEventChange, kEditPageEventFocus})
    page.GetEventAttribute(ScriptFace(), event, attributes, script, name);
  std::vector<std::string> options;
  const int32_t state = LinkedRowsetState();
  // This is the blank that ApplyPostedValue lets through in the same two states. It goes into a
  // local copy, so m_options never holds it.
  if (state == kRowsetFilterState || state == kRowsetLocateState) options.emplace_back(" ");
  options.insert(options.end(), m_options.begin(), m_options.end());
  page.AddSelectItem(rect.top, rect.left, rect.right - rect.left, rect.bottom - rect.top, name, text, options,
                     attributes, script);
  RenderPostedMessage(rect);
}

ISupports *NewSelect(int32_t count, ...) {
  va_list list;
  va_start(list, count);
  // The arguments are taken from the list in this constructor, since va_end closes it before they
  // are used.
  CMethodArguments arguments(count, list);
  va_end(list);
  const ControlPlace place = ReadControlArguments("select", arguments);
  // Without a container nothing has been allocated yet, so there is nothing to free.
  if (!place.container) return nullptr;
  auto *control = new COrvikComboBox(place.container, place.nameId);
  return AdoptControlScriptObject(*control, control->NewScriptFace());
}
