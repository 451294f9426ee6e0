// The VBX host: the library through which form controls reach VBX controls.
// It is a shared library of its own ("VBXHOST.DLL" beside the program),
// loaded by name on the first call that needs it and bound by name
// (vbx_binding.h); the program calls the functions below through that
// binding. The host loads control libraries (shared objects, see
// vbx_library.h) through LoadLibraryA, lists their classes, makes controls of
// them, each with a window of its own under the window it was made under,
// keeps each control's property values (also as saved state, a "form file"),
// answers the model, property and event calls that the object model makes,
// and reports a control's events to the window the control was made under
// (message 864 with the report record). Pictures are kept by the host until
// it ends.
#pragma once

#include "platform/vbx/vbx_library.h"
#include "platform/win32/gdi/gdi_types.h"
#include "platform/win32/types.h"
#include "platform/win32/user/user_types.h"

#include <cstddef>

// The host library defines the entry points with C names that the binding
// looks up; everyone else sees the binding's forwarding functions.
#ifdef VBX_HOST_LIBRARY
#define VBX_ENTRY extern "C" __attribute__((visibility("default")))
#else
#define VBX_ENTRY
#endif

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
VBX_ENTRY HMODULE VBXLoadVBX(LPCSTR fileName);
VBX_ENTRY HVBXCLASS VBXGetFirstClass();
VBX_ENTRY HVBXCLASS VBXGetNextClass(HVBXCLASS cls);
VBX_ENTRY BOOL VBXGetClassNameBuf(HVBXCLASS cls, LPSTR buffer, int size);
// A control of the class named (any case) under `parent`, which gets its
// events; `id` comes back in every report and is its window's id. Its
// standard properties 5 to 8 (left, top, width, height) take the rectangle;
// with a form file (VBXSaveProperties) its saved values come back first.
// The control's window is a child of `parent` (without a parent, a hidden
// window of its own that reports to nobody). A logical property "Visible"
// starts true.
VBX_ENTRY HCTL VBXCreate(HWND parent, int id, int reserved, LPCSTR className, int style, int exStyle, int left, int top,
               int width, int height, void *formFile);
VBX_ENTRY void VBXDestroyControl(HCTL control);
// Destroys every control and picture and unloads the libraries.
VBX_ENTRY void VBXTermHost32();

// ---- Models ----
VBX_ENTRY LPMODEL VBXGetClassModel(HVBXCLASS cls);
VBX_ENTRY int VBXGetClassNumProps(HVBXCLASS cls);
VBX_ENTRY int VBXGetClassNumEvents(HVBXCLASS cls);
VBX_ENTRY LPPROPINFO VBXGetModelPropInfo(LPMODEL model, int property);
VBX_ENTRY uint32_t VBXGetPropInfoFlags(LPPROPINFO info);
// The name, cut to size - 1 characters; FALSE for no information.
VBX_ENTRY BOOL VBXGetPropInfoNameBuf(LPPROPINFO info, LPSTR buffer, int size);
VBX_ENTRY int VBXGetModelStdPropIndex(LPMODEL model, int property);
VBX_ENTRY LPEVENTINFO VBXGetModelEventInfo(LPMODEL model, int event);
VBX_ENTRY BOOL VBXGetEventInfoNameBuf(LPEVENTINFO info, LPSTR buffer, int size);
VBX_ENTRY int VBXGetModelStdEventIndex(LPMODEL model, int event);

// ---- A control's properties and events ----
// -1 for a property the control's model does not have.
VBX_ENTRY int VBXGetPropType(HCTL control, int property);
// 0 on success; a text property gives a host string that stays valid until
// the property changes.
VBX_ENTRY int VBXGetProp(HCTL control, int property, VBXVALUE *value);
// 0 on success; a text is copied. An enumerated value above the property's
// maximum, or a value for an array property, is refused.
VBX_ENTRY int VBXSetProp(HCTL control, int property, VBXVALUE value);
VBX_ENTRY LPPROPINFO VBXGetPropInfo(HCTL control, int property);
// `count` elements of an array property from `element` on; elements never
// written read as 0 (an empty text).
VBX_ENTRY int VBXGetArrayProp(HCTL control, int property, int element, int count, VBXVALUE *values);
VBX_ENTRY int VBXSetArrayProp(HCTL control, int property, int element, int count, const VBXVALUE *values);
// Copies a host string (cut to size - 1 characters); FALSE for no string.
VBX_ENTRY BOOL VBXGetCStringBuf(HSZ text, LPSTR buffer, int size);
// The control's property of that standard index, -1 when it has none.
VBX_ENTRY int VBXGetStdPropIndex(HCTL control, int standardIndex);
VBX_ENTRY uint32_t VBXGetPropFlags(HCTL control, int property);
VBX_ENTRY BOOL VBXGetPropNameBuf(HCTL control, int property, LPSTR buffer, int size);
VBX_ENTRY LPEVENTINFO VBXGetEventInfo(HCTL control, int event);
// Opens the library's help at the member's key (kind 1 a property, 2 an
// event); FALSE when the library or the member has none.
VBX_ENTRY BOOL VBXHelp(HCTL control, int kind, int index);

