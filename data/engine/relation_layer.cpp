// The relation graph and the relation layer's slot functions. Each cursor in
// a relation has one node: its links to children (in creation order) and its
// parents, at most nine of each, and no cycles. A parent's move marks its
// children stale (each learns which parent moved); a stale child is brought
// in step when its record is read: the parent's key expression is evaluated
// with the parent's area selected, so every field in it, of the parent or of
// any other area, is read through its own table, and the child is
// positioned on the first record of that key (the record of that number when
// the child has no index order) or sent to its end; a constrained link makes
// the key the child's range. In skip mode a parent's step goes through its
// skip-mode children's matching records before the parent itself moves.
#include "data/engine/relation_layer.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "data/engine/cursor_layers.h"
#include "data/engine/engine_index_calls.h"
#include "data/engine/engine_results.h"
#include "data/engine/retention_layer.h"
#include "data/engine/table_driver.h"
#include "data/engine/work_areas.h"
#include "foundation/file_name.h"
#include "foundation/prompts.h"
#include "foundation/res_string.h"
#include "foundation/runtime_error.h"
#include "foundation/runtime_settings.h"
#include "foundation/startup_switches.h"
#include "script/vm/command_strings.h"
#include "script/vm/conversions.h"

namespace {
struct RelationNode;
}

struct RelationLink {
  RelationNode *child = nullptr;
  CVar key{};  // the key expression's code block, with its source text
  // A key listing several values ("region, num") for the key fields of the
  // child's index in turn: a code block for each; empty for a single value.
  std::vector<CVar> parts;
  bool constrained = false;  // the child sees only the records of the key
  uint16_t flags = 0;
  // An integrity link's child key field, and whether it was read-only
  // before the link made it so (it stays so after the link goes).
  int keyField = -1;
  bool keyWasReadOnly = false;
};

