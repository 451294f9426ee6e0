// The text area: its document, data link, value, commit and script class.
#include "forms/text_area.h"

#include <cmath>
#include <cstdarg>
#include <memory>
#include <string>

#include "controls/ed_buffer.h"
#include "forms/control_script_object.h"
#include "forms/edit_control_values.h"
#include "forms/shared_control_rows.h"
#include "forms/html_filing.h"
#include "forms/image_source.h"
#include "forms/panel_aggregate.h"
#include "foundation/interface_ids.h"
#include "foundation/name_table.h"
#include "foundation/runtime_error.h"
#include "foundation/scoped_cell.h"
#include "foundation/startup_switches.h"
#include "foundation/value_text.h"
#include "foundation/var.h"
#include "objects/auto_dispatch.h"
#include "objects/builtin_registry.h"
#include "objects/handler_source.h"
#include "objects/control_registry.h"
#include "objects/extern_function.h"
#include "objects/method_arguments.h"
#include "objects/property_rows.h"

namespace {

// The text raised with each code differs: the control's name for 181, the type name of the linked
// value for 188 and the property's name for 282.
constexpr int kErrorTextAreaTooLong = 181;
constexpr int kErrorTextAreaNotText = 188;
constexpr int kErrorTextAreaReadOnly = 282;
constexpr int32_t kTextAreaPaletteKind = 224;
constexpr uint32_t kTextAreaScrollBarMode = 2;

// The part is a COrvikPanelObject pointer, as GetInterface returns it for IID_IEditorProps. Going
// through that base first lets the compiler apply any offset between the base and the whole
// control, which matters in a class with two bases.
COrvikModiComm &TextAreaOf(void *part) { return *static_cast<COrvikModiComm *>(static_cast<COrvikPanelObject *>(part)); }

void TextAreaDataLinkAccessor(void *part, PropertyValue &value, int set) { TextAreaOf(part).LinkProperty(*value.cell, set); }
// The result goes back into value.n after a set too, reduced to 0 or 1: setting 5 leaves 1.
void TextAreaReadOnlyAccessor(void *part, PropertyValue &value, int set) {
  value.n = TextAreaOf(part).ReadOnly(value.n, set);
}

// This replaces the shared dataLink row under the same id and name, because LinkProperty also
// takes files and field objects. Listing both rows in one class would give that id twice.
PropertyDescriptor textAreaDataLinkRow = PlainPropertyRow(kPropIdControlDataLink, "dataLink", kPropTypeValue, 0,
                                                          IID_IEditorProps, TextAreaDataLinkAccessor);
PropertyDescriptor textAreaReadOnlyRow = PlainPropertyRow(kPropIdTextAreaReadOnly, "readOnly", kPropTypeLogical, 0,
                                                          IID_IEditorProps, TextAreaReadOnlyAccessor);

// The null pointer ends the list, so new rows go before it.
PropertyDescriptor *const textAreaProperties[] = {
    &ClassNameRow,     &ControlVisibleRow, &ControlLeftRow,      &ControlTopRow,    &ControlWidthRow,
    &ControlHeightRow, &ControlParentRow,  &ControlFormRow,      &ControlNameRow,   &ControlValueRow,
    &textAreaDataLinkRow, &ControlPageNoRow, &textAreaReadOnlyRow, nullptr};
constexpr int32_t textAreaEvents[] = {kEditEventFocus,      kEditEventBlur,       kEditEventSelect, kEditEventChange,
                                      kEditEventServerLoad, kEditEventDesignLoad, kEndOfEvents};
const ClassDescriptor textAreaClass = {"TextArea", textAreaProperties, ControlReleaseFocusMethods,
                                       textAreaEvents};

bool IsTextTyped(const CVar &value) { return (CVar::Flags(value) & (TF_CHARACTER | TF_MEMO)) != 0; }

// A character value's text as the editor shows it: without its padding.
std::string TextAreaValueText(const CVar &value) {
  std::string text = FormatValueToText(value, false);
  // Memos keep their trailing blanks. The length 2 is needed for the null character to be part of
  // the set. For "AB" followed by two blanks the last other character is at 1, so erasing starts
  // at 2. For blanks alone the search gives npos, and npos + 1 wraps to 0, which empties the text.
  if (!(CVar::Flags(value) & TF_MEMO)) text.erase(text.find_last_not_of(std::string(" \0", 2)) + 1);
  return text;
}

constexpr int32_t textAreaConstructorTypes[] = {kTypeObject};
// The variable-argument flag matches the entry, which takes a count and then the arguments, so the
// name may be left out.
const BuiltinDescriptor textAreaConstructorRecord = {"TextArea::TextArea", NativeEntryOf(&NewTextArea),
                                                     1 | kBuiltinVarArgs, textAreaConstructorTypes};

bool RegisterTextAreaClass() {
  RegisterControlEntry("TextArea", kTextAreaPaletteKind);
  return RegisterBuiltinDescriptor(textAreaConstructorRecord);
}

}  // namespace

