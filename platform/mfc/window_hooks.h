// What windows need of the run-time object model, which lives above this
// layer: the stack of windows whose messages are being handled (a window on
// it is locked against destruction by scripts), the font objects windows
// share, and the events windows fire at their script objects. The object model fills this table at start-up; until it
// does, windows push nothing and have no font objects.
#pragma once

#include "platform/win32/gdi/gdi_types.h"

class CWnd;
class ISupports;

struct CWndObjectHooks {
  // Pushes the window on the dispatching stack; answers whether it did (it
  // pushes only windows with a script object).
  bool (*pushDispatching)(CWnd *window) = nullptr;
  // Pops what the matching push pushed.
  void (*popDispatching)(CWnd *window) = nullptr;
  // The window is being destroyed: clears its entries on the stack.
  void (*forgetDispatching)(CWnd *window) = nullptr;
  // A new font object of the default font kind 0, holding the creator's
  // reference.
  ISupports *(*newDefaultFont)() = nullptr;
  // Subscribes the window to the font object's change and owner-gone
  // notices, delivered to CWnd::OnFontChanged; answers the subscription
  // number, or -1 when the object sends no notices.
  int (*adviseFont)(ISupports *font, CWnd *window) = nullptr;
  void (*unadviseFont)(ISupports *font, int subscription) = nullptr;
  // The font object's font, made when needed; null when it has none.
  HFONT (*fontHandle)(ISupports *font) = nullptr;
  // Fires the onBlur event of a window's script object.
  void (*fireBlur)(ISupports *scriptObject) = nullptr;
  // Fire its onFocus and onSelect events.
  void (*fireFocus)(ISupports *scriptObject) = nullptr;
  void (*fireSelect)(ISupports *scriptObject) = nullptr;
};

void AfxSetWindowObjectHooks(const CWndObjectHooks &hooks);
const CWndObjectHooks &AfxWindowObjectHooks();