namespace {

constexpr int kErrorOutOfMemory = 107;
constexpr int kRelationLayerErrorKeyMismatch = 163;
constexpr int kRelationLayerErrorNotPossible = 236;
constexpr int kRelationLayerErrorRelationNotSet = 206;
constexpr int kErrorTooManyRelations = 381;
constexpr int kErrorDependentRecords = 329;
constexpr UINT kIdDependentRecords = 10329;
constexpr UINT kIdAlertCaption = 20540;

struct RelationNode {
  CMerlaDriver *owner = nullptr;
  ENGHandle cursor = 0;
  std::vector<RelationLink> links;
  std::vector<RelationNode *> parents;
  RelationNode *pendingParent = nullptr;  // the parent whose move this child has not followed
  // Above 0 this node's steps go through its skip-mode children's matching
  // records first; each descendant with a skip owner adds one.
  int skipDepth = 0;
  const void *skipOwner = nullptr;
  // Set while a parent's constrained link limits this child to a key range.
  bool constrained = false;
  // Above 0 the child does not follow its parents (whole-table work on it
  // is running); pauses may nest.
  int suspended = 0;
  // Whether the cursor stands on a record it stepped to; a step after a
  // repositioning (top, bottom, a record number) moves the cursor itself.
  bool onRecord = true;
};

// The layer's private block names the node.
struct LayerBlock {
  RelationNode *node;
};

std::map<const CMerlaDriver *, std::unique_ptr<RelationNode>> &Nodes() {
  static std::map<const CMerlaDriver *, std::unique_ptr<RelationNode>> nodes;
  return nodes;
}

RelationNode *NodeOf(const CMerlaDriver &driver) {
  auto found = Nodes().find(&driver);
  return found == Nodes().end() ? nullptr : found->second.get();
}

RelationNode *NodeOf(const LayerFrame *frame) { return static_cast<LayerBlock *>(frame->privateData)->node; }

void MarkChildrenStale(RelationNode &node) {
  for (RelationLink &link : node.links) {
    if (!link.child->suspended) link.child->pendingParent = &node;
    MarkChildrenStale(*link.child);
    link.child->owner->MarkRelationStale();
  }
}

// Every ancestor's skip depth moves by delta (never below 0).
void AdjustSkipDepths(RelationNode &node, int delta) {
  for (RelationNode *parent : node.parents) {
    parent->skipDepth = std::max(0, parent->skipDepth + delta);
    AdjustSkipDepths(*parent, delta);
  }
}

bool Reaches(const RelationNode &from, const RelationNode &to) {
  if (&from == &to) return true;
  return std::any_of(from.links.begin(), from.links.end(),
                     [&](const RelationLink &link) { return Reaches(*link.child, to); });
}

RelationLink *LinkTo(RelationNode &parent, const RelationNode &child) {
  for (RelationLink &link : parent.links)
    if (link.child == &child) return &link;
  return nullptr;
}

// The key values of the parent's current record, evaluated with the
// parent's area selected and the field list off; false with the error left
// pending.
bool GenerateKey(RelationNode &parent, const RelationLink &link, std::vector<CVar> &values) {
  const uint16_t savedArea = CurrentWorkArea();
  RuntimeSettings &settings = GetRuntimeSettings();
  const bool savedFields = settings.fieldsOn;
  settings.fieldsOn = false;
  SelectWorkArea(parent.owner->GetWorkArea());
  const uint16_t errorBefore = GetErrorWord();
  bool ok = true;
  const size_t count = link.parts.empty() ? 1 : link.parts.size();
  values.resize(count);
  for (CVar &value : values) CVar::Init(value);
  {
    // The key is read from the parent's record, which it must not move.
    std::optional<ConditionEvaluationScope> judging;
    if (parent.owner) judging.emplace(*parent.owner);
    for (size_t i = 0; i < count && ok; ++i)
      ok = EvalCodeBlockValue(CVar::GetCodeBlock(link.parts.empty() ? link.key : link.parts[i]), values[i]);
  }
  SelectWorkArea(savedArea);
  settings.fieldsOn = savedFields;
  if (ok) return true;
  PendingError &pending = PendingRuntimeError();
  if (pending.number == 0) pending = PendingError{GetErrorWord(), GetErrorText()};
  SetErrorWord(errorBefore);
  return false;
}

void ReleaseValues(std::vector<CVar> &values) {
  for (CVar &value : values) CVar::Release(value);
}

// Positions the child below the frame on the key's first record (null: no
// key could be made) and reads it; at its end (kEngEndOfCursor) when there
// is none. A constrained link makes the key the child's range first, so
// that the child sees only its records (none without a key).
uint16_t PositionChild(const LayerFrame *frame, const RelationLink &link, const RelationKey *key, int slot,
                       uint16_t lock, void *record, EngineRecordProperties *properties) {
  EngineIndexDescription order{};
  const bool ordered = CallLower<IndexDescriptionSlot>(frame, kSlotGetIndexDescription, static_cast<uint16_t>(0),
                                                       &order) == 0 &&
                       order.orderNumber != 0;
  uint16_t result = 0;
  if (!ordered) {
    result = key && key->recordNumber ? CallLower<NumberSlot>(frame, kSlotGoToRecordNumber, key->recordNumber)
                                      : static_cast<uint16_t>(kEngNoEqualKey);
  } else {
    const SearchKey *search = key && key->ordered ? &key->key : nullptr;
    if (link.constrained) {
      const void *bytes = search ? search->bytes.data() : nullptr;
      const uint16_t fields = search ? search->fields : 0;
      const uint16_t partial = search ? search->partialLength : 0;
      const uint16_t isRecord = search ? search->keyIsRecord : 0;
      result = EngineSetKeyRange(link.child->cursor, isRecord, fields, partial, bytes, 1, fields, partial, bytes, 1);
    } else {
      result = search ? CallLower<PositionOnKeySlot>(frame, kSlotPositionOnKey, static_cast<uint16_t>(0),
                                                     search->keyIsRecord, search->fields, search->partialLength,
                                                     static_cast<const void *>(search->bytes.data()))
                      : static_cast<uint16_t>(kEngNoEqualKey);
    }
    if (result == 0) result = CallLower<FetchSlot>(frame, kSlotFetchNext, lock, static_cast<void *>(nullptr),
                                                   static_cast<EngineRecordProperties *>(nullptr));
  }
  if (result == 0) return CallLower<FetchSlot>(frame, slot, lock, record, properties);
  return result;
}

// Brings the child in step with its pending parent (if any) and reads its
// current record through the layer below.
uint16_t ReadInStep(const LayerFrame *frame, int slot, uint16_t lock, void *record,
                    EngineRecordProperties *properties) {
  RelationNode &child = *NodeOf(frame);
  RelationNode *parent = child.pendingParent;
  if (!parent) return CallLower<FetchSlot>(frame, slot, lock, record, properties);
  child.pendingParent = nullptr;
  RelationLink *link = LinkTo(*parent, child);
  if (!link) return CallLower<FetchSlot>(frame, slot, lock, record, properties);
  RelationKey key;
  const bool made = RELATIONKEYGEN(parent->owner, link, &key) == 0;
  uint16_t result = made || link->constrained
                        ? PositionChild(frame, *link, made ? &key : nullptr, slot, lock, record, properties)
                        : static_cast<uint16_t>(kEngNoEqualKey);
  const bool found = result == 0;
  if (!found && (result >> 8) != 0x28) {
    // Anything but a lock conflict leaves the child at its end, not found.
    CallLower<CursorSlot>(frame, kSlotMoveToEnd);
    result = kEngEndOfCursor;
  }
  child.owner->SetFound(found);
  return result;
}

// A read of the current record; a record read is one to step from.
template <int Slot>
uint16_t FetchCurrent(const LayerFrame *frame, ENGHandle, uint16_t lock, void *record,
                      EngineRecordProperties *properties) {
  const uint16_t result = ReadInStep(frame, Slot, lock, record, properties);
  if (result == 0) NodeOf(frame)->onRecord = true;
  return result;
}

// A move of this cursor: it first follows its own parent, so that it moves
// from the record that parent chose, then its children go stale.
void BeforeOwnMove(const LayerFrame *frame) {
  RelationNode &node = *NodeOf(frame);
  if (node.pendingParent) ReadInStep(frame, kSlotFetchCurrent, 0, nullptr, nullptr);
}

// Whether the child's current record still carries the key its parent's
// link makes (a child without an index order has one record per key).
bool ChildStillMatches(RelationNode &parent, RelationLink &link) {
  RelationKey key;
  return RELATIONKEYGEN(parent.owner, &link, &key) == 0 && key.ordered &&
         link.child->owner->KeyEqualsCurrent(link.child->cursor, key.key);
}

// One step (direction +1 or -1) inside the matching records of the node's
// skip-mode children, the last child first; a child's own move steps
// through its children first. False when every such child is exhausted.
bool StepWithinChildren(RelationNode &node, int direction) {
  for (auto link = node.links.rbegin(); link != node.links.rend(); ++link) {
    RelationNode &child = *link->child;
    if (!child.skipOwner) continue;
    const uint16_t moved = direction > 0 ? EngineFetchNextRecord(child.cursor, 0, nullptr, nullptr)
                                         : EngineFetchPriorRecord(child.cursor, 0, nullptr, nullptr);
    child.owner->MarkRelationStale();
    if (moved == 0 && ChildStillMatches(node, *link)) return true;
  }
  return false;
}

// A step of this cursor: it first follows its own parent, so that it moves
// from the record that parent chose; in skip mode a step inside the
// children's matching records leaves it where it is. Its children go stale
// when it moved (a child is positioned on its first match when next read).
uint16_t RelationStep(const LayerFrame *frame, int direction, uint16_t lock, void *record,
                      EngineRecordProperties *properties) {
  BeforeOwnMove(frame);
  RelationNode &node = *NodeOf(frame);
  const bool skipMode = node.skipDepth > 0 && !node.owner->InRawMode();
  if (skipMode && node.onRecord && StepWithinChildren(node, direction))
    return CallLower<FetchSlot>(frame, kSlotFetchCurrent, lock, record, properties);
  const uint16_t result =
      CallLower<FetchSlot>(frame, direction > 0 ? kSlotFetchNext : kSlotFetchPrior, lock, record, properties);
  // The next step's keys read this record through the driver, which has
  // not seen it when the move was made without its buffer.
  if (skipMode && !record) node.owner->MarkRelationStale();
  node.onRecord = result == 0;
  MarkChildrenStale(node);
  return result;
}

template <int Direction>
uint16_t FetchMove(const LayerFrame *frame, ENGHandle, uint16_t lock, void *record,
                   EngineRecordProperties *properties) {
  return RelationStep(frame, Direction, lock, record, properties);
}

// A move by n: in skip mode n single steps (a failing step ends it),
// otherwise the layer below moves at once.
uint16_t FetchRelative(const LayerFrame *frame, ENGHandle, int32_t distance, uint16_t lock, void *record,
                       EngineRecordProperties *properties) {
  if (NodeOf(frame)->skipDepth > 0 && !NodeOf(frame)->owner->InRawMode() && distance != 0) {
    uint16_t result = 0;
    for (int32_t i = std::abs(distance); i > 0 && result == 0; --i)
      result = RelationStep(frame, distance > 0 ? 1 : -1, lock, i == 1 ? record : nullptr,
                            i == 1 ? properties : nullptr);
    return result;
  }
  BeforeOwnMove(frame);
  const uint16_t result = CallLower<FetchRelativeSlot>(frame, kSlotFetchRelative, distance, lock, record, properties);
  MarkChildrenStale(*NodeOf(frame));
  return result;
}

// Positioning calls that do not depend on where the cursor stood. A
// constrained child first takes its parent's current range for the calls
// that move within it.
template <int Slot, typename F, typename... A>
uint16_t Reposition(const LayerFrame *frame, ENGHandle, A... args) {
  constexpr bool withinRange = Slot == kSlotMoveToBeginning || Slot == kSlotMoveToEnd || Slot == kSlotGoToBookmark;
  if (withinRange && NodeOf(frame)->constrained) BeforeOwnMove(frame);
  NodeOf(frame)->pendingParent = nullptr;
  NodeOf(frame)->onRecord = false;
  MarkChildrenStale(*NodeOf(frame));
  return CallLower<F>(frame, Slot, args...);
}

// A bookmark of a stale child names the record its parent chose, and a
// move by zero leaves the cursor in step.
uint16_t GetBookmark(const LayerFrame *frame, ENGHandle, void *bookmark) {
  BeforeOwnMove(frame);
  return CallLower<GetBookmarkSlot>(frame, kSlotGetBookmark, bookmark);
}

uint16_t MoveByZero(const LayerFrame *frame, ENGHandle) {
  BeforeOwnMove(frame);
  return CallLower<CursorSlot>(frame, kSlotResynchronise);
}

// A block of records read forward one step at a time, so that a skip-mode
// parent's block holds its record once for each matching child record.
uint16_t ReadBlock(const LayerFrame *frame, ENGHandle, uint16_t count, void *records, uint16_t *read) {
  if (read) *read = 0;
  EngineCursorProperties properties{};
  uint16_t result = CallLower<PropertiesSlot>(frame, kSlotGetCursorProperties, &properties);
  auto *out = static_cast<uint8_t *>(records);
  for (uint16_t i = 0; i < count && result == 0; ++i) {
    result = RelationStep(frame, 1, 0, out ? out + size_t{i} * properties.recordSize : nullptr, nullptr);
    // The driver has not seen the records read into the block.
    NodeOf(frame)->owner->MarkRelationStale();
    if (result == 0 && read) *read = static_cast<uint16_t>(i + 1);
  }
  return result;
}

uint16_t ModifyRecord(const LayerFrame *frame, ENGHandle, const void *record, uint16_t release) {
  const uint16_t result = CallLower<ModifySlot>(frame, kSlotModifyRecord, record, release);
  if (result == 0) MarkChildrenStale(*NodeOf(frame));
  return result;
}

// A new order of the cursor: the engine keeps the cursor and its record,
// but a key range belongs to the order it was set on. A constrained child
// takes its parent's key again, as a range of the new order, when next read.
uint16_t SwitchIndex(const LayerFrame *frame, ENGHandle, const char *indexName, const char *tagName,
                     uint16_t reserved, uint16_t keepCurrent) {
  const uint16_t result = CallLower<SwitchIndexSlot>(frame, kSlotSwitchIndex, indexName, tagName, reserved, keepCurrent);
  RelationNode &node = *NodeOf(frame);
  if (result != 0 || !node.constrained || node.suspended) return result;
  for (RelationNode *parent : node.parents) {
    const RelationLink *link = LinkTo(*parent, node);
    if (!link || !link->constrained) continue;
    node.pendingParent = parent;
    node.owner->MarkRelationStale();
    break;
  }
  return result;
}

const LayerFunctions &RelationFunctions() {
  static const LayerFunctions table = [] {
    LayerFunctions t{};
    SetSlot(t, kSlotFetchCurrent, &FetchCurrent<kSlotFetchCurrent>);
    SetSlot(t, kSlotFetchCurrentLocked, &FetchCurrent<kSlotFetchCurrentLocked>);
    SetSlot(t, kSlotFetchNext, &FetchMove<1>);
    SetSlot(t, kSlotFetchPrior, &FetchMove<-1>);
    SetSlot(t, kSlotFetchRelative, &FetchRelative);
    SetSlot(t, kSlotGoToSequenceNumber, &Reposition<kSlotGoToSequenceNumber, NumberSlot, uint32_t>);
    SetSlot(t, kSlotGoToRecordNumber, &Reposition<kSlotGoToRecordNumber, NumberSlot, uint32_t>);
    SetSlot(t, kSlotMoveToBeginning, &Reposition<kSlotMoveToBeginning, CursorSlot>);
    SetSlot(t, kSlotMoveToEnd, &Reposition<kSlotMoveToEnd, CursorSlot>);
    SetSlot(t, kSlotSetToCursor, &Reposition<kSlotSetToCursor, SetToCursorSlot, ENGHandle>);
    SetSlot(t, kSlotGoToBookmark, &Reposition<kSlotGoToBookmark, BookmarkSlot, const void *>);
    SetSlot(t, kSlotPositionOnKey,
            &Reposition<kSlotPositionOnKey, PositionOnKeySlot, uint16_t, uint16_t, uint16_t, uint16_t, const void *>);
    SetSlot(t, kSlotSeekAndRead,
            &Reposition<kSlotSeekAndRead, SeekAndReadSlot, uint16_t, uint16_t, uint16_t, const void *, void *>);
    SetSlot(t, kSlotResetKeyRange, &Reposition<kSlotResetKeyRange, CursorSlot>);
    SetSlot(t, kSlotModifyRecord, &ModifyRecord);
    SetSlot(t, kSlotSwitchIndex, &SwitchIndex);
    SetSlot(t, kSlotGetBookmark, &GetBookmark);
    SetSlot(t, kSlotResynchronise, &MoveByZero);
    SetSlot(t, kSlotReadBlock, &ReadBlock);
    return t;
  }();
  return table;
}

// The node of the driver, installing the layer when it has none.
RelationNode *EnsureNode(CMerlaDriver &driver, uint16_t &result) {
  if (RelationNode *node = NodeOf(driver)) return node;
  auto node = std::make_unique<RelationNode>();
  node->owner = &driver;
  node->cursor = driver.GetCursor();
  void *block = nullptr;
  result = EngineInstallCursorFunctionTable(node->cursor, kRelationLayerKind, &RelationFunctions(),
                                            sizeof(LayerBlock), &block);
  if (result) return nullptr;
  static_cast<LayerBlock *>(block)->node = node.get();
  RelationNode *raw = node.get();
  Nodes()[&driver] = std::move(node);
  return raw;
}

// A node left with neither links nor parents loses its layer.
void DropIfUnlinked(RelationNode *node) {
  if (!node->links.empty() || !node->parents.empty()) return;
  EngineRemoveCursorFunctionTable(node->cursor, kRelationLayerKind);
  node->owner->MarkRelationStale();
  Nodes().erase(node->owner);
}

// The child's key field opens again when the link goes, unless it was
// read-only before or another parent's integrity link still holds it; such
// a link then inherits what the field was before the first link.
void ReleaseIntegrityKey(RelationNode &parent, RelationNode &child, const RelationLink &link) {
  bool held = false;
  for (RelationNode *other : child.parents) {
    RelationLink *holding = other == &parent ? nullptr : LinkTo(*other, child);
    if (!holding || holding->keyField != link.keyField) continue;
    holding->keyWasReadOnly = holding->keyWasReadOnly && link.keyWasReadOnly;
    held = true;
  }
  if (!held && !link.keyWasReadOnly)
    MarkFieldReadOnly(child.owner->GetFieldReference(static_cast<uint16_t>(link.keyField)), false);
}

void Unlink(RelationNode &parent, RelationNode &child) {
  // The child's skip owner no longer counts for this parent's side.
  if (child.skipOwner) {
    parent.skipDepth = std::max(0, parent.skipDepth - 1);
    AdjustSkipDepths(parent, -1);
  }
  auto link = std::find_if(parent.links.begin(), parent.links.end(),
                           [&](const RelationLink &l) { return l.child == &child; });
  if (link->constrained) {
    EngineResetKeyRange(child.cursor);
    child.constrained = false;
  }
  if (link->keyField >= 0) ReleaseIntegrityKey(parent, child, *link);
  CVar::Release(link->key);
  ReleaseValues(link->parts);
  parent.links.erase(link);
  child.parents.erase(std::find(child.parents.begin(), child.parents.end(), &parent));
  if (child.pendingParent == &parent) child.pendingParent = child.parents.empty() ? nullptr : child.parents.front();
}

// Whether the child has records of its parent's current key: the child is
// brought in step, onto the first of them.
bool HasDependents(RelationNode &parent, RelationLink &link) {
  link.child->owner->CommitRecord();
  link.child->pendingParent = &parent;
  link.child->owner->MarkRelationStale();
  return link.child->owner->GetFound();
}

std::string TableNameOf(const CMerlaDriver &driver) { return GetFileNamePart(driver.GetTableNameBuffer()); }

// The user's choice for an ask-mode link: true cascades. (Nobody answers
// in a server agent: there the callers restrict without asking.)
bool AskToCascade(const CMerlaDriver &child) {
  const std::string text = std::string(LoadResString(kIdDependentRecords)) + ":  " + TableNameOf(child);
  return AskYesNoCancel(LoadResString(kIdAlertCaption), text, nullptr, false, nullptr) == 2;
}

// Deletes the child's records of its parent's key (the child stands on the
// first), each after its own dependants, walking the child in raw mode so
// that no skip-mode stepping of its own children intervenes. False when a
// dependant's deletion was declined.
bool DeleteDependents(RelationNode &parent, RelationLink &link) {
  CMerlaDriver &child = *link.child->owner;
  const bool raw = child.SetRawMode(true);
  bool deleted = true;
  try {
    do {
      deleted = CascadeToChildren(child);
      if (!deleted) break;
      if (const uint16_t result = child.DeleteRecord()) ReportEngineError(result, true);
    } while (child.SkipNext(false) == 0 && ChildStillMatches(parent, link));
  } catch (...) {
    child.SetRawMode(raw);
    throw;
  }
  child.SetRawMode(raw);
  // The child follows its parent again when next read.
  link.child->pendingParent = &parent;
  child.MarkRelationStale();
  return deleted;
}

}  // namespace

