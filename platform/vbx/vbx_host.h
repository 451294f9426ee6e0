// The VBX host: the library through which form controls reach VBX controls.
// It loads control libraries (shared objects, see vbx_library.h) through
// LoadLibraryA, lists their classes, makes controls of them, keeps each
// control's property values, answers the model, property and event calls
// that the object model makes, and reports a control's events to the window
// the control was made under (message 864 with the report record). Pictures
// are kept by the host until it ends.
#pragma once

#include "platform/vbx/vbx_library.h"
#include "platform/win32/gdi/gdi_types.h"
#include "platform/win32/types.h"
#include "platform/win32/user/user_types.h"

#include <cstddef>

typedef struct VbxClass *HVBXCLASS;  // a class of a loaded library (the "class value")
typedef const VBXMODEL *LPMODEL;
typedef const VBXPROPINFO *LPPROPINFO;
typedef const VBXEVENTINFO *LPEVENTINFO;
typedef const struct VbxString *HSZ;  // a text the host keeps
typedef struct VbxPicture *HPIC;

// The message a control's parent window gets for each event, lParam the
// address of the report.
constexpr UINT VBX_EVENT_MESSAGE = 864;
struct VBXEVENTREPORT {
  HCTL control;
  int32_t id;          // the control's id, as given to VBXCreate
  int16_t event;
  int16_t argCount;
  void *const *args;   // argCount addresses, the last argument's first
};

// Picture kinds.
enum : uint8_t { VBX_PIC_NONE = 0, VBX_PIC_BITMAP = 1, VBX_PIC_METAFILE = 2, VBX_PIC_ICON = 3 };
struct VBXPICTURE {
  uint8_t type;
  HBITMAP bitmap;
  HPALETTE palette;
};

// ---- Libraries, classes and controls ----
// Loads a control library and adds its classes; the module, or null (with
// the loader's last error) when it cannot be loaded or exports no models.
HMODULE VBXLoadVBX(LPCSTR fileName);
HVBXCLASS VBXGetFirstClass();
HVBXCLASS VBXGetNextClass(HVBXCLASS cls);
BOOL VBXGetClassNameBuf(HVBXCLASS cls, LPSTR buffer, int size);
// A control of the class named (any case) under `parent`, which gets its
// events; `id` comes back in every report. Its standard properties 5 to 8
// (left, top, width, height) take the rectangle. Saved state (`formFile`)
// is not kept by this host: a control asked to start from one is not made.
HCTL VBXCreate(HWND parent, int id, int reserved, LPCSTR className, int style, int exStyle, int left, int top,
               int width, int height, void *formFile);
void VBXDestroyControl(HCTL control);
// Destroys every control and picture and unloads the libraries.
void VBXTermHost32();

// ---- Models ----
LPMODEL VBXGetClassModel(HVBXCLASS cls);
int VBXGetClassNumProps(HVBXCLASS cls);
int VBXGetClassNumEvents(HVBXCLASS cls);
LPPROPINFO VBXGetModelPropInfo(LPMODEL model, int property);
uint32_t VBXGetPropInfoFlags(LPPROPINFO info);
// The name, cut to size - 1 characters; FALSE for no information.
BOOL VBXGetPropInfoNameBuf(LPPROPINFO info, LPSTR buffer, int size);
int VBXGetModelStdPropIndex(LPMODEL model, int property);
LPEVENTINFO VBXGetModelEventInfo(LPMODEL model, int event);
BOOL VBXGetEventInfoNameBuf(LPEVENTINFO info, LPSTR buffer, int size);
int VBXGetModelStdEventIndex(LPMODEL model, int event);

// ---- A control's properties and events ----
// -1 for a property the control's model does not have.
int VBXGetPropType(HCTL control, int property);
// 0 on success; a text property gives a host string that stays valid until
// the property changes.
int VBXGetProp(HCTL control, int property, VBXVALUE *value);
// 0 on success; a text is copied. An enumerated value above the property's
// maximum, or a value for an array property, is refused.
int VBXSetProp(HCTL control, int property, VBXVALUE value);
LPPROPINFO VBXGetPropInfo(HCTL control, int property);
// `count` elements of an array property from `element` on; elements never
// written read as 0 (an empty text).
int VBXGetArrayProp(HCTL control, int property, int element, int count, VBXVALUE *values);
int VBXSetArrayProp(HCTL control, int property, int element, int count, const VBXVALUE *values);
// Copies a host string (cut to size - 1 characters); FALSE for no string.
BOOL VBXGetCStringBuf(HSZ text, LPSTR buffer, int size);
// The control's property of that standard index, -1 when it has none.
int VBXGetStdPropIndex(HCTL control, int standardIndex);
uint32_t VBXGetPropFlags(HCTL control, int property);
BOOL VBXGetPropNameBuf(HCTL control, int property, LPSTR buffer, int size);
LPEVENTINFO VBXGetEventInfo(HCTL control, int event);
// Opens the library's help at the member's key (kind 1 a property, 2 an
// event); FALSE when the library or the member has none.
BOOL VBXHelp(HCTL control, int kind, int index);

// ---- Pictures ----
// Takes the record's bitmap and palette over; 0 when the record has no
// picture to keep.
HPIC VBXCreatePicture(const VBXPICTURE *record);
// Fills the record; FALSE for no picture.
BOOL VBXGetPicture(HPIC picture, VBXPICTURE *record);
// Reads a picture file (a Windows bitmap) into the record; 0 on success.
int VBXGetPicFromFile(VBXPICTURE *record, LPCSTR fileName);
