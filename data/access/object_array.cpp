// The object array and its five script classes.
#include "data/access/object_array.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "data/access/data_property_ids.h"
#include "data/access/database_object.h"
#include "data/access/field_object.h"
#include "data/engine/work_area_context.h"
#include "foundation/dispatch.h"
#include "foundation/interface_ids.h"
#include "foundation/name_table.h"
#include "foundation/runtime_error.h"
#include "foundation/var.h"
#include "objects/auto_dispatch.h"
#include "objects/class_descriptor.h"
#include "objects/extern_function.h"
#include "objects/property_rows.h"

namespace {

constexpr int kBadSubscriptError = 193;
constexpr int kTypeError = 163;
constexpr int kObjectMessage = 136;
constexpr int kNotADatabaseError = 38;
// A bit in LinearIndex's flags. It silences error 193 alone: a key that is neither text nor number
// raises 163 even with it set.
constexpr uint32_t kQuietLookup = 2;

// ---- The script classes ----
PropertyDescriptor objectArrayLengthRow = PlainPropertyRow(kPropIdObjectArrayLength, "length", kPropTypeValue,
                                                kPropReadOnly | kPropNeverStreamed, IID_IObjectArray,
                                                Accessor<&IObjectArray::Length>);
PropertyDescriptor objectArrayParentRow = PlainPropertyRow(kPropIdObjectArrayParent, "parent", kPropTypeObject,
                                                kPropReadOnly | kPropNeverStreamed, IID_IObjectArray,
                                                Accessor<&IObjectArray::Parent>, 1);
PropertyDescriptor currentRow = PlainPropertyRow(kPropIdObjectArrayCurrent, "current", kPropTypeObject,
                                                 kPropReadOnly | kPropNeverStreamed, IID_IObjectArray,
                                                 Accessor<&IObjectArray::CurrentDatabase>, 1);
PropertyDescriptor *const plainProperties[] = {&ClassNameRow, &objectArrayLengthRow, &objectArrayParentRow, nullptr};
PropertyDescriptor *const objectArrayDatabaseProperties[] = {&ClassNameRow, &objectArrayLengthRow, &objectArrayParentRow, &currentRow, nullptr};

// The argument as its value: a variable or a member names the object it holds.
constexpr int32_t oneArgumentTypes[] = {kTypeLogical, kTypeValue};
constexpr NativeSignature oneArgument = {2, oneArgumentTypes};
MethodDescriptor editMethods[] = {
    {-1, "add", IID_IObjectArray, MethodEntry<&IObjectArray::Add>(), &oneArgument},
    {-1, "delete", IID_IObjectArray, MethodEntry<&IObjectArray::Delete>(), &oneArgument},
    {0, nullptr, 0, nullptr, nullptr},
};
MethodDescriptor objectArrayNoMethods[] = {{0, nullptr, 0, nullptr, nullptr}};
constexpr int32_t objectArrayNoEvents[] = {kEndOfEvents};

// Indexed by ObjectArrayKind, so the rows must stay in the order of the enum's values.
const ClassDescriptor classes[] = {
    {"ObjectArray", plainProperties, editMethods, objectArrayNoEvents},
    {"DatabaseArray", objectArrayDatabaseProperties, editMethods, objectArrayNoEvents},
    {"FieldArray", plainProperties, editMethods, objectArrayNoEvents},
    {"IndexArray", plainProperties, editMethods, objectArrayNoEvents},
    {"ErrorArray", plainProperties, objectArrayNoMethods, objectArrayNoEvents},
};
// Runs parallel to `classes`, one slot per kind. A new kind needs a row there and a larger count
// here, since ScriptObject indexes both with m_kind.
CDispatchMap *classMaps[5] = {};

bool IsNumericTag(uint8_t tag) { return tag == TAG_INT || tag == TAG_FLOAT || tag == TAG_BLANK_INT || tag == TAG_BLANK_FLOAT; }

// The element number a numeric key names; a value no 16-bit number holds
// (65536 is not 0 again) names none: -1.
int32_t KeyNumber(const CVar &key) {
  const double value = key.tag == TAG_INT ? static_cast<double>(key.w0.n) : CVar::GetFloat(key);
  // The range is tested before the cast because converting a double outside the target's range is
  // undefined. Written as a negated "inside" test, it also turns away NaN, which fails both
  // comparisons. A fraction is cut off: 2.9 names element 2.
  if (!(value >= INT16_MIN && value < INT16_MAX + 1.0)) return -1;
  return static_cast<int16_t>(value);
}

// The name an element files under: its own, through interface 111.
const char *ElementName(ISupports *element) {
  auto *name = element ? GetInterfaceAs<IName>(element, IID_IName) : nullptr;
  return name ? name->GetObjectName() : nullptr;
}

// A database list's current database becomes the current session's. Only
// one of that session's databases can: the session holds those, and a
// database's close or end takes it back from the session; a database of
// another session is only remembered.
void MakeSessionsCurrentDatabase(ISupports *database) {
  IDatabase *engineDatabase = DatabaseOf(database);
  if (!engineDatabase) return;
  CWorkAreaContext &context = CurrentContext();
  const std::shared_ptr<SessionDatabase> record = engineDatabase->Record();
  // Records are matched by identity, and the session's current database is a plain pointer into
  // its own list, so it is set only to a record that list keeps alive. With no match the session
  // stays as it was.
  for (const auto &held : context.databases)
    if (held == record) context.currentDatabase = held.get();
}

}  // namespace

