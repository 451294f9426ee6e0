// Fuzz target: the Paradox table, primary index, BLOB, secondary index and
// validity readers on any bytes. An input is five 16-bit little-endian
// lengths, then that many bytes of .DB, .PX, .X02 (the entries of an index
// on field 2), .Y02 (their tree) and .VAL, and the rest as the .MB. The
// table is opened, every record and BLOB value read, then changed (an
// insert, a delete, a pack) as an edit would. Damaged input must end in an
// engine result, never in a read or write outside the files.
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "fuzz/scratch_folder.h"
#include "platform/engine/src/engine_error.h"
#include "platform/engine/src/paradox/paradox_checks.h"
#include "platform/engine/src/paradox/paradox_table.h"

namespace {

const std::string &Folder() { return FuzzScratchFolder("velmora-paradox-fuzz"); }

void WriteFile(const std::string &path, const uint8_t *data, size_t size) {
  if (FILE *f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
}

void ReadAll(ParadoxTable &t) {
  std::vector<uint8_t> record(t.Header().recordSize);
  for (uint32_t n = 1; n <= t.RecordCount(); ++n) {
    t.ReadRecord(n, record.data());
    for (const PxField &f : t.Header().fields) {
      try {
        if (f.IsBlob()) t.ReadBlob(f, record.data());
        else if (f.type == kPxBcd) PxGetBcd(f, record.data());
      } catch (const EngineError &) {
      }
    }
  }
}

void Exercise(const std::string &db) {
  {
    ParadoxOpenRequest r;
    r.linuxPath = db;
    r.readOnly = true;
    ReadAll(*ParadoxTable::Open(r));
  }
  ParadoxOpenRequest r;
  r.linuxPath = db;
  auto t = ParadoxTable::Open(r);
  std::vector<uint8_t> record(t->Header().recordSize);
  if (t->RecordCount()) t->ReadRecord(1, record.data());
  for (const PxField &f : t->Header().fields)
    if (f.IsBlob()) t->PutBlob(f, record.data(), std::vector<uint8_t>(3000, 'v'));
  try {
    ParadoxCheckRecord(*t, nullptr, record.data());
  } catch (const EngineError &) {
  }
  try {
    t->Insert(record.data());
  } catch (const EngineError &) {
  }
  if (t->RecordCount()) t->Delete(1);
  t->Pack();
  ReadAll(*t);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  constexpr size_t kHead = 10;
  if (size < kHead) return 0;
  static const char *const kExtensions[] = {"DB", "PX", "X02", "Y02", "VAL", "MB"};
  std::vector<std::string> paths;
  const uint8_t *at = data + kHead;
  size_t left = size - kHead;
  for (size_t i = 0; i < 6; ++i) {
    size_t length = i < 5 ? std::min<size_t>(left, size_t(data[2 * i] | data[2 * i + 1] << 8)) : left;
    paths.push_back(Folder() + "/T." + kExtensions[i]);
    if (length) WriteFile(paths.back(), at, length);  // an empty member stays away
    at += length;
    left -= length;
  }
  try {
    Exercise(paths[0]);
  } catch (const EngineError &) {
  }
  for (const std::string &path : paths) unlink(path.c_str());
  return 0;
}