extern const bool textAreaClassRegistered;
// Initialising this constant registers the class during static initialisation, so the registration
// must not rely on objects that another file initialises at run time. The extern declaration above
// gives the constant external linkage.
const bool textAreaClassRegistered = RegisterTextAreaClass();

const ClassDescriptor &TextAreaClass() { return textAreaClass; }

COrvikModiComm::COrvikModiComm(IControlContainer *container, int16_t nameId)
    : COrvikPanelObject(container, kControlTextArea, nameId) {
  // Both cells start in the state that LinkProperty restores after a release, so the destructor
  // can release them even if no link was ever made.
  CVar::SetTag(m_linkedField, TAG_RAW);
  CVar::SetTag(m_memoField, TAG_RAW);
  SetRegistryName("TextArea");
  m_editor.SetScrollBarMode(kTextAreaScrollBarMode);
  m_editor.SetWordWrap(true);
  SetStyle(Style() | kControlStyleTabStop);
  SetRect(0, 0, 40, 12);
  Width(15, 1);
  Height(10, 1);
  Color("black", 1);
  Aggregate().Border(1, 1);
}

COrvikModiComm::~COrvikModiComm() {
  // The window goes while the control is whole: its last messages reach
  // the editor and the control's handlers.
  DestroyControlWindow();
  // The document of a memo link works on m_memoField, so it is let go before that cell is
  // released.
  m_editor.DetachBuffer();
  CVar::Release(m_linkedField);
  CVar::Release(m_memoField);
}

ISupports *COrvikModiComm::NewScriptFace() {
  // The map pointer is one for all text areas, while m_wrapper belongs to this control.
  static CDispatchMap *classMap = nullptr;
  return WrapperOf(this, m_wrapper, textAreaClass, classMap);
}

// The result is a void pointer, so each cast decides which base the caller gets. IControlClipEdit
// is a second base with its own address, and returning the wrong one would make calls through it
// go astray.
void *COrvikModiComm::GetInterface(int id) {
  if (id == IID_IEditorProps) return static_cast<COrvikPanelObject *>(this);
  if (id == IID_IControlClipEdit) return static_cast<IControlClipEdit *>(this);
  return COrvikPanelObject::GetInterface(id);
}

std::string COrvikModiComm::DocumentText() {
  CEdBuffer *buffer = m_editor.Buffer();
  if (!buffer) return {};
  // Exactly 59999 characters still pass; 60000 raise the error.
  if (buffer->GetTextLength() > kTextAreaLongestValue) {
    // Cutting would hand a shortened text on as if it were the whole.
    RaiseErrorText(kErrorTextAreaTooLong, Aggregate().Name(nullptr, 0));
    return {};
  }
  // One character more than the text leaves room for a terminator. The count GetText returns then
  // cuts the string to what was read: for 5 characters, 6 are offered and the string ends at 5.
  std::string text(static_cast<size_t>(buffer->GetTextLength()) + 1, '\0');
  EdPos from;
  buffer->GetStartPos(&from);
  text.resize(static_cast<size_t>(buffer->GetText(&from, text.data(), static_cast<int32_t>(text.size()))));
  return text;
}