// The owner is kept as a plain pointer without a counted reference.
CObjectArray::CObjectArray(ISupports *owner, int16_t nameId, ObjectArrayKind kind)
    : m_owner(owner), m_nameId(nameId), m_kind(kind) {}

CObjectArray::~CObjectArray() {
  Clear();
  m_refCount = kCountDuringCleanup;
}

void *CObjectArray::GetInterface(int id) {
  // The caller gets a void pointer and casts it back to the interface it asked for. With several
  // base classes these lie at different addresses, so the conversion to the exact base has to
  // happen here.
  switch (id) {
    case 1: return this;
    case IID_IIndex: return static_cast<IIndex *>(this);
    case IID_IInternalIndex: return static_cast<IInternalIndex *>(this);
    case IID_IObjectArray: return static_cast<IObjectArray *>(this);
    case IID_IName: return static_cast<IName *>(this);
    case IID_IKey: return static_cast<IKey *>(this);
    case IID_IEnumProps: return static_cast<IEnumProps *>(this);
    default: return nullptr;
  }
}

// Filing and lookup both build their keys here, so they agree as long as AddNamed gets the same
// case flag for the whole array. Unless the array is case sensitive, "Name" becomes "NAME"; a null
// name becomes the empty key.
std::string CObjectArray::Key(const char *name) const {
  std::string key = name ? name : "";
  // Letters a to z only, as the C library's toupper does in the program's
  // locale, without a call for each character of every field looked up.
  if (!m_caseSensitive)
    for (char &c : key)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return key;
}

// Turns one subscript into an element number: text goes through the name map, a number is checked
// against the slots. `quiet` covers a wrong count, an unknown name and a number out of range, but
// not a key of the wrong type.
int32_t CObjectArray::Lookup(int count, const CVar *subscripts, bool quiet) {
  auto refuse = [&]() -> int32_t {
    if (!quiet) RaiseError(kBadSubscriptError);
    return -1;
  };
  if (count != 1) return refuse();
  const CVar &key = subscripts[0];
  if (CVar::IsStringTag(key.tag)) {
    auto found = m_names.find(Key(CVar::GetText(key)));
    return found == m_names.end() ? refuse() : found->second;
  }
  if (!IsNumericTag(key.tag)) {
    RaiseError(kTypeError);
    return -1;
  }
  // KeyNumber's -1 for an unusable value falls into the same refusal as a negative subscript. With
  // five slots 4 passes and 5 is refused; an empty slot still counts as there.
  const int32_t number = KeyNumber(key);
  // Every number is checked against the elements there are.
  if (number < 0 || number >= static_cast<int32_t>(m_elements.size())) return refuse();
  return number;
}

int CObjectArray::LinearIndex(int count, const CVar *subscripts, uint32_t *position, uint32_t flags) {
  // The position handed out is the element number plus one, so element 0 becomes position 1;
  // GetElement takes the one off again.
  const int32_t number = Lookup(count, subscripts, flags & kQuietLookup);
  if (number < 0) return 0;
  *position = static_cast<uint32_t>(number) + 1;
  return 1;
}

// Scripts cannot assign to a subscript: elements enter through AddNamed, which files the name
// along with the number.
void CObjectArray::PutElement(uint32_t, const CVar &) { RaiseError(kBadSubscriptError); }

void CObjectArray::GetElement(uint32_t position, CVar &out) {
  // Position 0 wraps round to the largest 32-bit number and so fails the bound test below. It
  // yields the freshly initialised value, as an empty slot does.
  const size_t number = position - 1;
  ISupports *element = number < m_elements.size() ? m_elements[number] : nullptr;
  CVar value;
  CVar::Init(value);
  if (element) CVar::SetObject(value, element);
  CVar::Assign(value, out);
  CVar::Release(value);
}

