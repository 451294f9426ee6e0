// Fuzz target: the index file readers and the B-tree on any bytes. An
// input is a whole index file over a fixed 40-record table (NAME C(10),
// AMOUNT N(8,2)): a multiple-index file when it starts like one (version
// byte 2), else a single-index file. Each order is opened, checked against
// the records, walked both ways, searched, and changed by an insert and a
// delete, as an open, a scan and an edit would; a multiple-index file also
// gets its free list checked and a tag added and dropped. Opened as a
// checking tool opens it (no host for key expressions), an order's
// structure is checked and walked as well. Damaged input
// must end in an engine result, never in a read or write outside the file
// or a walk without end.
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "fuzz/scratch_folder.h"
#include "platform/engine/src/engine_error.h"
#include "platform/engine/src/koral/koral_table.h"
#include "platform/engine/src/koral/mdx_file.h"
#include "platform/engine/src/koral/ndx_file.h"

namespace {

const std::string &Folder() { return FuzzScratchFolder("velmora-index-fuzz"); }

// Record n: NAME "NAME" and 40 - n in two digits, AMOUNT n * 1.5.
struct Table {
  DbfHeader header;
  std::vector<std::vector<uint8_t>> records;
  Table() {
    header.fields = {DbfField{"NAME", 'C', 10, 0, 0}, DbfField{"AMOUNT", 'N', 8, 2, 0}};
    LayOutFields(header);
    for (int n = 1; n <= 40; ++n) {
      char text[32];
      std::snprintf(text, sizeof text, " NAME%02d    %8.2f", 40 - n, n * 1.5);
      records.emplace_back(text, text + header.recordLength);
    }
  }
};

const Table &Records() {
  static const Table table;
  return table;
}

void Exercise(KoralIndex *index) {
  const Table &table = Records();
  std::vector<std::string> problems;
  index->Check(40, [&](uint32_t n) { return table.records[n - 1].data(); }, problems);
  BTree &tree = index->Tree();
  BTree::Position p;
  for (bool on = tree.First(p); on; on = tree.Next(p)) {
  }
  for (bool on = tree.Last(p); on; on = tree.Prior(p)) {
  }
  std::vector<uint8_t> key(index->KeyLength());
  index->KeyOf(table.records[7].data(), key.data());
  tree.Seek(p, key.data(), 0, 3);
  tree.Insert(key.data(), 41);
  tree.Remove(key.data(), 8);
  tree.Remove(key.data(), 41);
}

// What a check without the host reads: the structure, then both walks.
void ExerciseStructure(KoralIndex *index) {
  const Table &table = Records();
  std::vector<std::string> problems;
  index->Check(40, [&](uint32_t n) { return table.records[n - 1].data(); }, problems);
  BTree::Position p;
  for (bool on = index->Tree().First(p); on; on = index->Tree().Next(p)) {
  }
  for (bool on = index->Tree().Last(p); on; on = index->Tree().Prior(p)) {
  }
}

void ExerciseNdx(const std::string &path) {
  IndexDefinition d;
  d.fileName = d.linuxPath = path;
  d.tagName = "F";
  try {
    ExerciseStructure(NdxFile::Open(d, Records().header, KoralTable::DriverFor(0), false, nullptr, true).get());
  } catch (const EngineError &) {
  }
  Exercise(NdxFile::Open(d, Records().header, KoralTable::DriverFor(0), true).get());
}

void ExerciseMdx(const std::string &path) {
  const LanguageDriver &driver = KoralTable::DriverFor(0);
  auto file = MdxFile::Open(path, path, true, driver);
  std::vector<std::string> problems;
  file->Check(problems);
  for (size_t i = 0; i < file->TagCount(); ++i) {
    try {
      ExerciseStructure(MdxFile::OpenTag(file, i, Records().header, driver, true).get());
    } catch (const EngineError &) {
    }
    try {
      Exercise(MdxFile::OpenTag(file, i, Records().header, driver).get());
    } catch (const EngineError &) {
    }
  }
  IndexDefinition d;
  d.tagName = "FUZZ";
  d.expression = "AMOUNT";
  auto tag = MdxFile::AddTag(file, d, Records().header, driver);
  tag->Rebuild(40, [&](uint32_t n) { return Records().records[n - 1].data(); }, 1 << 16);
  file->DropTag(*tag);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string path = Folder() + "/F.NDX";
  if (FILE *f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  try {
    if (size >= 1 && data[0] == 2)
      ExerciseMdx(path);
    else
      ExerciseNdx(path);
  } catch (const EngineError &) {
  }
  unlink(path.c_str());
  return 0;
}
