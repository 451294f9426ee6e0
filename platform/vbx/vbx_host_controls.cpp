// The host's side of a control's window and of the calls around it: the
// window class of hosted controls, form batches, the mode, controls made
// without a parent, properties by name, methods, units, property value
// lists and the class's library.
#include "platform/vbx/vbx_host.h"
#include "platform/vbx/vbx_host_state.h"

#include "platform/win32/kernel/last_error.h"
#include "platform/win32/user/controls/controls.h"
#include "platform/win32/user/messages.h"
#include "platform/win32/user/paint.h"
#include "platform/win32/user/system_colors.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_class.h"
#include "platform/win32/user/window_geometry.h"
#include "platform/win32/user/window_procedure.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

// Gives hosted controls windows of one shared class and turns messages to those windows into calls
// on the procedure of the control's model. MakeVbxControlWindow registers the window class on
// first use and looks at the open batches in TheVbxHost(); VBXEndForm later shows what a batch
// kept hidden. Calls that take a control handle resolve it through LiveVbxControl first and answer
// -1 or null when that finds nothing. The method calls share CallMethod, and the unit conversions
// share Scale.
constexpr char kHostedControlClass[] = "VbxHostedControl";
constexpr int kVbxTwipsPerInch = 1440;
constexpr int kVbxPixelsPerInch = 96;
// A new control's width when its class states none: one inch.
constexpr int kVbxDefaultWidthPixels = kVbxPixelsPerInch;

// A message brings only the window handle, so the control is found by comparing windows. Nothing
// happens for a window no control holds or a model without a procedure. Messages sent while
// CreateWindowExA is still running match no control, as its result is not stored yet.
void TellModelOfWindow(HWND hwnd, int message, int detail) {
  for (auto &[handle, control] : TheVbxHost().controls)
    if (control->window == hwnd && control->cls->model->procedure)
      control->cls->model->procedure(handle, message, detail);
}

// The width and visibility answers are the same for every class; lParam is not looked at. A
// character stops here and does not reach DefWindowProcA.
LRESULT CALLBACK HostedControlProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case VBX_DEFAULT_WIDTH_MESSAGE: return kVbxDefaultWidthPixels;
    case VBX_VISIBILITY_MESSAGE: return 1;
    case WM_CHAR:
      TellModelOfWindow(hwnd, VBX_MSG_CHAR, static_cast<int>(wParam));
      return 0;
    case VBX_DATA_NOTICE_ENDED:
    case VBX_DATA_NOTICE_BEGINS:
      // The message number travels as the detail, so the model can tell 1027 (ended) from 1028
      // (begins).
      TellModelOfWindow(hwnd, VBX_MSG_DATA_NOTICE, static_cast<int>(message));
      return 0;
    default: return DefWindowProcA(hwnd, message, wParam, lParam);
  }
}

bool RegisterHostedControlClass() {
  // The initializer runs once, so a failed registration is remembered too and later controls get
  // no window either.
  static const bool registered = [] {
    WNDCLASSA cls{};
    cls.lpfnWndProc = HostedControlProcedure;
    // Win32 accepts a system colour in place of a brush when it is given as the colour's index
    // plus one.
    cls.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<intptr_t>(COLOR_WINDOW + 1));
    cls.lpszClassName = kHostedControlClass;
    return RegisterClassA(&cls) != 0;
  }();
  return registered;
}

// The product is formed in double, so it cannot overflow an int, and the result is rounded to the
// nearest whole: 100 twips are 100 * 96 / 1440 = 6.67, so 7 pixels, while 7 twips (0.47) give 0.
int Scale(int value, int to, int from) {
  return static_cast<int>(std::lround(static_cast<double>(value) * to / from));
}

int CallMethod(HCTL control, int method, VBXVALUE first, VBXVALUE second) {
  VbxControl *c = LiveVbxControl(control);
  if (!c || !c->cls->model->methods) return -1;
  return c->cls->model->methods(control, method, first, second);
}

}  // namespace

void MakeVbxControlWindow(VbxControl &control, int left, int top, int width, int height) {
  if (!RegisterHostedControlClass()) return;
  const VbxHostState &host = TheVbxHost();
  const bool held = std::find(host.batches.begin(), host.batches.end(), control.parent) != host.batches.end();
  // Without a parent the window is a hidden one of its own, there to answer
  // questions.
  const DWORD style = control.parent ? WS_CHILD | WS_CLIPSIBLINGS | (held ? 0 : WS_VISIBLE) : WS_POPUP;
  // For a child window the menu argument carries the control's id.
  control.window = CreateWindowExA(0, kHostedControlClass, "", style, left, top, width, height, control.parent,
                                   reinterpret_cast<HMENU>(static_cast<intptr_t>(control.id)), nullptr, nullptr);
}

void DestroyVbxControlWindow(VbxControl &control) {
  // Destroying a parent window destroys its children as well, so the handle may already be dead
  // here.
  if (control.window && IsWindow(control.window)) DestroyWindow(control.window);
  control.window = nullptr;
}

