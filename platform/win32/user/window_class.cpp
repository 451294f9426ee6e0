// The class registry: every registered class in registration order, each with
// an atom of its own from 0xC000 up, as Windows numbers registered classes.
// Only the window thread registers and looks up classes, so no lock is needed.
#include "platform/win32/user/window_class.h"

#include "platform/win32/user/controls/control_base.h"

#include <algorithm>
#include <type_traits>
#include <vector>

#include "platform/win32/kernel/last_error.h"
#include "platform/win32/kernel/module.h"
#include "platform/win32/kernel/resource.h"
#include "platform/win32/user/system_classes.h"
#include "platform/win32/user/window_record.h"
#include "platform/win32/user/window_thread.h"

namespace {

// Class atoms run from here to 0xFFFF, so 0x4000 = 16384 classes can be registered at once.
// FreeAtom uses an atom minus this value as its table index.
constexpr ATOM kFirstClassAtom = 0xC000;

// The list is built on the first call, whichever function makes it. It holds shared pointers, so a
// record stays where it is when the vector grows, and whoever still holds one can use it after the
// class leaves the list.
std::vector<std::shared_ptr<WindowClass>> &Classes() {
  static std::vector<std::shared_ptr<WindowClass>> classes;
  return classes;
}

// Class names are compared as Windows compares atom names: without regard to
// the case of ASCII letters.
bool SameName(const std::string &a, LPCSTR b) {
  size_t n = a.size();
  // Equal lengths are settled first, so the loop can index b with a's length and never read past
  // its end.
  if (std::char_traits<char>::length(b) != n) return false;
  for (size_t i = 0; i < n; ++i) {
    // Only the 26 ASCII letters fold, whatever the locale: 'a' (97) becomes 'A' (65). Bytes above
    // 127 must match exactly.
    auto fold = [](unsigned char c) { return (c >= 'a' && c <= 'z') ? c - 32 : c; };
    if (fold(static_cast<unsigned char>(a[i])) != fold(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

// A name, or an atom in MAKEINTATOM form.
bool Names(const WindowClass &cls, LPCSTR name) {
  // This test has to come first: in atom form the pointer is a small number, not an address, and
  // reading it as text would fault.
  if (IS_INTRESOURCE(name)) return cls.atom == static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(name));
  return SameName(cls.name, name);
}

// Registering, unregistering and looking up all pass their instance through here, so NULL and the
// program's own module handle mean the same class.
HINSTANCE ProgramIfNull(HINSTANCE instance) { return instance ? instance : GetModuleHandleA(nullptr); }

bool IsGlobal(const WindowClass &cls) { return (cls.style & CS_GLOBALCLASS) != 0; }

// The class of the instance itself, else a global class of the name.
std::shared_ptr<WindowClass> LookUpClass(LPCSTR name, HINSTANCE instance) {
  if (!name) return nullptr;
  // Any registration made by this call has to be finished before the loop starts, because a
  // push_back could reallocate the vector being walked.
  RegisterStandardControlClasses();
  instance = ProgramIfNull(instance);
  std::shared_ptr<WindowClass> global;
  for (const std::shared_ptr<WindowClass> &cls : Classes()) {
    if (!Names(*cls, name)) continue;
    // A local class of the instance wins at once, while a global one is only remembered, since a
    // local one may still follow. If a global "Pane" was registered first and instance A then
    // registered its own "Pane", A gets its own and every other instance without one gets the
    // global.
    if (cls->instance == instance && !IsGlobal(*cls)) return cls;
    if (IsGlobal(*cls) && !global) global = cls;
  }
  return global;
}

// Gives the lowest atom not in use, or 0 when all are taken. Atoms are reused: with 0xC000 to
// 0xC002 registered and 0xC001 then unregistered, the next class gets 0xC001, so an atom kept past
// its class may come to name another.
ATOM FreeAtom() {
  std::vector<bool> used(0x10000 - kFirstClassAtom);
  // The subtraction relies on each atom lying in the range. That holds because registration takes
  // atoms only from here and SetClassLongPtrA refuses to change them.
  for (const std::shared_ptr<WindowClass> &cls : Classes()) used[cls->atom - kFirstClassAtom] = true;
  auto free = std::find(used.begin(), used.end(), false);
  return free == used.end() ? 0 : static_cast<ATOM>(kFirstClassAtom + (free - used.begin()));
}

// Replaces a class field from a SetClassLongPtrA value, giving the old one.
template <class T>
ULONG_PTR Exchange(T &field, LONG_PTR value) {
  ULONG_PTR previous;
  // Handles and procedures need reinterpret_cast and numbers static_cast. Only the branch that
  // fits T is compiled, so one template serves both kinds of field. A number too wide for its
  // field is cut to the field's size.
  if constexpr (std::is_pointer_v<T>) {
    previous = reinterpret_cast<ULONG_PTR>(field);
    field = reinterpret_cast<T>(value);
  } else {
    previous = static_cast<ULONG_PTR>(field);
    field = static_cast<T>(value);
  }
  return previous;
}

// Null means there is no such window or it has no class. The callers then answer 0 and set no
// error of their own.
std::shared_ptr<WindowClass> ClassOfWindow(HWND hWnd) {
  std::shared_ptr<Window> window = WindowOrError(hWnd);
  return window ? window->windowClass : nullptr;
}

}  // namespace

// ---- RegisterClassA ----
ATOM RegisterClassA(const WNDCLASSA *lpWndClass) {
  RequireWindowThread("RegisterClassA");
  if (!lpWndClass) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // The values are positional and must follow the field order of WNDCLASSEXA. The last one is the
  // small icon, which the older structure lacks. Every check but the null test above is left to
  // RegisterClassExA.
  WNDCLASSEXA ex{sizeof(WNDCLASSEXA),      lpWndClass->style,         lpWndClass->lpfnWndProc,
                 lpWndClass->cbClsExtra,   lpWndClass->cbWndExtra,    lpWndClass->hInstance,
                 lpWndClass->hIcon,        lpWndClass->hCursor,       lpWndClass->hbrBackground,
                 lpWndClass->lpszMenuName, lpWndClass->lpszClassName, nullptr};
  return RegisterClassExA(&ex);
}

// ---- RegisterClassExA ----
ATOM RegisterClassExA(const WNDCLASSEXA *lpWndClass) {
  RequireWindowThread("RegisterClassExA");
  // The name must be real text, so the atom form is refused before the first character is read.
  // Negative byte counts are refused because the later cast to size_t would turn them into huge
  // sizes.
  if (!lpWndClass || lpWndClass->cbSize != sizeof(WNDCLASSEXA) || !lpWndClass->lpszClassName ||
      IS_INTRESOURCE(lpWndClass->lpszClassName) || !*lpWndClass->lpszClassName || lpWndClass->cbClsExtra < 0 ||
      lpWndClass->cbWndExtra < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  HINSTANCE instance = ProgramIfNull(lpWndClass->hInstance);
  bool global = (lpWndClass->style & CS_GLOBALCLASS) != 0;
  for (const std::shared_ptr<WindowClass> &cls : Classes()) {
    // Global classes clash only with global ones, and local ones only with local ones of the same
    // instance. A local class may therefore share a global one's name, and LookUpClass then
    // prefers it for that instance.
    if (SameName(cls->name, lpWndClass->lpszClassName) &&
        (global ? IsGlobal(*cls) : (!IsGlobal(*cls) && cls->instance == instance))) {
      SetLastError(ERROR_CLASS_ALREADY_EXISTS);
      return 0;
    }
  }
  ATOM atom = FreeAtom();
  if (!atom) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  auto cls = std::make_shared<WindowClass>();
  cls->name = lpWndClass->lpszClassName;
  cls->atom = atom;
  cls->style = lpWndClass->style;
  cls->procedure = lpWndClass->lpfnWndProc;
  cls->instance = instance;
  cls->icon = lpWndClass->hIcon;
  cls->smallIcon = lpWndClass->hIconSm;
  cls->cursor = lpWndClass->hCursor;
  cls->background = lpWndClass->hbrBackground;
  // A resource number is kept as it is, and text is copied so the caller's buffer need not outlive
  // the call. NULL counts as a number here, so a string is never built from a null pointer.
  if (IS_INTRESOURCE(lpWndClass->lpszMenuName)) cls->menuId = lpWndClass->lpszMenuName;
  else cls->menuName = std::string(lpWndClass->lpszMenuName);
  cls->windowExtraBytes = lpWndClass->cbWndExtra;
  // The class extra bytes start as zeros and are shared by all windows of the class. Their count
  // is not stored apart: the size of this vector is what the queries report.
  cls->extraBytes.assign(static_cast<size_t>(lpWndClass->cbClsExtra), 0);
  Classes().push_back(std::move(cls));
  return atom;
}

// ---- UnregisterClassA ----
BOOL UnregisterClassA(LPCSTR lpClassName, HINSTANCE hInstance) {
  RequireWindowThread("UnregisterClassA");
  HINSTANCE instance = ProgramIfNull(hInstance);
  std::vector<std::shared_ptr<WindowClass>> &classes = Classes();
  // Unlike LookUpClass, this wants the registering instance even for a global class, so another
  // module cannot remove it by name. A null name matches nothing and ends in the error below.
  auto found = std::find_if(classes.begin(), classes.end(), [&](const std::shared_ptr<WindowClass> &cls) {
    return lpClassName && Names(*cls, lpClassName) && cls->instance == instance;
  });
  if (found == classes.end()) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  if ((*found)->windows > 0) {
    SetLastError(ERROR_CLASS_HAS_WINDOWS);
    return FALSE;
  }
  // This drops only the list's reference. The atom becomes free for the next registration.
  classes.erase(found);
  return TRUE;
}

// ---- GetClassInfoExA ----
BOOL GetClassInfoExA(HINSTANCE hInstance, LPCSTR lpszClass, LPWNDCLASSEXA lpwcx) {
  RequireWindowThread("GetClassInfoExA");
  // The class found may be a global one of another module, so the hInstance written below can
  // differ from the one asked for.
  std::shared_ptr<WindowClass> cls = LookUpClass(lpszClass, hInstance);
  if (!cls) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  lpwcx->style = cls->style;
  lpwcx->lpfnWndProc = cls->procedure;
  lpwcx->cbClsExtra = static_cast<int>(cls->extraBytes.size());
  lpwcx->cbWndExtra = cls->windowExtraBytes;
  lpwcx->hInstance = cls->instance;
  lpwcx->hIcon = cls->icon;
  lpwcx->hCursor = cls->cursor;
  lpwcx->hbrBackground = cls->background;
  lpwcx->lpszMenuName = MenuName(*cls);
  // The caller's own value goes back, not the registered name: a lookup by atom returns the atom
  // form, and a lookup by text keeps the caller's letter case.
  lpwcx->lpszClassName = lpszClass;
  lpwcx->hIconSm = cls->smallIcon;
  // Atoms start at 0xC000 and so are never 0, which lets the atom serve as the TRUE answer.
  return cls->atom;
}

// ---- GetClassInfoA ----
BOOL GetClassInfoA(HINSTANCE hInstance, LPCSTR lpClassName, LPWNDCLASSA lpWndClass) {
  WNDCLASSEXA ex{};
  // On failure the caller's structure is left untouched.
  if (!GetClassInfoExA(hInstance, lpClassName, &ex)) return FALSE;
  *lpWndClass = WNDCLASSA{ex.style,   ex.lpfnWndProc,   ex.cbClsExtra,   ex.cbWndExtra,   ex.hInstance,
                          ex.hIcon,   ex.hCursor,       ex.hbrBackground, ex.lpszMenuName, ex.lpszClassName};
  return TRUE;
}

// ---- GetClassNameA ----
int GetClassNameA(HWND hWnd, LPSTR lpClassName, int nMaxCount) {
  RequireWindowThread("GetClassNameA");
  std::shared_ptr<WindowClass> cls = ClassOfWindow(hWnd);
  if (!cls) return 0;
  if (!lpClassName || nMaxCount <= 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  // One place is kept for the NUL: "ListPane" with nMaxCount 5 gives "List" and the answer 4. The
  // check above keeps nMaxCount - 1 from going negative before the cast.
  size_t n = std::min(cls->name.size(), static_cast<size_t>(nMaxCount - 1));
  std::copy_n(cls->name.begin(), n, lpClassName);
  lpClassName[n] = '\0';
  return static_cast<int>(n);
}

// ---- GetClassLongPtrA ----
ULONG_PTR GetClassLongPtrA(HWND hWnd, int nIndex) {
  RequireWindowThread("GetClassLongPtrA");
  std::shared_ptr<WindowClass> cls = ClassOfWindow(hWnd);
  if (!cls) return 0;
  switch (nIndex) {
    case GCLP_MENUNAME: return reinterpret_cast<ULONG_PTR>(MenuName(*cls));
    case GCLP_HBRBACKGROUND: return reinterpret_cast<ULONG_PTR>(cls->background);
    case GCLP_HCURSOR: return reinterpret_cast<ULONG_PTR>(cls->cursor);
    case GCLP_HICON: return reinterpret_cast<ULONG_PTR>(cls->icon);
    case GCLP_HICONSM: return reinterpret_cast<ULONG_PTR>(cls->smallIcon);
    case GCLP_HMODULE: return reinterpret_cast<ULONG_PTR>(cls->instance);
    case GCL_CBWNDEXTRA: return static_cast<ULONG_PTR>(cls->windowExtraBytes);
    case GCL_CBCLSEXTRA: return cls->extraBytes.size();
    case GCLP_WNDPROC: return reinterpret_cast<ULONG_PTR>(cls->procedure);
    case GCL_STYLE: return cls->style;
    case GCW_ATOM: return cls->atom;
  }
  LONG_PTR value = 0;
  // An index that matches no case is taken as a byte offset into the class extra bytes. A failed
  // read answers 0, the same as a stored 0.
  return ReadExtraBytes(cls->extraBytes, nIndex, &value) ? static_cast<ULONG_PTR>(value) : 0;
}

// ---- SetClassLongPtrA ----
ULONG_PTR SetClassLongPtrA(HWND hWnd, int nIndex, LONG_PTR dwNewLong) {
  RequireWindowThread("SetClassLongPtrA");
  std::shared_ptr<WindowClass> cls = ClassOfWindow(hWnd);
  if (!cls) return 0;
  switch (nIndex) {
    case GCLP_HBRBACKGROUND: return Exchange(cls->background, dwNewLong);
    case GCLP_HCURSOR: return Exchange(cls->cursor, dwNewLong);
    case GCLP_HICON: return Exchange(cls->icon, dwNewLong);
    case GCLP_HICONSM: return Exchange(cls->smallIcon, dwNewLong);
    case GCLP_HMODULE: return Exchange(cls->instance, dwNewLong);
    case GCLP_WNDPROC: return Exchange(cls->procedure, dwNewLong);
    // IsGlobal reads this field, so changing CS_GLOBALCLASS here also changes which instances find
    // the class.
    case GCL_STYLE: return Exchange(cls->style, dwNewLong);
    case GCL_CBWNDEXTRA:
      // The one path to the ERROR_INVALID_PARAMETER at the end, as every other case returns by
      // itself.
      if (dwNewLong < 0) break;
      return Exchange(cls->windowExtraBytes, dwNewLong);
    case GCLP_MENUNAME:
    case GCL_CBCLSEXTRA:
    case GCW_ATOM:
      SetLastError(ERROR_INVALID_INDEX);
      return 0;
    default: {
      LONG_PTR previous = 0;
      return ExchangeExtraBytes(cls->extraBytes, nIndex, dwNewLong, &previous) ? static_cast<ULONG_PTR>(previous)
                                                                                 : 0;
    }
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return 0;
}

std::shared_ptr<WindowClass> FindClassForWindow(LPCSTR className, HINSTANCE instance) {
  std::shared_ptr<WindowClass> cls = LookUpClass(className, instance);
  if (!cls) {
    // The system classes are registered only after a first miss, and the search is then repeated.
    // The error is set only when the second search fails too.
    RegisterSystemClasses();
    cls = LookUpClass(className, instance);
  }
  if (!cls) SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
  return cls;
}
