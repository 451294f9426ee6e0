// dbfdump: lists a Koral table's header, fields and records as stored, and
// with --check verifies the table instead: the header against the file's
// size, every record's deletion mark, and every memo pointer (in range,
// pointing at a value, no two values or free runs sharing a block). Index
// files named after the table, and the production index's tags when the
// header names one, are listed in their order, or checked: the file's and
// each tree's own invariants, then every entry's key and count against
// the records. An order whose key expression or condition only the script
// host can evaluate has its structure checked (pages, key order, counts,
// its header) and is named as one whose keys were not recomputed. Exit
// status 0 when all is sound, 1 with one line per problem.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "platform/engine/src/engine_error.h"
#include "platform/engine/src/file_registry.h"
#include "platform/engine/src/koral/dbf_header.h"
#include "platform/engine/src/koral/field_codec.h"
#include "platform/engine/src/koral/key_bcd.h"
#include "platform/engine/src/koral/koral_table.h"
#include "platform/engine/src/koral/memo_file.h"
#include "platform/engine/src/koral/mdx_file.h"
#include "platform/engine/src/koral/ndx_file.h"

namespace {

struct Table {
  std::string path;
  std::vector<uint8_t> bytes;
  DbfHeader header;
  std::unique_ptr<MemoFile> memo;
};

std::string Message(const EngineError &e) {
  if (!e.detail.empty()) return e.detail;
  return (e.causes.empty() ? "" : e.causes.back().text + ", ") + "engine result " + std::to_string(e.code);
}

bool Load(const char *path, Table &t, std::vector<std::string> &problems) {
  t.path = path;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    problems.push_back("cannot read the file");
    return false;
  }
  t.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  try {
    t.header = ParseDbfHeader(t.bytes.data(), t.bytes.size(), t.bytes.size());
    if (t.header.HasBlobs()) {
      std::string memo = KoralTable::MemoPath(path);
      MemoStyle style = t.header.level == 3 || t.header.version == 0x83 ? MemoStyle::III : MemoStyle::IV;
      t.memo = std::make_unique<MemoFile>(FileRegistry::Open(memo, false), style);
    }
  } catch (const EngineError &e) {
    problems.push_back(Message(e));
    return false;
  }
  return true;
}

const uint8_t *Record(const Table &t, uint32_t n) {
  return t.bytes.data() + t.header.headerLength + size_t(n - 1) * t.header.recordLength;
}

void Check(const Table &t, std::vector<std::string> &problems) {
  const DbfHeader &h = t.header;
  uint64_t data = uint64_t(h.recordCount) * h.recordLength;
  uint64_t size = t.bytes.size();
  if (size != h.headerLength + data && size != h.headerLength + data + 1)
    problems.push_back("the file holds " + std::to_string(size - h.headerLength) + " data bytes, the record count " +
                       std::to_string(h.recordCount) + " calls for " + std::to_string(data));
  // Every memo value's blocks, to find two owners of one block.
  std::map<uint32_t, std::pair<uint32_t, std::string>> owners;  // first block -> (end, owner)
  auto claim = [&](uint32_t first, uint32_t end, const std::string &owner) {
    auto next = owners.lower_bound(first);
    if (next != owners.end() && next->first < end)
      problems.push_back(owner + " shares memo blocks with " + next->second.second);
    else if (next != owners.begin() && std::prev(next)->second.first > first)
      problems.push_back(owner + " shares memo blocks with " + std::prev(next)->second.second);
    owners[first] = {end, owner};
  };
  for (uint32_t n = 1; n <= h.recordCount; ++n) {
    const uint8_t *r = Record(t, n);
    if (r[0] != ' ' && r[0] != '*') problems.push_back("record " + std::to_string(n) + " has no deletion mark");
    for (const DbfField &f : h.fields) {
      if (!f.IsBlob()) continue;
      std::string owner = "record " + std::to_string(n) + " field " + f.name;
      try {
        uint32_t block = MemoPointer(f, r);
        if (block == 0) continue;
        if (!t.memo) throw EngineError{kEngMemoFileMissing, {}, "the memo file is missing", {}};
        size_t length = t.memo->Read(block).size();
        size_t bytes = length + (t.memo->Style() == MemoStyle::IV ? 9 : 2);
        uint32_t end = block + uint32_t((bytes + t.memo->BlockSize() - 1) / t.memo->BlockSize());
        claim(block, end, owner);
      } catch (const EngineError &e) {
        problems.push_back(owner + ": " + Message(e));
      }
    }
  }
  if (t.memo)
    for (auto [first, count] : t.memo->FreeRuns()) claim(first, first + count, "free run at block " + std::to_string(first));
}

// "X.DBF" -> "X.MDX" (an existing file of either case).
std::string ProductionIndexOf(const std::string &table) {
  size_t dot = table.find_last_of("./");
  std::string base = dot != std::string::npos && table[dot] == '.' ? table.substr(0, dot) : table;
  std::ifstream lower(base + ".mdx");
  return base + (lower ? ".mdx" : ".MDX");
}

bool IsMultiple(const std::string &path) {
  size_t dot = path.find_last_of('.');
  std::string extension = dot == std::string::npos ? "" : path.substr(dot + 1);
  return extension == "mdx" || extension == "MDX";
}

