// The union's elements and nodes, the common value, writes to every object
// and the copying of a builder's changes. Every node access first moves the
// node's own enumerator back onto the node's member, since the enumerators
// are shared by all elements of their object.
#include "objects/enum_union.h"

#include "foundation/runtime_mode.h"
#include "foundation/value_text.h"
#include "foundation/interface_ids.h"
#include "foundation/notify.h"
#include "objects/scratch_text.h"
#include "objects/table_cursors.h"
#include "platform/mfc/exception.h"
#include "foundation/name_table.h"
#include "foundation/var.h"
#include "foundation/interpreter_exceptions.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace {

// Member types as the enumerators report them.
constexpr int32_t kMemberObject = 4;
// Also the type GetType reports when the nodes disagree or no element is current.
constexpr int32_t kMemberText = 5;
constexpr int32_t kMemberMethodKind = 11;
constexpr int32_t kMemberMethod = 12;
constexpr int32_t kMemberEvent = 13;
// Member flags that keep a member out of the union: read-only, protected,
// deleted.
constexpr uint32_t kHiddenMemberFlags = 0x1 | 0x2 | 0x10;
// Enumeration lists are compared over this many characters.
constexpr size_t kEnumListCompared = 80;
// Serves both as the scratch request and as the limit given to GetName, so a name is cut after 254
// characters.
constexpr size_t kEnumUnionScratchTextSize = 255;

bool IsCodeOrObjectType(int32_t type) {
  return type == kMemberObject || type == kMemberMethodKind || type == kMemberMethod || type == kMemberEvent;
}

bool IsNumberTag(uint8_t tag) { return tag == TAG_INT || tag == TAG_FLOAT; }

// Two values are the same when their tags are and their contents compare
// equal; objects and other values never are.
bool SameValue(const CVar &a, const CVar &b) {
  // Kinds are not converted: integer 1 and float 1.0 differ here, although IsNumberTag accepts
  // both.
  if (a.tag != b.tag) return false;
  switch (a.tag) {
    case TAG_STRING: {
      const TextRecord *x = CVar::TextRecordOf(a);
      const TextRecord *y = CVar::TextRecordOf(b);
      // Lengths are compared first, so memcmp stays inside both texts, and a NUL within a text
      // does not end the comparison.
      return x->length == y->length && std::memcmp(x->text, y->text, static_cast<size_t>(x->length)) == 0;
    }
    // Any nonzero number is true, so 1 and -1 are the same value.
    case TAG_LOGICAL: return (a.w0.n != 0) == (b.w0.n != 0);
    case TAG_INT: return a.w0.n == b.w0.n;
    case TAG_FLOAT: {
      const long double x = CVar::GetFloat(a), y = CVar::GetFloat(b);
      return !(x < y) && !(x > y);
    }
    case TAG_DATE: return CVar::DatePairOf(a)->day == CVar::DatePairOf(b)->day;
    case TAG_CODEBLOCK: {
      // Code blocks match by their source text; a null source makes them differ, even when both
      // are null.
      const char *x = CVar::GetCodeBlockSource(a);
      const char *y = CVar::GetCodeBlockSource(b);
      return x && y && std::strcmp(x, y) == 0;
    }
    default: return false;
  }
}

// A value that is not of the wanted kind, taken as text.
std::string AsText(const CVar &value) { return value.tag == TAG_STRING ? CVar::GetText(value) : FormatValueToText(value, false); }

// The logical rule: "t" or "T" anywhere is true, else "f" or "F" is false,
// else the text says neither and nothing is written.
bool LogicalFrom(const CVar &value, CVar &out) {
  // `out` is written only when the answer is true, so a caller must check the answer before using
  // it.
  if (value.tag == TAG_LOGICAL) {
    CVar::SetLogical(out, value.w0.n != 0);
    return true;
  }
  const std::string text = AsText(value);
  // The whole text is searched for a "t" before any "f" is considered: "first" is true although it
  // begins with "f", while "false" has no "t" and reaches the next test.
  if (text.find_first_of("tT") != std::string::npos) {
    CVar::SetLogical(out, 1);
    return true;
  }
  if (text.find_first_of("fF") != std::string::npos) {
    CVar::SetLogical(out, 0);
    return true;
  }
  return false;
}

