// The positions of a report's query rowsets: a report moves them while it
// renders, and the saved positions put them back afterwards.
#pragma once

#include <memory>
#include <vector>

#include "foundation/var.h"

class ISupports;

class CBookMarkArray {
 public:
  CBookMarkArray() = default;
  ~CBookMarkArray();
  CBookMarkArray(const CBookMarkArray &) = delete;
  CBookMarkArray &operator=(const CBookMarkArray &) = delete;

  // One entry per open rowset of the report's queries: its bookmark, or
  // none when it stands at its end.
  void Save(ISupports *report);
  // Every rowset with a saved position goes back to it.
  void Restore();
  size_t Size() const { return m_rowsets.size(); }

 private:
  std::vector<std::unique_ptr<CVar>> m_positions;  // null: the rowset was at its end
  std::vector<ISupports *> m_rowsets;              // counted: the rowsets' script objects
};
