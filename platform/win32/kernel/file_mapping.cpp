// Sections over shared segments, and the table of this process's views: each
// view keeps its section's segment alive until it is unmapped.
#include "platform/win32/kernel/file_mapping.h"

#include <sys/mman.h>

#include <cerrno>
#include <map>
#include <memory>
#include <mutex>

#include "platform/win32/kernel/handle_table.h"
#include "platform/win32/kernel/last_error.h"
#include "platform/win32/kernel/named_object.h"
#include "platform/win32/kernel/shared_segment.h"

namespace {

constexpr ULONGLONG kAllocationGranularity = 65536;

// The write permission belongs to this object and not to the segment, so a read-only and a
// writable object can stand for one section.
class FileMappingObject : public KernelObject {
 public:
  FileMappingObject(std::shared_ptr<SharedSegment> segment, bool writable)
      : KernelObject(KernelObjectKind::FileMapping), segment(std::move(segment)), writable(writable) {}
  std::shared_ptr<SharedSegment> segment;
  bool writable;
};

// munmap needs a length but UnmapViewOfFile is given only an address, so the length is kept here.
// The shared pointer is the view's own hold on the segment.
struct View {
  std::shared_ptr<SharedSegment> segment;
  size_t length;
};

// Guards views, which any thread may change by mapping or unmapping.
std::mutex viewsMutex;
std::map<const void *, View> views;

HANDLE FileMappingFail(DWORD error) {
  SetLastError(error);
  return nullptr;
}

// Serves both creating and opening. When opening, size is 0, because the section already has its
// own.
HANDLE OpenMapping(LPCSTR name, bool create, ULONGLONG size, bool writable) {
  SegmentRequest request;
  request.kind = "section";
  request.size = static_cast<size_t>(size);
  request.create = create;
  request.mapWhole = false;  // callers see views only
  return OpenNamedObject<FileMappingObject>(std::move(request), name, writable);
}

}  // namespace

// ---- CreateFileMappingA ----
HANDLE CreateFileMappingA(HANDLE hFile, LPSECURITY_ATTRIBUTES, DWORD flProtect, DWORD dwMaximumSizeHigh,
                          DWORD dwMaximumSizeLow, LPCSTR lpName) {
  if (hFile != INVALID_HANDLE_VALUE) return FileMappingFail(ERROR_NOT_SUPPORTED);
  // The low byte holds the page protection and the SEC_ flags lie above it: PAGE_READWRITE |
  // SEC_COMMIT is 0x08000004, which leaves 0x04.
  DWORD protection = flProtect & 0xFF;
  if (protection != PAGE_READONLY && protection != PAGE_READWRITE && protection != PAGE_WRITECOPY)
    return FileMappingFail(ERROR_INVALID_PARAMETER);
  ULONGLONG size = (static_cast<ULONGLONG>(dwMaximumSizeHigh) << 32) | dwMaximumSizeLow;
  // With no file behind the section there is no size to fall back on, so zero is refused.
  if (size == 0) return FileMappingFail(ERROR_INVALID_PARAMETER);
  // PAGE_WRITECOPY counts as not writable: shared write views are refused, while private copies
  // can still be mapped.
  return OpenMapping(lpName, true, size, protection == PAGE_READWRITE);
}

// ---- OpenFileMappingA ----
HANDLE OpenFileMappingA(DWORD dwDesiredAccess, BOOL, LPCSTR lpName) {
  // Only creating may leave the name out; there is nothing to open without one.
  if (!lpName || !*lpName) return FileMappingFail(ERROR_INVALID_PARAMETER);
  return OpenMapping(lpName, false, 0, (dwDesiredAccess & FILE_MAP_WRITE) != 0);
}

// ---- MapViewOfFile ----
LPVOID MapViewOfFile(HANDLE hFileMappingObject, DWORD dwDesiredAccess, DWORD dwFileOffsetHigh, DWORD dwFileOffsetLow,
                     SIZE_T dwNumberOfBytesToMap) {
  auto mapping = FindKernelObjectOf<FileMappingObject>(hFileMappingObject, KernelObjectKind::FileMapping);
  if (!mapping) return nullptr;
  ULONGLONG offset = (static_cast<ULONGLONG>(dwFileOffsetHigh) << 32) | dwFileOffsetLow;
  // mmap would accept any multiple of the system's page size, so the Windows rule has to be
  // checked here.
  if (offset % kAllocationGranularity != 0) return FileMappingFail(ERROR_MAPPED_ALIGNMENT);
  size_t size = mapping->segment->size();
  // The offset is tested first so that size - offset cannot wrap below zero. With a size of 131072
  // and an offset of 65536, 65536 bytes pass and 65537 are refused.
  if (offset >= size || dwNumberOfBytesToMap > size - offset) return FileMappingFail(ERROR_ACCESS_DENIED);
  // Zero bytes asks for everything from the offset to the end.
  size_t length = dwNumberOfBytesToMap ? dwNumberOfBytesToMap : size - static_cast<size_t>(offset);
  // FILE_MAP_ALL_ACCESS contains both the copy and the write bit; write wins, so such a view is
  // shared and not private.
  bool copy = (dwDesiredAccess & FILE_MAP_COPY) && !(dwDesiredAccess & FILE_MAP_WRITE);
  bool write = (dwDesiredAccess & FILE_MAP_WRITE) != 0;
  if (write && !mapping->writable) return FileMappingFail(ERROR_ACCESS_DENIED);
  // A copy view may be written even when the section is read-only, because MAP_PRIVATE keeps those
  // writes out of the segment.
  int protection = PROT_READ | (write || copy ? PROT_WRITE : 0);
  void *address = mmap(nullptr, length, protection, copy ? MAP_PRIVATE : MAP_SHARED, mapping->segment->descriptor(),
                       static_cast<off_t>(offset));
  if (address == MAP_FAILED) return FileMappingFail(Win32ErrorFromErrno(errno));
  std::lock_guard<std::mutex> hold(viewsMutex);
  views[address] = View{mapping->segment, length};
  return address;
}

// ---- UnmapViewOfFile ----
BOOL UnmapViewOfFile(LPCVOID lpBaseAddress) {
  std::shared_ptr<SharedSegment> segment;  // let go after the table is unlocked
  {
    std::lock_guard<std::mutex> hold(viewsMutex);
    auto view = views.find(lpBaseAddress);
    if (view == views.end()) {
      SetLastError(ERROR_INVALID_ADDRESS);
      return FALSE;
    }
    // Unmapped under the lock: once the address is free, another thread's mmap may be given it,
    // and its new entry must not be the one erased below. Only the exact start of a view is found,
    // not an address inside it.
    munmap(const_cast<void *>(lpBaseAddress), view->second.length);
    segment = std::move(view->second.segment);
    views.erase(view);
  }
  return TRUE;
}
