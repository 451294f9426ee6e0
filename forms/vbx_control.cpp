// The VBX control: its hosted control made, parked, moved and destroyed,
// its saved state read from and written to the form's binary stream, its
// units, methods and property lists through the host, its design drawing and
// the messages its window sees first.
#include "forms/vbx_control.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "forms/control_container.h"
#include "forms/control_window_host.h"
#include "forms/form_services.h"
#include "forms/vbx_data_requests.h"
#include "foundation/form_binary_output_stream.h"
#include "foundation/frame_window_handles.h"
#include "foundation/html_writer.h"
#include "foundation/interface_ids.h"
#include "foundation/runtime_error.h"
#include "foundation/var.h"
#include "objects/vb_dispatch.h"
#include "objects/vbx_support.h"
#include "platform/vbx/vbx_host.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/kernel/file_io.h"
#include "platform/win32/kernel/global_memory.h"
#include "platform/win32/kernel/handle_table.h"
#include "platform/win32/user/clipboard.h"
#include "platform/win32/user/controls/controls.h"
#include "platform/win32/kernel/path_functions.h"
#include "platform/win32/user/message_queue.h"
#include "platform/win32/user/window_text.h"
#include "platform/win32/user/messages.h"
#include "platform/win32/user/paint.h"
#include "platform/win32/user/system_colors.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_family.h"
#include "platform/win32/user/window_geometry.h"
#include "platform/win32/user/window_procedure.h"

namespace {

constexpr int kErrorNoSavedProperties = 309;
// Raised when a text assigned to `VBStream` does not lead to a record mark; 309 is raised when the
// host has no state to give on reading it.
constexpr int kErrorNotASavedBlock = 349;
constexpr int kErrorGlobalLock = 107;
constexpr uint32_t kVbxControlStyle = 0x40030000;
// The largest piece moved at once, both from the file into memory and out of the host's form file.
constexpr DWORD kVbxSavedPiece = 16384;
constexpr char kVbxLimboName[] = "KoralWIN_LIMBO";
constexpr char kVbxSpecialDataClass[] = "VXKORAL";
constexpr LPARAM kVbxDataNotice = 74;
constexpr char kVbxObjectMessageName[] = "VBX_KORALOBJECT";

// The window of the hosted control of the special data class, and the target of
// `VbxHostDataMessage`. `CreateVbx` sets it and `DestroyHosted` clears it.
HWND vbxSpecialDataWindow = nullptr;

// The constructor adds a control and the destructor takes it out, so no pointer here outlives its
// control. The parking window's check and the change notices walk this list.
std::vector<COrvikVBControl *> &LiveVbxControls() {
  static std::vector<COrvikVBControl *> controls;
  return controls;
}

// The file name and the offset of a reference: the name before the last
// blank (a name may hold blanks), the decimal offset after it.
bool SplitVbxReference(const std::string &reference, std::string &file, long &offset) {
  const size_t blank = reference.find_last_of(' ');
  // A blank at position 0 would leave an empty file name.
  if (blank == std::string::npos || blank == 0) return false;
  file = reference.substr(0, blank);
  char *end = nullptr;
  offset = std::strtol(reference.c_str() + blank + 1, &end, 10);
  // The digits must reach the end of the text: "a.frb 120" passes, "a.frb 12x" and "a.frb " do
  // not. `file` is already set by then, and `VBStream` uses it for its error text.
  return end && *end == '\0' && end != reference.c_str() + blank + 1 && offset >= 0;
}

// A file opened for reading at an offset, closed on every way out.
class VbxSavedFile {
 public:
  VbxSavedFile(const std::string &file, long offset)
      : m_handle(CreateFileA(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr)) {
    if (m_handle != INVALID_HANDLE_VALUE &&
        SetFilePointer(m_handle, offset, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER) {
      // The handle is marked invalid after closing, so that `Read` fails and the destructor does
      // not close it again.
      CloseHandle(m_handle);
      m_handle = INVALID_HANDLE_VALUE;
    }
  }
  ~VbxSavedFile() {
    if (m_handle != INVALID_HANDLE_VALUE) CloseHandle(m_handle);
  }
  VbxSavedFile(const VbxSavedFile &) = delete;
  VbxSavedFile &operator=(const VbxSavedFile &) = delete;
  // A short read, as at the end of the file, counts as a failure.
  bool Read(void *buffer, DWORD count) {
    DWORD got = 0;
    return m_handle != INVALID_HANDLE_VALUE && ReadFile(m_handle, buffer, count, &got, nullptr) && got == count;
  }

 private:
  HANDLE m_handle;
};

// Movable global memory, unlocked and freed on every way out.
class VbxSavedMemory {
 public:
  // A size of 0 asks for one byte, because movable memory of no size comes back as a discarded
  // block that cannot be locked. A failed allocation raises nothing and leaves `Data` null.
  explicit VbxSavedMemory(DWORD size) : m_handle(GlobalAlloc(GMEM_MOVEABLE, size ? size : 1)) {
    if (!m_handle) return;
    m_data = static_cast<unsigned char *>(GlobalLock(m_handle));
    if (!m_data) {
      // Freed here, before the error is raised: a constructor left by an exception runs no
      // destructor.
      GlobalFree(m_handle);
      m_handle = nullptr;
      RaiseError(kErrorGlobalLock);
    }
  }
  ~VbxSavedMemory() {
    if (m_data) GlobalUnlock(m_handle);
    if (m_handle) GlobalFree(m_handle);
  }
  VbxSavedMemory(const VbxSavedMemory &) = delete;
  VbxSavedMemory &operator=(const VbxSavedMemory &) = delete;
  unsigned char *Data() const { return m_data; }

