// Where each object landed on a rendered page: one record per object and
// page, with further vertical pieces when the object is drawn again on the
// same page. The report designer and the report output window find the
// object under the mouse from these records.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "platform/mfc/supports.h"
#include "platform/win32/types.h"

struct CRenderInfo {
  RECT rect{};  // twips from the page's top left corner
  std::vector<std::pair<int32_t, int32_t>> spans;  // further {top, height} pieces
  ISupports *object = nullptr;  // not counted: the records live no longer than a page
  ISupports *parent = nullptr;
  int32_t leftOverride = 0;  // a left edge of the designer's own
};

class RenderInfoList {
 public:
  // Starts the next list first when `newList` is set; a second record of
  // one object in the current list becomes a span of the first.
  void AddHit(ISupports *object, ISupports *parent, const RECT &rect, bool newList);
  void ClearHits();
  // The first record of the object in any list; null when none.
  const CRenderInfo *FindHit(ISupports *object) const;
  // The element under the point, else the stream frame, else the page;
  // `insideFrame` tells whether the point lies in the frame found. With
  // `ignoreLeft` each record's left edge is its left override.
  ISupports *HitTest(POINT point, bool ignoreLeft, bool &insideFrame) const;
  // The object of record `index` of the first list, advancing the index;
  // null past the end.
  ISupports *NextHitObject(int32_t &index) const;
  const std::vector<std::vector<std::unique_ptr<CRenderInfo>>> &Lists() const { return m_lists; }

 private:
  std::vector<std::vector<std::unique_ptr<CRenderInfo>>> m_lists;
  size_t m_current = 0;
};
