// The filter condition of a table driver (SET FILTER): a script condition
// the engine applies to each record while it moves. A condition that
// translates whole into a filter tree is judged by the engine itself; any
// other through a callback that evaluates it on the engine's record.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "data/engine/engine_calls.h"
#include "foundation/var.h"

class CMerlaDriver;

// The engine's filter tree of a condition on the owner's fields; empty when
// not all of it translates.
std::vector<uint8_t> ConditionTree(CMerlaDriver &owner, const CVar &condition);

class CFilter {
 public:
  // Takes a reference of the condition's code block.
  CFilter(CMerlaDriver &owner, const CVar &condition);
  ~CFilter();
  CFilter(const CFilter &) = delete;
  CFilter &operator=(const CFilter &) = delete;

  // Installs the filter on the owner's cursor and activates it: the engine
  // result (its refusal is returned, never hidden).
  uint16_t Activate();
  // Switches the installed filter off or on again (Activate installs it).
  uint16_t SetActive(bool active);
  std::string Text() const;
  // Whether the engine judges the condition through its tree alone.
  bool JudgedByTree() const { return m_judgedByTree; }

 private:
  static int16_t Evaluate(uintptr_t clientData, void *record, uint32_t recordNumber);

  CMerlaDriver &m_owner;
  CVar m_condition;
  ENGHandle m_handle = 0;
  bool m_judgedByTree = false;
};

// The engine's record filters.
typedef int16_t EngineRecordFilterFunction(uintptr_t clientData, void *record, uint32_t recordNumber);
uint16_t EngineAddRecordFilter(ENGHandle cursor, uintptr_t clientData, uint16_t priority, uint16_t canAbort,
                               const void *tree, EngineRecordFilterFunction *callback, ENGHandle *filter);
uint16_t EngineDropRecordFilter(ENGHandle cursor, ENGHandle filter);
uint16_t EngineActivateRecordFilter(ENGHandle cursor, ENGHandle filter);
uint16_t EngineDeactivateRecordFilter(ENGHandle cursor, ENGHandle filter);

// One record filter installed on an engine cursor: a tree the engine judges
// itself and/or a callback; dropped when the object goes.
class CEngineFilter {
 public:
  explicit CEngineFilter(ENGHandle cursor) : m_cursor(cursor) {}
  ~CEngineFilter();
  CEngineFilter(const CEngineFilter &) = delete;
  CEngineFilter &operator=(const CEngineFilter &) = delete;

  // Adds the filter and activates it: the engine's result.
  uint16_t Install(uint16_t priority, const std::vector<uint8_t> &tree, EngineRecordFilterFunction *callback,
                   uintptr_t clientData);
  uint16_t Activate() { return EngineActivateRecordFilter(m_cursor, m_handle); }
  uint16_t Deactivate() { return EngineDeactivateRecordFilter(m_cursor, m_handle); }
  // The engine went (and its filters with it): nothing is left to drop.
  void Forget() { m_handle = 0; }

 private:
  ENGHandle m_cursor;
  ENGHandle m_handle = 0;
};
