// A test fixture that starts the script value run time as the run time's
// start-up does (the object model's String, Date and Math objects installed,
// string heaps, name table, variable area, save stack, built-in variables,
// the object model) and ends it again. A database layer that only keeps its
// state stands in for the real one. Ending it checks that the test gave
// back every memory block and cell block it took, so a reference that was
// never released fails the test that leaked it.
#pragma once

#include "objects/object_model.h"
#include "objects/object_services.h"
#include "script/compiler/alloc_block_vars.h"
#include "foundation/name_table.h"
#include "script/compiler/save_stack.h"
#include "foundation/string_heap.h"
#include "script/compiler/variable_area.h"
#include "foundation/memory_block.h"
#include "tests/support/foundation/upper_floor_doubles.h"

#include <gtest/gtest.h>

class ValueRuntimeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    blocksBefore_ = GetMemoryBlockRegistry()->LiveBlocks();
    cellBlocksBefore_ = static_cast<CAllocBlockVars *>(GetVarBlockAllocator())->BlockCount();
    InstallObjectServices();
    InitStringHeaps();
    InitNameTable();
    InitVariableArea();
    InitSaveStack();
    InitBuiltinVariables();
    InitObjectModel();
  }

  void TearDown() override {
    ReleaseVariableObjects();
    FreeObjectModel();
    FreeSaveStack();
    FreeVariableArea();
    FreeNameTable();
    FreeStringHeaps();
    EXPECT_EQ(GetMemoryBlockRegistry()->LiveBlocks(), blocksBefore_) << "memory blocks left behind";
    EXPECT_EQ(static_cast<CAllocBlockVars *>(GetVarBlockAllocator())->BlockCount(), cellBlocksBefore_)
        << "cell blocks left behind";
  }

  FakeDatabaseLayer databaseLayer;

 private:
  size_t blocksBefore_ = 0;
  size_t cellBlocksBefore_ = 0;
};
