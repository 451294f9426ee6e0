// The low-level file table and its operations.
#include "objects/ll_io.h"

#include "foundation/locale.h"
#include "foundation/runtime_error.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <vector>

namespace {
// Last-error codes of the table itself.
constexpr int32_t kErrorNotInTable = 6;
constexpr int32_t kErrorAlreadyOpen = 5;

// Each file sits behind its own pointer, so a `CLLio *` from `Find` stays valid when the vector
// grows. It dies when its entry is erased.
struct LLState {
  std::vector<std::unique_ptr<CLLio>> files;  // in opening order
  int32_t lastError = 0;
  // Rewritten by each successful `Find`, so it is good only until the next lookup or erase;
  // `LLClose` uses it at once.
  size_t lastFound = 0;  // the index of the last file found
};

LLState &State() {
  static LLState state;
  return state;
}

// The system handle cut to 32 bits; `Find` compares handles in this same form.
int32_t HandleOf(const CFile &file) {
  return static_cast<int32_t>(reinterpret_cast<intptr_t>(file.m_hFile));
}

// The file of a handle, or null; the last error stays.
CLLio *Find(int32_t handle) {
  LLState &state = State();
  for (size_t i = 0; i < state.files.size(); ++i) {
    if (HandleOf(*state.files[i]) == handle) {
      state.lastFound = i;
      return state.files[i].get();
    }
  }
  return nullptr;
}

// The file of a handle with the last error cleared; null after setting it
// to 6 and raising 243.
CLLio *Lookup(int32_t handle) {
  // Cleared before the search, so a nonzero code afterwards belongs to the current operation.
  // `LLClose` and `LLAtEnd` rely on this.
  State().lastError = 0;
  if (CLLio *file = Find(handle)) return file;
  State().lastError = kErrorNotInTable;
  RaiseError(243);
  return nullptr;
}

// Runs a file operation; a file exception's cause becomes the last error.
// True when it did not fail.
template <typename Operation>
bool Guarded(Operation operation) {
  // Only file exceptions stop here; others pass on to the caller. Success leaves the last error as
  // it was.
  try {
    operation();
    return true;
  } catch (const CFileException &e) {
    State().lastError = e.m_cause;
    return false;
  }
}

// Compares the names as they were given to the open, ignoring case; paths are not resolved first.
bool NameInTable(const char *name) {
  for (const auto &file : State().files)
    if (CompareStringsNoCase(file->m_name, name) == 0) return true;
  return false;
}

int32_t OpenFile(const char *name, const char *modeText, bool create, bool *append) {
  LLState &state = State();
  // Tested before the mode text, so a name already open raises 9 even when its mode is bad too. A
  // bad mode leaves the last error unchanged, as it is cleared only further down.
  if (NameInTable(name)) {
    state.lastError = kErrorAlreadyOpen;
    RaiseErrorText(9, name);
    return kLLRefused;
  }
  LLOpenMode mode;
  if (!ParseOpenMode(modeText, create, &mode)) return kLLRefused;
  if (append) *append = mode.append;
  state.lastError = 0;
  auto file = std::make_unique<CLLio>();
  // With this object passed in, `Open` reports a failure by returning false, and the cause is read
  // from here.
  CFileException failure;
  if (!file->Open(name, mode.access | (create ? CFile::modeCreate : 0), &failure)) {
    state.lastError = failure.m_cause;
    return -1;
  }
  file->m_append = mode.append;
  file->m_name = name;
  // A created file is empty, so its start is also its end and no move is needed.
  if (!create) {
    CLLio &opened = *file;
    const bool placed = Guarded([&] {
      if (mode.append)
        opened.SeekToEnd();
      else
        opened.SeekToBegin();
    });
    // The cause is already kept by `Guarded`; the file never enters the table and is destroyed on
    // return.
    if (!placed) return -1;
  }
  // Taken before the move below, which leaves `file` null.
  const int32_t handle = HandleOf(*file);
  state.files.push_back(std::move(file));
  return handle;
}
}  // namespace

// `mode` is written only on success. Null counts as empty text, and "wr" becomes "WR", giving read
// and write access with exclusive sharing.
bool ParseOpenMode(const char *text, bool create, LLOpenMode *mode) {
  std::string letters = text ? text : "";
  for (char &c : letters) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const UINT exclusive = CFile::shareExclusive;
  if (letters.empty()) {
    *mode = create ? LLOpenMode{CFile::modeReadWrite | exclusive, false}
                   : LLOpenMode{CFile::modeRead | CFile::shareDenyWrite, false};
  } else if (letters == "R") {
    *mode = {CFile::modeRead | CFile::shareDenyWrite, false};
  } else if (letters == "W" || letters == "A") {
    *mode = {CFile::modeWrite | exclusive, letters == "A"};
  } else if (letters == "RW" || letters == "WR") {
    *mode = {CFile::modeReadWrite | exclusive, false};
  } else if (letters == "RA" || letters == "AR") {
    *mode = {CFile::modeReadWrite | exclusive, true};
  } else {
    RaiseErrorText(339, text);
    return false;
  }
  return true;
}

int32_t LLCreate(const char *name, const char *modeText, bool *append) { return OpenFile(name, modeText, true, append); }

int32_t LLOpen(const char *name, const char *modeText, bool *append) { return OpenFile(name, modeText, false, append); }

int32_t LLClose(int32_t handle) {
  CLLio *file = Lookup(handle);
  if (!file) return 0;
  Guarded([&] { file->Close(); });
  file->Abort();  // a failed close still lets go of the handle
  LLState &state = State();
  // Destroys the `CLLio`, so `file` must not be used after this.
  state.files.erase(state.files.begin() + static_cast<std::ptrdiff_t>(state.lastFound));
  return state.lastError == 0;
}