void COrvikModiComm::SetDocumentText(const std::string &text, bool changed) {
  // A file's buffer is shared by every editor of the file: it is let go,
  // never emptied.
  if ((m_editor.State() & kMemoFileDocument) && !IsFileLinked()) m_editor.DetachBuffer();
  CEdBuffer *buffer = m_editor.Buffer();
  if (buffer) {
    buffer->Clear();
    // m_caret is the insertion point below, and the position it held refers to text that Clear has
    // removed, so the view is reset before it is used.
    m_editor.ResetView();
  } else {
    buffer = new CEdBuffer(nullptr);
    m_editor.SetState(kMemoUntitled);
    // If the file flag stayed set, the next call would take this private buffer for a shared file
    // buffer and detach it.
    m_editor.ClearState(kMemoFileDocument);
    m_editor.AttachBuffer(buffer);
  }
  m_editor.SetReadOnly(m_readOnly);
  buffer->PutText(&m_editor.m_caret, text.data(), static_cast<int32_t>(text.size()));
  buffer->EndPutText(&m_editor.m_caret);
  m_editor.ResetView();
  // The flag is set last, after the insertion, so that loading does not count as an edit. An empty
  // text stays unmodified even with changed true; Value marks it itself when script sets one.
  buffer->SetModified(changed && !text.empty() ? 1 : 0);
}

void COrvikModiComm::OpenLinkedValue(const CVar &bound) {
  if (!(CVar::Flags(bound) & TF_MEMO)) {
    // A buffer left from a memo link must go first, or SetDocumentText would clear and refill the
    // memo's own document with another field's text.
    if (m_editor.Buffer() && (m_editor.Buffer()->GetFlags() & kEdBufMemoField)) m_editor.DetachBuffer();
    // A value that is not text, such as a number, shows as an empty document.
    SetDocumentText(IsTextTyped(bound) ? TextAreaValueText(bound) : std::string(), false);
    return;
  }
  // A memo is edited in its own document, which writes the memo back.
  m_editor.DetachBuffer();
  // The old document may still use m_memoField, so the cell is filled only after the detach. The
  // new document works on this member, which lives as long as the control.
  CVar::Assign(bound, m_memoField);
  if (!m_editor.OpenValue(m_memoField, nullptr)) SetDocumentText("", false);
  m_editor.SetReadOnly(m_readOnly);
}

// The link is tried first, then the file, then a text of the control's own. The last step acts
// only without a buffer, so text that script set earlier survives the call made when the window is
// created. A file that cannot be opened ends there too.
void COrvikModiComm::LoadText() {
  if (IsLinked()) {
    OpenLinkedValue(GetValueCell());
    return;
  }
  if (IsFileLinked()) {
    if (m_editor.OpenFile(m_linkText.c_str())) {
      m_editor.SetReadOnly(m_readOnly);
      return;
    }
  }
  if (!m_editor.Buffer()) SetDocumentText("", false);
}

void COrvikModiComm::OnDataLinkChanged() {
  if (!IsLinked()) return;
  CVar &bound = GetValueCell();
  // A field of another type raises the error and returns early, which leaves the document and
  // m_memoLink as they were.
  if (!IsTextTyped(bound)) {
    RaiseErrorText(kErrorTextAreaNotText, GetValueTypeName(bound, false).c_str());
    return;
  }
  m_memoLink = (CVar::Flags(bound) & TF_MEMO) != 0;
  OpenLinkedValue(bound);
}