 private:
  HGLOBAL m_handle;
  unsigned char *m_data = nullptr;
};

// The hidden list box that the host fills with a property's values, for
// the length of one question.
class VbxListBox {
 public:
  // A child window needs a parent, so without a frame window the list box becomes a popup. It is
  // made without the visible style and stays hidden.
  VbxListBox() {
    HWND frame = GetFrameWindow();
    m_list = CreateWindowExA(0, "LISTBOX", "", frame ? WS_CHILD : WS_POPUP, 0, 0, 0, 0, frame, nullptr, nullptr,
                             nullptr);
  }
  ~VbxListBox() {
    if (m_list) DestroyWindow(m_list);
  }
  VbxListBox(const VbxListBox &) = delete;
  VbxListBox &operator=(const VbxListBox &) = delete;
  HWND Window() const { return m_list; }

 private:
  HWND m_list;
};

}  // namespace

namespace {
HWND vbxLimboWindow = nullptr;

// The parking window goes once no control waits under it.
void DropVbxLimboWhenEmpty() {
  // Callers clear their own parked mark before they call this; a control still marked keeps the
  // window alive.
  if (!vbxLimboWindow) return;
  for (COrvikVBControl *control : LiveVbxControls())
    if (control->IsParked()) return;
  if (IsWindow(vbxLimboWindow)) DestroyWindow(vbxLimboWindow);
  vbxLimboWindow = nullptr;
}
}  // namespace

HWND GetVbxLimboWindow() {
  // The reference lets the assignment below renew the shared handle, so a parking window that was
  // destroyed is made again at the next request.
  HWND &limbo = vbxLimboWindow;
  if (limbo && IsWindow(limbo)) return limbo;
  // A hidden top-level window: a child of the desktop.
  limbo = CreateWindowExA(0, "STATIC", kVbxLimboName, WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
  return limbo;
}

void VbxHostDataMessage(UINT message) {
  if (vbxSpecialDataWindow && IsWindow(vbxSpecialDataWindow))
    SendMessageA(vbxSpecialDataWindow, message, 0, kVbxDataNotice);
}

// `m_index` ties the parts together: it is the entry of the script wrapper, the window id, and the
// number by which `NotifyVbxChanged` finds the control. The hosted control itself is not made here
// but by `CreateVbx`.
COrvikVBControl::COrvikVBControl(IControlContainer *container, int16_t nameId, const VbxClassRecord &cls)
    : COrvikPanelObject(container, kControlVbx, nameId), m_index(AddVbxControlEntry()), m_class(cls) {
  SetRegistryName(cls.className.c_str());
  SetStyle(kVbxControlStyle);
  SetWindowId(m_index);
  LiveVbxControls().push_back(this);
  InstallVbxDataRequests();
}

COrvikVBControl::~COrvikVBControl() {
  if (m_created) DestroyHosted();
  // The control leaves the list before the parking window's check walks it.
  std::erase(LiveVbxControls(), this);
  DropVbxLimboWhenEmpty();
}

ISupports *COrvikVBControl::NewScriptFace() {
  // Static, so the class map found for the descriptor is shared by the controls.
  static CDispatchMap *classMap = nullptr;
  ClassMapOf(VBControlFormClass(), classMap);
  m_wrapper = new CVBDispatch(this, classMap);
  // Stored under the control's index, where `GetVbxScriptObject` looks it up.
  SetVbxWrapper(m_index, m_wrapper);
  return m_wrapper;
}

// The result is untyped, so each case casts to the exact interface first; the caller casts back to
// that type. The inner control is answered by the address of `m_host`, which is there even while
// the handle is null, whereas the class handle is answered by its value.
void *COrvikVBControl::GetInterface(int id) {
  switch (id) {
    case IID_VBControlInner: return &m_host;
    case IID_IVBControl: return static_cast<IVBControl *>(this);
    case IID_VBControlClassHandle: return m_class.classValue;
    case IID_COrvikPanelObject: return static_cast<COrvikPanelObject *>(this);
    case IID_IPaintView: return static_cast<IControlPaintView *>(this);
    default: return COrvikPanelObject::GetInterface(id);
  }
}

HWND COrvikVBControl::FormOwnerWindow() {
  IControlWindowHost *host = WindowHost();
  return host ? host->GetOwnerWnd() : nullptr;
}

// At least 1, because the twips conversions divide by it.
int32_t COrvikVBControl::CharWidth() { return Container() ? std::max(Container()->GetCharWidth(), 1) : 1; }
int32_t COrvikVBControl::CharHeight() { return Container() ? std::max(Container()->GetRowHeight(), 1) : 1; }

// Code 2 counts once. Until it comes `CreateControlWindow` makes nothing, so a `VBStream` assigned
// before then is already in place when the hosted control is first made.
void COrvikVBControl::ObjectOperation(int code) {
  if (code != 2 || m_formLoaded) return;
  m_formLoaded = true;
  CreateVbx(false);
}

void COrvikVBControl::CreateControlWindow() {
  IFormServices *form = Container() ? Container()->GetFormServices() : nullptr;
  if (!form || !FormOwnerWindow()) return;
  // A served form that shows nothing makes no control windows.
  if (GetHtmlWriter().IsServingRequest() && !form->EchoesServedControls()) return;
  if (m_formLoaded) CreateVbx(false);
}

// Without `force` an existing control is kept, and at most moved from the parking window to its
// form. With `force` it is made anew under the parking window, even if the form has a window. A
// control with no owner window is parked in both cases.
void COrvikVBControl::CreateVbx(bool force) {
  HWND owner = FormOwnerWindow();
  if (m_created && !force) {
    if (m_parked && owner && Window()) {
      // The window must leave the parking window before that one is destroyed, as destroying a
      // parent destroys its children. The mark is cleared before the check for the same purpose: a
      // control still marked would keep the empty window.
      SetParent(Window(), owner);
      m_parked = false;
      DropVbxLimboWhenEmpty();
      MoveWindowToRect();
      if (ShouldShow()) ShowWindow(Window(), SW_SHOWNA);
    }
    return;
  }
  if (m_created) DestroyHosted();
  // The mode belongs to the host and not to one control, so it is set again before each creation.
  VBXSetMode(Container() && Container()->IsContainerRunning() ? VBX_MODE_RUN : VBX_MODE_DESIGN);
  HWND parent = force ? nullptr : owner;
  m_parked = !parent;
  if (!parent) parent = GetVbxLimboWindow();
  HFORMFILE saved = ReadSavedState();
  RECT rect = PixelRect();
  // Positions on the form are moved by its scroll offset: a left edge of 100 with the form
  // scrolled by 30 becomes 70. A parked control has nothing to scroll with.
  if (!m_parked && Container()) OffsetRect(&rect, -Container()->GetScrollX(), -Container()->GetScrollY());
  m_host = VBXCreate(parent, m_index, 0, m_class.className.c_str(), 0, 0, rect.left, rect.top, rect.right - rect.left,
                     rect.bottom - rect.top, saved);
  // The form file is deleted whether the creation worked or not. Below, `saved` is still tested,
  // but merely as a sign that there was a saved state.
  if (saved) VBXDeleteFormFile(saved);
  m_created = m_host != nullptr;
  // The parked mark was set before the attempt and must not outlast its failure, or the parking
  // window would never go.
  if (!m_created) {
    m_parked = false;
    DropVbxLimboWhenEmpty();
    return;
  }
  HWND window = VBXGetHwnd(m_host);
  if (strcasecmp(m_class.className.c_str(), kVbxSpecialDataClass) == 0) vbxSpecialDataWindow = window;
  // A hosted control without a window still counts as created.
  if (!window) return;
  AdoptWindow(window);
  if (!m_parked) PlaceInZOrder();
  // With no saved state the caption and the default value start out as the control's name; a saved
  // state is not overwritten with it.
  if (!saved) {
    const char *name = Aggregate().Name(nullptr, 0);
    SetWindowTextA(window, name ? name : "");
    if (m_wrapper) {
      CVar text{};
      CVar::SetCString(text, name ? name : "");
      m_wrapper->SetDefaultValue(text);
      CVar::Clear(text);
    }
  }
  static const UINT objectMessage = RegisterWindowMessageA(kVbxObjectMessageName);
  if (m_wrapper) {
    CVar face{};
    CVar::SetObject(face, m_wrapper);
    // `SendMessageA` returns after the window has handled the message, so the address of a local
    // variable is valid for the whole call.
    SendMessageA(window, objectMessage, 0, reinterpret_cast<LPARAM>(&face));
    CVar::Clear(face);
  }
  VbxHostDataMessage(1027);
}

// The special data window is compared while `Window` still answers. The window procedure is given
// back before the host destroys the control, so the messages of its destruction no longer come
// through `HandleWindowMessage`.
void COrvikVBControl::DestroyHosted() {
  if (Window() && Window() == vbxSpecialDataWindow) vbxSpecialDataWindow = nullptr;
  UnsubclassWindow();
  WindowDestroyed();
  VBXDestroyControl(m_host);
  m_host = nullptr;
  m_created = false;
  // Reads and clears the mark in one step, so the check does not count this control as parked.
  if (std::exchange(m_parked, false)) DropVbxLimboWhenEmpty();
}

// Leaves a parked control alive, unlike `DestroyControlWindow`, which takes that one down too.
void COrvikVBControl::DestroyVbx() {
  if (m_parked) return;
  if (m_created) DestroyHosted();
}

void COrvikVBControl::DestroyControlWindow() {
  if (m_created) DestroyHosted();
}

// Makes the control on demand, parked if the form has no window yet. Callers must still test for
// null, since the creation can fail.
HCTL COrvikVBControl::HostControl() {
  if (!m_created) CreateVbx(false);
  return m_host;
}

// At the offset stand a four-byte mark, a four-byte length and then the data. Null means there is
// no usable state, and `CreateVbx` then makes the control without one.
HFORMFILE COrvikVBControl::ReadSavedState() {
  std::string file;
  long offset = 0;
  if (m_vbStream.empty() || !SplitVbxReference(m_vbStream, file, offset)) return nullptr;
  VbxSavedFile in(file, offset);
  uint32_t magic = 0, length = 0;
  if (!in.Read(&magic, sizeof magic) || magic != kFormBinaryRecordMark || !in.Read(&length, sizeof length) ||
      length > 0x7FFFFFFF)
    return nullptr;
  VbxSavedMemory memory(length);
  if (!memory.Data()) return nullptr;
  std::memset(memory.Data(), 0xCC, length);
  // A length of 40000 is read as 16384, 16384 and 7232 bytes. A piece that comes up short gives up
  // the whole state.
  for (DWORD done = 0; done < length;) {
    const DWORD piece = std::min<DWORD>(length - done, kVbxSavedPiece);
    if (!in.Read(memory.Data() + done, piece)) return nullptr;
    done += piece;
  }
  return VBXCreateFormFile(static_cast<int32_t>(length), memory.Data());
}

// Tests the mark alone; the length and the data are read when the control is made.
bool COrvikVBControl::CheckVBStream(const std::string &reference) {
  std::string file;
  long offset = 0;
  if (!SplitVbxReference(reference, file, offset)) return false;
  VbxSavedFile in(file, offset);
  uint32_t magic = 0;
  return in.Read(&magic, sizeof magic) && magic == kFormBinaryRecordMark;
}

// Assigning checks the reference, keeps it and makes an existing control again from it. Reading is
// no plain getter: it has the host save its current state, writes that as a new record and changes
// the kept reference to it. The pointer returned holds until the reference next changes.
const char *COrvikVBControl::VBStream(const char *value, int set) {
  if (set) {
    const std::string reference = value ? value : "";
    // An empty reference needs no check and clears the saved state.
    if (!reference.empty() && !CheckVBStream(reference)) {
      // Starts as the whole text, so the error has something to show when no blank splits off a
      // file name.
      std::string file = reference;
      long offset = 0;
      SplitVbxReference(reference, file, offset);
      RaiseErrorText(kErrorNotASavedBlock, file.c_str());
      return m_vbStream.c_str();
    }
    m_vbStream = reference;
    if (m_created) {
      // Made again from the new state, where it was.
      const bool parked = m_parked;
      // `DestroyHosted` clears the parked mark, hence the copy taken above; passing it as `force`
      // puts a parked control back under the parking window.
      DestroyHosted();
      CreateVbx(parked);
    }
    return m_vbStream.c_str();
  }
  HCTL host = HostControl();
  HFORMFILE saved = host ? VBXSaveProperties(host) : nullptr;
  if (!saved) {
    RaiseError(kErrorNoSavedProperties);
    return m_vbStream.c_str();
  }
  // A guard, so the host's form file is deleted even if allocating or writing below throws.
  struct DeleteSaved {
    HFORMFILE file;
    ~DeleteSaved() { VBXDeleteFormFile(file); }
  } deleteSaved{saved};
  const int32_t length = VBXGetFormFileLength(saved);
  std::vector<unsigned char> bytes(static_cast<size_t>(std::max(length, 0)));
  VBXSeekFormFile(saved, 0);
  for (int32_t done = 0; done < length;) {
    const int32_t got = VBXReadFormFile(saved, bytes.data() + done,
                                        std::min<int32_t>(length - done, static_cast<int32_t>(kVbxSavedPiece)));
    // Ends the loop when the host gives no more, which would otherwise repeat forever.
    if (got <= 0) break;
    done += got;
  }
  m_vbStream = static_cast<const char *>(
      WriteFormBinaryRecord(GetFormBinaryOutputStream(), bytes.data(), static_cast<DWORD>(bytes.size())));
  return m_vbStream.c_str();
}

// The values stand one after the other, each with its zero byte, and one more zero ends the list:
// "Yes" and "No" give Yes\0No\0\0. The buffer is shared and is overwritten by the next call.
const char *COrvikVBControl::PropertyEnumList(int property) {
  static std::vector<char> shared;
  shared.assign(1, '\0');
  const VbxListBox listBox;
  HWND list = listBox.Window();
  HCTL host = HostControl();
  if (!list || !host) {
    shared.push_back('\0');
    return shared.data();
  }
  SendMessageA(list, LB_RESETCONTENT, 0, 0);
  VBXInitProp(host, property, list);
  shared.clear();
  const LRESULT count = SendMessageA(list, LB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    const LRESULT size = SendMessageA(list, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0);
    // An error answer of -1 is taken as length 0, and one byte is added for the closing zero.
    std::vector<char> text(static_cast<size_t>(std::max<LRESULT>(size, 0)) + 1, '\0');
    SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text.data()));
    shared.insert(shared.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(std::strlen(text.data()) + 1));
  }
  shared.push_back('\0');
  return shared.data();
}

