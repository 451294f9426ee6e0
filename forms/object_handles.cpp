// The handle table: handles count up from 1 and skip any still in use when
// the count wraps, so a handle names at most one live object at a time.
#include "forms/object_handles.h"

#include <unordered_map>
#include <utility>

namespace {

struct ObjectHandleEntry {
  const void *object;
  uint32_t session;
};

struct ObjectHandleTable {
  std::unordered_map<uint32_t, ObjectHandleEntry> entries;
  uint32_t next = 1;
};

ObjectHandleTable &TheObjectHandleTable() {
  static ObjectHandleTable table;
  return table;
}

}  // namespace

uint32_t IssueObjectHandle(const void *object, uint32_t session) {
  if (!object) return 0;
  ObjectHandleTable &table = TheObjectHandleTable();
  for (const auto &[handle, entry] : table.entries)
    if (entry.object == object && entry.session == session) return handle;
  while (table.next == 0 || table.entries.count(table.next)) ++table.next;
  const uint32_t handle = table.next++;
  table.entries.emplace(handle, ObjectHandleEntry{object, session});
  return handle;
}

void *ResolveObjectHandle(uint32_t handle, uint32_t session) {
  const ObjectHandleTable &table = TheObjectHandleTable();
  const auto found = table.entries.find(handle);
  if (found == table.entries.end() || found->second.session != session) return nullptr;
  return const_cast<void *>(found->second.object);
}

void DropObjectHandles(const void *object) {
  auto &entries = TheObjectHandleTable().entries;
  for (auto at = entries.begin(); at != entries.end();)
    at = at->second.object == object ? entries.erase(at) : std::next(at);
}