void COrvikModiComm::LinkProperty(CVar &value, int set) {
  if (!set) {
    // The three kinds of link are answered from different places: the object from m_linkedField, a
    // file from its normalised text, and a variable or field from the base.
    if (m_linkedField.tag == TAG_OBJECT) {
      CVar::Assign(m_linkedField, value);
      return;
    }
    if (IsFileLinked()) {
      CVar::SetCString(value, m_linkSource.c_str());
      return;
    }
    DataLink(value, 0);
    return;
  }
  if (value.tag == TAG_OBJECT) {
    DataLink(value, 1);
    CVar::Assign(value, m_linkedField);
    m_linkSource.clear();
    // An object brings no link text, so this fixed word stands in whatever the field's type;
    // m_memoLink tells whether it really is a memo.
    m_linkText = "MEMO";
    m_memoLink = (CVar::Flags(GetValueCell()) & TF_MEMO) != 0;
    OpenLinkedValue(GetValueCell());
    return;
  }
  // Any value that is neither an object nor characters is left to the base, and the control's own
  // link members stay untouched.
  if (!(CVar::Flags(value) & TF_CHARACTER)) {
    DataLink(value, 1);
    return;
  }
  // For a normalised "filename notes.txt" the blank is at 8, the keyword is "filename" and the
  // file name starts at 9. Without a blank the whole text is the keyword and the file name is
  // empty.
  const std::string normalised = NormalizeSourceSpec(CVar::GetText(value));
  const size_t blank = normalised.find(' ');
  const std::string keyword = normalised.substr(0, blank);
  const bool fileLink = !normalised.empty() && IsKeywordAbbreviation(keyword.c_str(), "filename");
  ScopedCell unlinked;
  CVar::SetCString(*unlinked, "");
  // The base keeps the link; a refused one leaves everything as it was.
  DataLink(fileLink || normalised.empty() ? *unlinked : value, 1);
  CVar::Release(m_linkedField);
  CVar::SetTag(m_linkedField, TAG_RAW);
  if (fileLink) {
    // IsFileLinked tests m_linkSource and LoadText opens m_linkText, so both are set before the
    // load. The detach keeps the previous text from showing if the file does not open.
    m_linkSource = normalised;
    m_linkText = blank == std::string::npos ? std::string() : normalised.substr(blank + 1);
    m_memoLink = false;
    m_editor.DetachBuffer();
    LoadText();
    return;
  }
  m_linkSource.clear();
  // Unlinking also drops the document, so the value reads as empty until LoadText or a set makes a
  // new one.
  if (normalised.empty()) {
    m_linkText.clear();
    m_memoLink = false;
    m_editor.DetachBuffer();
    return;
  }
  // m_memoLink is not worked out on this path; it holds what OnDataLinkChanged last found.
  m_linkText = m_memoLink ? normalised : std::string();
  m_editor.SetReadOnly(m_readOnly);
}

// The control keeps its own flag because the editor's state is set again from it whenever a
// document is loaded or replaced.
int32_t COrvikModiComm::ReadOnly(int32_t value, int set) {
  if (set) {
    m_readOnly = value != 0;
    m_editor.SetReadOnly(m_readOnly);
  }
  return m_readOnly ? 1 : 0;
}

void COrvikModiComm::Value(CVar &value, int set) {
  if (!set) {
    // An unchanged document follows its link, so that a record moved to
    // since shows.
    if (IsLinked() && !m_editor.IsModified()) LoadText();
    const std::string text = DocumentText();
    CVar::SetString(value, text.data(), static_cast<int32_t>(text.size()));
    return;
  }
  if (m_readOnly || !CanEditBoundField()) {
    if (!IsServerAgent()) RaiseErrorText(kErrorTextAreaReadOnly, "value");
    return;
  }
  ScopedCell given;
  CVar::Assign(value, *given);
  const std::string text = FormatValueToText(*given, false);
  // The length is tested before the lock and the replacement, so a text that is too long changes
  // nothing.
  if (static_cast<int64_t>(text.size()) > kTextAreaLongestValue) {
    RaiseErrorText(kErrorTextAreaTooLong, Aggregate().Name(nullptr, 0));
    return;
  }
  // A record locked elsewhere refuses the change before the text shows it.
  if (!EditControlLockForEdit(*this)) return;
  SetDocumentText(text, true);
  // The same text still counts as a change, so that it is written.
  if (CEdBuffer *buffer = m_editor.Buffer()) buffer->SetModified(1);
  // A store the link refused (its error was shown) leaves the link's text.
  if (IsLinked() && !CommitValue()) LoadText();
  if (IsFileLinked()) CommitValue();
}

