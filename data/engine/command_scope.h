// The scope of a record command: which records it visits (the current one,
// ALL, NEXT n, RECORD n, REST) and the FOR and WHILE conditions that narrow
// them. Built here from a command's scope arguments; the table driver runs
// it (table_scopes.cpp), and WalkScope is the one walk every scoped command
// shares.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "foundation/var.h"

class CMerlaDriver;
class CMethodArguments;
class CEngineFilter;

// Operation kinds: LOCATE's scope stays with the driver for CONTINUE; a
// scope of kind 2 starts ALL at the current record unless a FOR is given;
// scopes of kinds 3 and 4 are kept when they end, and one of kind 4 can be
// made active again like LOCATE's; the other commands' scopes end with them.
constexpr int32_t kScopeOfCommand = 0;
constexpr int32_t kScopeOfLocate = 1;
constexpr int32_t kScopeFromCurrent = 2;
constexpr int32_t kScopeKept = 3;
constexpr int32_t kScopeResumable = 4;
constexpr int32_t kScopeOfIndexBuild = 6;

// The flags of a scope.
constexpr uint16_t kScopeFromTop = 0x01;
constexpr uint16_t kScopeNext = 0x04;
constexpr uint16_t kScopeRecord = 0x08;
constexpr uint16_t kScopeCurrentOnly = 0x10;
constexpr uint16_t kScopeFor = 0x20;
constexpr uint16_t kScopeWhile = 0x40;

// The scope clauses of a command's flags word.
constexpr uint16_t kClauseAll = 1;
constexpr uint16_t kClauseRest = 2;

// Result state of a scope whose end a condition decided, and its reasons.
constexpr int16_t kScopeEnded = -2;
constexpr int16_t kScopeEndNext = 4;
constexpr int16_t kScopeEndRecord = 8;
constexpr int16_t kScopeEndWhile = 16;

struct CScope {
  CScope(int32_t kind, uint16_t flags);
  ~CScope();
  CScope(const CScope &) = delete;
  CScope &operator=(const CScope &) = delete;

  int32_t kind;
  bool done = false;
  uint16_t flags;
  // NEXT: the records still to look at; RECORD: the record's number.
  int32_t count = 0;
  // RECORD by value: a bookmark (tag 48, or the blank one, 57), else null.
  CVar recordValue;
  // Code blocks (references held), or null.
  CVar forBlock;
  CVar whileBlock;
  int16_t state = 0;
  int16_t endReason = 0;
  // The FOR condition as the engine's own filter, when the condition alone
  // decides the scope and the engine can judge it: the engine then skips
  // the records it rejects. Active only while the scope is.
  std::unique_ptr<CEngineFilter> forFilter;
};

// The scope clauses start at argument `first`: NEXT, RECORD (a number or
// a bookmark), FOR, WHILE;
// `clauses` holds ALL and REST. Without ALL, NEXT, RECORD or REST, WHILE
// means the rest of the table, FOR all of it, and neither the command's own
// default (kScopeCurrentOnly or kScopeFromTop).
std::unique_ptr<CScope> BuildScope(const CMethodArguments &arguments, int first, uint16_t clauses, int32_t kind,
                                   uint16_t byDefault);

// Visits the records of the scope that the FOR condition admits, in order,
// until `visit` answers false (then true is returned: the walk was stopped).
// A NEXT scope counts the current record as its first; the walk leaves the
// driver on the last record looked at, or at the end of the table.
bool WalkScope(CMerlaDriver &driver, std::unique_ptr<CScope> scope, const std::function<bool()> &visit);

// Without conditions a scope is a run of consecutive records the engine can
// move in one batch: at most this many from the scope's first record (0:
// to the end).
bool IsRecordRun(const CScope &scope);
uint32_t RecordRunLimit(const CScope &scope);

// A condition's truth for the driver's current record, judged as the
// driver's own (ConditionEvaluationScope); its error is raised.
bool ScopeConditionHolds(CMerlaDriver &driver, const CVar &block);
