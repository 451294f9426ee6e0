// Relations between work areas: a parent's key expression positions each
// child on its matching record (or, for a constrained link, limits the child
// to the records of that key). Every cursor that takes part gets a cursor
// layer of its own in the engine; the parent's moves only mark its children
// stale, and a child is brought in step when its record is next read.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "data/engine/table_driver.h"
#include "foundation/var.h"

class CMerlaDriver;
struct RelationLink;

// Results of the relation operations (engine-style).
constexpr uint16_t kRelationRefused = 9986;     // linked already, itself, or a cycle
constexpr uint16_t kRelationNoMemory = 9473;    // memory ran out
constexpr uint16_t kRelationTooMany = 9474;     // a node has 9 links or 9 parents (a limit, not memory)
constexpr uint16_t kRelationNoLayer = 10756;    // the cursor takes part in no relation
constexpr uint16_t kRelationManyParts = 10757;  // a key of several values to a child that takes one
constexpr int kRelationLimit = 9;
// Link flags. An integrity link makes the child's records depend on their
// parent: the child's key field is read-only while linked, a new child
// record takes its parent's key, and deleting a parent that has dependent
// records cascades to them, is refused (restrict) or, with neither bit,
// asks which of the two. A constrained link shows the child only the
// records of its parent's key.
constexpr uint16_t kRelationIntegrity = 0x01;
constexpr uint16_t kRelationCascade = 0x02;
constexpr uint16_t kRelationRestrict = 0x04;
constexpr uint16_t kRelationConstrained = 0x08;

// Installs the relation layer on either cursor that has none yet and links
// the child to the parent through the key (a code block with its source)
// with the link flags. A key listing several values ("region, num") gives
// one for each key field of the child's order in turn (not to a Koral
// child, whose keys are single values).
uint16_t LinkCursors(CMerlaDriver &parent, CMerlaDriver &child, const CVar &key, uint16_t flags);
// Removes every link to the driver's children and, with alsoParents, to its
// parents; a cursor left without links loses its layer.
void UnlinkDriver(CMerlaDriver &driver, bool alsoParents);

// The field an integrity link to the child keeps in step: the one field its
// order is on; -1 when the order is on an expression (or there is none).
int IntegrityKeyField(CMerlaDriver &child);
// Before the parent's current record is deleted: every integrity child that
// has records of the parent's key is checked first, then those records are
// deleted (with their own dependants). Restrict raises 329 with the child's
// table name before anything is deleted; ask mode asks once for the whole
// deletion (Yes cascades; after the user's No the answer is false and no
// error is raised). A server agent has nobody to ask: there ask mode is
// restrict. True when the parent's record may go.
bool CascadeToChildren(CMerlaDriver &parent);
// A new record of an integrity link's child takes its parent's key into
// the key field (the child's buffer holds the record being made).
void CopyParentKeyToNewChild(CMerlaDriver &child);
// A change of a field of the parent's current record, seen by its
// integrity links: made with the keys the links had before it, Apply
// gives the dependants of each changed key the new key (cascade), after
// every link was judged, or answers the table name of the child that
// refuses (restrict; ask mode asks first and a No or a server agent
// restricts), so that the caller takes the change back.
class IntegrityKeyChange {
 public:
  explicit IntegrityKeyChange(CMerlaDriver &parent);
  ~IntegrityKeyChange();
  IntegrityKeyChange(const IntegrityKeyChange &) = delete;
  IntegrityKeyChange &operator=(const IntegrityKeyChange &) = delete;
  // Whether any integrity link watches the change.
  bool Watching() const { return !m_before.empty(); }
  // "" when the change stands.
  std::string Apply();

 private:
  struct Before {
    RelationLink *link;
    CVar key;
  };
  CMerlaDriver &m_parent;
  std::vector<Before> m_before;
};

