// Registry key handles and the registry functions.
#include "platform/win32/kernel/registry.h"

#include <cstring>
#include <string>
#include <vector>

#include "platform/win32/kernel/handle_table.h"
#include "platform/win32/kernel/last_error.h"
#include "platform/win32/kernel/registry_store.h"

namespace {

// Registry calls over a shared key tree, where a handle stores a path and an access mask rather
// than a node. A call turns its HKEY into a KeyRef, adds any subkey parts, and then looks the path
// up inside a ReadRegistry or WriteRegistry callback, so node pointers are used only within that
// callback. Opening and creating wrap the resulting path in a new RegistryKeyObject, which later
// calls find again through the handle table until RegCloseKey removes it. Because each use repeats
// the lookup, a handle can outlive its key and then reports ERROR_KEY_DELETED.
class RegistryKeyObject : public KernelObject {
 public:
  RegistryKeyObject(std::vector<std::string> path, REGSAM access)
      : KernelObject(KernelObjectKind::RegistryKey), path(std::move(path)), access(access) {}
  std::vector<std::string> path;
  REGSAM access;
};

// Where a key handle (predefined or opened) points and what it may do.
struct KeyRef {
  std::vector<std::string> path;
  // Holds for the predefined keys, since RefOf replaces it only for opened handles.
  REGSAM access = KEY_ALL_ACCESS;
  // Decides how a missing node is treated: NodeOf picks its error by it, and RegSetValueExA
  // creates the node when it is set.
  bool predefined = false;
};

LONG RefOf(HKEY key, KeyRef &ref) {
  switch (reinterpret_cast<ULONG_PTR>(key)) {
    // Three parts rather than one, so keys reached through this root are the same nodes as those
    // reached through HKEY_LOCAL_MACHINE.
    case 0x80000000: ref.path = {"HKEY_LOCAL_MACHINE", "SOFTWARE", "Classes"}; break;
    case 0x80000001: ref.path = {"HKEY_CURRENT_USER"}; break;
    case 0x80000002: ref.path = {"HKEY_LOCAL_MACHINE"}; break;
    case 0x80000003: ref.path = {"HKEY_USERS"}; break;
    case 0x80000005: ref.path = {"HKEY_CURRENT_CONFIG"}; break;
    default: {
      // Anything that is not a predefined value has to be a live registry key in the handle table.
      // The path is copied out, so callers can append to it without altering the handle.
      auto object = FindKernelObjectOf<RegistryKeyObject>(key, KernelObjectKind::RegistryKey);
      if (!object) return ERROR_INVALID_HANDLE;
      ref.path = object->path;
      ref.access = object->access;
      return ERROR_SUCCESS;
    }
  }
  ref.predefined = true;
  return ERROR_SUCCESS;
}

// As RefOf, and ERROR_ACCESS_DENIED when the handle was not opened with the
// right asked for.
LONG RefWithAccess(HKEY key, REGSAM needed, KeyRef &ref) {
  if (LONG error = RefOf(key, ref)) return error;
  // Passes on any shared bit, so needed must be a single right. A handle opened with KEY_READ
  // (0x20019) passes for KEY_ENUMERATE_SUB_KEYS (0x0008) but not for KEY_SET_VALUE (0x0002).
  return (ref.access & needed) ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

// A subkey's components; a leading backslash is refused as Windows refuses it.
LONG AppendSubKey(LPCSTR subKey, std::vector<std::string> &path) {
  // A null or empty subkey adds nothing, so the path still names the key of the handle itself.
  if (!subKey) return ERROR_SUCCESS;
  if (subKey[0] == '\\') return ERROR_BAD_PATHNAME;
  std::string_view rest(subKey);
  while (!rest.empty()) {
    size_t slash = rest.find('\\');
    // A backslash at position 0 means an empty part, which is skipped, so doubled and trailing
    // backslashes do no harm: "A\\B\" read literally gives A and B. Without a further backslash,
    // slash is npos and substr takes the whole rest.
    if (slash != 0) path.emplace_back(rest.substr(0, slash));
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
  }
  return ERROR_SUCCESS;
}

// The node a reference names: a deleted key reports ERROR_KEY_DELETED, a
// predefined key that holds nothing yet reads as missing.
LONG NodeOf(RegistryTree &tree, const KeyRef &ref, RegistryNode *&node) {
  node = tree.Find(ref.path);
  if (node) return ERROR_SUCCESS;
  return ref.predefined ? ERROR_FILE_NOT_FOUND : ERROR_KEY_DELETED;
}

// The node an enumeration walks: one that is missing has no more items.
LONG NodeToEnumerate(RegistryTree &tree, const KeyRef &ref, RegistryNode *&node) {
  LONG error = NodeOf(tree, ref, node);
  // Only the missing predefined key becomes an empty list; ERROR_KEY_DELETED still reaches the
  // caller.
  return error == ERROR_FILE_NOT_FOUND ? ERROR_NO_MORE_ITEMS : error;
}

// Writes result only on success, so a failed open or create leaves the caller's handle variable as
// it was.
LONG NewHandle(std::vector<std::string> path, REGSAM access, PHKEY result) {
  HANDLE handle = InsertKernelObject(std::make_shared<RegistryKeyObject>(std::move(path), access));
  if (!handle) return ERROR_NOT_ENOUGH_MEMORY;
  *result = handle;
  return ERROR_SUCCESS;
}

// The node's own names down its path, so handles keep the case as stored.
std::vector<std::string> StoredPath(RegistryTree &tree, const std::vector<std::string> &path) {
  std::vector<std::string> stored;
  std::vector<std::string> prefix;
  for (const std::string &part : path) {
    prefix.push_back(part);
    // Looks up every prefix in turn, because each node supplies the name of just its own level. A
    // part without a node keeps the caller's spelling.
    RegistryNode *node = tree.Find(prefix);
    stored.push_back(node ? node->name : part);
  }
  return stored;
}

LONG CopyBytes(const std::string &data, LPBYTE out, LPDWORD size) {
  // Without a size there is nothing to report and no known buffer length, so only a call that
  // passes neither pointer succeeds.
  if (!size) return out ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS;
  DWORD needed = static_cast<DWORD>(data.size());
  // Too small a buffer gets no bytes, only the size to retry with: 12 bytes of data against a
  // buffer of 8 set *size to 12. A null out takes the success path and reports the size as well.
  if (out && *size < needed) {
    *size = needed;
    return ERROR_MORE_DATA;
  }
  if (out) memcpy(out, data.data(), data.size());
  *size = needed;
  return ERROR_SUCCESS;
}

LONG CopyName(const std::string &name, LPSTR out, LPDWORD chars) {
  if (!out || !chars) return ERROR_INVALID_PARAMETER;
  // The count passed in must have room for the terminator, but the one handed back leaves it out:
  // "Path" needs at least 5 and returns 4. When the buffer is too small the count stays unchanged,
  // unlike in CopyBytes.
  if (*chars <= name.size()) return ERROR_MORE_DATA;
  memcpy(out, name.c_str(), name.size() + 1);
  *chars = static_cast<DWORD>(name.size());
  return ERROR_SUCCESS;
}

}  // namespace

// ---- RegOpenKeyExA ----
LONG RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD, REGSAM samDesired, PHKEY phkResult) {
  if (!phkResult) return ERROR_INVALID_PARAMETER;
  KeyRef ref;
  // Needs no particular right on the parent handle; samDesired is stored with the new handle and
  // checked when that handle is used.
  if (LONG error = RefOf(hKey, ref)) return error;
  if (LONG error = AppendSubKey(lpSubKey, ref.path)) return error;
  std::vector<std::string> stored;
  LONG result = ReadRegistry([&](RegistryTree &tree) -> LONG {
    if (!tree.Find(ref.path)) return ERROR_FILE_NOT_FOUND;
    stored = StoredPath(tree, ref.path);
    return ERROR_SUCCESS;
  });
  if (result != ERROR_SUCCESS) return result;
  return NewHandle(stored, samDesired, phkResult);
}

