// Relations between work areas: a parent's key expression positions each
// child on its matching record (or, for a constrained link, limits the child
// to the records of that key). Every cursor that takes part gets a cursor
// layer of its own in the engine; the parent's moves only mark its children
// stale, and a child is brought in step when its record is next read.
#pragma once

#include <cstdint>
#include <string>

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
// Link flags: the child sees only the records of its parent's key.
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

// The skip mode of one-to-many relations: a child with a skip owner makes
// each of its ancestors step through its matching records before the
// ancestor itself moves. Null clears it; kRelationNoLayer for a driver in no
// relation.
uint16_t SetSkipOwner(CMerlaDriver &driver, const void *owner);

bool HasRelationLayer(const CMerlaDriver &driver);
// Whether a child of the driver, or one of their children, holds a changed
// record not yet written.
bool HasActiveRelations(const CMerlaDriver &driver);

// Whole-table work on a child (ZAP, PACK, an index change, a rollback's
// positioning) must see every record and must not be pulled back to its
// parent's key: suspending drops a constrained child's range and its pending
// parent and answers whether it was constrained; resuming makes a child
// follow its first parent again when next read, constrained as it was.
// Neither does anything for a driver in no relation.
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
// The key text of the link to child index, "" without one.
std::string GetRelationKeyText(const CMerlaDriver &driver, int index);
// Whether b is a (grand)child of a.
bool IsDescendant(const CMerlaDriver &a, const CMerlaDriver &b);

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