// The host answers with the list box it was given, if the property has a list of values, or with
// the window of an editor. Mode 0 asks whether there is an editor, mode 1 runs it, and mode 2 asks
// whether there is a list.
int COrvikVBControl::RunPropertyEditor(int mode, int property) {
  const VbxListBox listBox;
  HWND list = listBox.Window();
  HCTL host = HostControl();
  if (!list || !host) return 0;
  SendMessageA(list, LB_RESETCONTENT, 0, 0);
  HWND answer = VBXInitProp(host, property, list);
  HWND editor = answer && answer != list ? answer : nullptr;
  switch (mode) {
    case 0: {
      if (editor) DestroyWindow(editor);
      return editor != nullptr;
    }
    case 1: {
      if (!editor) return 0;
      char directory[MAX_PATH] = {};
      // The directory is kept because the editor can change it for the whole process, as file
      // dialogs do.
      GetCurrentDirectoryA(sizeof directory, directory);
      // While this is set `NotifyChanged` stays silent; the one notice after the loop stands for
      // all changes made in the editor.
      m_editorRunning = true;
      ShowWindow(editor, SW_SHOWNA);
      MSG message{};
      // A modal loop that ends when the editor is hidden or destroyed, or when `GetMessageA` gives
      // 0 for a quit message or -1 for an error. A merely hidden editor still exists and is
      // destroyed below.
      while (IsWindow(editor) && IsWindowVisible(editor) && GetMessageA(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
      }
      m_editorRunning = false;
      if (IsWindow(editor)) DestroyWindow(editor);
      SetCurrentDirectoryA(directory);
      if (m_wrapper) m_wrapper->NotifyChanged();
      return 1;
    }
    case 2:
      if (editor) DestroyWindow(editor);
      return answer == list;
    default: return 0;
  }
}

int32_t COrvikVBControl::AddItem(const CVar *item, int32_t index) {
  HCTL host = HostControl();
  // An item that is missing or not a string is added as empty text.
  const char *text = item && CVar::IsStringTag(item->tag) ? CVar::GetText(*item) : "";
  return host ? VBXMethodAddItem(host, text, index) : -1;
}

int32_t COrvikVBControl::Refresh() {
  HCTL host = HostControl();
  return host ? VBXMethodRefresh(host) : -1;
}

int32_t COrvikVBControl::RemoveItem(int32_t index) {
  HCTL host = HostControl();
  return host ? VBXMethodRemoveItem(host, index) : -1;
}

long double COrvikVBControl::TwipsToCharWidth(int32_t twips) {
  // The cast comes before the division and keeps the fraction: 20 pixels at 8 to a character are
  // 2.5.
  return static_cast<long double>(VBXTwp2PixX(twips)) / CharWidth();
}

long double COrvikVBControl::TwipsToCharHeight(int32_t twips) {
  return static_cast<long double>(VBXTwp2PixY(twips)) / CharHeight();
}

int32_t COrvikVBControl::CharWidthToTwips(long double width) {
  // Rounded to the nearest pixel before the conversion: 2.3 characters of 8 pixels are 18.4, so
  // 18.
  return VBXPix2TwpX(static_cast<int>(std::lround(width * CharWidth())));
}

int32_t COrvikVBControl::CharHeightToTwips(long double height) {
  return VBXPix2TwpY(static_cast<int>(std::lround(height * CharHeight())));
}

// Takes the first word of each declaration between commas: "Index As Integer, Shift As Integer"
// becomes "Index,Shift". The buffer is made empty first, so it holds a valid string on the early
// returns.
void COrvikVBControl::EventParameterNames(int event, char *buffer, size_t size) {
  if (!buffer || size == 0) return;
  buffer[0] = '\0';
  HCTL host = HostControl();
  char declarations[1024] = {};
  if (!host || !VBXGetEventInfoParamsBuf(VBXGetEventInfo(host, event), declarations, sizeof declarations)) return;
  std::string names;
  for (const char *at = declarations; *at;) {
    while (*at == ' ') ++at;
    const char *end = at;
    while (*end && *end != ' ' && *end != ',') ++end;
    if (end > at) {
      if (!names.empty()) names += ',';
      names.append(at, end);
    }
    at = std::strchr(end, ',');
    if (!at) break;
    ++at;
  }
  if (size < 2) return;
  // At most size - 2 characters are copied: a buffer of 10 takes 8 and a closing zero.
  const size_t take = std::min(names.size(), size - 2);
  std::memcpy(buffer, names.data(), take);
  buffer[take] = '\0';
}

int32_t COrvikVBControl::FormGetsKeys(int32_t value, int set) {
  if (set) m_formGetsKeys = value ? 1 : 0;
  return m_formGetsKeys;
}

bool COrvikVBControl::IsVbxVisible() {
  HWND window = Window();
  // The window must answer the visibility message with non-zero first; then its "visible" property
  // decides, where a result of 0 from the host means the property was read.
  if (!window || !m_host || !SendMessageA(window, VBX_VISIBILITY_MESSAGE, 0, 0)) return false;
  VBXVALUE visible = 0;
  return VBXGetPropByName(m_host, "visible", &visible) == 0 && visible != 0;
}

void COrvikVBControl::Paint(HDC dc, int) {
  RECT box{};
  GetRect(box);
  HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
  // Filled before it is framed, because `FrameRect` draws its border inside the same rectangle.
  FillRect(dc, &box, white);
  DeleteObject(white);
  HBRUSH frame = CreateSolidBrush(GetSysColor(COLOR_WINDOWFRAME));
  FrameRect(dc, &box, frame);
  DeleteObject(frame);
}

// With `FormGetsKeys` on, characters end here and the hosted control does not see them. Painting
// goes straight to the hosted procedure, past the base class, and closing tells the script wrapper
// before the hosted control.
LRESULT COrvikVBControl::HandleWindowMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  auto hosted = [&] {
    return PreviousProcedure() ? CallWindowProcA(PreviousProcedure(), Window(), message, wParam, lParam) : 0;
  };
  switch (message) {
    case WM_CHAR: return m_formGetsKeys ? 0 : hosted();
    case WM_PAINT: return hosted();
    case WM_CLOSE:
      if (m_wrapper) m_wrapper->Close();
      return hosted();
    default: return COrvikPanelObject::HandleWindowMessage(message, wParam, lParam);
  }
}

