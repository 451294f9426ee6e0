// The stub's code and its table of cells.
#include "script/vm/call_in_stub.h"

#include <vector>

#include "foundation/scoped_cell.h"
#include "script/compiler/opcodes.h"
#include "foundation/var.h"
#include "script/vm/command_strings.h"
#include "script/vm/registers.h"
#include "script/vm/value_stack.h"

namespace {

// The cells of the stubs running now, outermost first.
std::vector<const CVar *> &StubCells() {
  static std::vector<const CVar *> cells;
  return cells;
}

// The table keeps only the cell's address, so the cell must outlive the run. The index goes out
// low word first: 65537 becomes the operands 1 and 1.
void EmitPushCell(std::vector<uint16_t> &code, const CVar &cell) {
  const auto index = static_cast<uint32_t>(StubCells().size());
  StubCells().push_back(&cell);
  code.insert(code.end(), {OP_PUSH_CELL_AT, static_cast<uint16_t>(index & 0xFFFF), static_cast<uint16_t>(index >> 16)});
}

}  // namespace

bool BuildCallInStub(const CVar &fileCell, int argc, const CVar *const *args) {
  // A nested stub appends above the cells of those still running: with three there, its own start
  // at index 3. Cutting back to the mark, also when an exception passes, keeps the outer indexes
  // valid.
  const size_t mark = StubCells().size();
  struct Unregister {
    size_t mark;
    ~Unregister() { StubCells().resize(mark); }
  } unregister{mark};
  std::vector<uint16_t> code;
  for (int i = 0; i < argc; ++i) EmitPushCell(code, *args[i]);
  code.insert(code.end(), {OP_PUSH_INT16, static_cast<uint16_t>(argc)});
  EmitPushCell(code, fileCell);
  code.insert(code.end(), {OP_DO_FILE, 0, OP_END, 0, OP_RETURN, 0, OP_END, 0});
  // With two arguments the code is 6 + 2 + 3 + 8 = 19 words, so 38 bytes.
  const int bytes = static_cast<int>(code.size() * sizeof(uint16_t));
  ScopedCell result;
  return ExecuteCompiledCode(reinterpret_cast<const uint8_t *>(code.data()), bytes, bytes, kRunOwnScope | kRunKeepMode,
                             *result);
}

// An index beyond the table throws instead of reading past it.
void PushCellAtOp(uint32_t index) { PushCopy(*StubCells().at(index)); }
