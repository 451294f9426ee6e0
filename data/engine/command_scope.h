// The scope of a record command: which records it visits (the current one,
// ALL, NEXT n, RECORD n, REST) and the FOR and WHILE conditions that narrow
// them, built from a command's scope arguments and walked on a table driver.
#pragma once

#include <cstdint>
#include <functional>

class CMerlaDriver;
class CMethodArguments;
struct CVar;

// Flags of the scope clauses in a command's flags word.
constexpr uint16_t kScopeAll = 1;
constexpr uint16_t kScopeRest = 2;

enum class ScopeKind { kCurrent, kAll, kNext, kRecord, kRest };

struct CScope {
  ScopeKind kind;
  int32_t count;  // NEXT n; RECORD n
  const CVar *forBlock;
  const CVar *whileBlock;
};

// The scope clauses start at argument `first`: NEXT, RECORD, FOR, WHILE.
// Without ALL, NEXT, RECORD or REST, FOR means every record, WHILE the rest
// of them, and neither the command's own default.
CScope BuildScope(const CMethodArguments &arguments, int first, uint16_t flags, ScopeKind byDefault);

// Visits the records of the scope that the FOR condition admits, in order,
// until `visit` answers false (then true is returned: the walk was stopped).
// A NEXT scope counts the current record as its first; the walk leaves the
// driver on the last record looked at, or at the end of the table.
// `looked` counts the records looked at, the last one included. A RECORD
// number that is not in the table raises error 5.
bool WalkScope(CMerlaDriver &driver, const CScope &scope, const std::function<bool()> &visit,
               int32_t *looked = nullptr);

// A condition's truth for the current record; its error is raised.
bool ScopeConditionHolds(const CVar &block);
