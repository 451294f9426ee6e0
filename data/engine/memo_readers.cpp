// The memo reader table and the line breaking of memo output: a memo is read
// in chunks from where the last line ended, and each line stops at a carriage
// return, at the end of the memo, or at the memo width, where the last word
// that does not fit goes on to the next line.
#include "data/engine/memo_readers.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <vector>

#include "data/engine/field_values.h"
#include "data/engine/table_driver.h"
#include "data/engine/work_areas.h"
#include "foundation/runtime_error.h"
#include "foundation/runtime_settings.h"
#include "script/vm/memo_line_readers.h"

namespace {

constexpr int kMemoReadersErrorNotMemo = 50;
constexpr int kErrorTooManyReaders = 218;
constexpr uint32_t kChunkSize = 512;
constexpr uint8_t kMemoReadersMemoTextKind = 1;
constexpr uint16_t kBlobReadOnly = 1;
constexpr uint8_t kLineFeed = 0x0A;
constexpr uint8_t kCarriageReturn = 0x0D;
// Followed by a line feed, these mark a break a word processor made.
constexpr uint8_t kSoftBreak = 0x8D;
constexpr uint8_t kEndOfFile = 0x1A;

struct MemoReader {
  CVar reference;
  int32_t remaining;
  uint32_t offset;
};

std::array<MemoReader, kMemoReaderCount> readers;
int readerCount = 0;

bool IsSeparator(uint8_t c) { return c < 0x80 && (std::isspace(c) || std::ispunct(c)); }

bool IsMemoText(const CVar &reference) {
  return IsBlobFieldTag(reference.tag) && BlobKindOf(ReadFieldRef(reference)) == kMemoReadersMemoTextKind;
}

CMerlaDriver *DriverOf(const MemoReader &reader) {
  CMerlaDriver *driver = GetSlotDriver(ReadFieldRef(reader.reference).slot);
  return driver && driver->IsOpen() ? driver : nullptr;
}

// Readers of one field share the engine's handle of its data: it goes when
// the last of them is done with it.
bool FieldStillRead(const MemoReader &done) {
  const FieldRefParts field = ReadFieldRef(done.reference);
  return std::any_of(readers.begin(), readers.begin() + readerCount, [&](const MemoReader &other) {
    const FieldRefParts parts = ReadFieldRef(other.reference);
    return &other != &done && other.remaining > 0 && parts.slot == field.slot && parts.number == field.number;
  });
}

MemoReader &ReaderAt(int reader) {
  if (reader < 0 || reader >= readerCount) RaiseError(kErrorTooManyReaders);
  return readers[static_cast<size_t>(reader)];
}

}  // namespace

void ResetMemoReaders() { readerCount = 0; }

int OpenMemoReader(const CVar &reference) {
  if (readerCount == kMemoReaderCount) RaiseError(kErrorTooManyReaders);
  MemoReader &reader = readers[static_cast<size_t>(readerCount)];
  reader = MemoReader{reference, 0, 0};
  CMerlaDriver *driver = DriverOf(reader);
  if (driver && !driver->IsEof() && IsMemoText(reference))
    reader.remaining = static_cast<int32_t>(driver->OpenBlob(reference, kBlobReadOnly));
  return readerCount++;
}

int OpenMemoReaderForText(std::string &out, const CVar &reference, int *opened) {
  if (!IsMemoText(reference)) RaiseError(kMemoReadersErrorNotMemo);
  const int reader = OpenMemoReader(reference);
  if (opened) *opened = reader;
  out.clear();
  return GetMemoRemaining(reader) > 0 ? ReadMemoLine(out, reader) : 0;
}

