// The alias prefix and the variable read by a name id: "M" names the memory
// variable, a work area's alias names a table that no area holds yet.
#include "script/vm/alias_names.h"

#include "script/compiler/code_emitter.h"
#include "foundation/name_table.h"
#include "script/compiler/opcodes.h"
#include "tests/support/objects/script_runtime.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class AliasNames : public ScriptRuntimeTest {
 protected:
  // Prints what `alias`->`name` denotes (or, without an alias, the
  // variable of the name id).
  std::string Print(const char *alias, const char *name) {
    const int16_t id = InternNameCopy(name);
    presenter.boxText.clear();
    TakeOutput();
    const bool completed = RunAtCommandLevel([&](CCodeEmitter &emitter) {
      emitter.SetBlockMode(false, nullptr);
      emitter.AllocStartupBuffer();
      emitter.ResetCodeBuffer(emitter.BufferCapacity());
      if (alias) emitter.EmitOp(OP_PUSH_CONST, {emitter.AddStringConstant(alias, static_cast<int32_t>(strlen(alias)))});
      emitter.EmitOp(OP_PUSH_NAME_INDEX, {id});
      emitter.EmitOp(alias ? OP_ALIAS_PREFIX : OP_PUSH_VAR_BY_INDEX);
      emitter.EmitOp(OP_PUSH_INT16, {1});
      emitter.EmitOp(OP_PRINT_LIST, {1, 1});
      emitter.EmitOpUnchecked(OP_RETURN_TO_HOST);
    });
    return TakeOutput() + (completed ? "" : "! " + presenter.boxText);
  }
};

TEST_F(AliasNames, MNamesTheMemoryVariableAndOtherAliasesAWorkArea) {
  Run("amount = 250");
  struct Case {
    const char *alias;
    const char *name;
    std::string printed;
  } cases[] = {
      {"M", "amount", "       250\n"},
      {"m  ", "amount", "       250\n"},
      {nullptr, "amount", "       250\n"},
      {"M", "missing", "! Velmora: Variable undefined:  missing"},
      {nullptr, "missing", "! Velmora: Variable undefined:  missing"},
      {"B", "amount", "! Velmora: Work area is not in use:  B"},
      {"_3", "amount", "! Velmora: Work area is not in use:  _3"},
      {"customers", "amount", "! Velmora: Alias not found:  customers"},
  };
  for (const Case &c : cases) EXPECT_EQ(Print(c.alias, c.name), c.printed) << (c.alias ? c.alias : "by id");
}

}  // namespace