uint16_t LinkCursors(CMerlaDriver &parent, CMerlaDriver &child, const CVar &key, uint16_t flags) {
  RelationNode *p = NodeOf(parent), *c = NodeOf(child);
  if (&parent == &child || (p && c && (Reaches(*c, *p) || LinkTo(*p, *c)))) return kRelationRefused;
  if ((p && p->links.size() >= kRelationLimit) || (c && c->parents.size() >= kRelationLimit))
    return kRelationTooMany;
  // A Koral child's keys are single values: a list of them cannot be sought.
  const char *source = CVar::GetCodeBlockSource(key);
  const std::vector<std::string> texts = KeyExpressionParts(source ? source : "");
  if (texts.size() > 1 && child.IsKoralTable()) return kRelationManyParts;
  std::vector<CVar> parts;
  for (size_t i = 0; texts.size() > 1 && i < texts.size(); ++i) {
    parts.emplace_back();
    CVar::Init(parts.back());
    if (!MakeXbaseBlockFromText(texts[i].c_str(), parts.back())) {
      ReleaseValues(parts);
      return kRelationRefused;
    }
  }
  uint16_t result = 0;
  p = EnsureNode(parent, result);
  if (p) c = EnsureNode(child, result);
  if (!p || !c) {
    if (p) DropIfUnlinked(p);
    ReleaseValues(parts);
    return result;
  }
  RelationLink link;
  CVar::Init(link.key);
  CVar::Assign(key, link.key);
  link.parts = std::move(parts);
  link.child = c;
  link.flags = flags;
  link.constrained = (flags & kRelationConstrained) != 0;
  if (flags & kRelationIntegrity) {
    link.keyField = IntegrityKeyField(child);
    if (link.keyField >= 0) {
      const CVar &reference = child.GetFieldReference(static_cast<uint16_t>(link.keyField));
      link.keyWasReadOnly = (ReadFieldRef(reference).flags & kFieldReadOnly) != 0;
      MarkFieldReadOnly(reference, true);
    }
  }
  c->constrained = c->constrained || link.constrained;
  p->links.push_back(link);
  c->parents.push_back(p);
  if (c->skipOwner) {
    ++p->skipDepth;
    AdjustSkipDepths(*p, 1);
  }
  c->pendingParent = p;
  MarkChildrenStale(*c);
  child.MarkRelationStale();
  return 0;
}

