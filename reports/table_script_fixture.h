// The fixture of the script tests on tables: the script run time with the
// real database layer started over a temporary directory that holds two
// Koral fixture tables, "customer" (one record), "orders" (empty) and
// "people" (three records, two of them in CA), as
// the default session's directory.
#pragma once

#include <vector>

#include "data/access/db_exception.h"
#include "data/engine/engine_object.h"
#include "data/engine/testing/koral_files.h"
#include "data/engine/work_area_context.h"
#include "foundation/runtime_settings.h"
#include "platform/win32/kernel/kernel_test_support.h"
#include "tests/support/platform/temp_dir.h"
#include "tests/support/reports/script_runtime.h"

inline const std::vector<KoralFieldSpec> customerFields = {{"NAME", 'C', 10, 0}, {"AMOUNT", 'N', 8, 2}};
inline const std::vector<KoralFieldSpec> peopleFields = {{"NAME", 'C', 10, 0}, {"STATE", 'C', 2, 0}, {"AGE", 'N', 4, 0}};

class TableScriptTest : public PrintDriverRuntimeTest {
 protected:
  void SetUp() override {
    PrintDriverRuntimeTest::SetUp();
    settings_ = GetRuntimeSettings();
    InstallDatabaseAccessServices();
    StartDatabaseLayer();
    temp_.write("customer.dbf", KoralTableBytes(customerFields, {{"Ann", "   12.50"}}));
    temp_.write("orders.dbf", KoralTableBytes(customerFields, {}));
    temp_.write("people.dbf", KoralTableBytes(peopleFields, {{"Ann", "CA", "  10"}, {"Bob", "NY", "  20"},
                                                             {"Cy", "CA", "  30"}}));
    SetSessionDirectory(CurrentContext(), WindowsName(temp_.path()).c_str());
  }
  void TearDown() override {
    StopDatabaseLayer();
    // SET commands of one test leave the next its own defaults.
    GetRuntimeSettings() = settings_;
    PrintDriverRuntimeTest::TearDown();
  }

  // The native object behind a script expression's object value (the
  // variable keeps it).
  template <typename T>
  T *Native(const char *expression, T *(*of)(ISupports *)) {
    CVar cell;
    CVar::Init(cell);
    T *native = EvaluateExpressionText(expression, cell) && cell.tag == TAG_OBJECT ? of(CVar::GetObject(cell)) : nullptr;
    CVar::Release(cell);
    return native;
  }
  ISupports *Object(const char *expression) {
    return Native<ISupports>(expression, [](ISupports *object) { return object; });
  }

  TempDir temp_;
  RuntimeSettings settings_;
};
