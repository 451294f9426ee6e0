// The tool tip's tools, its timers and its popup.
#include "platform/win32/comctl/tooltip.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/win32/gdi/gdi.h"
#include "platform/win32/kernel/module.h"
#include "platform/win32/kernel/resource.h"
#include "platform/win32/user/cursor.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/paint.h"
#include "platform/win32/user/system_colors.h"
#include "platform/win32/user/system_metrics.h"
#include "platform/win32/user/timer.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_class.h"
#include "platform/win32/user/window_family.h"
#include "platform/win32/user/window_geometry.h"
#include "platform/win32/user/window_long.h"
#include "platform/win32/user/window_procedure.h"
#include "platform/win32/user/window_text.h"

namespace {

// Both timers belong to the tip window. The show timer serves the initial and the reshow delay
// alike, so only one wait can be pending.
constexpr UINT_PTR kTipShowTimer = 1;
constexpr UINT_PTR kTipPopTimer = 2;
constexpr int kTipMarginX = 3;
constexpr int kTipMarginY = 1;
constexpr int kTipBelowPointer = 20;  // the tip's top under the pointer's hot spot
// Properties set on a subclassed tool window: the tip to relay to, and the window procedure to
// call afterwards.
constexpr char kTipRelayProp[] = "VelmoTooltipRelay";
constexpr char kTipOldProcProp[] = "VelmoTooltipOldProc";

// A registered tool, keyed by hwnd and id together. Its text comes from one source: the owner when
// callback is set, else the string resource, else text.
struct TipTool {
  UINT flags;
  HWND hwnd;
  UINT_PTR id;
  RECT rect;
  HINSTANCE hinst;
  bool callback;
  UINT_PTR resource;  // a string resource id, or 0
  std::string text;
  LPARAM lParam;
};

// Everything one tip window knows, allocated at WM_NCCREATE and freed at WM_NCDESTROY. The value
// of current is an index into tools or -1, so erasing a tool must adjust it.
struct TooltipState {
  std::vector<TipTool> tools;
  bool active = true;
  UINT initial = kTooltipInitialDelay, reshow = kTooltipReshowDelay, autopop = kTooltipAutopopDelay;
  int current = -1;    // the tool under the pointer
  bool shown = false;
  bool pressed = false;  // a button went down over the current tool
  // The text fetched when the tip was shown, kept so that painting need not ask the owner again.
  std::string showing;
  // Set by WM_SETFONT and not deleted here; null selects the standard font.
  HFONT font = nullptr;
};

// Null before WM_NCCREATE and after WM_NCDESTROY, which is why the window procedure checks it.
TooltipState *TooltipStateOf(HWND hwnd) { return reinterpret_cast<TooltipState *>(GetWindowLongPtrA(hwnd, 0)); }

HFONT TooltipFont(const TooltipState &tip) {
  // Created on first use and shared by all tips. The negative height asks for a character height
  // of 11 and not a cell height.
  static HFONT standard = CreateFont(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "MS Sans Serif");
  return tip.font ? tip.font : standard;
}

// With TTF_IDISHWND the id itself is the window to watch, while hwnd remains the one that gets
// notifications.
HWND TipToolWindow(const TipTool &tool) {
  return (tool.flags & TTF_IDISHWND) ? reinterpret_cast<HWND>(tool.id) : tool.hwnd;
}

// Compares the hwnd as registered, not the watched window, so callers must pass the same pair they
// added. Returns -1 if there is none.
int FindTipTool(const TooltipState &tip, HWND hwnd, UINT_PTR id) {
  for (size_t i = 0; i < tip.tools.size(); ++i)
    if (tip.tools[i].hwnd == hwnd && tip.tools[i].id == id) return int(i);
  return -1;
}

// The tool at a point of a window's client area.
int TipToolAt(const TooltipState &tip, HWND hwnd, POINT at) {
  // The first match in order of adding wins. A tool that is a whole window ignores its rectangle.
  // PtInRect leaves out the right and bottom edges, so of neighbours 0 to 24 and 24 to 48, x = 24
  // hits only the second.
  for (size_t i = 0; i < tip.tools.size(); ++i) {
    const TipTool &tool = tip.tools[i];
    if (TipToolWindow(tool) != hwnd) continue;
    if (tool.flags & TTF_IDISHWND) return int(i);
    if (PtInRect(&tool.rect, at)) return int(i);
  }
  return -1;
}

// Declared ahead because subclassing needs its address, while its own body calls the
// unsubclassing.
LRESULT CALLBACK TooltipRelayProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Routes a window's messages through the relay procedure and remembers the former one. A window
// already relayed is left alone: subclassing it twice would store the relay as its own predecessor
// and make it call itself without end.
void SubclassTipWindow(HWND tip, HWND hwnd) {
  if (GetPropA(hwnd, kTipRelayProp)) return;
  SetPropA(hwnd, kTipRelayProp, tip);
  const LONG_PTR old = SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(TooltipRelayProcedure));
  SetPropA(hwnd, kTipOldProcProp, reinterpret_cast<HANDLE>(old));
}

