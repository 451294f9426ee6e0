// The colour dialog as a modal dialog of the window layer. The grids and the
// sample are the controls of the template at their ids, subclassed to draw
// the colours and take clicks and arrow keys.
#include "platform/win32/comdlg/color_dialog.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "platform/win32/comdlg/dialog_layout.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/kernel/global_memory.h"
#include "platform/win32/user/dialog/dialog.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/modal_state.h"
#include "platform/win32/user/paint.h"
#include "platform/win32/user/system_colors.h"
#include "platform/win32/user/virtual_keys.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_family.h"
#include "platform/win32/user/window_geometry.h"
#include "platform/win32/user/window_long.h"
#include "platform/win32/user/window_procedure.h"
#include "platform/win32/user/window_text.h"

namespace {

// Lets the user pick a colour from two grids of cells or by typing red, green and blue.
// ChooseColorA checks the caller's structure, picks a template and runs the dialog modally around
// one ColorRun, which the dialog procedure and the subclassed grids and sample reach through the
// dialog's DWLP_USER slot. A grid click or arrow key goes through SelectCell into run.current and
// from there to the edits and the sample; typing goes the other way through EditChanged and leaves
// the grids alone. The caller's rgbResult is written only on OK.
constexpr int kBasicColumns = 8, kBasicRows = 6, kCustomColumns = 8, kCustomRows = 2;
constexpr char kColorGridProp[] = "VelmoraColorGridProc";

// The basic colours: six rows from light to dark over eight hues, then
// greys.
std::array<COLORREF, kBasicColumns * kBasicRows> BasicColors() {
  static const BYTE hues[kBasicColumns][3] = {{255, 0, 0},   {255, 128, 0}, {255, 255, 0}, {0, 255, 0},
                                               {0, 255, 255}, {0, 0, 255},   {128, 0, 255}, {255, 0, 255}};
  std::array<COLORREF, kBasicColumns * kBasicRows> colors{};
  const int shade[5] = {192, 255, 160, 96, 48};  // tint toward white for the first, then darker
  for (int row = 0; row < 5; ++row)
    for (int col = 0; col < kBasicColumns; ++col) {
      BYTE c[3];
      // Integer arithmetic per channel. The hue {255, 128, 0} gives (255, 212, 170) in row 0,
      // since 128 + 127 * 2 / 3 is 212, stays as it is in row 1 where the shade is 255, and gives
      // (160, 80, 0) in row 2.
      for (int k = 0; k < 3; ++k) {
        const int v = hues[col][k];
        c[k] = static_cast<BYTE>(row == 0 ? v + (255 - v) * 2 / 3 : v * shade[row] / 255);
      }
      colors[row * kBasicColumns + col] = RGB(c[0], c[1], c[2]);
    }
  const BYTE greys[kBasicColumns] = {0, 64, 96, 128, 160, 192, 224, 255};
  // The greys fill the sixth row, cells 40 to 47, so black is cell 40 and white is cell 47.
  for (int col = 0; col < kBasicColumns; ++col) colors[5 * kBasicColumns + col] = RGB(greys[col], greys[col], greys[col]);
  return colors;
}

// State of one dialog run, shared by the dialog procedure and the control procedure. It holds the
// caller's structure by pointer, so custom colours are read and written in the caller's own array.
struct ColorRun {
  CHOOSECOLORA *cc = nullptr;
  COLORREF current = 0;
  // A basic of -1 means that no basic cell is selected. The custom cell starts at 0 because it is
  // also the slot that the Add button writes to, so it must always be a valid index.
  int basic = -1, custom = 0;  // the selected cells
  // True while ShowCurrent writes the edits, so that EditChanged ignores the notifications this
  // causes.
  bool settingEdits = false;
  std::array<COLORREF, kBasicColumns * kBasicRows> basics = BasicColors();
};

// Null until WM_INITDIALOG has stored the pointer, so callers must check it.
ColorRun *ColorRunOf(HWND dialog) { return reinterpret_cast<ColorRun *>(GetWindowLongPtrA(dialog, DWLP_USER)); }

void ShowCurrent(HWND dialog, ColorRun &run) {
  // Setting an edit's text sends EN_CHANGE at once. Without the flag, going from (10, 20, 30) to
  // (200, 100, 50) would break after the first edit: EditChanged would read 200 with the old 20
  // and 30 and put (200, 20, 30) into run.current, and the next line would then write 20 for
  // green.
  run.settingEdits = true;
  SetDlgItemInt(dialog, COLOR_RED, GetRValue(run.current), FALSE);
  SetDlgItemInt(dialog, COLOR_GREEN, GetGValue(run.current), FALSE);
  SetDlgItemInt(dialog, COLOR_BLUE, GetBValue(run.current), FALSE);
  run.settingEdits = false;
  if (HWND sample = GetDlgItem(dialog, COLOR_CURRENT)) InvalidateRect(sample, nullptr, TRUE);
}

// ---- The grids and the sample ----

struct GridShape {
  int columns, rows;
};

// Every id other than COLOR_BOX1 counts as the custom grid, so the sample must be sorted out
// before this is called.
GridShape ShapeOf(int id) {
  return id == COLOR_BOX1 ? GridShape{kBasicColumns, kBasicRows} : GridShape{kCustomColumns, kCustomRows};
}

// No bounds check here: the cell must lie within ShapeOf(id).
COLORREF CellColor(const ColorRun &run, int id, int cell) {
  return id == COLOR_BOX1 ? run.basics[static_cast<size_t>(cell)] : run.cc->lpCustColors[cell];
}

RECT CellRect(HWND grid, int id, int cell) {
  RECT client;
  GetClientRect(grid, &client);
  const GridShape shape = ShapeOf(id);
  // Whole pixels per cell; the remainder stays as a strip at the right and bottom that belongs to
  // no cell. A client 283 wide with 8 columns gives cells of 35 and leaves 3 pixels, where a click
  // selects nothing.
  const int w = client.right / shape.columns, h = client.bottom / shape.rows;
  const int col = cell % shape.columns, row = cell / shape.columns;
  return RECT{col * w, row * h, col * w + w, row * h + h};
}

void PaintGrid(HWND grid, ColorRun &run) {
  const int id = GetDlgCtrlID(grid);
  const GridShape shape = ShapeOf(id);
  const int selected = id == COLOR_BOX1 ? run.basic : run.custom;
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(grid, &ps);
  RECT client;
  GetClientRect(grid, &client);
  // The whole client is filled here because the control answers WM_ERASEBKGND without painting;
  // otherwise the old selection frame would remain between the cells.
  FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
  for (int cell = 0; cell < shape.columns * shape.rows; ++cell) {
    RECT r = CellRect(grid, id, cell);
    if (cell == selected) {
      FrameRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
      if (GetFocus() == grid) DrawFocusRect(dc, &r);
    }
    // The selection frame sits on the outer edge of the cell. The sunken edge starts 3 pixels
    // further in and the colour 2 more, so neither covers the frame.
    InflateRect(&r, -3, -3);
    DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT);
    InflateRect(&r, -2, -2);
    HBRUSH brush = CreateSolidBrush(CellColor(run, id, cell));
    FillRect(dc, &r, brush);
    DeleteObject(brush);
  }
  EndPaint(grid, &ps);
}