int ReadMemoLine(std::string &out, int number) {
  MemoReader &reader = ReaderAt(number);
  out.clear();
  CMerlaDriver *driver = DriverOf(reader);
  if (reader.remaining <= 0 || !driver) return 0;
  const size_t width = static_cast<size_t>(std::max(GetRuntimeSettings().memoWidth, 1));
  // The memo offset of each character of the line, for cutting it back.
  std::vector<uint32_t> sources;
  uint32_t at = reader.offset;
  const uint32_t end = reader.offset + static_cast<uint32_t>(reader.remaining);
  std::vector<uint8_t> chunk(kChunkSize);
  bool done = false;
  while (!done && at < end) {
    const uint32_t chunkStart = at;
    const uint32_t count = driver->ReadBlobBytes(reader.reference, at, std::min(kChunkSize, end - at), chunk.data());
    if (count == 0) {
      at = end;
      break;
    }
    const size_t lineAtChunk = out.size();
    for (uint32_t i = 0; i < count && !done;) {
      const uint8_t c = chunk[i];
      if (out.size() < width) {
        if (c == kLineFeed) {
          ++i;
        } else if (c == kCarriageReturn) {
          ++i;
          // The line feed of a CR LF pair goes with the line it ends.
          if (i < count && chunk[i] == kLineFeed) ++i;
          done = true;
        } else if ((c == kSoftBreak || c == kEndOfFile) && i + 1 < count && chunk[i + 1] == kLineFeed) {
          i += 2;
          while (!out.empty() && out.back() == ' ') {
            out.pop_back();
            sources.pop_back();
          }
        } else {
          out += static_cast<char>(c);
          sources.push_back(chunkStart + i);
          ++i;
        }
        at = chunkStart + i;
        continue;
      }
      // The line is full: a separator here is dropped; otherwise the word
      // it cuts goes to the next line, unless the line is that one word.
      done = true;
      if (IsSeparator(c)) {
        at = chunkStart + i + 1;
        break;
      }
      for (size_t k = out.size(); k > lineAtChunk; --k)
        if (IsSeparator(static_cast<uint8_t>(out[k - 1]))) {
          at = sources[k - 1] + 1;
          out.resize(k);
          break;
        }
    }
  }
  reader.remaining -= static_cast<int32_t>(at - reader.offset);
  reader.offset = at;
  if (reader.remaining < 1 && !FieldStillRead(reader)) driver->FreeBlob(reader.reference);
  return static_cast<int>(out.size());
}

uint32_t ReadMemoBytes(int number, uint32_t offset, void *out, uint32_t count) {
  MemoReader &reader = ReaderAt(number);
  CMerlaDriver *driver = DriverOf(reader);
  return driver ? driver->ReadBlobBytes(reader.reference, offset, count, out) : 0;
}

int32_t GetMemoRemaining(int reader) { return ReaderAt(reader).remaining; }

bool AllMemoReadersFinished() {
  return std::all_of(readers.begin(), readers.begin() + readerCount,
                     [](const MemoReader &reader) { return reader.remaining <= 0; });
}

void CloseMemoReader(int number) {
  MemoReader &reader = ReaderAt(number);
  if (CMerlaDriver *driver = DriverOf(reader)) driver->FreeBlob(reader.reference);
}

namespace {

// The readers as the output commands use them: whole memos read by offset.
// Readers left open (an output stopped by an error) give their BLOB handles
// back when forgotten.
class CTableMemoLineReaders final : public IMemoLineReaders {
 public:
  int OpenReader(const CVar &fieldRef) override { return IsMemoText(fieldRef) ? OpenMemoReader(fieldRef) : -1; }
  int32_t Length(int reader) override { return std::max(GetMemoRemaining(reader), 0); }
  uint32_t ReadBytes(int reader, uint32_t offset, void *out, uint32_t count) override {
    return ReadMemoBytes(reader, offset, out, count);
  }
  void CloseReader(int number) override {
    MemoReader &reader = ReaderAt(number);
    if (reader.remaining <= 0) return;
    reader.remaining = 0;
    if (!FieldStillRead(reader)) CloseMemoReader(number);
  }
  void ForgetReaders() override {
    for (int k = 0; k < readerCount; ++k) CloseReader(k);
    ResetMemoReaders();
  }
};

CTableMemoLineReaders memoLineReaders;

}  // namespace

IMemoLineReaders &TableMemoLineReaders() { return memoLineReaders; }