// ---- RegCreateKeyExA ----
LONG RegCreateKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD, LPSTR, DWORD, REGSAM samDesired, LPSECURITY_ATTRIBUTES,
                     PHKEY phkResult, LPDWORD lpdwDisposition) {
  if (!phkResult || !lpSubKey) return ERROR_INVALID_PARAMETER;
  KeyRef ref;
  if (LONG error = RefOf(hKey, ref)) return error;
  if (!ref.predefined && !(ref.access & KEY_CREATE_SUB_KEY)) return ERROR_ACCESS_DENIED;
  if (LONG error = AppendSubKey(lpSubKey, ref.path)) return error;
  bool created = false;
  std::vector<std::string> stored;
  LONG result = WriteRegistry([&](RegistryTree &tree, bool &changed) -> LONG {
    if (!tree.Create(ref.path, created)) return ERROR_FILE_NOT_FOUND;
    // Opening a key that already exists leaves the tree unaltered, and changed tells WriteRegistry
    // so.
    changed = created;
    stored = StoredPath(tree, ref.path);
    return ERROR_SUCCESS;
  });
  if (result != ERROR_SUCCESS) return result;
  if (lpdwDisposition) *lpdwDisposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  return NewHandle(stored, samDesired, phkResult);
}

// ---- RegCloseKey ----
LONG RegCloseKey(HKEY hKey) {
  const ULONG_PTR root = reinterpret_cast<ULONG_PTR>(hKey);
  // Has to list the same values as the switch in RefOf. These have no handle table entry, so
  // closing them succeeds and does nothing; 0x80000004 is in neither list and goes to the table.
  if ((root >= 0x80000000 && root <= 0x80000003) || root == 0x80000005) return ERROR_SUCCESS;
  return RemoveKernelObject(hKey, KernelObjectKind::RegistryKey) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

// ---- RegQueryValueExA ----
LONG RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, LPDWORD, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData) {
  if (lpData && !lpcbData) return ERROR_INVALID_PARAMETER;
  KeyRef ref;
  if (LONG error = RefWithAccess(hKey, KEY_QUERY_VALUE, ref)) return error;
  return ReadRegistry([&](RegistryTree &tree) -> LONG {
    RegistryNode *node;
    if (LONG error = NodeOf(tree, ref, node)) return error;
    // A null name and an empty one both mean the key's default value.
    RegistryValue *value = node->Value(lpValueName ? lpValueName : "");
    if (!value) return ERROR_FILE_NOT_FOUND;
    // Set before the copy, so the type is known even when CopyBytes answers ERROR_MORE_DATA.
    if (lpType) *lpType = value->type;
    return CopyBytes(value->data, lpData, lpcbData);
  });
}

