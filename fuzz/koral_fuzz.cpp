// Fuzz target: the Koral table and memo readers on any bytes. An input is
// a 16-bit little-endian length, that many bytes of .dbf and the rest as
// its .dbt; the header is parsed, every record's fields are read in both
// modes, every memo value is read, and one value is written and freed, as
// an open, a scan and an edit would. Damaged input must end in an engine
// result, never in a read or write outside the files.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/scratch_folder.h"
#include "platform/engine/src/engine_error.h"
#include "platform/engine/src/file_registry.h"
#include "platform/engine/src/koral/dbf_header.h"
#include "platform/engine/src/koral/field_codec.h"
#include "platform/engine/src/koral/memo_file.h"
#include "platform/engine/src/language_driver.h"

namespace {

const std::string &Folder() { return FuzzScratchFolder("velmora-koral-fuzz"); }

std::string WriteFile(const std::string &name, const uint8_t *data, size_t size) {
  std::string path = Folder() + "/" + name;
  if (FILE *f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  return path;
}

void ReadTable(const uint8_t *dbf, size_t dbfSize, const std::string &memoPath) {
  DbfHeader h = ParseDbfHeader(dbf, dbfSize, dbfSize);
  const LanguageDriver &driver = *LanguageDriver::Find(h.languageId == 1 ? "KR437BIN" : "KR1252BIN");
  std::unique_ptr<MemoFile> memo;
  if (h.HasBlobs())
    memo = std::make_unique<MemoFile>(FileRegistry::Open(memoPath, true), h.version == 0x83 ? MemoStyle::III : MemoStyle::IV);
  std::vector<uint8_t> value(512);
  uint32_t firstBlock = 0;
  for (uint32_t n = 1; n <= h.recordCount; ++n) {
    const uint8_t *r = dbf + h.headerLength + size_t(n - 1) * h.recordLength;
    for (const DbfField &f : h.fields) {
      GetPhysical(f, r, value.data());
      try {
        GetLogical(f, r, driver, value.data());
        if (f.IsBlob() && memo) {
          uint32_t block = MemoPointer(f, r);
          memo->Read(block);
          if (!firstBlock) firstBlock = block;
        }
      } catch (const EngineError &) {
      }
    }
  }
  if (memo) {
    memo->FreeRuns();
    uint32_t block = memo->Write(firstBlock, std::vector<uint8_t>(700, 'v'));
    memo->Free(block);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 2) return 0;
  size_t dbfSize = std::min<size_t>(size - 2, size_t(data[0] | data[1] << 8));
  const uint8_t *dbf = data + 2;
  std::string memoPath = WriteFile("T.DBT", dbf + dbfSize, size - 2 - dbfSize);
  try {
    ReadTable(dbf, dbfSize, memoPath);
  } catch (const EngineError &) {
  }
  unlink(memoPath.c_str());
  return 0;
}