// Makes a cell the current colour and refreshes the grid, the edits and the sample. An index
// outside the grid is ignored. The other grid keeps its own selection, and choosing a custom cell
// also chooses the slot that Add will overwrite.
void SelectCell(HWND grid, ColorRun &run, int cell) {
  const int id = GetDlgCtrlID(grid);
  const GridShape shape = ShapeOf(id);
  if (cell < 0 || cell >= shape.columns * shape.rows) return;
  (id == COLOR_BOX1 ? run.basic : run.custom) = cell;
  run.current = CellColor(run, id, cell);
  InvalidateRect(grid, nullptr, TRUE);
  ShowCurrent(GetParent(grid), run);
}

// Window procedure for both grids and the sample, told apart by control id. The sample takes over
// only WM_PAINT; the grids handle painting, focus, mouse and keys, and the rest goes to the
// procedure saved by Subclass.
LRESULT CALLBACK ColorSurfaceProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam) {
  auto previous = reinterpret_cast<WNDPROC>(GetPropA(control, kColorGridProp));
  ColorRun *run = ColorRunOf(GetParent(control));
  if (!run || !previous) return previous ? CallWindowProcA(previous, control, message, wParam, lParam) : 0;
  const int id = GetDlgCtrlID(control);
  if (id == COLOR_CURRENT) {
    if (message != WM_PAINT) return CallWindowProcA(previous, control, message, wParam, lParam);
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(control, &ps);
    RECT r;
    GetClientRect(control, &r);
    // BF_ADJUST shrinks r to the inside of the edge, so the fill below does not paint over it.
    DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    HBRUSH brush = CreateSolidBrush(run->current);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
    EndPaint(control, &ps);
    return 0;
  }
  const GridShape shape = ShapeOf(id);
  int &selected = id == COLOR_BOX1 ? run->basic : run->custom;
  switch (message) {
    case WM_PAINT: PaintGrid(control, *run); return 0;
    case WM_ERASEBKGND: return TRUE;
    // Without this the dialog manager would use the arrow keys to move the focus to another
    // control. Tab still leaves the grid.
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case WM_NCHITTEST: return HTCLIENT;  // a static would let the click through
    case WM_SETFOCUS:
    case WM_KILLFOCUS: InvalidateRect(control, nullptr, TRUE); return 0;
    case WM_LBUTTONDOWN: {
      SetFocus(control);
      // The casts through short keep the sign of the coordinates. PtInRect leaves out the right
      // and bottom edges, so neighbouring cells never both match.
      const POINT at{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
      for (int cell = 0; cell < shape.columns * shape.rows; ++cell) {
        RECT r = CellRect(control, id, cell);
        if (PtInRect(&r, at)) SelectCell(control, *run, cell);
      }
      return 0;
    }
    case WM_KEYDOWN: {
      const int from = selected < 0 ? 0 : selected, count = shape.columns * shape.rows;
      int to = from;
      if (wParam == VK_LEFT) to = from - 1;
      if (wParam == VK_RIGHT) to = from + 1;
      if (wParam == VK_UP) to = from - shape.columns;
      if (wParam == VK_DOWN) to = from + shape.columns;
      // Adding count before the remainder wraps both ends. In the custom grid of 16, left from 0
      // gives -1 and lands on 15, and up from 3 gives -5 and lands on 11, the same column in the
      // other row. In the basic grid of 48, down from 45 gives 53 and lands on 5.
      if (to != from || selected < 0) SelectCell(control, *run, (to + count) % count);
      return 0;
    }
    case WM_NCDESTROY: {
      // The old procedure is put back and the property removed before the last message is passed
      // on, using the copy of the pointer read at the top.
      SetWindowLongPtrA(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
      RemovePropA(control, kColorGridProp);
      return CallWindowProcA(previous, control, message, wParam, lParam);
    }
    default: return CallWindowProcA(previous, control, message, wParam, lParam);
  }
}

void Subclass(HWND dialog, int id) {
  HWND control = GetDlgItem(dialog, id);
  if (!control) return;
  // The property must be set before the procedure is swapped, because ColorSurfaceProc looks up
  // the old procedure on its very first message. A control that the template lacks is skipped.
  SetPropA(control, kColorGridProp, reinterpret_cast<HANDLE>(GetWindowLongPtrA(control, GWLP_WNDPROC)));
  SetWindowLongPtrA(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ColorSurfaceProc));
}

// ---- The dialog ----

constexpr short kClosedWidth = 150, kOpenWidth = 298;

void OpenFully(HWND dialog) {
  if (HWND mix = GetDlgItem(dialog, COLOR_MIX)) EnableWindow(mix, FALSE);
  RECT want{0, 0, kOpenWidth, 0};
  MapDialogRect(dialog, &want);
  RECT client, window;
  GetClientRect(dialog, &client);
  if (client.right >= want.right) return;
  GetWindowRect(dialog, &window);
  // Only the missing client width is added, so the borders keep their size: for a wanted 596, a
  // client of 300 and a window of 306, the new width is 602. A dialog already wide enough has
  // returned above with just its button disabled.
  SetWindowPos(dialog, nullptr, 0, 0, (window.right - window.left) + want.right - client.right,
               window.bottom - window.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void EditChanged(HWND dialog, ColorRun &run) {
  if (run.settingEdits) return;
  // Starting from the current colour means that an edit which is empty or not a number keeps its
  // last component. Values above 255 count as 255, so 300 gives 255.
  BYTE parts[3] = {GetRValue(run.current), GetGValue(run.current), GetBValue(run.current)};
  const int ids[3] = {COLOR_RED, COLOR_GREEN, COLOR_BLUE};
  for (int k = 0; k < 3; ++k) {
    BOOL ok = FALSE;
    const UINT value = GetDlgItemInt(dialog, ids[k], &ok, FALSE);
    if (ok) parts[k] = static_cast<BYTE>(value > 255 ? 255 : value);
  }
  run.current = RGB(parts[0], parts[1], parts[2]);
  if (HWND sample = GetDlgItem(dialog, COLOR_CURRENT)) InvalidateRect(sample, nullptr, TRUE);
}

INT_PTR CALLBACK ColorDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    auto *run = reinterpret_cast<ColorRun *>(lParam);
    // Stored before Subclass runs, since the control procedure finds its state through this slot.
    SetWindowLongPtrA(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(run));
    for (int id : {COLOR_BOX1, COLOR_CUSTOM1, COLOR_CURRENT}) Subclass(dialog, id);
    for (int id : {COLOR_RED, COLOR_GREEN, COLOR_BLUE}) SendDlgItemMessageA(dialog, id, EM_LIMITTEXT, 3, 0);
    // Marks the basic cell that equals the starting colour, if there is one; black selects cell
    // 40.
    for (size_t i = 0; i < run->basics.size(); ++i)
      if (run->basics[i] == run->current) run->basic = static_cast<int>(i);
    ShowCurrent(dialog, *run);
    if (run->cc->Flags & CC_FULLOPEN) OpenFully(dialog);
    if (run->cc->Flags & CC_PREVENTFULLOPEN)
      if (HWND mix = GetDlgItem(dialog, COLOR_MIX)) EnableWindow(mix, FALSE);
    if (!(run->cc->Flags & CC_SHOWHELP))
      if (HWND help = GetDlgItem(dialog, 0x040E)) ShowWindow(help, SW_HIDE);
    if ((run->cc->Flags & CC_ENABLEHOOK) && run->cc->lpfnHook)
      return static_cast<INT_PTR>(run->cc->lpfnHook(dialog, message, wParam, reinterpret_cast<LPARAM>(run->cc)));
    return TRUE;
  }
  ColorRun *run = ColorRunOf(dialog);
  if (!run) return FALSE;
  // After initialisation the hook sees each message first, and a nonzero answer stops the handling
  // below, even for OK and Cancel.
  if ((run->cc->Flags & CC_ENABLEHOOK) && run->cc->lpfnHook && run->cc->lpfnHook(dialog, message, wParam, lParam))
    return TRUE;
  if (message != WM_COMMAND) return FALSE;
  switch (LOWORD(wParam)) {
    case IDOK:
      run->cc->rgbResult = run->current;
      EndDialog(dialog, IDOK);
      return TRUE;
    case IDCANCEL: EndDialog(dialog, IDCANCEL); return TRUE;
    case COLOR_MIX: OpenFully(dialog); return TRUE;
    case COLOR_ADD:
      // The caller's custom colours change at once, as the user sees them.
      run->cc->lpCustColors[run->custom] = run->current;
      // Moves on to the next slot so that repeated adds fill the cells in turn; after 15 comes 0
      // again.
      run->custom = (run->custom + 1) % (kCustomColumns * kCustomRows);
      if (HWND custom = GetDlgItem(dialog, COLOR_CUSTOM1)) InvalidateRect(custom, nullptr, TRUE);
      return TRUE;
    case COLOR_RED:
    case COLOR_GREEN:
    case COLOR_BLUE:
      if (HIWORD(wParam) == EN_CHANGE) EditChanged(dialog, *run);
      return TRUE;
    default: return FALSE;
  }
}

DialogTemplate StandardColorTemplate() {
  DialogTemplate t = LayoutDialog("Color", kOpenWidth, 188);
  const DWORD v = WS_VISIBLE;
  // The order of the items is the tab order, and each label stands directly before its control so
  // that its mnemonic leads there. The items are laid out for the full width; ChooseColorA narrows
  // the dialog when it should open closed.
  t.items = {
      LayoutItem(kLayoutStatic, 0xFFFF, "&Basic colors:", v, 4, 4, 140, 8),
      LayoutItem(kLayoutStatic, COLOR_BOX1, "", v | WS_TABSTOP | WS_GROUP, 4, 14, 140, 86),
      LayoutItem(kLayoutStatic, 0xFFFF, "&Custom colors:", v, 4, 106, 140, 8),
      LayoutItem(kLayoutStatic, COLOR_CUSTOM1, "", v | WS_TABSTOP | WS_GROUP, 4, 116, 140, 28),
      LayoutItem(kLayoutButton, COLOR_MIX, "&Define Custom Colors >>", v | WS_TABSTOP | WS_GROUP, 4, 150, 140, 14),
      LayoutItem(kLayoutButton, IDOK, "OK", v | BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 4, 170, 44, 14),
      LayoutItem(kLayoutButton, IDCANCEL, "Cancel", v | WS_TABSTOP, 52, 170, 44, 14),
      LayoutItem(kLayoutButton, 0x040E, "&Help", v | WS_TABSTOP, 100, 170, 44, 14),
      LayoutItem(kLayoutStatic, COLOR_CURRENT, "", v, 156, 14, 60, 50),
      LayoutItem(kLayoutStatic, 0xFFFF, "Color", v, 156, 66, 60, 8),
      LayoutItem(kLayoutStatic, 0xFFFF, "&Red:", v | SS_RIGHT, 224, 16, 32, 8),
      LayoutItem(kLayoutEdit, COLOR_RED, "", v | WS_BORDER | WS_TABSTOP | WS_GROUP | ES_NUMBER, 260, 14, 30, 12),
      LayoutItem(kLayoutStatic, 0xFFFF, "&Green:", v | SS_RIGHT, 224, 32, 32, 8),
      LayoutItem(kLayoutEdit, COLOR_GREEN, "", v | WS_BORDER | WS_TABSTOP | WS_GROUP | ES_NUMBER, 260, 30, 30, 12),
      LayoutItem(kLayoutStatic, 0xFFFF, "Bl&ue:", v | SS_RIGHT, 224, 48, 32, 8),
      LayoutItem(kLayoutEdit, COLOR_BLUE, "", v | WS_BORDER | WS_TABSTOP | WS_GROUP | ES_NUMBER, 260, 46, 30, 12),
      LayoutItem(kLayoutButton, COLOR_ADD, "&Add to Custom Colors", v | WS_TABSTOP | WS_GROUP, 152, 150, 140, 14),
  };
  return t;
}

}  // namespace