void UnsubclassTipWindow(HWND tip, HWND hwnd) {
  // Only the tip that installed the relay may take it off, and a window that is already gone has
  // nothing to restore.
  if (!IsWindow(hwnd) || GetPropA(hwnd, kTipRelayProp) != tip) return;
  // The old procedure goes back only while the relay is still the current one, so a later subclass
  // is not overwritten.
  if (GetWindowLongPtrA(hwnd, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(TooltipRelayProcedure))
    SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(GetPropA(hwnd, kTipOldProcProp)));
  RemovePropA(hwnd, kTipRelayProp);
  RemovePropA(hwnd, kTipOldProcProp);
}

LRESULT CALLBACK TooltipRelayProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // Both properties are read up front, because handling WM_NCDESTROY below removes them and the
  // old procedure must still get that message.
  HWND tip = static_cast<HWND>(GetPropA(hwnd, kTipRelayProp));
  auto old = reinterpret_cast<WNDPROC>(GetPropA(hwnd, kTipOldProcProp));
  if (tip && message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) {
    // Time and position stay zero, since RelayToTip reads only the window, the message and lParam.
    // The message is copied to the tip, not consumed, and goes on to the old procedure.
    MSG msg{hwnd, message, wParam, lParam, 0, {0, 0}};
    SendMessageA(tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&msg));
  }
  if (message == WM_NCDESTROY) UnsubclassTipWindow(tip, hwnd);
  return old ? CallWindowProcA(old, hwnd, message, wParam, lParam) : DefWindowProcA(hwnd, message, wParam, lParam);
}

void NotifyTipOwner(HWND tip, const TipTool &tool, UINT code) {
  NMHDR header{tip, tool.id, code};
  SendMessageA(tool.hwnd, WM_NOTIFY, tool.id, reinterpret_cast<LPARAM>(&header));
}

// Finds a tool's text at the moment it is needed. A callback owner may answer with a string
// pointer, a resource id plus module, or by filling szText, and they are tried in that order.
std::string TipTextOf(HWND tip, const TipTool &tool) {
  char buffer[256] = "";
  if (tool.callback) {
    // Zeroed, so an owner that does not answer yields an empty string, and ShowTip then shows
    // nothing.
    TOOLTIPTEXTA ask{};
    ask.hdr = NMHDR{tip, tool.id, TTN_NEEDTEXTA};
    ask.uFlags = tool.flags;
    ask.lParam = tool.lParam;
    SendMessageA(tool.hwnd, WM_NOTIFY, tool.id, reinterpret_cast<LPARAM>(&ask));
    // Values up to 0xFFFF are resource ids and not addresses.
    if (ask.lpszText && reinterpret_cast<UINT_PTR>(ask.lpszText) > 0xFFFF) return ask.lpszText;
    if (ask.lpszText && ask.hinst && LoadStringA(ask.hinst, UINT(reinterpret_cast<UINT_PTR>(ask.lpszText)), buffer,
                                                 int(sizeof buffer)))
      return buffer;
    // The length is bounded because an owner may fill szText to the end without a terminator.
    return std::string(ask.szText, strnlen(ask.szText, sizeof ask.szText));
  }
  if (tool.resource && LoadStringA(tool.hinst, UINT(tool.resource), buffer, int(sizeof buffer))) return buffer;
  return tool.text;
}

