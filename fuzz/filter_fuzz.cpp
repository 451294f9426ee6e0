// Fuzz target: the filter-tree decoder and evaluator on any bytes. An input
// is a filter tree as a caller hands it to the engine; it is compiled
// against a fixed table (NAME C(10), AGE N(3), BORN D, VIP L) and, when it
// compiles, judged on each of four records. Malformed trees must end in an
// engine result, never in a read outside the block, a loop without end or
// a recursion without bound.
#include <string>
#include <vector>

#include "platform/engine/src/cursor/filter_tree.h"
#include "platform/engine/src/engine_error.h"
#include "platform/engine/src/koral/koral_table.h"

namespace {

struct Table {
  DbfHeader header;
  std::vector<std::string> records;
  Table() {
    header.fields = {DbfField{"NAME", 'C', 10, 0, 0}, DbfField{"AGE", 'N', 3, 0, 0}, DbfField{"BORN", 'D', 8, 0, 0},
                     DbfField{"VIP", 'L', 1, 0, 0}};
    LayOutFields(header);
    records = {" SMITHSON   3019900101T", " Smith      45        F", " JONES      2220000229?", "*x**XXXXXXXX"};
    for (std::string &r : records) r.resize(header.recordLength, ' ');
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const Table table;
  FilterSource source;
  source.fields = table.header.fields;
  source.header = &table.header;
  source.driver = &KoralTable::DriverFor(0);
  try {
    auto tree = FilterTree::Compile(data, size, source);
    for (size_t i = 0; i < table.records.size(); ++i)
      tree->Evaluate(reinterpret_cast<const uint8_t *>(table.records[i].data()), uint32_t(i + 1));
  } catch (const EngineError &) {
  }
  return 0;
}
