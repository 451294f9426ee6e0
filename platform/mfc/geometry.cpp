// The CRect operations that need more than a line.
#include "platform/mfc/geometry.h"

#include <algorithm>
#include <utility>

void CRect::NormalizeRect() {
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
}

BOOL CRect::IntersectRect(LPCRECT a, LPCRECT b) {
  // Worked out in a local, so a or b may be this rectangle. Spans 0..10 and 20..30 give left 20,
  // right 10: inverted, hence empty.
  CRect r(std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
          std::min(a->bottom, b->bottom));
  if (r.IsRectEmpty()) r.SetRectEmpty();
  *this = r;
  return !IsRectEmpty();
}

BOOL CRect::UnionRect(LPCRECT a, LPCRECT b) {
  bool aEmpty = CRect(*a).IsRectEmpty(), bEmpty = CRect(*b).IsRectEmpty();
  if (aEmpty && bEmpty) {
    SetRectEmpty();
    return FALSE;
  }
  // An empty operand is left out; its corners would otherwise stretch the union, for instance to
  // the origin.
  if (aEmpty || bEmpty) {
    *this = aEmpty ? *b : *a;
    return TRUE;
  }
  SetRect(std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
          std::max(a->bottom, b->bottom));
  return TRUE;
}