// A form may be entered more than once; each entry needs a VBXEndForm of its own.
void VBXBeginForm(HWND form) { TheVbxHost().batches.push_back(form); }

void VBXEndForm(HWND form) {
  auto &batches = TheVbxHost().batches;
  // Takes out a single entry, so after two begins the first end still leaves the windows hidden.
  // An end without a begin shows nothing.
  auto found = std::find(batches.begin(), batches.end(), form);
  if (found == batches.end()) return;
  batches.erase(found);
  if (std::find(batches.begin(), batches.end(), form) != batches.end()) return;  // an outer batch holds on
  // Only direct children of the form are shown, and SW_SHOWNA does so without activating them.
  for (auto &[handle, control] : TheVbxHost().controls)
    if (control->window && GetParent(control->window) == form) ShowWindow(control->window, SW_SHOWNA);
}

void VBXSetMode(int mode) {
  if (mode == VBX_MODE_DESIGN || mode == VBX_MODE_RUN) TheVbxHost().mode = mode;
}

HCTL VBXAllocControl(LPCSTR className) {
  return FindVbxClass(className) ? VBXCreate(nullptr, -1, 0, className, 0, 0, 0, 0, 0, 0, nullptr) : nullptr;
}

HWND VBXGetHwnd(HCTL control) {
  VbxControl *c = LiveVbxControl(control);
  return c ? c->window : nullptr;
}

int VBXGetPropByName(HCTL control, LPCSTR name, VBXVALUE *value) {
  VbxControl *c = LiveVbxControl(control);
  if (!c || !name) return -1;
  // The index in the model's table is the property number VBXGetProp expects; the first matching
  // name wins.
  for (int i = 0; i < c->cls->model->propCount; ++i)
    if (strcasecmp(c->cls->model->props[i].name, name) == 0) return VBXGetProp(control, i, value);
  return -1;
}

BOOL VBXGetEventInfoParamsBuf(LPEVENTINFO info, LPSTR buffer, int size) {
  if (!info || !info->parameters || !buffer || size <= 0) return FALSE;
  std::snprintf(buffer, static_cast<size_t>(size), "%s", info->parameters);
  return TRUE;
}

int VBXMethodAddItem(HCTL control, LPCSTR item, int index) {
  // The item travels as its address, so the text must stay in place until the method procedure
  // returns.
  return CallMethod(control, VBX_METHOD_ADD_ITEM, reinterpret_cast<VBXVALUE>(item), index);
}
int VBXMethodDrag(HCTL control, int action) { return CallMethod(control, VBX_METHOD_DRAG, action, 0); }
int VBXMethodRefresh(HCTL control) {
  VbxControl *c = LiveVbxControl(control);
  // The repaint is requested whether or not the class has a method procedure, so it can happen
  // even when the answer is -1.
  if (c && c->window) InvalidateRect(c->window, nullptr, TRUE);
  return CallMethod(control, VBX_METHOD_REFRESH, 0, 0);
}
int VBXMethodRemoveItem(HCTL control, int index) { return CallMethod(control, VBX_METHOD_REMOVE_ITEM, index, 0); }

int VBXTwp2PixX(int twips) { return Scale(twips, kVbxPixelsPerInch, kVbxTwipsPerInch); }
int VBXTwp2PixY(int twips) { return Scale(twips, kVbxPixelsPerInch, kVbxTwipsPerInch); }
int VBXPix2TwpX(int pixels) { return Scale(pixels, kVbxTwipsPerInch, kVbxPixelsPerInch); }
int VBXPix2TwpY(int pixels) { return Scale(pixels, kVbxTwipsPerInch, kVbxPixelsPerInch); }

HWND VBXInitProp(HCTL control, int property, HWND listBox) {
  VbxControl *c = LiveVbxControl(control);
  if (!c || !listBox || property < 0 || property >= c->cls->model->propCount) return nullptr;
  const VBXPROPINFO &info = c->cls->model->props[property];
  auto add = [&](const char *text) { SendMessageA(listBox, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text)); };
  if (info.type == VBX_TYPE_LOGICAL) {
    add("False");
    add("True");
  } else if (info.type == VBX_TYPE_ENUM) {
    // The maximum is itself a value: an enumMax of 3 adds "0" to "3", four lines. Lines already in
    // the list box are not removed first.
    for (int value = 0; value <= info.enumMax; ++value) add(std::to_string(value).c_str());
  } else {
    return nullptr;
  }
  return listBox;
}

HMODULE VBXGetClassLib(HVBXCLASS cls) { return cls ? cls->library : nullptr; }

int VBXGetModelBmpId(LPMODEL model) { return model ? model->bitmapId : 0; }

void VBXSetExtensionProc(VBXEXTENSIONPROC procedure) { TheVbxHost().extension = procedure; }