void UnlinkDriver(CMerlaDriver &driver, bool alsoParents) {
  RelationNode *node = NodeOf(driver);
  if (!node) return;
  while (!node->links.empty()) {
    RelationNode *child = node->links.back().child;
    Unlink(*node, *child);
    DropIfUnlinked(child);
  }
  while (alsoParents && !node->parents.empty()) {
    RelationNode *parent = node->parents.back();
    Unlink(*parent, *node);
    DropIfUnlinked(parent);
  }
  DropIfUnlinked(node);
}

uint16_t SetSkipOwner(CMerlaDriver &driver, const void *owner) {
  RelationNode *node = NodeOf(driver);
  if (!node) return kRelationNoLayer;
  const bool had = node->skipOwner != nullptr;
  node->skipOwner = owner;
  if (had != (owner != nullptr)) AdjustSkipDepths(*node, owner ? 1 : -1);
  return 0;
}

namespace {
void CollectOwnersBelow(const RelationNode &node, std::vector<CMerlaDriver *> &list) {
  for (const RelationLink &link : node.links) {
    // A descendant reached along two paths is listed once.
    if (link.child->skipOwner && std::find(list.begin(), list.end(), link.child->owner) == list.end())
      list.push_back(link.child->owner);
    CollectOwnersBelow(*link.child, list);
  }
}
}  // namespace

