/*
 * Registers two records under one name while the program's statics are initialised, then checks
 * what the run time's start-up declared from them by looking the functions up by name.
 */
#include "objects/builtin_registry.h"

#include "objects/extern_function.h"
#include "foundation/name_table.h"
#include "tests/support/value_runtime.h"

#include <gtest/gtest.h>

namespace {
int32_t First() { return 1; }
int32_t Second() { return 2; }
constexpr int32_t intResult[] = {kTypeInt32};
const BuiltinDescriptor firstRecord = {"Twin", NativeEntryOf(&First), 1, intResult};
// The type word is 0x8001: bit 15 asks for variable arguments, and the count of 1 covers only the
// result, so no argument types remain.
const BuiltinDescriptor secondRecord = {"Twin", NativeEntryOf(&Second), 1 | kBuiltinVarArgs, intResult};
// Statics of one source file are initialised in the order they are written, so this record is
// registered before the second.
[[maybe_unused]] const bool firstRegistered = RegisterBuiltinDescriptor(firstRecord);
[[maybe_unused]] const bool secondRegistered = RegisterBuiltinDescriptor(secondRecord);

class BuiltinRegistryTest : public ValueRuntimeTest {};

TEST_F(BuiltinRegistryTest, RecordsAreDeclaredInOrderAndTheLaterOfOneNameStays) {
  CExternFunction *twin = FindNativeFunction(LookupName("Twin"));
  ASSERT_NE(twin, nullptr);
  EXPECT_EQ(twin->Target(), NativeEntryOf(&Second));
  EXPECT_EQ(twin->Convention(), kCallRightToLeft);
  EXPECT_TRUE(twin->HasVarArgs());
  EXPECT_EQ(twin->ArgumentTypes().size(), 0u);
}

TEST_F(BuiltinRegistryTest, TheObjectModelsOwnFunctionsAreDeclared) {
  for (const char *name : {"Release", "Refcount"}) {
    CExternFunction *function = FindNativeFunction(LookupName(name));
    ASSERT_NE(function, nullptr) << name;
    EXPECT_EQ(function->ArgumentTypes(), std::vector<int32_t>{kTypeObject}) << name;
  }
}
}  // namespace