// Can be called at any time; a hidden tip only loses its pop timer. Callers must change current
// afterwards, since TTN_POP goes to the tool it still names.
void HideTip(HWND hwnd, TooltipState &tip) {
  KillTimer(hwnd, kTipPopTimer);
  if (!tip.shown) return;
  // Cleared before the window hides and the owner hears of it, so a nested call returns early.
  tip.shown = false;
  ShowWindow(hwnd, SW_HIDE);
  if (tip.current >= 0) NotifyTipOwner(hwnd, tip.tools[size_t(tip.current)], TTN_POP);
}

// Runs when the show timer fires: checks that a tip is still wanted, fetches its text, sizes and
// places the popup, then starts the pop timer.
void ShowTip(HWND hwnd, TooltipState &tip) {
  // A window timer repeats until killed, and one showing per wait is enough.
  KillTimer(hwnd, kTipShowTimer);
  if (tip.current < 0 || !tip.active || tip.pressed) return;
  const TipTool &tool = tip.tools[size_t(tip.current)];
  HWND window = TipToolWindow(tool);
  const bool always = (GetWindowLongPtrA(hwnd, GWL_STYLE) & TTS_ALWAYSTIP) != 0;
  // Without TTS_ALWAYSTIP, tips appear only while the tool's top-level window is the active one.
  if (!always && GetActiveWindow() != GetAncestor(window, GA_ROOT)) return;
  tip.showing = TipTextOf(hwnd, tool);
  if (tip.showing.empty()) return;
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, TooltipFont(tip));
  RECT text{0, 0, 0, 0};
  // DT_CALCRECT draws nothing and only grows the rectangle to the text. The flags otherwise match
  // those in PaintTip, so measured and drawn text agree.
  DrawText(dc, tip.showing.c_str(), int(tip.showing.size()), &text, DT_SINGLELINE | DT_CALCRECT | DT_NOPREFIX);
  SelectObject(dc, old);
  DeleteDC(dc);
  // The extra 2 is a one-pixel frame on both sides. A text of 50 x 13 gives 50 + 6 + 2 = 58 by 13
  // + 2 + 2 = 17.
  const int width = text.right + 2 * kTipMarginX + 2, height = text.bottom + 2 * kTipMarginY + 2;
  POINT at;
  GetCursorPos(&at);
  at.y += kTipBelowPointer;
  // Keeps the popup on the screen: with a width of 58 on a 640-pixel screen, a pointer at 600
  // gives x = 582. The outer max lets the left edge win if the tip is wider than the screen.
  at.x = std::max(0, std::min<int>(at.x, GetSystemMetrics(SM_CXSCREEN) - width));
  at.y = std::max(0, std::min<int>(at.y, GetSystemMetrics(SM_CYSCREEN) - height));
  // SWP_NOACTIVATE leaves the focus where the user is working.
  SetWindowPos(hwnd, HWND_TOPMOST, at.x, at.y, width, height, SWP_NOACTIVATE | SWP_SHOWWINDOW);
  InvalidateRect(hwnd, nullptr, TRUE);
  tip.shown = true;
  NotifyTipOwner(hwnd, tool, TTN_SHOW);
  SetTimer(hwnd, kTipPopTimer, tip.autopop, nullptr);
}

