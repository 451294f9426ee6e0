// The shared-memory named-pipe emulation: the section's free lists and chains,
// and the operations of both sides under the named mutex.
#include "foundation/pipe_emulation.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "platform/win32/kernel/atom.h"
#include "platform/win32/kernel/file_mapping.h"
#include "platform/win32/kernel/handle_table.h"
#include "platform/win32/kernel/last_error.h"
#include "platform/win32/kernel/mutex.h"
#include "platform/win32/kernel/thread.h"
#include "platform/win32/kernel/wait.h"

namespace {

constexpr uintptr_t kInstanceHandleBase = 0x78000000;
constexpr uintptr_t kClientHandleBase = 0x77000000;
constexpr DWORD kWaitStep = 100;  // milliseconds of one wait with the mutex released

HANDLE HandleOf(uintptr_t base, int slot) { return reinterpret_cast<HANDLE>(base + static_cast<uintptr_t>(slot)); }

// The slot of a refused handle.
int InvalidHandle() {
  SetLastError(ERROR_INVALID_HANDLE);
  return -1;
}

// The slot in use that a handle of the range at `base` names; a handle beyond
// the table, or of a slot that is not in use, is refused.
template <class Slot, int N>
int SlotOfHandle(HANDLE handle, uintptr_t base, const Slot (&slots)[N]) {
  uintptr_t value = reinterpret_cast<uintptr_t>(handle);
  if (value < base || value - base >= N || !slots[value - base].inUse) return InvalidHandle();
  return static_cast<int>(value - base);
}

// A free slot for a new end of the pipe `name`, and the name's global atom,
// added for it; -1 when the atom cannot be added, or with ERROR_PIPE_BUSY
// when every slot is in use.
template <class Slot, int N>
int TakeNamedSlot(LPCSTR name, const Slot (&slots)[N], ATOM &atom) {
  atom = GlobalAddAtomA(name);
  if (!atom) return -1;
  int slot = 0;
  while (slot < N && slots[slot].inUse) ++slot;
  if (slot == N) {
    GlobalDeleteAtom(atom);
    SetLastError(ERROR_PIPE_BUSY);
    return -1;
  }
  return slot;
}

}  // namespace

// Holds the named mutex for one operation. A holder that died inside an
// operation hands it over abandoned; the section may then be half changed by
// that operation, and the next one goes on with it as it is.
class PipeEmulation::Lock {
 public:
  explicit Lock(PipeEmulation &emulation) : emulation_(emulation), held_(emulation.TakeMutex()) {}
  ~Lock() {
    if (held_) emulation_.ReleaseMutex();
  }
  Lock(const Lock &) = delete;
  Lock &operator=(const Lock &) = delete;

  bool held() const { return held_; }

  // One wait of the protocol: counted among the sleepers, with the mutex
  // released. False, with the last error set, when the mutex cannot be taken
  // back.
  bool SleepUnlocked(DWORD milliseconds) {
    PipeSection *section = emulation_.section_;
    ++section->sleepers;
    emulation_.ReleaseMutex();
    Sleep(milliseconds);
    held_ = emulation_.TakeMutex();
    if (held_) --section->sleepers;
    return held_;
  }

 private:
  PipeEmulation &emulation_;
  bool held_;
};

// What a handle names: the connection it reads and writes, and its side.
struct PipeEmulation::Target {
  bool server;
  int instance;    // the instance slot of a server handle, else -1
  int connection;  // -1 when a server instance has no client
};

PipeEmulation::PipeEmulation(int waitLimit) : waitLimit_(waitLimit) {}

PipeEmulation::~PipeEmulation() {
  if (section_) UnmapViewOfFile(section_);
  if (sectionHandle_) CloseHandle(sectionHandle_);
  if (mutex_) CloseHandle(mutex_);
}

bool PipeEmulation::IsEmulatedHandle(HANDLE handle) {
  uintptr_t value = reinterpret_cast<uintptr_t>(handle);
  return (value >> 24) == (kClientHandleBase >> 24) || (value >> 24) == (kInstanceHandleBase >> 24);
}