void IntegerFrom(const CVar &value, CVar &out) {
  // Either kind of number passes unchanged, so a float is not cut to an integer here; only other
  // values go through their text, where "  12abc" gives 12 and "none" gives 0.
  if (IsNumberTag(value.tag))
    CVar::Assign(value, out);
  else
    CVar::SetInt(out, static_cast<int32_t>(std::strtol(AsText(value).c_str(), nullptr, 10)));
}

// The decimal number at the start of a text: blanks, a sign, digits with
// one point, an exponent; 0 when nothing fits. Hexadecimal, "inf" and "nan"
// are no decimal numbers.
long double DecimalPrefix(const std::string &text) {
  size_t at = text.find_first_not_of(" \t\r\n\f\v");
  if (at == std::string::npos) return 0;
  const size_t start = at;
  if (text[at] == '+' || text[at] == '-') ++at;
  // Moves `at` past a run of digits and returns its length, so that "no digits" can be told from
  // "some digits" before and after the point.
  const auto digits = [&] {
    const size_t from = at;
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) ++at;
    return at - from;
  };
  size_t mantissa = digits();
  if (at < text.size() && text[at] == '.') {
    ++at;
    mantissa += digits();
  }
  // Digits on either side of the point are enough: ".5" counts one and goes on, while "." or "+"
  // counts none and gives 0.
  if (mantissa == 0) return 0;
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    const size_t mark = at++;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
    // An exponent mark without digits is not part of the number: for "3e" the position goes back
    // to the "e", and only "3" is converted.
    if (digits() == 0) at = mark;
  }
  // Only the scanned part is handed over, because strtold itself would accept more: given all of
  // "0x10" it would return 16, but the scan stopped at the "x" and passes "0".
  return std::strtold(text.substr(start, at - start).c_str(), nullptr);
}

void NumberFrom(const CVar &value, CVar &out) {
  if (IsNumberTag(value.tag))
    CVar::Assign(value, out);
  else
    CVar::SetFloat(out, DecimalPrefix(AsText(value)));
}

}  // namespace

CEnumUnion::~CEnumUnion() {
  // Replaced before the cleanup, so that a reference taken and dropped while the enumerators are
  // released does not bring the count to zero and delete the union again.
  m_refCount = kCountDuringCleanup;
  Empty();
  if (m_notifier) {
    // Others may still hold the notifier, so it learns that its owner is gone before the union
    // drops its own reference.
    m_notifier->NotifyOwnerGone();
    m_notifier->Release();
  }
}

void *CEnumUnion::GetInterface(int id) {
  switch (id) {
    case IID_Self: return this;
    case IID_IBDispatch: return static_cast<IBDispatch *>(this);
    // The result leaves as a plain void pointer, so each face has to be cast to its own base
    // first; with several bases their addresses differ.
    case IID_IEnumProps:
    case IID_ITable2:
    case IID_ITable1: return static_cast<IEnumProps *>(this);
    case IID_IEnumUnion: return static_cast<IEnumUnion *>(this);
    case IID_INotify:
      // Made on the first request and kept; until then NotifyChange has nobody to tell.
      if (!m_notifier) m_notifier = new CNotify(this);
      return static_cast<INotify *>(m_notifier);
    case IID_IMDIMenu:
      if (m_current == -1) return nullptr;
      // The front node belongs to the earliest added object that has this member, which need not
      // be the first object of the union.
      return m_elements[static_cast<size_t>(m_current)].nodes.front().object->object->GetInterface(id);
    default: return nullptr;
  }
}