// Runs body on each index order of the file (every tag of a multiple-index
// file); a tag or file that cannot be opened is a problem of its own.
void ForEachOrder(const Table &t, const std::string &path, std::vector<std::string> &problems,
                  const std::function<void(KoralIndex &)> &body) {
  const LanguageDriver &driver = KoralTable::DriverFor(t.header.languageId);
  try {
    if (!IsMultiple(path)) {
      IndexDefinition d;
      d.fileName = d.linuxPath = path;
      std::string base = d.fileName.substr(d.fileName.find_last_of('/') + 1);
      d.tagName = base.substr(0, base.find('.'));
      return body(*NdxFile::Open(d, t.header, driver, false, nullptr, true));
    }
    auto file = MdxFile::Open(path, path, false, driver);
    file->Check(problems);
    for (size_t i = 0; i < file->TagCount(); ++i) {
      try {
        body(*MdxFile::OpenTag(file, i, t.header, driver, true));
      } catch (const EngineError &e) {
        problems.push_back(path + " tag " + std::to_string(i + 1) + ": " + Message(e));
      }
    }
  } catch (const EngineError &e) {
    problems.push_back(path + ": " + Message(e));
  }
}

void CheckIndex(const Table &t, const std::string &path, std::vector<std::string> &problems,
                std::vector<std::string> &notes) {
  ForEachOrder(t, path, problems, [&](KoralIndex &index) {
    index.Check(t.header.recordCount, [&](uint32_t n) { return Record(t, n); }, problems);
    if (index.MakesKeys()) return;
    const IndexDefinition &d = index.Definition();
    notes.push_back(path + (IsMultiple(path) ? " tag " + d.tagName : "") + ": keys not recomputed (" + d.expression +
                    (d.condition.empty() ? "" : " for " + d.condition) +
                    " needs the script host); pages, key order and counts checked");
  });
}

// The entries in order: record number, then the key (text, or the number a numeric key holds).
void DumpIndex(const Table &t, const std::string &path, std::vector<std::string> &problems) {
  ForEachOrder(t, path, problems, [&](KoralIndex &index) {
    const IndexDefinition &d = index.Definition();
    std::printf("index %s%s on %s%s%s\n", path.c_str(), IsMultiple(path) ? (" tag " + d.tagName).c_str() : "",
                d.expression.c_str(), d.condition.empty() ? "" : " for ", d.condition.c_str());
    BTree::Position p;
    for (bool on = index.Tree().First(p); on; on = index.Tree().Next(p)) {
      TreeEntry e = p.Entry();
      if (index.Order().kind == KeyKind::Double)
        std::printf("%u %.17g\n", e.record, DoubleKey(e.key));
      else if (index.Order().kind == KeyKind::Bcd)
        std::printf("%u %s\n", e.record, KeyBcdText(e.key).c_str());
      else
        std::printf("%u %.*s\n", e.record, int(index.KeyLength()), reinterpret_cast<const char *>(e.key));
    }
  });
}

void Dump(const Table &t) {
  const DbfHeader &h = t.header;
  std::printf("version 0x%02X (level %d%s), last update %04d-%02d-%02d, %u records, header %u bytes, record %u bytes\n",
              h.version, h.level, h.readOnly ? ", read-only" : "", 1900 + h.year, h.month, h.day, h.recordCount,
              h.headerLength, h.recordLength);
  for (const DbfField &f : h.fields)
    std::printf("  %-10s %c %3u %2u  at %u\n", f.name.c_str(), f.letter, f.length, f.decimals, f.offset);
  for (uint32_t n = 1; n <= h.recordCount; ++n) {
    const uint8_t *r = Record(t, n);
    std::printf("%u%s", n, r[0] == '*' ? " *" : "  ");
    for (const DbfField &f : h.fields)
      std::printf(" |%.*s", int(f.length), reinterpret_cast<const char *>(r + f.offset));
    std::printf("\n");
  }
}

}  // namespace

int main(int argc, char **argv) {
  bool check = argc >= 3 && std::strcmp(argv[1], "--check") == 0;
  int first = check ? 2 : 1;
  if (argc <= first) {
    std::fprintf(stderr, "usage: dbfdump [--check] TABLE.DBF [INDEX.NDX|INDEX.MDX]...\n");
    return 2;
  }
  const char *path = argv[first];
  Table t;
  std::vector<std::string> problems, notes;
  if (Load(path, t, problems)) {
    if (check)
      Check(t, problems);
    else
      Dump(t);
    std::vector<std::string> indexes(argv + first + 1, argv + argc);
    // The production index goes with its table, unless named anyway.
    if (t.header.productionIndex) {
      std::string production = ProductionIndexOf(path);
      if (std::find(indexes.begin(), indexes.end(), production) == indexes.end()) indexes.insert(indexes.begin(), production);
    }
    for (const std::string &index : indexes) {
      if (check)
        CheckIndex(t, index, problems, notes);
      else
        DumpIndex(t, index, problems);
    }
  }
  for (const std::string &n : notes) std::printf("%s: %s\n", path, n.c_str());
  for (const std::string &p : problems) std::printf("%s: %s\n", path, p.c_str());
  if (check && problems.empty())
    std::printf("%s: sound, %u records%s\n", path, t.header.recordCount,
                notes.empty() ? "" : "; some keys not recomputed (above)");
  return problems.empty() ? 0 : 1;
}
