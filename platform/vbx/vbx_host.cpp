// The host's libraries, classes and controls, and the model, property and
// event calls over them. A control keeps one value per property of its
// model (texts and array elements as host strings of its own); handles of
// destroyed controls are recognised and refused rather than followed.
#include "platform/vbx/vbx_host.h"

#include "platform/vbx/vbx_host_state.h"
#include "platform/vbx/vbx_pictures.h"
#include "platform/win32/kernel/last_error.h"
#include "platform/win32/kernel/module.h"
#include "platform/win32/user/win_help.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_procedure.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

VbxHostState &TheVbxHost() {
  static VbxHostState host;
  return host;
}

// Looks the handle up as a map key without following it, so a null handle or one already destroyed
// gives null. The functions that take an HCTL go through this or the same map search before
// touching the control.
VbxControl *LiveVbxControl(HCTL control) {
  auto found = TheVbxHost().controls.find(control);
  return found == TheVbxHost().controls.end() ? nullptr : found->second.get();
}

namespace {

// Accepts the null that LiveVbxControl may return, so callers can chain the two and test only this
// result. Valid indexes run from 0 to propCount - 1.
const VBXPROPINFO *PropertyOf(const VbxControl *c, int property) {
  if (!c || property < 0 || property >= c->cls->model->propCount) return nullptr;
  return &c->cls->model->props[property];
}

// Text that does not fit is cut and still ends in a zero byte: "Caption" with size 4 arrives as
// "Cap". The result is TRUE then too, so it does not tell the caller about the cut.
BOOL CopyText(const char *text, LPSTR buffer, int size) {
  if (!text || !buffer || size <= 0) return FALSE;
  std::snprintf(buffer, static_cast<size_t>(size), "%s", text);
  return TRUE;
}

// Called after the new value is stored, so a procedure that reads the property back sees it. A
// procedure that sets a property in response is entered again from within this call.
void TellModel(HCTL control, VbxControl *c, int property) {
  if (c->cls->model->procedure) c->cls->model->procedure(control, VBX_MSG_PROPERTY_SET, property);
}

// Libraries raise events through this service. It drops the event without a word when the handle
// is dead, the control was made in design mode, the index is outside the model or there is no
// window to tell.
void ReportEvent(HCTL control, int event, int argCount, void *const *args) {
  VbxControl *c = LiveVbxControl(control);
  if (!c || c->design || event < 0 || event >= c->cls->model->eventCount || argCount < 0) return;
  // A control moved under another window reports to that one.
  HWND target = c->window ? GetParent(c->window) : c->parent;
  if (!target) return;
  // The report lists the arguments last first, as they were pushed.
  std::vector<void *> reversed(std::make_reverse_iterator(args + argCount), std::make_reverse_iterator(args));
  VBXEVENTREPORT report{control, c->id, static_cast<int16_t>(event), static_cast<int16_t>(argCount),
                        reversed.data()};
  // SendMessageA returns only after the receiver has handled the message, which is why the report
  // and its argument list can live on this stack frame. The receiver must not keep their
  // addresses. The control is not touched afterwards, as the handler may have destroyed it.
  SendMessageA(target, VBX_EVENT_MESSAGE, 0, reinterpret_cast<LPARAM>(&report));
}

int GetPropService(HCTL control, int property, VBXVALUE *value) { return VBXGetProp(control, property, value); }

int SetPropService(HCTL control, int property, VBXVALUE value) { return VBXSetProp(control, property, value); }

// Without an installed extension the answer is -1, the same value the property calls give for
// failure.
intptr_t DataRequestService(HCTL control, int code, void *block) {
  VBXEXTENSIONPROC extension = TheVbxHost().extension;
  return extension ? extension(control, 0, code, 0, block, 0, 0) : -1;
}

// Libraries receive the address of this table and may hold on to it, as the test data control
// does, so it needs static storage.
const VBXHOSTSERVICES services = {ReportEvent, GetPropService, SetPropService, DataRequestService};

}  // namespace

// ---- Libraries, classes and controls ----