void CEnumUnion::Empty() {
  // Nodes point into the ObjectInfo records, so they go before the records are deleted. Releasing
  // an enumerator also ends the union's hold on its object.
  m_elements.clear();
  for (ObjectInfo *info : m_objects) {
    info->enumerator->Release();
    delete info;
  }
  m_objects.clear();
  m_current = -1;
}

// ---- IEnumUnion ----

void CEnumUnion::AddObject(ISupports *object) {
  try {
    auto *dispatch = GetInterfaceAs<IBDispatch>(object, IID_IBDispatch);
    // An object without this interface is passed over silently, so indexes for GetObject count
    // only the objects that were taken in.
    if (!dispatch) return;
    ISupports *enumerator = dispatch->NewEnumerator();
    auto *info = new ObjectInfo{enumerator, object, GetInterfaceAs<IEnumProps>(enumerator, IID_IEnumProps), 0};
    // Recorded before anything further can throw, so that Empty in the handler finds the
    // enumerator and releases it.
    m_objects.push_back(info);
    info->positionSize = info->props->PositionSize();
    IEnumProps &props = *info->props;
    for (props.GoFirst(); !props.AtEnd(); props.Skip(1)) {
      const int32_t type = props.GetType();
      if (IsCodeOrObjectType(type) || (props.GetFlags() & kHiddenMemberFlags)) continue;
      Node node{info, static_cast<int16_t>(props.GetNameId()), type,
                std::vector<uint8_t>(static_cast<size_t>(info->positionSize))};
      // Saved because the walk moves on; Enter later uses these bytes to bring the enumerator back
      // to this member.
      props.GetPosition(node.position.data());
      Element *element = nullptr;
      for (Element &e : m_elements)
        if (e.nameId == node.nameId) element = &e;
      // A name seen for the first time goes to the end, and a member need not exist in every
      // object: adding {count, caption} and then {caption, note} lists count, caption with two
      // nodes, and note. Adding an element may move the others in memory, so the pointer is used
      // only within this pass.
      if (!element) element = &m_elements.emplace_back(Element{node.nameId, {}});
      element->nodes.push_back(std::move(node));
    }
  } catch (...) {
    // This also drops the objects that earlier calls added.
    Empty();
    throw;  // the caller sees the failure; the union is left empty
  }
}

ISupports *CEnumUnion::GetObject(int index) {
  return index >= 0 && static_cast<size_t>(index) < m_objects.size() ? m_objects[static_cast<size_t>(index)]->object
                                                                     : nullptr;
}

int CEnumUnion::SameObjects(ISupports *other) {
  auto *union2 = GetInterfaceAs<IEnumUnion>(other, IID_IEnumUnion);
  if (!union2) return 0;
  size_t i = 0;
  for (; i < m_objects.size(); ++i)
    if (union2->GetObject(static_cast<int>(i)) != m_objects[i]->object) return 0;
  // The loop has matched all of this union's objects, so the other must end here too: with two
  // objects against three, index 2 still yields one and the answer is 0. Two empty unions are the
  // same.
  return union2->GetObject(static_cast<int>(i)) == nullptr;
}

// ---- Moving ----

int CEnumUnion::GoFirst() {
  m_current = m_elements.empty() ? -1 : 0;
  return 1;
}

int CEnumUnion::Skip(int n) {
  // At the end a move does nothing; GoFirst or SetPosition is needed to leave it.
  if (m_current != -1) {
    m_current += n;
    // Leaving the list on either side is the end: with three elements, index 2 moved by 1 and
    // index 0 moved by -1 both become -1.
    if (m_current >= static_cast<int32_t>(m_elements.size()) || m_current < 0) m_current = -1;
  }
  return 1;
}

// The end is saved as -1 like any other index, so restoring it puts the cursor at the end again.
void CEnumUnion::GetPosition(void *buffer) { std::memcpy(buffer, &m_current, sizeof m_current); }
void CEnumUnion::SetPosition(const void *buffer) { std::memcpy(&m_current, buffer, sizeof m_current); }
void CEnumUnion::Bookmark(CVar &cell, int set) { TableBookmark(*this, cell, set); }