// ---- Forms, modes and a control's window ----
// Brackets around the making of a form's control windows: the windows of
// controls made under `form` meanwhile stay hidden until the batch ends.
VBX_ENTRY void VBXBeginForm(HWND form);
VBX_ENTRY void VBXEndForm(HWND form);
enum : int { VBX_MODE_DESIGN = 1, VBX_MODE_RUN = 2 };
// The mode of the controls made from now on; a control made in design mode
// reports no events. Run mode until told otherwise.
VBX_ENTRY void VBXSetMode(int mode);
// A control of the class named (any case) without a parent window, for
// questions asked before the real one exists (its window is hidden); null
// for an unknown class.
VBX_ENTRY HCTL VBXAllocControl(LPCSTR className);
// The control's window; null without one.
VBX_ENTRY HWND VBXGetHwnd(HCTL control);
// Messages a control's window answers: its default width in pixels (lParam
// the class's model), and whether the host decides its visibility (non-zero:
// by its "visible" property).
constexpr UINT VBX_DEFAULT_WIDTH_MESSAGE = 4131;
constexpr UINT VBX_VISIBILITY_MESSAGE = 4096;
// The program's notices to its data control (lParam 74): a record move
// ended, or begins; the class's procedure hears of them.
constexpr UINT VBX_DATA_NOTICE_ENDED = 1027;
constexpr UINT VBX_DATA_NOTICE_BEGINS = 1028;
// The property named (any case) into `value`; 0 on success.
VBX_ENTRY int VBXGetPropByName(HCTL control, LPCSTR name, VBXVALUE *value);
// Help text: the event's parameter declarations, comma-separated, cut to
// size - 1 characters; FALSE for no information.
VBX_ENTRY BOOL VBXGetEventInfoParamsBuf(LPEVENTINFO info, LPSTR buffer, int size);

// ---- Methods (the class's method procedure answers; -1 without one) ----
VBX_ENTRY int VBXMethodAddItem(HCTL control, LPCSTR item, int index);
VBX_ENTRY int VBXMethodDrag(HCTL control, int action);
VBX_ENTRY int VBXMethodRefresh(HCTL control);
VBX_ENTRY int VBXMethodRemoveItem(HCTL control, int index);

// ---- Units: twips (1440 to the inch) and pixels at 96 to the inch ----
VBX_ENTRY int VBXTwp2PixX(int twips);
VBX_ENTRY int VBXTwp2PixY(int twips);
VBX_ENTRY int VBXPix2TwpX(int pixels);
VBX_ENTRY int VBXPix2TwpY(int pixels);

// ---- Saved state: form files ----
// A form file is a block of bytes with a read position; the host reads a
// control's saved values from one (VBXCreate) and writes them into one.
typedef struct VbxFormFile *HFORMFILE;
// A form file holding a copy of the data; null for a negative length.
VBX_ENTRY HFORMFILE VBXCreateFormFile(int32_t length, const void *data);
VBX_ENTRY void VBXDeleteFormFile(HFORMFILE formFile);
// The control's property values as a new form file (empty when nothing but
// its name and rectangle is set); null for no control.
VBX_ENTRY HFORMFILE VBXSaveProperties(HCTL control);
VBX_ENTRY int32_t VBXGetFormFileLength(HFORMFILE formFile);
// Up to `count` bytes from the read position on; the bytes read.
VBX_ENTRY int32_t VBXReadFormFile(HFORMFILE formFile, void *buffer, int32_t count);
// FALSE for a position outside the data.
VBX_ENTRY BOOL VBXSeekFormFile(HFORMFILE formFile, int32_t position);

// ---- Property editing ----
// Fills the list box with property n's values (an enumeration's numbers,
// a logical's False and True) and answers the list box; null when the
// property has no values to list and no editor.
VBX_ENTRY HWND VBXInitProp(HCTL control, int property, HWND listBox);

// ---- Host strings (kept until the host ends) ----
VBX_ENTRY HSZ VBXCreateCString(int reserved, LPCSTR text);
// A string of `length` bytes, which may hold NULs.
VBX_ENTRY HSZ VBXCreateBasicString(LPCSTR text, int length);
VBX_ENTRY int VBXGetBasicStringLength(HSZ text);
// Copies the bytes and a NUL; FALSE for no string or one longer than
// size - 1 bytes.
VBX_ENTRY BOOL VBXGetBasicStringBuf(HSZ text, LPSTR buffer, int size);

// ---- Libraries ----
// The library that holds the class, and the id of the class's palette
// bitmap in it (0 for none).
VBX_ENTRY HMODULE VBXGetClassLib(HVBXCLASS cls);
VBX_ENTRY int VBXGetModelBmpId(LPMODEL model);
// Destroys the library's controls, forgets its classes and unloads it.
VBX_ENTRY void VBXUnloadVBX(HMODULE library);

// ---- The program's data callback ----
// What a data-aware control asks of the program (the current table's
// fields and record pointer): the control, an unused word, the request
// code, an unused word, the request block, two unused words; the answer.
// The answer is as wide as a pointer: one request answers a window.
typedef intptr_t (*VBXEXTENSIONPROC)(HCTL control, int32_t, int32_t code, int32_t, void *block, int32_t, int32_t);
VBX_ENTRY void VBXSetExtensionProc(VBXEXTENSIONPROC procedure);

// ---- Pictures ----
// Takes the record's bitmap and palette over; 0 when the record has no
// picture to keep.
VBX_ENTRY HPIC VBXCreatePicture(const VBXPICTURE *record);
// Fills the record; FALSE for no picture.
VBX_ENTRY BOOL VBXGetPicture(HPIC picture, VBXPICTURE *record);
// Reads a picture file (a Windows bitmap) into the record; 0 on success.
VBX_ENTRY int VBXGetPicFromFile(VBXPICTURE *record, LPCSTR fileName);