// Turns mouse messages into tip changes: a press hides the tip, a move onto another tool restarts
// the wait, and a move within the same tool does nothing.
void RelayToTip(HWND hwnd, TooltipState &tip, const MSG &msg) {
  const POINT at{GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)};
  const int over = TipToolAt(tip, msg.hwnd, at);
  switch (msg.message) {
    case WM_LBUTTONDOWN: case WM_RBUTTONDOWN: case WM_MBUTTONDOWN:
    case WM_LBUTTONDBLCLK: case WM_RBUTTONDBLCLK: case WM_MBUTTONDBLCLK:
      KillTimer(hwnd, kTipShowTimer);
      HideTip(hwnd, tip);
      // The press also records the tool as current, so later moves over it count as no change and
      // the tip stays away until the pointer leaves.
      tip.pressed = true;
      tip.current = over;
      return;
    case WM_LBUTTONUP: case WM_RBUTTONUP: case WM_MBUTTONUP:
      tip.pressed = false;
      return;
    case WM_MOUSEMOVE:
      break;
    default:
      return;
  }
  // Returning here leaves a running timer alone, so the delay counts from entering the tool and
  // not from the last movement.
  if (over == tip.current) return;
  // Read before HideTip clears it; moving straight from a visible tip to another tool earns the
  // reshow delay.
  const bool wasShown = tip.shown;
  HideTip(hwnd, tip);
  tip.current = over;
  tip.pressed = false;
  KillTimer(hwnd, kTipShowTimer);
  if (over >= 0) SetTimer(hwnd, kTipShowTimer, wasShown ? tip.reshow : tip.initial, nullptr);
}

void PaintTip(HWND hwnd, TooltipState &tip) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  RECT client;
  GetClientRect(hwnd, &client);
  FillRect(dc, &client, GetSysColorBrush(COLOR_INFOBK));
  FrameRect(dc, &client, GetSysColorBrush(COLOR_WINDOWFRAME));
  HGDIOBJ old = SelectObject(dc, TooltipFont(tip));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_INFOTEXT));
  RECT text = client;
  // Undoes the margins and frame that ShowTip added: 4 pixels at each side, 2 at top and bottom.
  InflateRect(&text, -(kTipMarginX + 1), -(kTipMarginY + 1));
  DrawText(dc, tip.showing.c_str(), int(tip.showing.size()), &text, DT_SINGLELINE | DT_NOPREFIX);
  SelectObject(dc, old);
  EndPaint(hwnd, &ps);
}

// Drops a tool and keeps current pointing at the same one: with current 3, removing index 1 makes
// it 2. If the current tool itself goes, its tip is hidden first, while the index is still valid
// for TTN_POP.
void RemoveTipTool(HWND hwnd, TooltipState &tip, int index) {
  if (index == tip.current) {
    HideTip(hwnd, tip);
    KillTimer(hwnd, kTipShowTimer);
    tip.current = -1;
  } else if (index < tip.current) {
    --tip.current;
  }
  // A copy, because erasing invalidates references into the vector and the flags and window are
  // still needed.
  const TipTool gone = tip.tools[size_t(index)];
  tip.tools.erase(tip.tools.begin() + index);
  if (gone.flags & TTF_SUBCLASS) {
    HWND window = TipToolWindow(gone);
    // Several tools can share a window, such as rectangles within it, so the relay stays until the
    // last subclassing one is gone. The search runs after the erase and so does not count the
    // removed tool.
    const bool stillUsed = std::any_of(tip.tools.begin(), tip.tools.end(), [&](const TipTool &t) {
      return (t.flags & TTF_SUBCLASS) && TipToolWindow(t) == window;
    });
    if (!stillUsed) UnsubclassTipWindow(hwnd, window);
  }
}