int32_t LLRead(int32_t handle, int32_t n, char *buffer) {
  CLLio *file = Lookup(handle);
  if (!file) return 0;
  UINT read = 0;
  if (!Guarded([&] { read = file->Read(buffer, static_cast<UINT>(n)); })) return 0;
  return static_cast<int32_t>(read);
}

int32_t LLReadLine(int32_t handle, const char *endOfLine, int endOfLineLength, std::string &line, int32_t n) {
  // Emptied before the lookup, so an unknown handle leaves no old text behind.
  line.clear();
  CLLio *file = Lookup(handle);
  if (!file) return 0;
  // Read in blocks rather than n bytes at once (n is often the rest of the
  // file); the line ends at the first end-of-line wholly within the n bytes.
  constexpr int32_t kBlock = 4096;
  int32_t found = -1;
  DWORD start = 0;
  const bool read = Guarded([&] {
    start = file->GetPosition();
    // Kept across blocks so that no position is compared twice and a split pair is still found.
    // With a two-byte end-of-line starting at byte 4095, the first block of 4096 stops the search
    // at 4095 (4095 + 2 > 4096), and the next block resumes there and matches.
    size_t searched = 0;
    while (static_cast<int32_t>(line.size()) < n) {
      const size_t had = line.size();
      // For n = 5000 the blocks are 4096 and then 904 bytes.
      const int32_t want = std::min(kBlock, n - static_cast<int32_t>(had));
      line.resize(had + static_cast<size_t>(want));
      const UINT got = file->Read(&line[had], static_cast<UINT>(want));
      line.resize(had + got);
      for (; searched + static_cast<size_t>(endOfLineLength) <= line.size(); ++searched) {
        if (std::memcmp(&line[searched], endOfLine, static_cast<size_t>(endOfLineLength)) == 0) {
          found = static_cast<int32_t>(searched);
          break;
        }
      }
      // A short read alone does not end the loop; only a read of nothing counts as the end of the
      // file.
      if (found >= 0 || got == 0) break;
    }
    if (found >= 0) {
      // The block usually ran past the end-of-line, so the position is set back. From start 100,
      // with a pair found at 20, it becomes 122 and the line keeps 20 bytes.
      file->Seek(static_cast<LONG>(start) + found + endOfLineLength, CFile::begin);
      line.resize(static_cast<size_t>(found));
    }
  });
  // Text from blocks read before the failure is dropped. An empty line also gives 0, so only the
  // last error tells the two apart.
  if (!read) {
    line.clear();
    return 0;
  }
  return static_cast<int32_t>(line.size());
}

int32_t LLWrite(int32_t handle, const char *bytes, int32_t n) {
  CLLio *file = Lookup(handle);
  if (!file) return 0;
  const bool written = Guarded([&] {
    // Repeated for each write, because a read or `LLSeek` may have moved the position since the
    // last one.
    if (file->m_append) file->SeekToEnd();
    file->Write(bytes, static_cast<UINT>(n));
  });
  return written ? n : 0;
}

int32_t LLWriteLine(int32_t handle, const char *bytes, int32_t n, const char *endOfLine, int endOfLineLength) {
  CLLio *file = Lookup(handle);
  if (!file) return 0;
  // Both writes share one guard: if the end-of-line fails, the result is 0 although the bytes
  // before it were already written.
  const bool written = Guarded([&] {
    if (file->m_append) file->SeekToEnd();
    file->Write(bytes, static_cast<UINT>(n));
    file->Write(endOfLine, static_cast<UINT>(endOfLineLength));
  });
  return written ? n + endOfLineLength : 0;
}

int32_t LLSeek(int32_t handle, int32_t offset, int origin) {
  CLLio *file = Lookup(handle);
  if (!file) return 0;
  LONG position = 0;
  const bool moved = Guarded([&] { position = file->Seek(offset, static_cast<UINT>(origin)); });
  if (moved && position > 0) return position;
  // Reached after a failed seek or a move to 0. The first error survives unless this move fails as
  // well and replaces it.
  Guarded([&] { file->SeekToBegin(); });
  return 0;
}

int32_t LLRemaining(int32_t handle) {
  CLLio *file = Lookup(handle);
  if (!file) return 0;
  int32_t remaining = 0;
  if (!Guarded([&] { remaining = static_cast<int32_t>(file->GetLength() - file->GetPosition()); })) return 0;
  return remaining;
}

int32_t LLAtEnd(int32_t handle) {
  CLLio *file = Lookup(handle);
  if (!file) return 1;
  // Starts true so that a failed query also reads as the end, which lets a loop that reads until
  // the end stop.
  bool atEnd = true;
  Guarded([&] { atEnd = file->GetPosition() == file->GetLength(); });
  return atEnd || State().lastError != 0;
}

int32_t LLFlush(int32_t handle) {
  CLLio *file = Lookup(handle);
  if (!file) return 0;
  return Guarded([&] { file->Flush(); });
}

int32_t LLLastError() { return State().lastError; }

void LLCloseAll() {
  // Abort closes without reporting: at the end nothing can be told anyway.
  for (auto &file : State().files) file->Abort();
  State().files.clear();
}

bool LLIsOpen(int32_t handle) { return Find(handle) != nullptr; }

int32_t LLPosition(int32_t handle) {
  CLLio *file = Find(handle);
  if (!file) return 0;
  DWORD position = 0;
  // Not run through `Guarded`, which would overwrite the last error that this query must leave
  // alone.
  try {
    position = file->GetPosition();
  } catch (const CFileException &) {
    return 0;  // a position that cannot be read shows as the start
  }
  return static_cast<int32_t>(position);
}