void CollectSkipOwners(const CMerlaDriver &driver, std::vector<CMerlaDriver *> &list) {
  const RelationNode *node = NodeOf(driver);
  if (node && node->skipDepth > 0) CollectOwnersBelow(*node, list);
}

int IntegrityKeyField(CMerlaDriver &child) {
  const EngineIndexDescription &order = child.CurrentIndex();
  if (!child.HasOrder()) return -1;
  if (!order.expression && order.keyFieldCount == 1 && order.keyFields[0] >= 1 &&
      order.keyFields[0] <= child.GetFieldCount())
    return order.keyFields[0] - 1;
  const CVar *reference = child.FindFieldReference(order.keyExpression);
  return reference ? ReadFieldRef(*reference).number : -1;
}

bool CascadeToChildren(CMerlaDriver &parent) {
  RelationNode *node = NodeOf(parent);
  if (!node) return true;
  // Every link is judged before anything is deleted, so that a restricting
  // link leaves the other children as they were.
  std::vector<RelationLink *> cascading;
  int answer = -1;  // ask mode's answer for this deletion: 1 cascade, 0 not
  for (RelationLink &link : node->links) {
    if (!(link.flags & kRelationIntegrity) || !HasDependents(*node, link)) continue;
    bool cascade = (link.flags & kRelationCascade) != 0;
    if (!cascade && !(link.flags & kRelationRestrict) && !IsServerAgent()) {
      if (answer < 0) answer = AskToCascade(*link.child->owner) ? 1 : 0;
      if (answer == 0) return false;
      cascade = true;
    }
    if (!cascade) RaiseErrorText(kErrorDependentRecords, TableNameOf(*link.child->owner).c_str());
    cascading.push_back(&link);
  }
  for (RelationLink *link : cascading)
    if (HasDependents(*node, *link) && !DeleteDependents(*node, *link)) return false;
  return true;
}