// The skip mode of one-to-many relations: a child with a skip owner makes
// each of its ancestors step through its matching records before the
// ancestor itself moves. Null clears it; kRelationNoLayer for a driver in no
// relation.
uint16_t SetSkipOwner(CMerlaDriver &driver, const void *owner);
// While the driver steps through skip-mode children: appends to the list
// the driver of every descendant that has a skip owner (each once).
void CollectSkipOwners(const CMerlaDriver &driver, std::vector<CMerlaDriver *> &list);

bool HasRelationLayer(const CMerlaDriver &driver);
// Whether a child of the driver, or one of their children, holds a changed
// record not yet written.
bool HasActiveRelations(const CMerlaDriver &driver);

// Whole-table work on a child (ZAP, PACK, an index change, a rollback's
// positioning) must see every record and must not be pulled back to its
// parent's key: suspending drops a constrained child's range and its pending
// parent and answers whether it was constrained; resuming makes a child
// follow its first parent again when next read, constrained as it was.
// Suspending also closes the retention layer's clones of the cursor; beyond
// that neither does anything for a driver in no relation.
bool SuspendRelationSync(CMerlaDriver &driver);
void ResumeRelationSync(CMerlaDriver &driver, bool constrained);
// Suspends the driver's relation sync for its own lifetime.
class RelationSyncPause {
 public:
  explicit RelationSyncPause(CMerlaDriver &driver) : m_driver(driver), m_constrained(SuspendRelationSync(driver)) {}
  ~RelationSyncPause() { ResumeRelationSync(m_driver, m_constrained); }
  RelationSyncPause(const RelationSyncPause &) = delete;
  RelationSyncPause &operator=(const RelationSyncPause &) = delete;

 private:
  CMerlaDriver &m_driver;
  bool m_constrained;
};
// Whether a constrained link limits the driver's table to a key range.
bool IsConstrained(const CMerlaDriver &driver);
int GetChildCount(const CMerlaDriver &driver);
CMerlaDriver *GetChildDriver(const CMerlaDriver &driver, int index);
// The link to child index as the work areas see it: the child's alias, the
// key expression's text and the link flags. 0; kRelationRefused when there
// is no such link, kRelationNoLayer when the driver takes part in no
// relation (the texts then are "").
struct RelationInfo {
  std::string alias;
  std::string key;
  uint16_t flags = 0;
};
uint16_t GetRelationInfo(const CMerlaDriver &driver, int index, RelationInfo &info);
// The work area of child link index; kNoWorkArea when there is none.
uint16_t GetChildWorkArea(const CMerlaDriver &driver, int index);
// Whether b is a (grand)child of a.
bool IsDescendant(const CMerlaDriver &a, const CMerlaDriver &b);
// Whether the table of the driver in the slot is a (grand)child of the
// driver's.
bool IsRelatedToSlot(const CMerlaDriver &driver, int16_t slot);
// Whether the driver is other itself or one of other's (grand)children.
bool IsLinkedTo(const CMerlaDriver &driver, const CMerlaDriver &other);
// Whether the driver is the child of a relation.
bool IsInRelation(const CMerlaDriver &driver);
// The skip owner SetSkipOwner gave the driver; null without one or when
// it takes part in no relation.
const void *GetSkipOwner(const CMerlaDriver &driver);

// The key a link makes of its parent's current record: a search key of the
// child's order, or a record number for a child without one.
struct RelationKey {
  bool ordered = false;
  SearchKey key;
  uint32_t recordNumber = 0;
};
// The key generator the layer calls for every key it needs, exported under
// its own name: the link's key expression evaluated with the parent's area
// selected (each field read through its own area's table, the parent's
// current record through its driver). 0; kEngKeyTypeMismatch when the
// expression failed (its error left pending); kEngEndOfCursor when the value
// makes no key of the child's kind.
extern "C" uint16_t RELATIONKEYGEN(CMerlaDriver *parent, const RelationLink *link, RelationKey *key);
// Exported for the engine (nothing here calls it): whether the driver's
// record may be left, 1 or 0, from the driver's BeforeMove.
extern "C" uint16_t RELATIONPREMOVE(CMerlaDriver *driver);

// The run-time error of a relation result (0 for success).
int RelationRuntimeError(uint16_t result);