// ---- Members ----

IEnumProps &CEnumUnion::Enter(const Node &node) {
  // The reference is good for this member only until the next Enter on a node of the same object,
  // which moves the same enumerator. Finish with one node before entering another.
  node.object->props->SetPosition(node.position.data());
  return *node.object->props;
}

int32_t CEnumUnion::CommonValue(CVar &cell) {
  // Set before the check for the end, so the caller receives an empty text there as well.
  CVar::SetCString(cell, "");
  if (m_current == -1) return -1;
  const std::vector<Node> &nodes = m_elements[static_cast<size_t>(m_current)].nodes;
  const int32_t type = nodes.front().type;
  bool sameType = true, sameValue = true;
  try {
    ReadNode(nodes.front(), cell);
  } catch (const CException &) {
    // An unreadable value shows as empty.
    sameType = sameValue = false;
  }
  // The first node's value stays in `cell` as the measure for the others, and the first difference
  // ends the loop. Types are compared before reading, so a node of another type is not read at
  // all.
  for (size_t i = 1; i < nodes.size() && sameType && sameValue; ++i) {
    sameType = nodes[i].type == type;
    if (!sameType) break;
    CVar other{};
    try {
      ReadNode(nodes[i], other);
      sameValue = SameValue(cell, other);
    } catch (const CException &) {
      sameValue = false;  // as unreadable as the first node's would be
    }
    CVar::Clear(other);
  }
  if (sameType && sameValue) return type;
  // Replaces the first node's value, which is still in the cell after a disagreement.
  CVar::SetCString(cell, "");
  return -1;
}

void CEnumUnion::GetValue(CVar &cell) { CommonValue(cell); }

// The leading `::` is needed: without it the name would find the member function NameText, which
// takes no argument.
const char *CEnumUnion::GetClassName() { return ::NameText(0); }

int32_t CEnumUnion::GetType() {
  CVar cell{};
  CVar::Init(cell);
  // The type depends on whether the values agree, so asking for it reads the nodes and moves their
  // enumerators.
  const int32_t type = CommonValue(cell);
  CVar::Clear(cell);
  return type == -1 ? kMemberText : type;
}

void CEnumUnion::PutValue(const CVar &cell) {
  if (m_current == -1) return;
  // The value is converted anew for each node, since members with the same name may have different
  // types: "True" becomes a logical for a type 2 node and stays text for a type 5 node.
  for (const Node &node : m_elements[static_cast<size_t>(m_current)].nodes) {
    CVar converted{};
    CVar::Init(converted);
    bool write = true;
    switch (node.type) {
      case 1: case 8: case 32: case 33: IntegerFrom(cell, converted); break;
      case 2: write = LogicalFrom(cell, converted); break;
      case 3: case 25: NumberFrom(cell, converted); break;
      case kMemberObject: case kMemberMethodKind: case kMemberMethod: case kMemberEvent: write = false; break;
      case 6: case 29: {
        // A value cell keeps its kind: the new value is read as that kind.
        CVar current{};
        CVar::Init(current);
        ReadNode(node, current);
        if (current.tag == TAG_STRING)
          CVar::Assign(cell, converted);
        else if (current.tag == TAG_LOGICAL)
          write = LogicalFrom(cell, converted);
        else if (IsNumberTag(current.tag))
          NumberFrom(cell, converted);
        else
          write = false;
        CVar::Clear(current);
        break;
      }
      default: CVar::Assign(cell, converted); break;
    }
    if (write) Enter(node).PutValue(converted);
    CVar::Clear(converted);
  }
  // Sent once after all nodes, even when no conversion led to a write.
  NotifyChange();
}