bool PipeEmulation::TakeMutex() {
  for (int attempt = 0; attempt < 2; ++attempt) {
    HANDLE mutex;
    {
      std::lock_guard<std::mutex> hold(openMutex_);
      // After a failed wait the handle is made again and the wait repeated.
      if (attempt > 0 && mutex_) {
        CloseHandle(mutex_);
        mutex_ = nullptr;
      }
      if (!mutex_) mutex_ = CreateMutexA(nullptr, FALSE, kPipeMutexName);
      mutex = mutex_;
    }
    if (!mutex) return false;
    DWORD result = WaitForSingleObject(mutex, INFINITE);
    if (result == WAIT_OBJECT_0 || result == WAIT_ABANDONED) return true;
  }
  return false;
}

void PipeEmulation::ReleaseMutex() {
  std::lock_guard<std::mutex> hold(openMutex_);
  ::ReleaseMutex(mutex_);
}

bool PipeEmulation::OpenSection() {
  {
    std::lock_guard<std::mutex> hold(openMutex_);
    if (section_) return true;
  }
  Lock lock(*this);
  if (!lock.held()) return false;
  std::lock_guard<std::mutex> hold(openMutex_);
  if (section_) return true;
  HANDLE handle = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE | SEC_COMMIT, 0,
                                     sizeof(PipeSection), kPipeSectionName);
  if (!handle) return false;
  bool existed = GetLastError() == ERROR_ALREADY_EXISTS;
  void *view = MapViewOfFile(handle, FILE_MAP_WRITE, 0, 0, sizeof(PipeSection));
  if (!view) {
    CloseHandle(handle);
    return false;
  }
  sectionHandle_ = handle;
  section_ = static_cast<PipeSection *>(view);
  if (!existed) InitialiseSection();
  return true;
}

void PipeEmulation::InitialiseSection() {
  PipeSection &s = *section_;
  s.magic = kPipeSectionMagic;
  s.sleepers = s.connects = s.disconnects = s.writeCalls = s.readCalls = 0;
  s.serverFlushes = s.clientFlushes = s.buffersInUse = 0;
  for (int i = 0; i < kPipeInstanceSlots; ++i) ResetInstance(i);
  for (int i = 0; i < kPipeConnectionSlots; ++i) ResetConnection(i);
  // Each is pushed at the head in turn, so both lists start at their
  // highest index.
  s.freeBlocks = -1;
  for (int i = 0; i < kPipeBlocks; ++i) {
    s.blocks[i] = PipeBlock{0, -1, s.freeBlocks, {}};
    s.freeBlocks = i;
  }
  s.freeBuffers = -1;
  for (int i = 0; i < kPipeBuffers; ++i) {
    memcpy(s.buffers[i], &s.freeBuffers, sizeof s.freeBuffers);
    s.freeBuffers = i;
  }
}

void PipeEmulation::ResetInstance(int slot) { section_->instances[slot] = PipeInstanceSlot{0, 0, 0, -1}; }

void PipeEmulation::ResetConnection(int slot) {
  section_->connections[slot] = PipeConnectionSlot{0, 0, 0, 1, 0, 0, 0, 0, 0, -1, -1, -1};
}

int PipeEmulation::TakeBlock() {
  int block = section_->freeBlocks;
  if (block < 0) return -1;
  section_->freeBlocks = section_->blocks[block].next;
  section_->blocks[block] = PipeBlock{0, -1, -1, {}};
  return block;
}

void PipeEmulation::FreeBlock(int block) {
  PipeBlock &b = section_->blocks[block];
  if (b.buffer >= 0) FreeBuffer(b.buffer);
  b = PipeBlock{0, -1, section_->freeBlocks, {}};
  section_->freeBlocks = block;
}