// Without a buffer there is nothing to write, which counts as success. A file goes to Save before
// the test for changes; the other cases return early when the buffer is unmodified.
bool COrvikModiComm::CommitValue() {
  CEdBuffer *buffer = m_editor.Buffer();
  if (!buffer) return true;
  if (IsFileLinked()) return m_editor.Save(false) != 0;
  if (!buffer->IsModified()) return true;
  if (!IsLinked()) return m_editor.Save(false) != 0;
  if (!EditControlLockForEdit(*this)) return false;
  // A memo document writes itself back through Save; other linked text has to go through
  // StoreValue as a character value.
  if (buffer->GetFlags() & kEdBufMemoField) return m_editor.Save(false) != 0;
  const std::string text = DocumentText();
  ScopedCell typed;
  CVar::SetString(*typed, text.data(), static_cast<int32_t>(text.size()));
  if (!StoreValue(*typed)) return false;
  // The flag is cleared only after the store succeeded. A refused edit stays modified, so a later
  // read of the value does not reload over it and the next commit tries again.
  buffer->SetModified(0);
  return true;
}

void COrvikModiComm::GetClientEventScript(std::string &script) {
  // These are the four events RenderHtml also forwards, so the two lists have to change together.
  for (int32_t event : {kEditPageEventBlur, kEditEventChange, kEditPageEventFocus, kEditEventSelect}) {
    std::string name;
    GetEventHandlerSource(ScriptFace(), event, script, name);
  }
}

void COrvikModiComm::RenderHtml(const RECT &rect) {
  ScopedCell current;
  // Reading through Value rather than DocumentText reloads an unchanged linked text first, so the
  // page shows the current record.
  Value(*current, 0);
  // A refused post shows what the person typed, not the value kept.
  const std::string text = KeptPostedText() ? *KeptPostedText() : FormatValueToText(*current, false);
  const std::string name = Aggregate().Name(nullptr, 0);
  std::string attributes, script;
  IHTML &page = GetHtmlFiling();
  for (int32_t event : {kEditPageEventBlur, kEditEventChange, kEditPageEventFocus, kEditEventSelect})
    page.GetEventAttribute(ScriptFace(), event, attributes, script, name);
  // Position and size come from the rectangle: left 4 and right 19 give a width of 15. The rows
  // and columns are the control's height and width with fractions cut off, so 10.8 becomes 10.
  page.AddTextAreaItem(rect.top, rect.left, rect.right - rect.left, rect.bottom - rect.top, name, text,
                       static_cast<int32_t>(std::trunc(Height(0, 0))), static_cast<int32_t>(std::trunc(Width(0, 0))),
                       attributes, script);
  RenderPostedMessage(rect);
}

ISupports *NewTextArea(int32_t count, ...) {
  va_list list;
  va_start(list, count);
  // The arguments are used after va_end, so the constructor has to take them from the list before
  // it returns.
  CMethodArguments arguments(count, list);
  va_end(list);
  const ControlPlace place = ReadControlArguments("textarea", arguments);
  // Without a container nothing has been allocated yet, so the null return leaves nothing to free.
  if (!place.container) return nullptr;
  auto *control = new COrvikModiComm(place.container, place.nameId);
  ISupports *face = AdoptControlScriptObject(*control, control->NewScriptFace());
  // A new control has no link and no file, so this gives it an empty document of its own.
  control->LoadText();
  return face;
}