void COrvikVBControl::NotifyChanged() {
  // A released wrapper gets no notice.
  if (!m_editorRunning && m_wrapper && !m_wrapper->IsReleased()) m_wrapper->NotifyChanged();
}

void COrvikVBControl::ApplyDefaultSize() {
  const RECT rect = PixelRect();
  // A control that already has a width keeps its size, whatever its height.
  if (rect.right != rect.left) return;
  // A control made for the question only, when the real one is not made yet.
  HCTL probe = m_host ? m_host : VBXAllocControl(m_class.className.c_str());
  HWND window = probe ? VBXGetHwnd(probe) : nullptr;
  const LRESULT width =
      window ? SendMessageA(window, VBX_DEFAULT_WIDTH_MESSAGE, 0,
                            reinterpret_cast<LPARAM>(VBXGetClassModel(m_class.classValue)))
             : 0;
  // Destroys the probe but not the real control, which may have served as one.
  if (probe && probe != m_host) VBXDestroyControl(probe);
  if (width <= 0) return;
  // The host gives a width only: a control without a height is made square.
  const int32_t height = rect.bottom != rect.top ? rect.bottom - rect.top : static_cast<int32_t>(width);
  // A default width of 28 on a control with no height gives 28 by 28. The units and the window
  // then follow from the new rectangle, so it has to be set first.
  SetRect(rect.left, rect.top, rect.left + static_cast<int32_t>(width), rect.top + height);
  RecomputeUnits();
  MoveWindowToRect();
}

ISupports *GetVbxScriptObject(int32_t index) { return GetVbxWrapper(index); }

// Goes from the host's handle to its window and from the window's id to the control's index, the
// number the control was created with.
void NotifyVbxChanged(HCTL host) {
  HWND window = VBXGetHwnd(host);
  const int32_t index = window ? GetDlgCtrlID(window) : -1;
  for (COrvikVBControl *control : LiveVbxControls())
    if (control->ControlIndex() == index) control->NotifyChanged();
}