void CopyParentKeyToNewChild(CMerlaDriver &child) {
  RelationNode *node = NodeOf(child);
  if (!node) return;
  for (RelationNode *parent : node->parents) {
    RelationLink *link = LinkTo(*parent, *node);
    if (!link || !(link->flags & kRelationIntegrity) || link->keyField < 0) continue;
    // The parent's key is that of the record it stands on once in step.
    parent->owner->EnsureFetched();
    std::vector<CVar> values;
    if (!GenerateKey(*parent, *link, values)) {
      ReleaseValues(values);
      RaisePendingRuntimeError();
      return;
    }
    try {
      child.AssignField(child.GetFieldReference(static_cast<uint16_t>(link->keyField)), values[0], true);
    } catch (...) {
      ReleaseValues(values);
      throw;
    }
    ReleaseValues(values);
  }
}

IntegrityKeyChange::IntegrityKeyChange(CMerlaDriver &parent) : m_parent(parent) {
  RelationNode *node = NodeOf(parent);
  if (!node) return;
  for (RelationLink &link : node->links) {
    if (!(link.flags & kRelationIntegrity) || link.keyField < 0) continue;
    std::vector<CVar> values;
    if (GenerateKey(*node, link, values)) {
      m_before.push_back(Before{&link, values[0]});
      values.erase(values.begin());
    }
    ReleaseValues(values);
  }
}

