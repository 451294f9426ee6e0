// The fixed metrics table and the few settings a program may change.
#include "platform/win32/user/system_metrics.h"

#include "platform/win32/kernel/last_error.h"
#include "platform/win32/user/beep.h"
#include "platform/win32/user/window_thread.h"

namespace {

// Answers metric queries from constants, so GetSystemMetrics reads no changing state. The
// double-click time is the one variable kept here; the beep setting is held behind BeepsEnabled
// and EnableBeeps and reached through SystemParametersInfoA. SetDoubleClickTime and
// SystemParametersInfoA call RequireWindowThread before anything else, while the two plain getters
// do not.
constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;
constexpr int kCaption = 18;
constexpr int kFrame = 4;
constexpr UINT kDefaultDoubleClickTime = 500;

UINT doubleClickTime = kDefaultDoubleClickTime;

}  // namespace

// ---- GetSystemMetrics ----
int GetSystemMetrics(int nIndex) {
  switch (nIndex) {
    // The virtual screen has the size of the one screen, which agrees with SM_CMONITORS being 1.
    case SM_CXSCREEN:
    case SM_CXFULLSCREEN:
    case SM_CXVIRTUALSCREEN:
      return kScreenWidth;
    case SM_CYSCREEN:
    case SM_CYVIRTUALSCREEN:
      return kScreenHeight;
    // The height left under a caption: 768 - 18 = 750.
    case SM_CYFULLSCREEN: return kScreenHeight - kCaption;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL:
    case SM_CYVTHUMB:
    case SM_CXHTHUMB:
      return 16;
    case SM_CYCAPTION: return kCaption;
    case SM_CXBORDER:
    case SM_CYBORDER:
      return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME:
      return 3;
    case SM_CXFRAME:
    case SM_CYFRAME:
      return kFrame;
    case SM_CXEDGE:
    case SM_CYEDGE:
      return 2;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR:
      return 32;
    case SM_CXSMICON:
    case SM_CYSMICON:
      return 16;
    case SM_CYMENU: return 19;
    case SM_CXSIZE:
    case SM_CYSIZE:
    case SM_CXMENUSIZE:
    case SM_CYMENUSIZE:
      return kCaption;
    case SM_CYSMCAPTION: return 15;
    case SM_CXSMSIZE:
    case SM_CYSMSIZE:
      return 15;
    case SM_CXMIN:
    case SM_CXMINTRACK:
      return 112;
    case SM_CYMIN:
    case SM_CYMINTRACK:
      return 27;
    case SM_CXMAXTRACK:
    case SM_CXMAXIMIZED:
      // A maximized window hangs its frame over both screen edges: 1024 + 2 * 4 = 1032 wide, and
      // likewise 776 high.
      return kScreenWidth + 2 * kFrame;
    case SM_CYMAXTRACK:
    case SM_CYMAXIMIZED:
      return kScreenHeight + 2 * kFrame;
    case SM_CXMINIMIZED: return 160;
    case SM_CYMINIMIZED: return 24;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK:
    case SM_CXDRAG:
    case SM_CYDRAG:
      return 4;
    case SM_CXICONSPACING:
    case SM_CYICONSPACING:
      return 75;
    case SM_CXMENUCHECK:
    case SM_CYMENUCHECK:
      return 13;
    case SM_MOUSEPRESENT:
    case SM_MOUSEWHEELPRESENT:
    case SM_CMONITORS:
      return 1;
    case SM_CMOUSEBUTTONS: return 3;
  }
  // SM_SWAPBUTTON and the virtual screen's origin also end here, and for them 0 is a real answer:
  // buttons not swapped, origin at 0, 0. The last error is not set, so a caller cannot tell these
  // from an unknown index.
  return 0;
}

// ---- GetDoubleClickTime ----
UINT GetDoubleClickTime() { return doubleClickTime; }

// ---- SetDoubleClickTime ----
BOOL SetDoubleClickTime(UINT uInterval) {
  RequireWindowThread("SetDoubleClickTime");
  // Any interval other than 0 is stored as given, with no upper limit.
  doubleClickTime = uInterval ? uInterval : kDefaultDoubleClickTime;
  return TRUE;
}

// ---- SystemParametersInfoA ----
BOOL SystemParametersInfoA(UINT uiAction, UINT uiParam, LPVOID pvParam, UINT) {
  RequireWindowThread("SystemParametersInfoA");
  switch (uiAction) {
    case SPI_GETBEEP:
      // A null pointer leaves the switch and shares the failure below with unknown actions.
      if (!pvParam) break;
      *static_cast<BOOL *>(pvParam) = BeepsEnabled();
      return TRUE;
    case SPI_SETBEEP:
      // Any nonzero uiParam switches beeps on; pvParam is not looked at.
      EnableBeeps(uiParam != 0);
      return TRUE;
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}