// On a miss it answers 0 and leaves both outputs untouched. The element is handed out without a
// reference for the caller.
int32_t CObjectArray::FindByName(const char *name, int32_t *number, ISupports **element) {
  auto found = m_names.find(Key(name));
  if (found == m_names.end()) return 0;
  *number = found->second;
  *element = m_elements[found->second];
  return 1;
}

void CObjectArray::ItemAt(int32_t number, ISupports **element) {
  *element = number >= 0 && number < static_cast<int32_t>(m_elements.size()) ? m_elements[number] : nullptr;
}

// Fills slots in order from m_used, not from the end: after SetSize(5) the first element goes into
// slot 0 and the length stays 5. The element is not counted here; a caller that wants the array to
// own it adds the reference first, as Add does. A name filed twice leads to the later element,
// while the earlier one can still be reached by number.
void CObjectArray::AddNamed(const char *name, ISupports *element, int32_t caseSensitive) {
  m_caseSensitive = caseSensitive != 0;
  const int32_t number = m_used++;
  // Grows only once the slots reserved by SetSize are used up.
  if (number >= static_cast<int32_t>(m_elements.size())) m_elements.resize(number + 1, nullptr);
  m_elements[number] = element;
  m_names[Key(name)] = number;
}

void CObjectArray::SetSize(int32_t size) { m_elements.resize(std::max(size, 0), nullptr); }

void CObjectArray::Length(CVar &cell, int set) {
  if (!set) CVar::SetInt(cell, static_cast<int32_t>(m_elements.size()));
}

ISupports *CObjectArray::Parent(ISupports *value, int set) {
  if (set) m_owner = value;
  return m_owner;
}

ISupports *CObjectArray::CurrentDatabase(ISupports *database, int set) {
  if (set && m_kind == kDatabaseArray) {
    // The check comes before any change, so a refused value leaves both the session's and the
    // list's current database as they were.
    if (!database || !database->GetInterface(IID_IDatabaseProps)) RaiseError(kNotADatabaseError);
    MakeSessionsCurrentDatabase(database);
    // Remembered without a reference; RemoveDatabaseAt moves it on when that element leaves the
    // list.
    m_currentDatabase = database;
  }
  return m_currentDatabase;
}

int32_t CObjectArray::Add(CVar *value) {
  ISupports *object = value && value->tag == TAG_OBJECT ? CVar::GetObject(*value) : nullptr;
  const char *name = ElementName(object);
  bool accepted = name != nullptr;
  // An empty class list accepts an object of whatever class, provided it has a name. Otherwise its
  // class must match one of the listed names, in upper or lower case.
  if (accepted && !m_classes.empty()) {
    auto *dispatch = GetInterfaceAs<IBDispatch>(object, IID_IBDispatch);
    const char *className = dispatch ? dispatch->GetClassName() : "";
    accepted = std::any_of(m_classes.begin(), m_classes.end(),
                           [&](const std::string &c) { return strcasecmp(c.c_str(), className) == 0; });
  }
  if (!accepted) RaiseTypeError(kObjectMessage);
  // This is the reference that Clear or RemoveDatabaseAt later gives back, since AddNamed does not
  // count.
  object->AddRef();
  AddNamed(name, object, 0);
  // A field in a field array names the array's script object as its parent, not the array itself.
  // LetFieldGo undoes this with the same pointer.
  if (m_kind == kFieldArray)
    if (CFieldProps *field = FieldObjectOf(object)) field->TakeArrayParent(m_wrapper);
  return 1;
}

int32_t CObjectArray::Delete(CVar *key) {
  // The lookup runs before the kind is tested, so a bad key raises its error for a field or index
  // array too.
  const int32_t number = Lookup(1, key, false);
  if (m_kind != kDatabaseArray) return 1;
  ISupports *element = m_elements[number];
  if (element && element->GetInterface(IID_IDatabaseProps)) RemoveDatabaseAt(number);
  return 1;
}

// Takes the element out of everything that refers to it, then releases it. The number must be
// valid; both callers have looked it up first.
void CObjectArray::RemoveDatabaseAt(int32_t number) {
  ISupports *element = m_elements[number];
  // Must run before the erase, while the numbers still hold. Deleting current number 2 makes
  // number 0 current; deleting number 0 itself leaves no current database.
  if (element == m_currentDatabase) m_currentDatabase = number > 0 ? m_elements[0] : nullptr;
  // By number, not by the element's name: a closed script object answers
  // none.
  for (auto entry = m_names.begin(); entry != m_names.end();)
    entry = entry->second == number ? m_names.erase(entry) : std::next(entry);
  m_elements.erase(m_elements.begin() + number);
  // Keeps the next free slot right behind the last element: of three, two remain and the next
  // AddNamed fills slot 2.
  --m_used;
  // The elements behind the gap moved down one: so do their numbers.
  for (auto &entry : m_names)
    if (entry.second > number) --entry.second;
  // Comes last: by now no slot, name or current database points at the element, so this may be the
  // reference that destroys it.
  element->Release();
}