// ---- RegQueryValueA ----
LONG RegQueryValueA(HKEY hKey, LPCSTR lpSubKey, LPSTR lpData, PLONG lpcbData) {
  HKEY key;
  // A missing subkey returns here, so ERROR_FILE_NOT_FOUND from the query below can only mean that
  // the key or its default value is absent.
  if (LONG error = RegOpenKeyExA(hKey, lpSubKey, 0, KEY_QUERY_VALUE, &key)) return error;
  DWORD type = REG_SZ;
  DWORD size = lpcbData ? static_cast<DWORD>(*lpcbData) : 0;
  LONG result = RegQueryValueExA(key, nullptr, nullptr, &type, reinterpret_cast<LPBYTE>(lpData), lpcbData ? &size : nullptr);
  RegCloseKey(key);
  if (result == ERROR_FILE_NOT_FOUND) {
    // No default value: the empty string.
    type = REG_SZ;
    // The failed query left size at the caller's buffer length, so it still serves as the limit
    // here. The empty string counts as one byte, its terminator.
    result = CopyBytes(std::string(1, '\0'), reinterpret_cast<LPBYTE>(lpData), lpcbData ? &size : nullptr);
  }
  if (result == ERROR_SUCCESS && type != REG_SZ) return ERROR_INVALID_DATA;
  // Also reached on ERROR_MORE_DATA, where size holds the length needed.
  if (lpcbData) *lpcbData = static_cast<LONG>(size);
  return result;
}

// ---- RegSetValueExA ----
LONG RegSetValueExA(HKEY hKey, LPCSTR lpValueName, DWORD, DWORD dwType, const BYTE *lpData, DWORD cbData) {
  if (!lpData && cbData) return ERROR_NOACCESS;
  KeyRef ref;
  if (LONG error = RefWithAccess(hKey, KEY_SET_VALUE, ref)) return error;
  RegistryValue value;
  value.name = lpValueName ? lpValueName : "";
  value.type = dwType;
  value.data.assign(reinterpret_cast<const char *>(lpData), cbData);
  return WriteRegistry([&](RegistryTree &tree, bool &changed) -> LONG {
    RegistryNode *node;
    bool created;
    // A predefined key may have no node yet and gets one on its first write. An opened key that
    // has since been deleted is not brought back; NodeOf reports the error.
    if (ref.predefined) node = tree.Create(ref.path, created);
    else if (LONG error = NodeOf(tree, ref, node)) return error;
    if (RegistryValue *existing = node->Value(value.name)) {
      // Overwriting in place keeps the value's position in the enumeration and the case of its
      // stored name.
      existing->type = value.type;
      existing->data = value.data;
    } else {
      node->values.push_back(value);
    }
    changed = true;
    return ERROR_SUCCESS;
  });
}

