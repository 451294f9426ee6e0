// The design grid: rows drawn black, columns over them in the form's
// colour, then the rows once more in the form's colour with XOR, which
// leaves black only where a column crossed a row.
#include "server/form_design_grid.h"

void DrawDesignGrid(HDC dc, const RECT &region, POINT steps, bool scrolledAcross, bool scrolledDown, COLORREF formColor) {
  if (steps.x <= 1 || steps.y <= 1) return;
  LONG firstColumn = scrolledAcross ? 0 : steps.x;
  LONG firstRow = scrolledDown ? 0 : steps.y;
  while (firstColumn < region.left) firstColumn += steps.x;
  while (firstRow < region.top) firstRow += steps.y;
  auto drawRows = [&] {
    for (LONG y = firstRow; y < region.bottom; y += steps.y) {
      MoveToEx(dc, region.left, y, nullptr);
      LineTo(dc, region.right, y);
    }
  };
  HPEN formPen = CreatePen(PS_SOLID, 0, formColor);
  HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
  drawRows();
  SelectObject(dc, formPen);
  for (LONG x = firstColumn; x < region.right; x += steps.x) {
    MoveToEx(dc, x, region.top, nullptr);
    LineTo(dc, x, region.bottom);
  }
  const int oldMix = SetROP2(dc, R2_XORPEN);
  drawRows();
  SetROP2(dc, oldMix);
  SelectObject(dc, oldPen);
  DeleteObject(formPen);
}