void PipeEmulation::FreeChain(int32_t &head) {
  while (head >= 0) {
    int32_t next = section_->blocks[head].next;
    FreeBlock(head);
    head = next;
  }
}

int PipeEmulation::TakeBuffer() {
  int buffer = section_->freeBuffers;
  if (buffer < 0) return -1;
  memcpy(&section_->freeBuffers, section_->buffers[buffer], sizeof section_->freeBuffers);
  ++section_->buffersInUse;
  return buffer;
}

void PipeEmulation::FreeBuffer(int buffer) {
  memcpy(section_->buffers[buffer], &section_->freeBuffers, sizeof section_->freeBuffers);
  section_->freeBuffers = buffer;
  --section_->buffersInUse;
}

uint8_t *PipeEmulation::DataOf(PipeBlock &block) {
  return block.buffer < 0 ? block.inlineData : section_->buffers[block.buffer];
}

bool PipeEmulation::ResolveInstance(HANDLE handle, int &slot) {
  slot = section_ ? SlotOfHandle(handle, kInstanceHandleBase, section_->instances) : InvalidHandle();
  return slot >= 0;
}

bool PipeEmulation::Resolve(HANDLE handle, Target &target) {
  if (reinterpret_cast<uintptr_t>(handle) >= kInstanceHandleBase) {
    if (!ResolveInstance(handle, target.instance)) return false;
    target.server = true;
    target.connection = section_->instances[target.instance].connection;
    return true;
  }
  int connection = section_ ? SlotOfHandle(handle, kClientHandleBase, section_->connections) : InvalidHandle();
  if (connection < 0) return false;
  target = Target{false, -1, connection};
  return true;
}

bool PipeEmulation::ResolveConnected(HANDLE handle, Target &target) {
  if (!Resolve(handle, target)) return false;
  if (target.connection < 0) {
    SetLastError(ERROR_PIPE_NOT_CONNECTED);
    return false;
  }
  return true;
}

HANDLE PipeEmulation::OpenClient(LPCSTR name) {
  Lock lock(*this);
  if (!lock.held() || !section_) return INVALID_HANDLE_VALUE;
  ATOM atom;
  int slot = TakeNamedSlot(name, section_->connections, atom);
  if (slot < 0) return INVALID_HANDLE_VALUE;
  ResetConnection(slot);
  PipeConnectionSlot &c = section_->connections[slot];
  c.inUse = 1;
  c.atom = atom;
  // A server has taken the client once it linked it (and, linked, it may
  // already have disconnected again).
  auto taken = [&c] { return c.instance >= 0 || c.disconnected; };
  for (int waits = 0; !taken() && waits < waitLimit_; ++waits)
    if (!lock.SleepUnlocked(kWaitStep)) return INVALID_HANDLE_VALUE;
  if (taken()) return HandleOf(kClientHandleBase, slot);

  // Nobody served it: the open fails instead of handing out a handle whose
  // reads can only time out.
  bool instanceExists = false;
  for (const PipeInstanceSlot &instance : section_->instances)
    instanceExists |= instance.inUse && instance.atom == atom;
  GlobalDeleteAtom(atom);
  ResetConnection(slot);
  SetLastError(instanceExists ? ERROR_PIPE_BUSY : ERROR_FILE_NOT_FOUND);
  return INVALID_HANDLE_VALUE;
}

HANDLE PipeEmulation::CreateInstance(LPCSTR name) {
  Lock lock(*this);
  if (!lock.held() || !section_) return INVALID_HANDLE_VALUE;
  ATOM atom;
  int slot = TakeNamedSlot(name, section_->instances, atom);
  if (slot < 0) return INVALID_HANDLE_VALUE;
  ResetInstance(slot);
  section_->instances[slot].inUse = 1;
  section_->instances[slot].atom = atom;
  return HandleOf(kInstanceHandleBase, slot);
}

