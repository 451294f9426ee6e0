// The list box: its source chosen by an options text, its items filled from
// an array or a file mask (into its window too when it has one), its current
// item, value and selections, the choices a browser posts, its page item and
// its script class.
#include "forms/list_box.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstring>
#include <string>

#include "forms/control_container.h"
#include "forms/control_font.h"
#include "forms/control_script_object.h"
#include "forms/edit_control_values.h"
#include "forms/html_filing.h"
#include "forms/image_source.h"
#include "forms/panel_aggregate.h"
#include "forms/shared_control_rows.h"
#include "foundation/compiler_messages.h"
#include "foundation/dispatch.h"
#include "foundation/interface_ids.h"
#include "foundation/runtime_error.h"
#include "foundation/scoped_cell.h"
#include "foundation/value_text.h"
#include "objects/array_info.h"
#include "objects/auto_dispatch.h"
#include "objects/builtin_registry.h"
#include "objects/control_registry.h"
#include "objects/extern_function.h"
#include "objects/fixed_array.h"
#include "objects/handler_source.h"
#include "objects/method_arguments.h"
#include "objects/property_rows.h"
#include "platform/win32/kernel/file_info.h"
#include "platform/win32/kernel/find_files.h"
#include "platform/win32/user/controls/controls.h"
#include "platform/win32/user/messages.h"
#include "platform/win32/user/paint.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_procedure.h"
#include "script/vm/color_names.h"
#include "script/vm/command_strings.h"

