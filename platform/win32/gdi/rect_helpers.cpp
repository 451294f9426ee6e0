// The rectangle helpers. Rectangles are right and bottom exclusive, so an
// empty rectangle has no width or no height, and empty ones never intersect.
#include <algorithm>

#include "platform/win32/gdi/gdi.h"

// ---- SetRect ----
BOOL SetRect(LPRECT rect, int left, int top, int right, int bottom) {
  // SetRectEmpty goes through here too, so a null pointer makes both return FALSE.
  if (!rect) return FALSE;
  *rect = RECT{left, top, right, bottom};
  return TRUE;
}

// ---- SetRectEmpty ----
BOOL SetRectEmpty(LPRECT rect) { return SetRect(rect, 0, 0, 0, 0); }

// ---- IsRectEmpty ----
BOOL IsRectEmpty(const RECT *rect) { return !rect || rect->right <= rect->left || rect->bottom <= rect->top; }

// ---- InflateRect ----
BOOL InflateRect(LPRECT rect, int dx, int dy) {
  // Each side moves by the delta, so the width changes by twice `dx`. Negative deltas shrink
  // without clamping: 10..20 with `dx` -6 becomes 16..14, which IsRectEmpty then reports as empty.
  if (!rect) return FALSE;
  *rect = RECT{rect->left - dx, rect->top - dy, rect->right + dx, rect->bottom + dy};
  return TRUE;
}

// ---- OffsetRect ----
BOOL OffsetRect(LPRECT rect, int dx, int dy) {
  if (!rect) return FALSE;
  *rect = RECT{rect->left + dx, rect->top + dy, rect->right + dx, rect->bottom + dy};
  return TRUE;
}

// ---- IntersectRect ----
BOOL IntersectRect(LPRECT result, const RECT *a, const RECT *b) {
  if (!result || !a || !b) return FALSE;
  // Built in a local, so `result` may be the same rectangle as `a` or `b`. Boxes that only touch,
  // such as 0..10 and 10..20, give left 10 and right 10, which counts as empty.
  RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
         std::min(a->bottom, b->bottom)};
  if (IsRectEmpty(&r)) {
    SetRectEmpty(result);
    return FALSE;
  }
  *result = r;
  return TRUE;
}

// ---- UnionRect ----
BOOL UnionRect(LPRECT result, const RECT *a, const RECT *b) {
  if (!result || !a || !b) return FALSE;
  if (IsRectEmpty(a) && IsRectEmpty(b)) {
    SetRectEmpty(result);
    return FALSE;
  }
  // An empty rectangle adds nothing, wherever its corners lie: {0,0,0,0} with {5,5,9,9} gives
  // {5,5,9,9}, not {0,0,9,9}.
  if (IsRectEmpty(a)) {
    *result = *b;
  } else if (IsRectEmpty(b)) {
    *result = *a;
  } else {
    *result = RECT{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
                   std::max(a->bottom, b->bottom)};
  }
  return TRUE;
}

// ---- PtInRect ----
BOOL PtInRect(const RECT *rect, POINT p) {
  // For a rectangle spanning 0..10, x = 9 is inside and x = 10 is not.
  return rect && p.x >= rect->left && p.x < rect->right && p.y >= rect->top && p.y < rect->bottom;
}

// ---- EqualRect ----
BOOL EqualRect(const RECT *a, const RECT *b) {
  // Compares coordinates, so two empty rectangles at different places are unequal, and so are two
  // null pointers.
  return a && b && a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}

// ---- CopyRect ----
BOOL CopyRect(LPRECT destination, const RECT *source) {
  if (!destination || !source) return FALSE;
  *destination = *source;
  return TRUE;
}