BOOL PipeEmulation::Connect(HANDLE handle) {
  Lock lock(*this);
  int slot;
  if (!lock.held() || !ResolveInstance(handle, slot)) return FALSE;
  for (;;) {
    PipeInstanceSlot &instance = section_->instances[slot];
    if (!instance.inUse) {  // closed by another thread meanwhile
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    if (instance.connection >= 0) {
      SetLastError(ERROR_PIPE_CONNECTED);
      return FALSE;
    }
    for (int i = 0; i < kPipeConnectionSlots; ++i) {
      PipeConnectionSlot &c = section_->connections[i];
      // A client that another instance holds is not taken from it.
      if (c.inUse && c.atom == instance.atom && c.instance < 0) {
        instance.connection = i;
        c.instance = slot;
        c.disconnected = 0;
        ++section_->connects;
        return TRUE;
      }
    }
    if (!lock.SleepUnlocked(kWaitStep)) return FALSE;
  }
}

BOOL PipeEmulation::Disconnect(HANDLE handle) {
  Lock lock(*this);
  int slot;
  if (!lock.held() || !ResolveInstance(handle, slot)) return FALSE;
  UnlinkClient(slot);
  ++section_->disconnects;
  return TRUE;
}

void PipeEmulation::UnlinkClient(int slot) {
  PipeInstanceSlot &instance = section_->instances[slot];
  int linked = instance.connection;
  instance.connection = -1;
  if (linked < 0) return;
  PipeConnectionSlot &c = section_->connections[linked];
  FreeChain(c.chainB);  // what the client sent and nobody read
  GlobalDeleteAtom(c.atom);
  c.atom = 0;
  c.disconnected = 1;
  c.instance = -1;
  // Chain A stays: the client may still read the reply.
}

BOOL PipeEmulation::Write(HANDLE handle, LPCVOID data, DWORD count, LPDWORD bytesWritten) {
  if (bytesWritten) *bytesWritten = 0;
  DWORD remaining = count;
  bool stored = true;
  bool yield = false;
  {
    Lock lock(*this);
    Target target;
    if (!lock.held() || !ResolveConnected(handle, target)) return FALSE;
    PipeConnectionSlot &c = section_->connections[target.connection];
    int32_t *link = target.server ? &c.chainA : &c.chainB;
    while (*link >= 0) link = &section_->blocks[*link].next;
    const auto *in = static_cast<const uint8_t *>(data);
    while (remaining > 0) {
      if (c.disconnected) {
        stored = false;
        break;
      }
      DWORD size = std::min(remaining, kPipeBufferSize);
      int block = TakeBlock();
      if (block < 0) {
        stored = false;
        break;
      }
      PipeBlock &b = section_->blocks[block];
      if (size > kPipeInlineSize && (b.buffer = TakeBuffer()) < 0) {
        FreeBlock(block);
        stored = false;
        break;
      }
      memcpy(DataOf(b), in + (count - remaining), size);
      b.length = size;
      ++c.blocksWritten;
      *link = block;
      link = &b.next;
      remaining -= size;
    }
    ++section_->writeCalls;
    c.endMark = count == 0 ? 1 : 0;
    yield = section_->buffersInUse > 1 && c.readersWaiting > 0;
  }
  if (yield) Sleep(0);
  if (bytesWritten) *bytesWritten = count - remaining;
  if (!stored) SetLastError(ERROR_WRITE_FAULT);
  return stored ? TRUE : FALSE;
}

BOOL PipeEmulation::Read(HANDLE handle, LPVOID buffer, DWORD count, LPDWORD bytesRead) {
  if (bytesRead) *bytesRead = 0;
  DWORD total = 0;
  DWORD error = ERROR_SUCCESS;
  bool endMark = false;
  {
    Lock lock(*this);
    Target target;
    if (!lock.held() || !ResolveConnected(handle, target)) return FALSE;
    PipeConnectionSlot &c = section_->connections[target.connection];
    int32_t &head = target.server ? c.chainB : c.chainA;
    // The other side has gone for good: the server unlinked this client, or
    // the client closed its end.
    auto otherSideGone = [&] {
      if (!target.server) return c.disconnected != 0;
      const PipeInstanceSlot &instance = section_->instances[target.instance];
      return !c.inUse || !instance.inUse || instance.connection != target.connection;
    };
    auto *out = static_cast<uint8_t *>(buffer);
    while (total < count && error == ERROR_SUCCESS) {
      for (int waits = 0; head < 0 && !c.endMark; ++waits) {
        if (otherSideGone()) {
          error = ERROR_BROKEN_PIPE;
          break;
        }
        if (waits == waitLimit_) {
          error = ERROR_READ_FAULT;
          break;
        }
        ++c.readersWaiting;
        if (!lock.SleepUnlocked(kWaitStep)) return FALSE;
        --c.readersWaiting;
      }
      if (head < 0) break;  // the end mark, or a failure
      PipeBlock &b = section_->blocks[head];
      DWORD size = std::min(b.length, count - total);
      memcpy(out + total, DataOf(b), size);
      total += size;
      if (size == b.length) {
        int32_t used = head;
        head = b.next;
        ++c.blocksRead;
        FreeBlock(used);
      } else {
        memmove(DataOf(b), DataOf(b) + size, b.length - size);
        b.length -= size;
      }
    }
    ++section_->readCalls;
    endMark = c.endMark != 0;
  }
  if (bytesRead) *bytesRead = total;
  if (error != ERROR_SUCCESS) {
    SetLastError(error);
    return FALSE;
  }
  // A read of nothing has nothing to fail on.
  if (total > 0 || endMark || count == 0) return TRUE;
  SetLastError(ERROR_READ_FAULT);
  return FALSE;
}

BOOL PipeEmulation::Flush(HANDLE handle) {
  Lock lock(*this);
  Target target;
  if (!lock.held() || !Resolve(handle, target)) return FALSE;
  if (target.connection < 0) return TRUE;
  PipeConnectionSlot &c = section_->connections[target.connection];
  auto unread = [&] {
    if (target.server) return c.chainA >= 0 && c.inUse && c.instance == target.instance;
    return c.chainB >= 0 && c.instance >= 0;
  };
  for (int waits = 0; unread() && waits < waitLimit_; ++waits)
    if (!lock.SleepUnlocked(kWaitStep)) return FALSE;
  ++(target.server ? section_->serverFlushes : section_->clientFlushes);
  return TRUE;
}

BOOL PipeEmulation::Close(HANDLE handle) {
  Lock lock(*this);
  Target target;
  if (!lock.held() || !Resolve(handle, target)) return FALSE;
  if (target.server) {
    // An instance that still has a client lets it go first, so that the
    // client does not stay linked to a slot the next instance takes.
    UnlinkClient(target.instance);
    GlobalDeleteAtom(section_->instances[target.instance].atom);
    ResetInstance(target.instance);
    return TRUE;
  }
  PipeConnectionSlot &c = section_->connections[target.connection];
  FreeChain(c.chainA);
  FreeChain(c.chainB);
  if (c.atom) GlobalDeleteAtom(c.atom);
  if (c.instance >= 0 && section_->instances[c.instance].connection == target.connection)
    section_->instances[c.instance].connection = -1;
  ResetConnection(target.connection);
  return TRUE;
}

PipeEmulation &ProcessPipeEmulation() {
  // One for each run directory, where its section and mutex are named: the
  // program has one, a test process may move through several. Never
  // destroyed: at exit the kernel's tables let go of their mutex and section,
  // whatever order the program's static objects end in.
  static std::mutex mutex;
  static auto *emulations = new std::map<std::string, PipeEmulation *>;
  const char *runDir = getenv("VELMORA_RUN_DIR");
  std::lock_guard<std::mutex> hold(mutex);
  PipeEmulation *&emulation = (*emulations)[runDir ? runDir : ""];
  if (!emulation) emulation = new PipeEmulation();
  return *emulation;
}
