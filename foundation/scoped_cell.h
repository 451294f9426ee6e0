// A value cell of native code's own, for the results and saved values that
// native code holds while it calls into scripts.
#pragma once

#include "foundation/var.h"

// Logical false at first, released on every way out of its scope.
class ScopedCell {
 public:
  ScopedCell() { CVar::Init(m_cell); }
  ~ScopedCell() { CVar::Release(m_cell); }
  ScopedCell(const ScopedCell &) = delete;
  ScopedCell &operator=(const ScopedCell &) = delete;

  CVar &operator*() { return m_cell; }
  CVar *operator->() { return &m_cell; }

 private:
  CVar m_cell;
};