// ---- RegDeleteValueA ----
LONG RegDeleteValueA(HKEY hKey, LPCSTR lpValueName) {
  KeyRef ref;
  if (LONG error = RefWithAccess(hKey, KEY_SET_VALUE, ref)) return error;
  std::string name = lpValueName ? lpValueName : "";
  return WriteRegistry([&](RegistryTree &tree, bool &changed) -> LONG {
    RegistryNode *node;
    if (LONG error = NodeOf(tree, ref, node)) return error;
    RegistryValue *value = node->Value(name);
    if (!value) return ERROR_FILE_NOT_FOUND;
    // Value points into the values vector, so the pointer difference is the index. Later values
    // move down by one: after index 0 is deleted, the former index 1 is found at 0.
    node->values.erase(node->values.begin() + (value - node->values.data()));
    changed = true;
    return ERROR_SUCCESS;
  });
}

// ---- RegDeleteKeyA ----
LONG RegDeleteKeyA(HKEY hKey, LPCSTR lpSubKey) {
  if (!lpSubKey) return ERROR_BADKEY;
  KeyRef ref;
  if (LONG error = RefOf(hKey, ref)) return error;
  if (LONG error = AppendSubKey(lpSubKey, ref.path)) return error;
  // Two parts at least also mean that parentPath below is never empty.
  if (ref.path.size() < 2) return ERROR_ACCESS_DENIED;  // a root stays
  return WriteRegistry([&](RegistryTree &tree, bool &changed) -> LONG {
    RegistryNode *node = tree.Find(ref.path);
    if (!node) return ERROR_FILE_NOT_FOUND;
    if (!node->keys.empty()) return ERROR_ACCESS_DENIED;
    std::vector<std::string> parentPath(ref.path.begin(), ref.path.end() - 1);
    RegistryNode *parent = tree.Find(parentPath);
    if (!parent) return ERROR_FILE_NOT_FOUND;
    // Finds the entry by node identity, not by name, so the spelling in lpSubKey plays no part.
    // The erase invalidates the iterator, hence the break, and node must not be used after it.
    for (auto it = parent->keys.begin(); it != parent->keys.end(); ++it)
      if (it->second.get() == node) {
        parent->keys.erase(it);
        break;
      }
    changed = true;
    return ERROR_SUCCESS;
  });
}

// ---- RegEnumKeyExA ----
LONG RegEnumKeyExA(HKEY hKey, DWORD dwIndex, LPSTR lpName, LPDWORD lpcchName, LPDWORD, LPSTR lpClass,
                   LPDWORD lpcchClass, LPFILETIME lpftLastWriteTime) {
  KeyRef ref;
  if (LONG error = RefWithAccess(hKey, KEY_ENUMERATE_SUB_KEYS, ref)) return error;
  return ReadRegistry([&](RegistryTree &tree) -> LONG {
    RegistryNode *node;
    if (LONG error = NodeToEnumerate(tree, ref, node)) return error;
    // Callers count dwIndex up from 0 until this error. The index refers to the tree as it is now,
    // so adding or deleting subkeys between calls shifts it.
    if (dwIndex >= node->keys.size()) return ERROR_NO_MORE_ITEMS;
    auto it = node->keys.begin();
    std::advance(it, dwIndex);
    if (LONG error = CopyName(it->second->name, lpName, lpcchName)) return error;
    if (lpClass && lpcchClass && *lpcchClass > 0) {
      lpClass[0] = '\0';
      *lpcchClass = 0;
    }
    if (lpftLastWriteTime) *lpftLastWriteTime = RegistryFileTime();
    return ERROR_SUCCESS;
  });
}

// ---- RegEnumValueA ----
LONG RegEnumValueA(HKEY hKey, DWORD dwIndex, LPSTR lpValueName, LPDWORD lpcchValueName, LPDWORD, LPDWORD lpType,
                   LPBYTE lpData, LPDWORD lpcbData) {
  if (lpData && !lpcbData) return ERROR_INVALID_PARAMETER;
  KeyRef ref;
  if (LONG error = RefWithAccess(hKey, KEY_QUERY_VALUE, ref)) return error;
  return ReadRegistry([&](RegistryTree &tree) -> LONG {
    RegistryNode *node;
    if (LONG error = NodeToEnumerate(tree, ref, node)) return error;
    if (dwIndex >= node->values.size()) return ERROR_NO_MORE_ITEMS;
    const RegistryValue &value = node->values[dwIndex];
    // The name is copied before the data, so lpcchValueName is already overwritten if the data
    // then fails with ERROR_MORE_DATA. It must be reset before every call: after "Path" it holds
    // 4, too few to read the same name again.
    if (LONG error = CopyName(value.name, lpValueName, lpcchValueName)) return error;
    if (lpType) *lpType = value.type;
    return CopyBytes(value.data, lpData, lpcbData);
  });
}