IntegrityKeyChange::~IntegrityKeyChange() {
  for (Before &before : m_before) CVar::Release(before.key);
}

std::string IntegrityKeyChange::Apply() {
  RelationNode &node = *NodeOf(m_parent);
  struct Change {
    RelationLink *link;
    const CVar *before;
    CVar after;
  };
  std::vector<Change> changes;
  auto release = [&] {
    for (Change &change : changes) CVar::Release(change.after);
  };
  int answer = -1;  // ask mode's answer for this change: 1 cascade, 0 not
  for (Before &before : m_before) {
    CMerlaDriver &child = *before.link->child->owner;
    std::vector<CVar> values;
    SearchKey was, is;
    const bool made = GenerateKey(node, *before.link, values);
    const bool same = made && child.MakeSearchKey(child.CurrentIndex(), &before.key, 1, was) == 0 &&
                      child.MakeSearchKey(child.CurrentIndex(), &values[0], 1, is) == 0 && was.bytes == is.bytes;
    if (!made || same || !child.SeekKey(&before.key, 1)) {
      ReleaseValues(values);
      continue;
    }
    changes.push_back(Change{before.link, &before.key, values[0]});
    values.erase(values.begin());
    ReleaseValues(values);
    bool cascade = (before.link->flags & kRelationCascade) != 0;
    if (!cascade && !(before.link->flags & kRelationRestrict) && !IsServerAgent()) {
      if (answer < 0) answer = AskToCascade(child) ? 1 : 0;
      cascade = answer == 1;
    }
    if (!cascade) {
      release();
      return TableNameOf(child);
    }
  }
  try {
    for (Change &change : changes) {
      CMerlaDriver &child = *change.link->child->owner;
      const CVar &keyField = child.GetFieldReference(static_cast<uint16_t>(change.link->keyField));
      // A record given the new key leaves the old key's records: the next
      // one is the first of them again (unless the child could not move).
      for (uint32_t last = 0; child.SeekKey(change.before, 1) && child.GetRecordNumber() != last;) {
        last = child.GetRecordNumber();
        child.AssignField(keyField, change.after, true);
        child.CommitRecord();
      }
      change.link->child->pendingParent = &node;
      child.MarkRelationStale();
    }
  } catch (...) {
    release();
    throw;
  }
  release();
  return {};
}

bool HasRelationLayer(const CMerlaDriver &driver) { return NodeOf(driver) != nullptr; }

bool HasActiveRelations(const CMerlaDriver &driver) {
  const RelationNode *node = NodeOf(driver);
  if (!node) return false;
  return std::any_of(node->links.begin(), node->links.end(), [](const RelationLink &link) {
    return link.child->owner->IsModified() || HasActiveRelations(*link.child->owner);
  });
}

bool SuspendRelationSync(CMerlaDriver &driver) {
  // The retention layer's clones would keep places the work changes.
  ResetRetentionLayer(driver);
  RelationNode *node = NodeOf(driver);
  if (!node) return false;
  const bool constrained = node->constrained;
  ++node->suspended;
  node->pendingParent = nullptr;
  if (constrained) {
    node->constrained = false;
    EngineResetKeyRange(node->cursor);
    driver.MarkRelationStale();
  }
  return constrained;
}

