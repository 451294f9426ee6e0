// Hit records of rendered pages and the search for the object at a point.
#include "reports/engine/report_hits.h"

#include "foundation/interface_ids.h"

namespace {

// Lines are hard to hit: their records reach a little above and below.
constexpr int32_t kLineHitReach = 30;

// Right and bottom are outside: a rectangle from 0 to 100 holds 99 but not 100, so two that touch
// never both claim the shared edge.
bool RectHolds(const RECT &rect, POINT point) {
  return point.x >= rect.left && point.x < rect.right && point.y >= rect.top && point.y < rect.bottom;
}

}  // namespace

void RenderInfoList::AddHit(ISupports *object, ISupports *parent, const RECT &rect, bool newList) {
  // Comes before the null test, so a call without an object can still start a new list.
  if (newList) ++m_current;
  if (!object) return;
  if (m_current < m_lists.size()) {
    for (auto &record : m_lists[m_current]) {
      if (record->object != object) continue;
      // Only top and height are kept: a second rectangle from 500 to 700 becomes {500, 200}, and
      // its left and right are taken from the first record.
      record->spans.emplace_back(rect.top, rect.bottom - rect.top);
      return;
    }
  }
  // m_current may have moved on by more than one since the last record; the lists skipped are
  // filled in empty.
  if (m_current >= m_lists.size()) m_lists.resize(m_current + 1);
  auto record = std::make_unique<CRenderInfo>();
  record->rect = rect;
  record->object = object;
  record->parent = parent;
  m_lists[m_current].push_back(std::move(record));
}

void RenderInfoList::ClearHits() {
  m_lists.clear();
  m_current = 0;
}

const CRenderInfo *RenderInfoList::FindHit(ISupports *object) const {
  for (const auto &list : m_lists)
    for (const auto &record : list)
      if (record->object == object) return record.get();
  return nullptr;
}

ISupports *RenderInfoList::HitTest(POINT point, bool ignoreLeft, bool &insideFrame) const {
  const CRenderInfo *pageHit = nullptr;
  const CRenderInfo *frameHit = nullptr;
  const CRenderInfo *elementHit = nullptr;
  RECT frameRect{};
  for (const auto &list : m_lists) {
    for (const auto &record : list) {
      RECT rect = record->rect;
      if (ignoreLeft) rect.left = record->leftOverride;
      ISupports *object = record->object;
      if (!pageHit && object->GetInterface(IID_IPageTemplate)) {
        if (RectHolds(rect, point)) pageHit = record.get();
        continue;
      }
      if (!frameHit && object->GetInterface(IID_IStreamFrame)) {
        if (RectHolds(rect, point)) {
          frameHit = record.get();
          frameRect = rect;
        }
        continue;
      }
      if (elementHit) continue;
      // A line with top and bottom both at 100 is hit from 70 to 129.
      const int32_t reach = object->GetInterface(IID_ILineProps) ? kLineHitReach : 0;
      RECT widened{rect.left, rect.top - reach, rect.right, rect.bottom + reach};
      bool hit = RectHolds(widened, point);
      // Spans are tried only when the first rectangle missed, the latest first.
      for (auto span = record->spans.rbegin(); !hit && span != record->spans.rend(); ++span) {
        const RECT piece{rect.left, span->first - reach, rect.right, span->first + span->second + reach};
        hit = RectHolds(piece, point);
      }
      if (hit) elementHit = record.get();
    }
  }
  // Tests the rectangle kept from the search, whose left edge may be the override and not the
  // record's own. It can be true even when an element is returned.
  insideFrame = frameHit && RectHolds(frameRect, point);
  if (elementHit) return elementHit->object;
  if (frameHit) return frameHit->object;
  return pageHit ? pageHit->object : nullptr;
}

// Start at 0 and call until null. The index moves only when an object is returned, so it stops at
// the list's size.
ISupports *RenderInfoList::NextHitObject(int32_t &index) const {
  if (m_lists.empty() || index < 0 || static_cast<size_t>(index) >= m_lists.front().size()) return nullptr;
  return m_lists.front()[static_cast<size_t>(index++)]->object;
}