void CObjectArray::RemoveDatabase(ISupports *element) {
  if (m_kind != kDatabaseArray || !element) return;
  // Found by pointer alone, without calling the element, which may be closing at the time.
  const auto held = std::find(m_elements.begin(), m_elements.end(), element);
  if (held != m_elements.end()) RemoveDatabaseAt(static_cast<int32_t>(held - m_elements.begin()));
}

// Closes and releases the elements that answer the dispatch interface. The others are only
// forgotten by RemoveAll, so whoever filed them must release them.
void CObjectArray::Clear() {
  for (ISupports *&element : m_elements) {
    if (!element) continue;
    if (auto *dispatch = GetInterfaceAs<IBDispatch>(element, IID_IBDispatch)) {
      // The field drops its parent link before it is closed, while it can still be asked.
      LetFieldGo(element);
      dispatch->Close();
      ISupports *released = element;
      // The slot is emptied before the release, so that neither code run by the release nor
      // RemoveAll below meets a pointer to a destroyed element.
      element = nullptr;
      released->Release();
    }
  }
  RemoveAll();
}

void CObjectArray::LetFieldGo(ISupports *element) {
  if (m_kind != kFieldArray) return;
  if (CFieldProps *field = FieldObjectOf(element)) field->LeaveArrayParent(m_wrapper);
}

void CObjectArray::RemoveAll() {
  for (ISupports *element : m_elements) LetFieldGo(element);
  m_names.clear();
  m_elements.clear();
  // The next AddNamed starts again at slot 0.
  m_used = 0;
}

int CObjectArray::GoFirst() {
  m_position = 0;
  return 1;
}

int CObjectArray::Skip(int n) {
  const int32_t to = m_position + n;
  // A step may land on Count(), one past the last slot, which is what AtEnd tests. With four
  // slots, position 4 is reached but 5 is refused, and a refused step leaves the position alone.
  if (n == 0 || to < 0 || to > Count()) return 0;
  m_position = to;
  return 1;
}

void CObjectArray::GetPosition(void *buffer) { std::memcpy(buffer, &m_position, sizeof m_position); }

// The bytes are taken as they come, without a range check; GetElement and ItemAt do their own when
// the position is used.
void CObjectArray::SetPosition(const void *buffer) { std::memcpy(&m_position, buffer, sizeof m_position); }

int CObjectArray::GoLast() {
  // An empty array gives 0 rather than -1, a position that is its start and its end at once.
  m_position = std::max(Count() - 1, 0);
  return 1;
}

void CObjectArray::GetValue(CVar &cell) { GetElement(static_cast<uint32_t>(m_position) + 1, cell); }

void CObjectArray::PutValue(const CVar &) { RaiseError(kBadSubscriptError); }

void CObjectArray::GetName(char *buffer, size_t size) {
  if (size == 0) return;
  buffer[0] = '\0';
  ISupports *element = nullptr;
  ItemAt(m_position, &element);
  const char *name = ElementName(element);
  if (!name) {
    // The map is ordered by name, so finding the name for a number means walking it. The text is
    // the filed key: a name filed without regard to case comes back in capitals, "list" as "LIST".
    auto filed = std::find_if(m_names.begin(), m_names.end(), [&](const auto &entry) { return entry.second == m_position; });
    if (filed != m_names.end()) name = filed->first.c_str();
  }
  if (name) std::snprintf(buffer, size, "%s", name);
}

const char *CObjectArray::GetObjectName() { return m_nameId >= 0 ? ::NameText(m_nameId) : ""; }

ISupports *CObjectArray::ScriptObject() { return WrapperOf(this, m_wrapper, classes[m_kind], classMaps[m_kind]); }

ISupports *NewTypedObjectArray(ISupports *owner, int16_t nameId, ObjectArrayKind kind) {
  auto *array = new CObjectArray(owner, nameId, kind);
  return HandOverToFace(*array, array->ScriptObject());
}

ISupports *NewObjectArray(ISupports *owner, int16_t nameId) { return NewTypedObjectArray(owner, nameId, kObjectArray); }

ISupports *NewDatabaseList(ISupports *owner) { return NewTypedObjectArray(owner, -1, kDatabaseArray); }

void RemoveFromDatabaseList(ISupports *list, ISupports *element) {
  auto *index = list ? GetInterfaceAs<IInternalIndex>(list, IID_IInternalIndex) : nullptr;
  // Another class may answer the same interface; the cast then gives null and nothing is removed.
  if (auto *array = dynamic_cast<CObjectArray *>(index)) array->RemoveDatabase(element);
}
