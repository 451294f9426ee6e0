// The record scope of the commands that copy records out of a table (COPY
// TO, TOTAL): ALL, NEXT n, RECORD n, REST, FOR and WHILE, walked one record
// at a time in the order of the table, the way the scoped record commands
// walk theirs.
#pragma once

#include <cstdint>

#include "foundation/var.h"

class CMerlaDriver;

enum class TransferScopeKind { kAll, kNext, kRecord, kRest };

class TransferScope {
 public:
  // The blocks are code blocks (null: no condition); count is NEXT's count
  // or RECORD's number.
  TransferScope(CMerlaDriver &driver, TransferScopeKind kind, int32_t count, const CVar *forBlock,
                const CVar *whileBlock);

  // Goes to the first record of the scope; true when there is one.
  bool BeginScope();
  // Goes to the next record of the scope; false when the scope is done.
  bool NextInScope();

  // Without conditions a scope is a run of consecutive records, which the
  // engine can move in one batch: from the record BeginRun positions on,
  // at most RunLimit records (0: to the end).
  bool IsRun() const { return !m_for && !m_while; }
  void BeginRun();
  uint32_t RunLimit() const;

 private:
  // From the current record on: the first one the FOR condition admits
  // while the WHILE condition and NEXT's count allow.
  bool SettleOnRecord();
  bool Holds(const CVar &block) const;

  CMerlaDriver &m_driver;
  TransferScopeKind m_kind;
  int32_t m_count;
  const CVar *m_for;
  const CVar *m_while;
  int32_t m_seen = 0;
  bool m_done = false;
};