// ---- ChooseColorA ----
BOOL ChooseColorA(LPCHOOSECOLORA cc) {
  ClearCommonDialogError();
  if (!cc || cc->lStructSize != sizeof(CHOOSECOLORA)) return CommonDialogFails(CDERR_STRUCTSIZE);
  if (!cc->lpCustColors) return CommonDialogFails(CDERR_INITIALIZATION);
  if ((cc->Flags & CC_ENABLEHOOK) && !cc->lpfnHook) return CommonDialogFails(CDERR_NOHOOK);
  // Returns FALSE with the error already cleared, which the caller cannot tell from the user
  // pressing Cancel.
  if (IsNonInteractiveMode()) {
    LogNonInteractive("Color: the colour dialog answered Cancel");
    return FALSE;
  }
  std::optional<DialogTemplate> tmpl;
  DWORD error = 0;
  if (cc->Flags & CC_ENABLETEMPLATEHANDLE) {
    // With this flag hInstance holds a global memory block containing the template, not a module.
    // It stays locked only while CallerTemplate reads it.
    HGLOBAL block = reinterpret_cast<HGLOBAL>(cc->hInstance);
    const void *bytes = block ? GlobalLock(block) : nullptr;
    if (!bytes) return CommonDialogFails(CDERR_NOTEMPLATE);
    tmpl = CallerTemplate(nullptr, nullptr, bytes, GlobalSize(block), error);
    GlobalUnlock(block);
  } else if (cc->Flags & CC_ENABLETEMPLATE) {
    tmpl = CallerTemplate(reinterpret_cast<HINSTANCE>(cc->hInstance), cc->lpTemplateName, nullptr, 0, error);
  } else {
    tmpl = StandardColorTemplate();
    // Only the standard template is narrowed; a caller's template keeps its own width.
    if (!(cc->Flags & CC_FULLOPEN)) tmpl->cx = kClosedWidth;
  }
  if (!tmpl) return CommonDialogFails(error);
  // Lives on this stack frame, which is enough because the dialog is modal and the call below
  // returns only after it has ended.
  ColorRun run;
  run.cc = cc;
  run.current = (cc->Flags & CC_RGBINIT) ? cc->rgbResult : RGB(0, 0, 0);
  const std::vector<BYTE> bytes = WriteDialogTemplate(*tmpl);
  const INT_PTR result =
      DialogBoxIndirectParamA((cc->Flags & CC_ENABLETEMPLATE) ? reinterpret_cast<HINSTANCE>(cc->hInstance) : nullptr,
                              bytes.data(), cc->hwndOwner, ColorDialogProc, reinterpret_cast<LPARAM>(&run));
  // A result of -1 means the dialog could not be run and sets an error; Cancel returns FALSE
  // without one.
  if (result == -1) return CommonDialogFails(CDERR_DIALOGFAILURE);
  return result == IDOK;
}
