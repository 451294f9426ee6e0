// Relations between work areas: a parent's key expression positions each
// child on its matching record (or, for a constrained link, limits the child
// to the records of that key). Every cursor that takes part gets a cursor
// layer of its own in the engine; the parent's moves only mark its children
// stale, and a child is brought in step when its record is next read.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/var.h"

class CMerlaDriver;

// Results of the relation operations (engine-style).
constexpr uint16_t kRelationRefused = 9986;     // linked already, itself, or a cycle
constexpr uint16_t kRelationNoMemory = 9473;    // memory ran out
constexpr uint16_t kRelationTooMany = 9474;     // a node has 9 links or 9 parents (a limit, not memory)
constexpr uint16_t kRelationNoLayer = 10756;    // the cursor takes part in no relation
constexpr int kRelationLimit = 9;
// Link flags: the child sees only the records of its parent's key.
constexpr uint16_t kRelationConstrained = 0x08;

// Installs the relation layer on either cursor that has none yet and links
// the child to the parent through the key (a code block with its source)
// with the link flags.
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
// Whether a constrained link limits the driver's table to a key range.
bool IsConstrained(const CMerlaDriver &driver);
int GetChildCount(const CMerlaDriver &driver);
CMerlaDriver *GetChildDriver(const CMerlaDriver &driver, int index);
// The key text of the link to child index, "" without one.
std::string GetRelationKeyText(const CMerlaDriver &driver, int index);
// Whether b is a (grand)child of a.
bool IsDescendant(const CMerlaDriver &a, const CMerlaDriver &b);

// The run-time error of a relation result (0 for success).
int RelationRuntimeError(uint16_t result);