void CEnumUnion::GetName(char *buffer, size_t size) {
  if (m_current == -1 || size == 0) return;
  Enter(m_elements[static_cast<size_t>(m_current)].nodes.front()).GetName(buffer, size);
}

const char *CEnumUnion::GetEnumList() {
  if (m_current == -1) return "";
  const char *last = nullptr;
  const char *previous = nullptr;  // the last non-empty list
  for (const Node &node : m_elements[static_cast<size_t>(m_current)].nodes) {
    last = Enter(node).GetEnumList();
    if (!last || !*last) continue;
    if (previous && std::strncmp(previous, last, kEnumListCompared) != 0) return "";
    previous = last;
  }
  return last ? last : "";
}

int32_t CEnumUnion::GetGroup() {
  if (m_current == -1) return 0;
  int32_t group = 0;
  for (const Node &node : m_elements[static_cast<size_t>(m_current)].nodes) {
    const int32_t g = Enter(node).GetGroup();
    // Group 0 does not count as a disagreement: 0, 3, 3 gives 3, while 3, 0, 4 gives 0.
    if (g == 0) continue;
    if (group != 0 && group != g) return 0;
    group = g;
  }
  return group;
}

void CEnumUnion::GetParameterText(char *buffer, size_t size) {
  // Events are kept out of the union, so there is no parameter text to give; a buffer of size 0 is
  // not touched.
  if (size > 0) buffer[0] = 0;
}

void CEnumUnion::ValueOp(CVar &cell, int set) {
  if (set)
    PutValue(cell);
  else
    GetValue(cell);
}

const char *CEnumUnion::NameText() {
  char *text = ScratchText(kEnumUnionScratchTextSize);
  // GetName leaves the buffer alone at the end of the list, so the text is made empty first.
  text[0] = 0;
  GetName(text, kEnumUnionScratchTextSize);
  return text;
}

int CEnumUnion::RunBuilder(int mode) {
  if (m_current == -1) return 0;
  std::vector<Node> &nodes = m_elements[static_cast<size_t>(m_current)].nodes;
  if (mode == 0) {
    // One node without a builder is enough to answer 0 for the whole element.
    for (const Node &node : nodes)
      if (!Enter(node).RunBuilder(0)) return 0;
    return 1;
  }
  if (mode != 1 || nodes.empty()) return 0;
  // The builder may change members other than the current one, so the front value of every element
  // is kept for comparison.
  std::vector<CVar> snapshot(m_elements.size());
  for (size_t i = 0; i < m_elements.size(); ++i) {
    CVar::Init(snapshot[i]);
    ReadNode(m_elements[i].nodes.front(), snapshot[i]);
  }
  const int answer = Enter(nodes.front()).RunBuilder(1);
  if (answer == 1) {
    for (size_t i = 0; i < m_elements.size(); ++i) {
      CVar now{};
      CVar::Init(now);
      ReadNode(m_elements[i].nodes.front(), now);
      if (!SameValue(now, snapshot[i])) {
        // Node 0 already holds the new value, so copying starts at 1. Elements whose value did not
        // change are skipped, which keeps the objects' own differing values.
        for (size_t n = 1; n < m_elements[i].nodes.size(); ++n) {
          // A write that fails costs that object only.
          RuntimeModeScope runMode;
          runMode.flags()[1] |= kModeToolEvaluation;
          try {
            Enter(m_elements[i].nodes[n]).PutValue(now);
          } catch (const CEndExprEvalException &) {
          }
        }
      }
      CVar::Clear(now);
    }
    NotifyChange();
  }
  // The vector does not clear the cells' contents, so this runs whatever the builder answered.
  for (CVar &cell : snapshot) CVar::Clear(cell);
  return answer;
}

void CEnumUnion::NotifyChange() {
  if (m_notifier) m_notifier->Notify(0);
}

ISupports *CEnumUnion::NewEnumerator() {
  // The union serves as its own enumerator, so the caller gets a counted reference to release and
  // shares the union's cursor.
  AddRef();
  return this;
}
