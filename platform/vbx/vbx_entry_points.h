// The host's entry points in table order. Each line: the result, the name,
// the parameters and the arguments of the forwarding call; entry points
// that nothing here calls have no forwarding call (VBX_ENTRY_NAME only).
#pragma once

// The user supplies X and N and expands the list once per purpose: enumerators, names, forwarding
// functions. Parameters and arguments stand in parentheses so that their commas do not split a row
// into more macro arguments. A row's position is its index, which VbxEntryPointName exposes and
// the binding test checks (70 rows, VBXInitHost32 at 0, VBXGetBasicStringBuf at 69), while
// addresses are found by name. Each row but the last ends in a backslash, so a row added at the
// end needs one on the row before it. A // comment between rows would swallow the rest, since
// lines are joined before comments are removed.
#define VBX_ENTRY_POINTS(X, N)                                                                                   \
  N(VBXInitHost32)                                                                                               \
  X(void, VBXTermHost32, (), ())                                                                                 \
  X(void, VBXBeginForm, (HWND form), (form))                                                                     \
  X(void, VBXEndForm, (HWND form), (form))                                                                       \
  X(uint32_t, VBXGetPropFlags, (HCTL c, int p), (c, p))                                                          \
  X(LPPROPINFO, VBXGetPropInfo, (HCTL c, int p), (c, p))                                                         \
  X(int, VBXGetProp, (HCTL c, int p, VBXVALUE *v), (c, p, v))                                                    \
  X(int, VBXGetPropByName, (HCTL c, LPCSTR n, VBXVALUE *v), (c, n, v))                                           \
  N(VBXGetPropName)                                                                                              \
  X(int, VBXGetPropType, (HCTL c, int p), (c, p))                                                                \
  X(int, VBXSetProp, (HCTL c, int p, VBXVALUE v), (c, p, v))                                                     \
  N(VBXGetEventName)                                                                                             \
  X(int, VBXMethodAddItem, (HCTL c, LPCSTR item, int index), (c, item, index))                                   \
  X(int, VBXMethodDrag, (HCTL c, int action), (c, action))                                                       \
  X(int, VBXMethodRefresh, (HCTL c), (c))                                                                        \
  X(int, VBXMethodRemoveItem, (HCTL c, int index), (c, index))                                                   \
  N(VBXGetBasicStringPtr)                                                                                        \
  X(int, VBXGetBasicStringLength, (HSZ s), (s))                                                                  \
  X(int, VBXTwp2PixY, (int t), (t))                                                                              \
  X(int, VBXTwp2PixX, (int t), (t))                                                                              \
  X(int, VBXPix2TwpY, (int p), (p))                                                                              \
  X(int, VBXPix2TwpX, (int p), (p))                                                                              \
  X(HPIC, VBXCreatePicture, (const VBXPICTURE *r), (r))                                                          \
  X(BOOL, VBXGetPicture, (HPIC p, VBXPICTURE *r), (p, r))                                                        \
  X(HFORMFILE, VBXCreateFormFile, (int32_t n, const void *d), (n, d))                                            \
  X(void, VBXDeleteFormFile, (HFORMFILE f), (f))                                                                 \
  X(void, VBXSetMode, (int m), (m))                                                                              \
  X(HCTL, VBXAllocControl, (LPCSTR n), (n))                                                                      \
  X(void, VBXDestroyControl, (HCTL c), (c))                                                                      \
  X(LPEVENTINFO, VBXGetEventInfo, (HCTL c, int e), (c, e))                                                       \
  X(int, VBXGetPicFromFile, (VBXPICTURE * r, LPCSTR f), (r, f))                                                  \
  X(HFORMFILE, VBXSaveProperties, (HCTL c), (c))                                                                 \
  X(int32_t, VBXGetFormFileLength, (HFORMFILE f), (f))                                                           \
  X(HWND, VBXInitProp, (HCTL c, int p, HWND l), (c, p, l))                                                       \
  N(VBXSetDialogParent)                                                                                          \
  X(HMODULE, VBXLoadVBX, (LPCSTR f), (f))                                                                        \
  X(void, VBXUnloadVBX, (HMODULE m), (m))                                                                        \
  X(BOOL, VBXGetCStringBuf, (HSZ s, LPSTR b, int n), (s, b, n))                                                  \
  X(LPPROPINFO, VBXGetModelPropInfo, (LPMODEL m, int p), (m, p))                                                 \
  X(LPEVENTINFO, VBXGetModelEventInfo, (LPMODEL m, int e), (m, e))                                               \
  X(int, VBXGetModelBmpId, (LPMODEL m), (m))                                                                     \
  X(int, VBXGetModelStdPropIndex, (LPMODEL m, int p), (m, p))                                                    \
  X(int, VBXGetModelStdEventIndex, (LPMODEL m, int e), (m, e))                                                   \
  X(uint32_t, VBXGetPropInfoFlags, (LPPROPINFO i), (i))                                                          \
  X(HWND, VBXGetHwnd, (HCTL c), (c))                                                                             \
  X(HCTL, VBXCreate,                                                                                             \
    (HWND p, int id, int r, LPCSTR n, int s, int x, int l, int t, int w, int h, void *f),                        \
    (p, id, r, n, s, x, l, t, w, h, f))                                                                          \
  X(BOOL, VBXHelp, (HCTL c, int k, int i), (c, k, i))                                                            \
  X(int32_t, VBXReadFormFile, (HFORMFILE f, void *b, int32_t n), (f, b, n))                                      \
  X(BOOL, VBXSeekFormFile, (HFORMFILE f, int32_t p), (f, p))                                                     \
  X(BOOL, VBXGetEventInfoParamsBuf, (LPEVENTINFO i, LPSTR b, int n), (i, b, n))                                  \
  X(HVBXCLASS, VBXGetFirstClass, (), ())                                                                         \
  X(HVBXCLASS, VBXGetNextClass, (HVBXCLASS c), (c))                                                              \
  X(int, VBXSetArrayProp, (HCTL c, int p, int e, int n, const VBXVALUE *v), (c, p, e, n, v))                     \
  X(int, VBXGetArrayProp, (HCTL c, int p, int e, int n, VBXVALUE *v), (c, p, e, n, v))                           \
  X(BOOL, VBXGetPropInfoNameBuf, (LPPROPINFO i, LPSTR b, int n), (i, b, n))                                      \
  X(BOOL, VBXGetEventInfoNameBuf, (LPEVENTINFO i, LPSTR b, int n), (i, b, n))                                    \
  X(int, VBXGetStdPropIndex, (HCTL c, int s), (c, s))                                                            \
  X(BOOL, VBXGetPropNameBuf, (HCTL c, int p, LPSTR b, int n), (c, p, b, n))                                      \
  N(VBXGetPropInfoEnumListBuf)                                                                                   \
  N(VBXGetVbxFileBuf)                                                                                            \
  N(VBXGetVbxLib)                                                                                                \
  X(HMODULE, VBXGetClassLib, (HVBXCLASS c), (c))                                                                 \
  X(LPMODEL, VBXGetClassModel, (HVBXCLASS c), (c))                                                               \
  X(BOOL, VBXGetClassNameBuf, (HVBXCLASS c, LPSTR b, int n), (c, b, n))                                          \
  X(int, VBXGetClassNumProps, (HVBXCLASS c), (c))                                                                \
  X(int, VBXGetClassNumEvents, (HVBXCLASS c), (c))                                                               \
  X(void, VBXSetExtensionProc, (VBXEXTENSIONPROC p), (p))                                                        \
  X(HSZ, VBXCreateCString, (int r, LPCSTR t), (r, t))                                                            \
  X(HSZ, VBXCreateBasicString, (LPCSTR t, int n), (t, n))                                                        \
  X(BOOL, VBXGetBasicStringBuf, (HSZ s, LPSTR b, int n), (s, b, n))