void ResumeRelationSync(CMerlaDriver &driver, bool constrained) {
  RelationNode *node = NodeOf(driver);
  if (!node || --node->suspended > 0) return;
  node->suspended = 0;
  node->constrained = node->constrained || constrained;
  if (node->parents.empty()) return;
  node->pendingParent = node->parents.front();
  driver.MarkRelationStale();
}

bool IsConstrained(const CMerlaDriver &driver) {
  const RelationNode *node = NodeOf(driver);
  return node && node->constrained;
}

int GetChildCount(const CMerlaDriver &driver) {
  const RelationNode *node = NodeOf(driver);
  return node ? static_cast<int>(node->links.size()) : 0;
}

CMerlaDriver *GetChildDriver(const CMerlaDriver &driver, int index) {
  const RelationNode *node = NodeOf(driver);
  if (!node || index < 0 || index >= static_cast<int>(node->links.size())) return nullptr;
  return node->links[static_cast<size_t>(index)].child->owner;
}

uint16_t GetRelationInfo(const CMerlaDriver &driver, int index, RelationInfo &info) {
  info = RelationInfo{};
  const RelationNode *node = NodeOf(driver);
  if (!node) return kRelationNoLayer;
  if (index < 0 || index >= static_cast<int>(node->links.size())) return kRelationRefused;
  const RelationLink &link = node->links[static_cast<size_t>(index)];
  const char *source = CVar::GetCodeBlockSource(link.key);
  info.alias = link.child->owner->GetAliasText();
  info.key = source ? source : "";
  info.flags = link.flags;
  return 0;
}

uint16_t GetChildWorkArea(const CMerlaDriver &driver, int index) {
  const CMerlaDriver *child = GetChildDriver(driver, index);
  return child ? child->GetWorkArea() : kNoWorkArea;
}

bool IsInRelation(const CMerlaDriver &driver) {
  const RelationNode *node = NodeOf(driver);
  return node && !node->parents.empty();
}

bool IsDescendant(const CMerlaDriver &a, const CMerlaDriver &b) {
  const RelationNode *from = NodeOf(a), *to = NodeOf(b);
  return from && to && from != to && Reaches(*from, *to);
}

bool IsRelatedToSlot(const CMerlaDriver &driver, int16_t slot) {
  const CMerlaDriver *other = GetSlotDriver(slot);
  return other && IsDescendant(driver, *other);
}

bool IsLinkedTo(const CMerlaDriver &driver, const CMerlaDriver &other) {
  return &driver == &other || IsDescendant(other, driver);
}

const void *GetSkipOwner(const CMerlaDriver &driver) {
  const RelationNode *node = NodeOf(driver);
  return node ? node->skipOwner : nullptr;
}

extern "C" uint16_t RELATIONKEYGEN(CMerlaDriver *parent, const RelationLink *link, RelationKey *key) {
  RelationNode *node = parent ? NodeOf(*parent) : nullptr;
  if (!node || !link || !key) return kRelationNoLayer;
  *key = RelationKey{};
  std::vector<CVar> values;
  if (!GenerateKey(*node, *link, values)) {
    ReleaseValues(values);
    return kEngKeyTypeMismatch;
  }
  const RelationNode &child = *link->child;
  EngineIndexDescription order{};
  uint16_t result = kEngEndOfCursor;
  const auto count = static_cast<uint16_t>(values.size());
  if (EngineGetIndexDescription(child.cursor, 0, &order) == 0 && order.orderNumber != 0) {
    key->ordered = true;
    if (count > 1 && order.keyFieldCount < count) {
      // More values than the child's order has key fields.
      PendingRuntimeError() = PendingError{kRelationLayerErrorKeyMismatch, ""};
      result = kEngKeyTypeMismatch;
    } else if (child.owner->MakeSearchKey(order, values.data(), count, key->key) == 0 && !key->key.overlong) {
      result = 0;
    }
  } else if (count == 1 && (TagFlags[values[0].tag & 63] & TF_NUMERIC)) {
    const int32_t number = ValueToInt32(values[0]);
    key->recordNumber = number > 0 ? static_cast<uint32_t>(number) : 0;
    if (key->recordNumber) result = 0;
  }
  ReleaseValues(values);
  return result;
}

extern "C" uint16_t RELATIONPREMOVE(CMerlaDriver *driver) { return driver && driver->BeforeMove() ? 1 : 0; }

int RelationRuntimeError(uint16_t result) {
  switch (result) {
    case 0: return 0;
    case kRelationTooMany: return kErrorTooManyRelations;
    case kRelationNoMemory: return kErrorOutOfMemory;
    case kRelationManyParts: return kRelationLayerErrorNotPossible;
    default: return kRelationLayerErrorRelationNotSet;
  }
}