namespace {

constexpr int kErrorListKeyword = 63;
constexpr int kErrorListExpected = 67;
constexpr int kErrorListNotArray = 163;
constexpr int kErrorListNegative = 192;
constexpr int kErrorListTooManyArguments = 59;
constexpr int kErrorListReadOnly = 282;
// These two are numbers for CompilerMessage, not error codes: the text they fetch goes to
// RaiseErrorText beside one of the codes above.
constexpr int kListExpressionText = 29;
constexpr int kListArrayText = 134;
constexpr int32_t kListBoxPaletteOffset = 144;
// Item texts are formatted into a buffer of this many characters.
constexpr size_t kListItemLength = 254;
// LBS_NOTIFY is what makes the system report LBN_SELCHANGE, which OnNotification turns into
// OnSelChange. LBS_OWNERDRAWFIXED gives all rows one height, and LBS_NOINTEGRALHEIGHT keeps the
// given height instead of rounding it to whole rows.
constexpr uint32_t kListBoxStyle = WS_CHILD | WS_CLIPSIBLINGS | WS_BORDER | WS_VSCROLL | WS_GROUP | WS_TABSTOP |
                                   LBS_NOTIFY | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_NOINTEGRALHEIGHT;

// Numbered in a range of their own, clear of every other table's rows.
enum ListBoxPropertyId : uint32_t {
  // The later ids count up from this one, so the value row ends at 0x4613. A row inserted in the
  // middle renumbers those after it.
  kPropIdListBoxOptions = 0x4610,
  kPropIdListBoxMultiple,
  kPropIdListBoxSelected,
  kPropIdListBoxValue,
};

// The inner cast must name the same base that GetInterface returns for IID_IListBoxProps. A void
// pointer carries no type, so changing one side alone would give a wrong address.
COrvikListBox &ListBoxOf(void *part) { return *static_cast<COrvikListBox *>(static_cast<COrvikPanelObject *>(part)); }

// The text answered points into m_optionsText, so it holds only until the options change or the
// control goes.
void ListBoxOptionsAccessor(void *part, PropertyValue &value, int set) {
  value.text = ListBoxOf(part).Options(value.text, set);
}
void ListBoxMultipleAccessor(void *part, PropertyValue &value, int set) {
  value.n = ListBoxOf(part).Multiple(value.n, set);
}
void ListBoxSelectedAccessor(void *part, PropertyValue &value, int) { value.object = ListBoxOf(part).Selected(); }
void ListBoxValueAccessor(void *part, PropertyValue &value, int set) { ListBoxOf(part).Value(*value.cell, set); }

PropertyDescriptor listBoxOptionsRow = PlainPropertyRow(kPropIdListBoxOptions, "options", kPropTypeText, 0,
                                                        IID_IListBoxProps, ListBoxOptionsAccessor);
PropertyDescriptor listBoxMultipleRow = PlainPropertyRow(kPropIdListBoxMultiple, "multiple", kPropTypeLogical, 0,
                                                         IID_IListBoxProps, ListBoxMultipleAccessor);
PropertyDescriptor listBoxSelectedRow =
    PlainPropertyRow(kPropIdListBoxSelected, "selected", kPropTypeObject, kPropReadOnly | kPropNeverStreamed,
                     IID_IListBoxProps, ListBoxSelectedAccessor);
// The row carries no read-only flag: the refusal of a write sits in COrvikListBox::Value, which
// raises 282.
PropertyDescriptor listBoxValueRow = PlainPropertyRow(kPropIdListBoxValue, "value", kPropTypeValue,
                                                      kPropNeverStreamed, IID_IListBoxProps, ListBoxValueAccessor);

PropertyDescriptor *const listBoxProperties[] = {
    &ClassNameRow,     &ControlVisibleRow,  &ControlHeightRow,   &ControlLeftRow,  &ControlTopRow,
    &ControlWidthRow,  &ControlParentRow,   &ControlFormRow,     &listBoxOptionsRow, &listBoxMultipleRow,
    &listBoxValueRow,  &ControlNameRow,     &ControlPageNoRow,   &listBoxSelectedRow, &ControlColorHighLightRow,
    nullptr};
constexpr int32_t listBoxEvents[] = {kEditEventFocus,      kEditEventBlur,       kEditEventChange,
                                     kEditEventServerLoad, kEditEventDesignLoad, kEndOfEvents};
const ClassDescriptor listBoxClass = {"ListBox", listBoxProperties, ControlReleaseFocusMethods, listBoxEvents};

// Only the form argument has a declared type; the optional name comes through the variable part of
// the list.
constexpr int32_t listBoxConstructorTypes[] = {kTypeObject};
const BuiltinDescriptor listBoxConstructorRecord = {"ListBox::ListBox", NativeEntryOf(&NewListBox),
                                                    1 | kBuiltinVarArgs, listBoxConstructorTypes};

// Answers a bool so that a namespace-scope constant can be initialised with it, which runs the
// registration during static initialisation.
bool RegisterListBoxClass() {
  RegisterControlEntry("ListBox", kListBoxPaletteOffset);
  return RegisterBuiltinDescriptor(listBoxConstructorRecord);
}

// The first word against "FILEMASK" in capitals, over at least four
// characters: "FILEM" names it, "filemask" does not.
bool ListBoxNamesFileMask(const std::string &word) {
  static const std::string kFileMask = "FILEMASK";
  const size_t length = std::max<size_t>(word.size(), 4);
  // After this test the compared length is exactly the word's own. "FILEMASKS", with nine
  // characters, is refused here, while "FILEMA" is compared over six.
  if (word.size() < 4 || length > kFileMask.size()) return false;
  return kFileMask.compare(0, length, word) == 0;
}

std::string ListBoxUpperCase(std::string text) {
  // The cast to unsigned char matters: toupper is undefined for the negative values that a signed
  // char gives for characters above 127.
  for (char &c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// Null when the cell holds no object or the object has no IArrayInfo, so each caller tests the
// result before using it.
IArrayInfo *ListBoxArrayOf(const CVar &cell) {
  return GetInterfaceAs<IArrayInfo>(cell.tag == TAG_OBJECT ? CVar::GetObject(cell) : nullptr, IID_IArrayInfo);
}

}  // namespace

// A namespace-scope const is private to its source file by default; this extern declaration gives
// the definition below external linkage.
extern const bool listBoxClassRegistered;
const bool listBoxClassRegistered = RegisterListBoxClass();

const ClassDescriptor &ListBoxClass() { return listBoxClass; }

// Both cells are tagged TAG_RAW first, because the destructor releases them whether or not a
// source or selection was ever set. The window id, rectangle and units need a container, so
// without one they are left alone. In a container that reports 4 controls the id becomes 104, and
// the starting size is 8 by 5 of the container's units.
COrvikListBox::COrvikListBox(IControlContainer *container, int16_t nameId)
    : COrvikPanelObject(container, kControlListBox, nameId), m_font(new COrvikFont) {
  CVar::SetTag(m_sourceArray, TAG_RAW);
  CVar::SetTag(m_selection, TAG_RAW);
  SetRegistryName("ListBox");
  SetStyle(kListBoxStyle);
  SetExStyle(kControlExStyleClientEdge);
  Color("WindowText/Window", 1);
  m_highlight = "HighLightText/HighLight";
  WatchFont(m_font);
  if (container) {
    SetWindowId(container->GetControlCount() + 100);
    SetRect(0, 0, container->UnitsToPixelsX(8), container->UnitsToPixelsY(5));
    RecomputeUnits();
  }
}

COrvikListBox::~COrvikListBox() {
  CVar::Release(m_sourceArray);
  CVar::Release(m_selection);
  m_font->Release();
}

// The class map is static and so shared by all list boxes, while m_wrapper belongs to this one
// control.
ISupports *COrvikListBox::NewScriptFace() {
  static CDispatchMap *classMap = nullptr;
  return WrapperOf(this, m_wrapper, listBoxClass, classMap);
}

void *COrvikListBox::GetInterface(int id) {
  switch (id) {
    case IID_IListBoxProps: return static_cast<COrvikPanelObject *>(this);
    case IID_IPaintView: return static_cast<IControlPaintView *>(this);
    // The window's font object.
    case IID_IFontProps:
    case IID_IDbFont:
    // The font interfaces are answered by the font object itself, so the pointer handed out
    // belongs to m_font and not to the list box.
    case IID_COrvikFont: return m_font->GetInterface(id);
    default: return COrvikPanelObject::GetInterface(id);
  }
}

const char *COrvikListBox::Options(const char *value, int set) {
  if (!set) return m_optionsText.c_str();
  m_valueText.clear();
  const std::string normalised = NormalizeSourceSpec(value);
  // A normalised "array aNames" splits into the keyword "array" and the argument "aNames". Only
  // the first blank divides, so an expression or mask may hold blanks of its own.
  const size_t blank = normalised.find(' ');
  const std::string keyword = normalised.substr(0, blank);
  const std::string argument = blank == std::string::npos ? std::string() : normalised.substr(blank + 1);
  if (normalised.empty()) {
    m_sourceKind = kListSourceNone;
    m_optionsText.clear();
    // The window is made again, empty.
    RecreateWindow();
    return m_optionsText.c_str();
  }
  ScopedCell source;
  CVar::SetTag(*source, TAG_RAW);
  int32_t kind;
  std::string keywordText;
  if (IsKeywordAbbreviation(keyword.c_str(), "array")) {
    if (argument.empty()) {
      RaiseErrorText(kErrorListExpected, CompilerMessage(kListExpressionText));
      return m_optionsText.c_str();
    }
    // Cleared so that a code found after a failed evaluation surely comes from this expression. If
    // the word is still 0 then, 163 is raised with the evaluator's text, which is copied before
    // raising.
    SetErrorWord(0);
    if (!EvaluateExpressionText(argument.c_str(), *source)) {
      const std::string message = GetErrorText();
      RaiseErrorText(GetErrorWord() ? GetErrorWord() : kErrorListNotArray, message.c_str());
      return m_optionsText.c_str();
    }
    // The expression may evaluate well and still give something other than an array, so the result
    // is tested before the old source is given up.
    if (!ListBoxArrayOf(*source)) {
      RaiseErrorText(kErrorListNotArray, CompilerMessage(kListArrayText));
      return m_optionsText.c_str();
    }
    kind = kListSourceArray;
    keywordText = "array";
  } else if (IsKeywordAbbreviation(keyword.c_str(), "filename") || ListBoxNamesFileMask(keyword)) {
    kind = kListSourceFiles;
    keywordText = "filename";
    // The default mask is kept only in m_fileMask: a bare "filename" searches "*.*", but the
    // options text still reads "filename".
    m_fileMask = argument.empty() ? "*.*" : argument;
  } else {
    RaiseError(kErrorListKeyword);
    return m_optionsText.c_str();
  }
  CVar::Release(m_sourceArray);
  // The cell is moved, not copied: retagging the local one TAG_RAW keeps ScopedCell from releasing
  // the array that m_sourceArray now holds. For a file source the local cell is already raw, so
  // the old array is simply dropped.
  m_sourceArray = *source;
  CVar::SetTag(*source, TAG_RAW);
  // Compared before m_sourceKind is overwritten. The new kind must then be stored before the
  // window is made again, since CreateControlWindow reads it to decide whether the window keeps
  // strings.
  const bool kindChanged = kind != m_sourceKind;
  m_sourceKind = kind;
  // The full keyword is stored whatever spelling was given: "FILEM *.TXT" reads back as "filename
  // *.TXT".
  m_optionsText = keywordText + (argument.empty() ? "" : " " + argument);
  // A window of the other kind keeps strings where the new source has none
  // (or the reverse): it is made again for the new kind.
  if (kindChanged) RecreateWindow();
  // Runs without a window too, because posted values and the page item work from m_items.
  FillList();
  return m_optionsText.c_str();
}

void COrvikListBox::FillList() {
  HWND window = Window();
  // The window draws again however the fill ends.
  struct RedrawAfterFill {
    HWND window;
    // Being a destructor, this also runs on the early return for a bad array, which would
    // otherwise leave the window with drawing switched off.
    ~RedrawAfterFill() {
      if (!window || !IsWindow(window)) return;
      SendMessageA(window, WM_SETREDRAW, TRUE, 0);
      InvalidateRect(window, nullptr, TRUE);
    }
  } redraw{window};
  if (window) {
    SendMessageA(window, WM_SETREDRAW, FALSE, 0);
    SendMessageA(window, LB_RESETCONTENT, 0, 0);
  }
  // Asked of the live window and not derived from m_sourceKind, since the two can disagree while a
  // window of the old kind is still in place.
  const bool windowStrings = WindowKeepsStrings();
  auto addToWindow = [&](const std::string &text) {
    if (!window) return;
    // A window without strings holds the item's index as its data.
    const LPARAM item = windowStrings ? reinterpret_cast<LPARAM>(text.c_str())
                                      : static_cast<LPARAM>(m_items.size() - 1);
    SendMessageA(window, LB_ADDSTRING, 0, item);
  };
  m_items.clear();
  // Puts back the bit that CreateControlWindow takes out for an array source, so that a window
  // made later for another kind starts with strings.
  SetStyle(Style() | LBS_HASSTRINGS);
  if (m_sourceKind == kListSourceArray) {
    IArrayInfo *array = ListBoxArrayOf(m_sourceArray);
    if (!array) {
      RaiseErrorText(kErrorListNotArray, CompilerMessage(kListArrayText));
      return;
    }
    // An array of 10000 elements is listed up to its 8100th; ArrayElementText applies the same
    // limit.
    const int32_t count = std::min(array->GetCount(), kListBoxMostItems);
    for (int32_t k = 0; k < count; ++k) {
      // The text must be in m_items before addToWindow runs, as the index is taken from the size:
      // the third item finds size 3 and stores 2.
      m_items.push_back(ArrayElementText(k));
      addToWindow(m_items.back());
    }
  } else if (m_sourceKind == kListSourceFiles) {
    WIN32_FIND_DATAA found{};
    HANDLE search = FindFirstFileA(m_fileMask.c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
      do {
        const std::string name = found.cFileName;
        // In a do-while loop, continue jumps to the condition, so a skipped entry still moves the
        // search on to the next file.
        if (name == "." || name == ".." || (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
        // File names are kept in capitals, "Readme.txt" as "README.TXT", and a posted choice must
        // match that spelling exactly.
        m_items.push_back(ListBoxUpperCase(name));
        addToWindow(m_items.back());
      } while (FindNextFileA(search, &found));
      FindClose(search);
    }
  }
  // Emptying the window loses its selection but leaves m_pendingSelection untouched, so the choice
  // can be made again once the items are back.
  if (m_pendingSelection != 0) CurSel(m_pendingSelection, 1);
}

// Takes a 0-based index while ElementAt counts from 1. An index out of range, a missing array or a
// missing element gives an empty text, and longer texts are cut to 254 characters.
std::string COrvikListBox::ArrayElementText(int32_t index) {
  IArrayInfo *array = ListBoxArrayOf(m_sourceArray);
  if (!array || index < 0 || index >= std::min(array->GetCount(), kListBoxMostItems)) return std::string();
  const CVar *element = array->ElementAt(index + 1);
  std::string text = element ? FormatValueToText(*element, false) : std::string();
  if (text.size() > kListItemLength) text.resize(kListItemLength);
  return text;
}

int32_t COrvikListBox::Multiple(int32_t value, int set) {
  if (set) {
    // The system fixes a list box's selection mode when the window is created, so changing the
    // style bit takes effect only through a new window.
    SetStyle(value ? Style() | LBS_EXTENDEDSEL : Style() & ~static_cast<uint32_t>(LBS_EXTENDEDSEL));
    RecreateWindow();
  }
  return (Style() & LBS_EXTENDEDSEL) ? 1 : 0;
}

int32_t COrvikListBox::Sorted(int32_t value, int set) {
  const int32_t sorted = (Style() & LBS_SORT) ? 1 : 0;
  // Compared as truth values, so setting 5 on a list that is already sorted does not make the
  // window again.
  if (set && (value != 0) != (sorted != 0)) {
    SetStyle(value ? Style() | LBS_SORT : Style() & ~static_cast<uint32_t>(LBS_SORT));
    RecreateWindow();
  }
  return (Style() & LBS_SORT) ? 1 : 0;
}

int32_t COrvikListBox::CurSel(int32_t value, int set) {
  HWND window = Window();
  if (set) {
    if (value < 0) {
      RaiseError(kErrorListNegative);
      return m_pendingSelection;
    }
    if (!window) {
      // Kept without a range check, since the number of items may not be known until the window is
      // filled.
      m_pendingSelection = value;
    } else if (Multiple(0, 0)) {
      // A list of several choices has no single current item to set: the
      // item becomes its only selected one.
      SendMessageA(window, LB_SETSEL, FALSE, -1);
      // The message before this one, with -1 as its item, deselects every row, so a value of 0
      // ends with nothing selected.
      if (value > 0) SendMessageA(window, LB_SETSEL, TRUE, value - 1);
    } else {
      // Turns the 1-based value into the window's index: 3 selects index 2. A value of 0 becomes
      // -1, which tells the system to clear the selection.
      SendMessageA(window, LB_SETCURSEL, static_cast<WPARAM>(value - 1), 0);
    }
  }
  if (window) {
    // Read back after a set as well, so the answer is what the window really took: index 2 gives
    // 3, and LB_ERR gives 0.
    const LRESULT current = SendMessageA(window, LB_GETCURSEL, 0, 0);
    m_pendingSelection = current >= 0 ? static_cast<int32_t>(current) + 1 : 0;
  }
  return m_pendingSelection;
}

int32_t COrvikListBox::GetItemCount() {
  HWND window = Window();
  return window ? static_cast<int32_t>(SendMessageA(window, LB_GETCOUNT, 0, 0)) : 0;
}

std::string COrvikListBox::GetItemText(int32_t count, int32_t index) {
  if (count > 1) {
    RaiseErrorText(kErrorListTooManyArguments, "1");
    return std::string();
  }
  HWND window = Window();
  if (!window) return Multiple(0, 0) ? std::string() : m_valueText;
  // With no argument the current item is asked of the window; LB_ERR is negative and falls to the
  // range test below.
  const int32_t item = count == 1 ? index - 1 : static_cast<int32_t>(SendMessageA(window, LB_GETCURSEL, 0, 0));
  if (item < 0 || item >= GetItemCount()) return std::string();
  // In a list of several choices LB_GETCURSEL names the item with the focus, which need not be
  // selected, so its selection is checked separately.
  if (Multiple(0, 0) && SendMessageA(window, LB_GETSEL, static_cast<WPARAM>(item), 0) <= 0) return std::string();
  return ItemText(item);
}

const char *COrvikListBox::ColorHighLight(const char *value, int set) {
  if (set) {
    const std::string text = value ? value : "";
    if (!text.empty()) {
      COLORREF foreground = 0, background = 0;
      // The parsed colours are dropped, as the call serves only as the check. DrawItem parses the
      // stored text again for each selected row it draws.
      ParseColorText(text.c_str(), &foreground, &background);
    }
    m_highlight = text;
    OnColorChanged();
  }
  return m_highlight.c_str();
}

void COrvikListBox::Value(CVar &value, int set) {
  if (set) {
    RaiseErrorText(kErrorListReadOnly, "Value");
    return;
  }
  if (HWND window = Window()) {
    const LRESULT current = SendMessageA(window, LB_GETCURSEL, 0, 0);
    // m_valueText changes only when the current item is really selected. With no selection the
    // last text stays and is what the caller gets, and the same cached text answers once the
    // window is gone.
    if (current >= 0 && SendMessageA(window, LB_GETSEL, static_cast<WPARAM>(current), 0) > 0)
      m_valueText = ItemText(static_cast<int32_t>(current));
  }
  CVar::SetString(value, m_valueText.data(), static_cast<int32_t>(m_valueText.size()));
}

void COrvikListBox::OnDataLinkChanged() {
  // This read also copies the window's selection into m_pendingSelection, which the fill then
  // restores. The set after it covers a selection of 0, which the fill does not apply.
  const int32_t selection = CurSel(0, 0);
  FillList();
  CurSel(selection, 1);
}

void COrvikListBox::MakeSelectionValue() {
  std::vector<std::string> texts = m_posted;
  // Guarantees at least one element: with nothing chosen the array holds the value text alone,
  // even if that is empty.
  if (texts.empty()) texts.push_back(m_valueText);
  const int32_t dims[] = {static_cast<int32_t>(texts.size())};
  ISupports *array = CreateArrayObject(1, dims);
  // Leaves m_selection as it was, so Selected goes on answering the previous array.
  if (!array) return;
  IArrayInfo *info = GetInterfaceAs<IArrayInfo>(array, IID_IArrayInfo);
  for (size_t i = 0; i < texts.size(); ++i)
    if (CVar *element = info ? info->ElementAt(static_cast<int32_t>(i + 1)) : nullptr)
      CVar::SetString(*element, texts[i].data(), static_cast<int32_t>(texts[i].size()));
  CVar::SetObject(m_selection, array);
  // Gives up the reference from CreateArrayObject; from here on m_selection is what holds the
  // array.
  array->Release();
}

ISupports *COrvikListBox::Selected() {
  // With a window its present selections replace the posted ones; without one the texts from the
  // last post are used.
  if (Window()) m_posted = SelectedWindowTexts();
  MakeSelectionValue();
  return m_selection.tag == TAG_OBJECT ? CVar::GetObject(m_selection) : nullptr;
}

// Begins a round of posted data: ApplyPostedValue then adds each choice, and FinishPostedData
// builds the array from them. The value text is not cleared here.
void COrvikListBox::ResetForPostedData() { m_posted.clear(); }

void COrvikListBox::ApplyPostedValue(const char *text) {
  const std::string posted = text ? text : "";
  // The comparison is exact and against the last fill, so the list must be filled before posted
  // values are applied.
  if (std::find(m_items.begin(), m_items.end(), posted) == m_items.end()) return;
  // Only the first accepted choice becomes the value: posting "A" and then "C" leaves "A" as the
  // value text and both in m_posted.
  if (m_posted.empty()) m_valueText = posted;
  m_posted.push_back(posted);
}

bool COrvikListBox::FinishPostedData() {
  MakeSelectionValue();
  return false;
}

void COrvikListBox::GetClientEventScript(std::string &script) {
  for (int32_t event : {kEditPageEventBlur, kEditEventChange, kEditPageEventFocus}) {
    std::string name;
    // Only the script text is wanted here; the handler name is received because the call asks for
    // somewhere to put it.
    GetEventHandlerSource(ScriptFace(), event, script, name);
  }
}

void COrvikListBox::RenderHtml(const RECT &rect) {
  ScopedCell current;
  // Goes through Value rather than m_valueText, so that a window's current choice is picked up
  // before the page is written.
  Value(*current, 0);
  const std::string text = FormatValueToText(*current, false);
  const std::string name = Aggregate().Name(nullptr, 0);
  std::string attributes, script;
  IHTML &page = GetHtmlFiling();
  for (int32_t event : {kEditEventChange, kEditPageEventBlur, kEditPageEventFocus})
    page.GetEventAttribute(ScriptFace(), event, attributes, script, name);
  // The height is cut to a whole number and never goes under two rows: 1.5 gives 1 and then 2,
  // while 5.7 gives 5.
  const int32_t rows = std::max<int32_t>(2, static_cast<int32_t>(Height(0, 0)));
  page.AddListBoxItem(rect.top, rect.left, rect.right - rect.left, rect.bottom - rect.top, name, text, m_items, rows,
                      Multiple(0, 0) != 0, attributes, script);
}

ISupports *NewListBox(int32_t count, ...) {
  va_list list;
  va_start(list, count);
  CMethodArguments arguments(count, list);
  va_end(list);
  const ControlPlace place = ReadControlArguments("listbox", arguments);
  // Without a container no control is created, and the script receives null.
  if (!place.container) return nullptr;
  auto *control = new COrvikListBox(place.container, place.nameId);
  return AdoptControlScriptObject(*control, control->NewScriptFace());
}