LRESULT CALLBACK TooltipProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  TooltipState *tip = TooltipStateOf(hwnd);
  if (message == WM_NCCREATE) {
    SetWindowLongPtrA(hwnd, 0, reinterpret_cast<LONG_PTR>(new TooltipState));
    return DefWindowProcA(hwnd, message, wParam, lParam);
  }
  if (message == WM_NCDESTROY) {
    delete tip;
    SetWindowLongPtrA(hwnd, 0, 0);
    return DefWindowProcA(hwnd, message, wParam, lParam);
  }
  // Some messages reach a window before WM_NCCREATE, when there is no state yet.
  if (!tip) return DefWindowProcA(hwnd, message, wParam, lParam);
  switch (message) {
    // Tools are removed while the state still exists, so the subclassed windows get their own
    // procedures back and stop relaying to this tip. Going from the end avoids shifting the
    // vector.
    case WM_DESTROY:
      KillTimer(hwnd, kTipShowTimer);
      KillTimer(hwnd, kTipPopTimer);
      while (!tip->tools.empty()) RemoveTipTool(hwnd, *tip, int(tip->tools.size()) - 1);
      return 0;
    // Mouse input passes through the popup to what lies under it, so the tip does not take the
    // pointer from its tool.
    case WM_NCHITTEST: return HTTRANSPARENT;
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    case WM_PAINT: PaintTip(hwnd, *tip); return 0;
    // Claims the background is erased, since PaintTip fills the whole client area anyway.
    case WM_ERASEBKGND: return TRUE;
    case WM_SETFONT: tip->font = reinterpret_cast<HFONT>(wParam); return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(TooltipFont(*tip));
    case WM_TIMER:
      if (wParam == kTipShowTimer) ShowTip(hwnd, *tip);
      else if (wParam == kTipPopTimer) HideTip(hwnd, *tip);
      return 0;
    case TTM_ACTIVATE:
      tip->active = wParam != 0;
      if (!tip->active) {
        KillTimer(hwnd, kTipShowTimer);
        HideTip(hwnd, *tip);
      }
      return 0;
    case TTM_SETDELAYTIME: {
      // The low word is read as signed, so -1 and other negative values restore the default.
      const int value = int(short(LOWORD(lParam)));
      switch (wParam) {
        case TTDT_INITIAL: tip->initial = value < 0 ? kTooltipInitialDelay : UINT(value); break;
        case TTDT_RESHOW: tip->reshow = value < 0 ? kTooltipReshowDelay : UINT(value); break;
        case TTDT_AUTOPOP: tip->autopop = value < 0 ? kTooltipAutopopDelay : UINT(value); break;
        default:
          // Any other selector derives all three from one value: 1000 gives an initial delay of
          // 1000, a reshow delay of 200 and an auto-pop delay of 10000.
          tip->initial = value < 0 ? kTooltipInitialDelay : UINT(value);
          tip->reshow = tip->initial / 5;
          tip->autopop = tip->initial * 10;
      }
      return 0;
    }
    case TTM_ADDTOOLA: {
      auto *info = reinterpret_cast<const TOOLINFOA *>(lParam);
      // A tool needs a window to watch: either hwnd, or the id when TTF_IDISHWND says it is one.
      if (!info || (!info->hwnd && !(info->uFlags & TTF_IDISHWND))) return FALSE;
      TipTool tool{info->uFlags, info->hwnd, info->uId, info->rect, info->hinst, false, 0, {}, info->lParam};
      // The callback marker is tested first, because it is a special pointer value and must not be
      // read as a string.
      if (info->lpszText == LPSTR_TEXTCALLBACKA)
        tool.callback = true;
      else if (info->lpszText && reinterpret_cast<UINT_PTR>(info->lpszText) <= 0xFFFF)
        tool.resource = reinterpret_cast<UINT_PTR>(info->lpszText);
      else if (info->lpszText)
        tool.text = info->lpszText;
      const int existing = FindTipTool(*tip, tool.hwnd, tool.id);
      // Adding a known hwnd and id replaces the old tool. The new one goes to the end, which
      // matters where rectangles overlap.
      if (existing >= 0) RemoveTipTool(hwnd, *tip, existing);
      tip->tools.push_back(tool);
      if (tool.flags & TTF_SUBCLASS) SubclassTipWindow(hwnd, TipToolWindow(tool));
      return TRUE;
    }
    case TTM_DELTOOLA: {
      auto *info = reinterpret_cast<const TOOLINFOA *>(lParam);
      const int index = info ? FindTipTool(*tip, info->hwnd, info->uId) : -1;
      if (index >= 0) RemoveTipTool(hwnd, *tip, index);
      return 0;
    }
    case TTM_NEWTOOLRECTA: {
      auto *info = reinterpret_cast<const TOOLINFOA *>(lParam);
      const int index = info ? FindTipTool(*tip, info->hwnd, info->uId) : -1;
      // Only the area changes; the tool under the pointer is worked out again at the next mouse
      // message.
      if (index >= 0) tip->tools[size_t(index)].rect = info->rect;
      return 0;
    }
    case TTM_UPDATETIPTEXTA: {
      auto *info = reinterpret_cast<const TOOLINFOA *>(lParam);
      const int index = info ? FindTipTool(*tip, info->hwnd, info->uId) : -1;
      if (index < 0) return 0;
      TipTool &tool = tip->tools[size_t(index)];
      tool.callback = info->lpszText == LPSTR_TEXTCALLBACKA;
      // The earlier source is wiped first, so a null text leaves the tool with an empty one. The
      // module changes only along with a new resource id.
      tool.resource = 0;
      tool.text.clear();
      if (!tool.callback && info->lpszText) {
        if (reinterpret_cast<UINT_PTR>(info->lpszText) <= 0xFFFF) {
          tool.resource = reinterpret_cast<UINT_PTR>(info->lpszText);
          tool.hinst = info->hinst;
        } else {
          tool.text = info->lpszText;
        }
      }
      // A visible tip paints from its cached text, so the cache has to be refreshed too.
      if (tip->shown && index == tip->current) {
        tip->showing = TipTextOf(hwnd, tool);
        InvalidateRect(hwnd, nullptr, TRUE);
      }
      return 0;
    }
    // Fills in flags, rectangle, module and lParam, but leaves the text pointer alone;
    // TTM_GETTEXTA is the way to the text.
    case TTM_GETTOOLINFOA: {
      auto *info = reinterpret_cast<TOOLINFOA *>(lParam);
      const int index = info ? FindTipTool(*tip, info->hwnd, info->uId) : -1;
      if (index < 0) return FALSE;
      const TipTool &tool = tip->tools[size_t(index)];
      info->uFlags = tool.flags;
      info->rect = tool.rect;
      info->hinst = tool.hinst;
      info->lParam = tool.lParam;
      return TRUE;
    }
    case TTM_GETTEXTA: {
      auto *info = reinterpret_cast<TOOLINFOA *>(lParam);
      const int index = info ? FindTipTool(*tip, info->hwnd, info->uId) : -1;
      if (index < 0 || !info->lpszText) return 0;
      // For a callback tool this asks the owner again, even when the tip is already visible.
      const std::string text = TipTextOf(hwnd, tip->tools[size_t(index)]);
      // A 100-character text is cut to 79, with the terminator at index 79.
      const size_t copied = std::min<size_t>(text.size(), 79);  // the caller's buffer holds 80 characters
      memcpy(info->lpszText, text.data(), copied);
      info->lpszText[copied] = '\0';
      return 0;
    }
    case TTM_GETTOOLCOUNT: return LRESULT(tip->tools.size());
    case TTM_RELAYEVENT:
      if (auto *msg = reinterpret_cast<const MSG *>(lParam)) RelayToTip(hwnd, *tip, *msg);
      return 0;
    // The current tool is kept, so the tip returns only after the pointer has entered another tool
    // or left this one.
    case TTM_POP:
      KillTimer(hwnd, kTipShowTimer);
      HideTip(hwnd, *tip);
      return 0;
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

}  // namespace

// Has to run before a tip window can be created by class name.
void RegisterTooltipClass() {
  WNDCLASSA cls{};
  cls.style = CS_GLOBALCLASS | CS_SAVEBITS;
  cls.lpfnWndProc = TooltipProcedure;
  // Room for the state pointer, which TooltipStateOf reads at offset 0.
  cls.cbWndExtra = sizeof(LONG_PTR);
  cls.hInstance = GetModuleHandleA(nullptr);
  cls.lpszClassName = TOOLTIPS_CLASSA;
  RegisterClassA(&cls);
}