HMODULE VBXLoadVBX(LPCSTR fileName) {
  HMODULE module = LoadLibraryA(fileName);
  if (!module) return nullptr;
  VbxHostState &host = TheVbxHost();
  // LoadLibraryA counts each load. Giving the extra count back here lets a single VBXUnloadVBX
  // release the library however often it was loaded.
  for (HMODULE loaded : host.libraries)
    if (loaded == module) {
      FreeLibrary(module);  // the host holds it once
      return module;
    }
  auto listModels = reinterpret_cast<VBXLIBRARYMODELS>(GetProcAddress(module, VBX_LIBRARY_EXPORT));
  int count = 0;
  const VBXMODEL *const *models = listModels ? listModels(&services, &count) : nullptr;
  if (!models) {
    FreeLibrary(module);
    // Set after FreeLibrary, which may change the last error itself.
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  host.libraries.push_back(module);
  // Classes are appended in load order, which the class walk and FindVbxClass both rely on. Null
  // entries in the library's list are skipped.
  for (int i = 0; i < count; ++i)
    if (models[i]) host.classes.push_back(std::make_unique<VbxClass>(VbxClass{models[i], module}));
  return module;
}

HVBXCLASS VBXGetFirstClass() { return TheVbxHost().classes.empty() ? nullptr : TheVbxHost().classes.front().get(); }

// Compares addresses without following cls, so an unknown class ends the walk just as the last one
// does. Writing i + 1 < size() keeps an empty list from wrapping below zero.
HVBXCLASS VBXGetNextClass(HVBXCLASS cls) {
  auto &classes = TheVbxHost().classes;
  for (size_t i = 0; i + 1 < classes.size(); ++i)
    if (classes[i].get() == cls) return classes[i + 1].get();
  return nullptr;
}

BOOL VBXGetClassNameBuf(HVBXCLASS cls, LPSTR buffer, int size) {
  return cls ? CopyText(cls->model->className, buffer, size) : FALSE;
}

VbxClass *FindVbxClass(LPCSTR className) {
  VbxClass *cls = nullptr;
  // The loop does not stop at a match, so when two libraries define the same name, ignoring case,
  // the one loaded last wins.
  for (auto &candidate : TheVbxHost().classes)
    if (className && strcasecmp(candidate->model->className, className) == 0) cls = candidate.get();
  return cls;
}

HCTL VBXCreate(HWND parent, int id, int, LPCSTR className, int, int, int left, int top, int width, int height,
               void *formFile) {
  VbxClass *cls = FindVbxClass(className);
  if (!cls) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  // A form file is optional, but a handle that is given and not live is an error instead of being
  // treated as absent.
  const VbxFormFile *saved = formFile ? LiveFormFile(formFile) : nullptr;
  if (formFile && !saved) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  auto made = std::make_unique<VbxControl>();
  made->cls = cls;
  made->parent = parent;
  made->id = id;
  // Taken from the host's mode at this moment; ReportEvent later consults the control's own flag,
  // not the mode.
  made->design = TheVbxHost().mode == VBX_MODE_DESIGN;
  made->values.resize(cls->model->propCount);
  // A control shows until told otherwise.
  for (int i = 0; i < cls->model->propCount; ++i)
    if (cls->model->props[i].type == VBX_TYPE_LOGICAL && strcasecmp(cls->model->props[i].name, "Visible") == 0)
      made->values[static_cast<size_t>(i)].scalar = -1;
  // Saved values come after the "Visible" default so that they can replace it. On failure the
  // unique_ptr frees the half-made control, which is not yet in the map.
  if (saved && !LoadVbxValues(*made, saved->bytes)) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  const int rectangle[] = {left, top, width, height};
  for (int i = 0; i < cls->model->propCount; ++i) {
    const int standard = cls->model->props[i].standardIndex;
    // Standard indexes 5 to 8 stand for left, top, width and height in the order of the array:
    // index 7 takes rectangle[2], the width. This runs after the saved values, so the caller's
    // rectangle overrides a stored one. The values are written directly, without telling the
    // model.
    if (standard >= 5 && standard <= 8) made->values[i].scalar = rectangle[standard - 5];
  }
  MakeVbxControlWindow(*made, left, top, width, height);
  // The handle is the control's own address and must be read before the move empties the pointer.
  HCTL handle = made.get();
  TheVbxHost().controls[handle] = std::move(made);
  return handle;
}

// An unknown or already destroyed handle is ignored. The window goes first because its removal
// still needs the control object.
void VBXDestroyControl(HCTL control) {
  VbxHostState &host = TheVbxHost();
  auto found = host.controls.find(control);
  if (found == host.controls.end()) return;
  DestroyVbxControlWindow(*found->second);
  host.controls.erase(found);
}

void VBXUnloadVBX(HMODULE library) {
  VbxHostState &host = TheVbxHost();
  auto held = std::find(host.libraries.begin(), host.libraries.end(), library);
  if (held == host.libraries.end()) return;
  // Controls point to their class, and classes to models inside the library's memory, so the order
  // is controls, classes, then the module. Erasing returns the next iterator, which is why only
  // the other branch advances.
  for (auto it = host.controls.begin(); it != host.controls.end();) {
    if (it->second->cls->library == library) {
      DestroyVbxControlWindow(*it->second);
      it = host.controls.erase(it);
    } else {
      ++it;
    }
  }
  std::erase_if(host.classes, [&](const auto &cls) { return cls->library == library; });
  host.libraries.erase(held);
  FreeLibrary(library);
}

void VBXTermHost32() {
  VbxHostState &host = TheVbxHost();
  // Windows are destroyed while their controls and classes still exist; the libraries, which hold
  // the models and procedures, are freed after all of these are gone.
  for (auto &[handle, control] : host.controls) DestroyVbxControlWindow(*control);
  host.controls.clear();
  host.classes.clear();
  FreeAllPictures();
  FreeAllVbxFormFilesAndStrings();
  for (HMODULE module : host.libraries) FreeLibrary(module);
  host.libraries.clear();
  host.batches.clear();
  host.mode = VBX_MODE_RUN;
}

// ---- Models ----

LPMODEL VBXGetClassModel(HVBXCLASS cls) { return cls ? cls->model : nullptr; }

// Only null is checked: the class must be one the host still holds, not one whose library has been
// unloaded.
int VBXGetClassNumProps(HVBXCLASS cls) { return cls ? cls->model->propCount : 0; }

int VBXGetClassNumEvents(HVBXCLASS cls) { return cls ? cls->model->eventCount : 0; }

LPPROPINFO VBXGetModelPropInfo(LPMODEL model, int property) {
  return model && property >= 0 && property < model->propCount ? &model->props[property] : nullptr;
}

uint32_t VBXGetPropInfoFlags(LPPROPINFO info) { return info ? info->flags : 0; }

BOOL VBXGetPropInfoNameBuf(LPPROPINFO info, LPSTR buffer, int size) {
  return info ? CopyText(info->name, buffer, size) : FALSE;
}

// An index outside the model gives VBX_NOT_STANDARD, the same answer as a property that has no
// standard index.
int VBXGetModelStdPropIndex(LPMODEL model, int property) {
  LPPROPINFO info = VBXGetModelPropInfo(model, property);
  return info ? info->standardIndex : VBX_NOT_STANDARD;
}

LPEVENTINFO VBXGetModelEventInfo(LPMODEL model, int event) {
  return model && event >= 0 && event < model->eventCount ? &model->events[event] : nullptr;
}

BOOL VBXGetEventInfoNameBuf(LPEVENTINFO info, LPSTR buffer, int size) {
  return info ? CopyText(info->name, buffer, size) : FALSE;
}

int VBXGetModelStdEventIndex(LPMODEL model, int event) {
  LPEVENTINFO info = VBXGetModelEventInfo(model, event);
  return info ? info->standardIndex : VBX_NOT_STANDARD;
}

// ---- A control's properties and events ----

int VBXGetPropType(HCTL control, int property) {
  const VBXPROPINFO *info = PropertyOf(LiveVbxControl(control), property);
  return info ? info->type : -1;
}

int VBXGetProp(HCTL control, int property, VBXVALUE *value) {
  VbxControl *c = LiveVbxControl(control);
  const VBXPROPINFO *info = PropertyOf(c, property);
  // Array properties are refused here and go through VBXGetArrayProp.
  if (!info || !value || (info->flags & VBX_PROP_ARRAY)) return -1;
  // For a text property the caller gets the address of the control's own host string, not a copy:
  // it shows later changes and lasts no longer than the control. VBXSetProp expects a plain
  // character pointer instead, so a text value read here cannot be passed straight back.
  VbxControl::Value &held = c->values[property];
  *value = info->type == VBX_TYPE_TEXT ? reinterpret_cast<VBXVALUE>(&held.text) : held.scalar;
  return 0;
}

int VBXSetProp(HCTL control, int property, VBXVALUE value) {
  VbxControl *c = LiveVbxControl(control);
  const VBXPROPINFO *info = PropertyOf(c, property);
  if (!info || (info->flags & VBX_PROP_ARRAY)) return -1;
  // The upper bound is included: with enumMax 2 the values 0, 1 and 2 pass, while -1 and 3 fail
  // and leave the old value.
  if (info->type == VBX_TYPE_ENUM && (value < 0 || value > info->enumMax)) return -1;
  VbxControl::Value &held = c->values[property];
  // The characters are copied, so the caller's buffer may go away after the call; null stores an
  // empty text.
  if (info->type == VBX_TYPE_TEXT)
    held.text.text = value ? reinterpret_cast<const char *>(value) : "";
  else
    held.scalar = value;
  // The model is told even when the value is unchanged. Nothing of the control is used after this,
  // since the procedure may act on it.
  TellModel(control, c, property);
  return 0;
}

LPPROPINFO VBXGetPropInfo(HCTL control, int property) { return PropertyOf(LiveVbxControl(control), property); }

int VBXGetArrayProp(HCTL control, int property, int element, int count, VBXVALUE *values) {
  VbxControl *c = LiveVbxControl(control);
  const VBXPROPINFO *info = PropertyOf(c, property);
  // The last usable element is kVbxMaxArrayElement: starting there, a count of 1 passes and 2
  // fails. A count of 0 succeeds without touching values.
  if (!info || !(info->flags & VBX_PROP_ARRAY) || element < 0 || count < 0 || element + count > kVbxMaxArrayElement + 1)
    return -1;
  VbxControl::Value &held = c->values[property];
  for (int k = 0; k < count; ++k) {
    if (info->type == VBX_TYPE_TEXT) {
      values[k] = reinterpret_cast<VBXVALUE>(&held.textElements[element + k]);
    } else {
      // Uses find instead of [] so that reading an element never set gives 0 without adding it to
      // the map.
      auto found = held.elements.find(element + k);
      values[k] = found == held.elements.end() ? 0 : found->second;
    }
  }
  return 0;
}

int VBXSetArrayProp(HCTL control, int property, int element, int count, const VBXVALUE *values) {
  VbxControl *c = LiveVbxControl(control);
  const VBXPROPINFO *info = PropertyOf(c, property);
  if (!info || !(info->flags & VBX_PROP_ARRAY) || element < 0 || count < 0 || element + count > kVbxMaxArrayElement + 1)
    return -1;
  VbxControl::Value &held = c->values[property];
  for (int k = 0; k < count; ++k) {
    if (info->type == VBX_TYPE_TEXT)
      held.textElements[element + k].text = values[k] ? reinterpret_cast<const char *>(values[k]) : "";
    else
      held.elements[element + k] = values[k];
  }
  // One notice covers the whole run and names only the property, not the elements; it is sent for
  // a count of 0 as well.
  TellModel(control, c, property);
  return 0;
}

BOOL VBXGetCStringBuf(HSZ text, LPSTR buffer, int size) { return text ? CopyText(text->text.c_str(), buffer, size) : FALSE; }

// The reverse of VBXGetModelStdPropIndex: from a standard index to the position in this control's
// model. The first match counts, and -1 means a dead handle or no such property.
int VBXGetStdPropIndex(HCTL control, int standardIndex) {
  VbxControl *c = LiveVbxControl(control);
  if (!c) return -1;
  for (int i = 0; i < c->cls->model->propCount; ++i)
    if (c->cls->model->props[i].standardIndex == standardIndex) return i;
  return -1;
}

// A result of 0 can mean a property without flags, a bad index or a dead handle; VBXGetPropInfo
// tells these apart by returning null.
uint32_t VBXGetPropFlags(HCTL control, int property) {
  const VBXPROPINFO *info = PropertyOf(LiveVbxControl(control), property);
  return info ? info->flags : 0;
}

BOOL VBXGetPropNameBuf(HCTL control, int property, LPSTR buffer, int size) {
  const VBXPROPINFO *info = PropertyOf(LiveVbxControl(control), property);
  return info ? CopyText(info->name, buffer, size) : FALSE;
}

LPEVENTINFO VBXGetEventInfo(HCTL control, int event) {
  VbxControl *c = LiveVbxControl(control);
  return c ? VBXGetModelEventInfo(c->cls->model, event) : nullptr;
}

BOOL VBXHelp(HCTL control, int kind, int index) {
  VbxControl *c = LiveVbxControl(control);
  if (!c || !c->cls->model->helpFile) return FALSE;
  const char *key = nullptr;
  // Kind 1 reads index as a property and kind 2 as an event. Another kind, an index outside the
  // model or an entry without a help key leaves key null, and help is not opened.
  if (kind == 1) {
    if (const VBXPROPINFO *info = PropertyOf(c, index)) key = info->helpKey;
  } else if (kind == 2) {
    if (LPEVENTINFO info = VBXGetModelEventInfo(c->cls->model, index)) key = info->helpKey;
  }
  if (!key) return FALSE;
  // WinHelpA takes the key's address as an integer, hence the cast.
  return WinHelpA(nullptr, c->cls->model->helpFile, HELP_PARTIALKEY, reinterpret_cast<ULONG_PTR>(key));
}
