// Fuzz target: the Paradox table, primary index and BLOB readers on any
// bytes. An input is two 16-bit little-endian lengths, that many bytes of
// .DB, that many of .PX, and the rest as the .MB. The table is opened, every
// record and BLOB value read, then changed (an insert, a delete, a pack) as
// an edit would. Damaged input must end in an engine result, never in a
// read or write outside the files.
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/engine/src/engine_error.h"
#include "platform/engine/src/paradox/paradox_table.h"

namespace {

const std::string &Folder() {
  static const std::string folder = [] {
    char name[] = "/tmp/velmora-paradox-fuzz-XXXXXX";
    const char *made = mkdtemp(name);
    return std::string(made ? made : "/tmp");
  }();
  return folder;
}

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
    t->Insert(record.data());
  } catch (const EngineError &) {
  }
  if (t->RecordCount()) t->Delete(1);
  t->Pack();
  ReadAll(*t);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 4) return 0;
  size_t dbSize = std::min<size_t>(size - 4, size_t(data[0] | data[1] << 8));
  size_t pxSize = std::min<size_t>(size - 4 - dbSize, size_t(data[2] | data[3] << 8));
  const uint8_t *at = data + 4;
  std::string db = Folder() + "/T.DB", px = Folder() + "/T.PX", mb = Folder() + "/T.MB";
  WriteFile(db, at, dbSize);
  WriteFile(px, at + dbSize, pxSize);
  WriteFile(mb, at + dbSize + pxSize, size - 4 - dbSize - pxSize);
  try {
    Exercise(db);
  } catch (const EngineError &) {
  }
  for (const std::string &path : {db, px, mb}) unlink(path.c_str());
  return 0;
}
