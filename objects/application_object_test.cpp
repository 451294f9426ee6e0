/*
 * Records an application object that lives in the test body, asks for its wrapper twice and
 * examines the one wrapper that comes back. Members are looked up by interned name, then read and
 * written through the handle found, while "inspect" is looked up as a registered native function.
 * The application is recorded before the wrapper is used and cleared before it goes out of scope,
 * since the wrapper leads to objects inside it.
 */
#include "objects/application_object.h"

#include "objects/dispatch_bag.h"
#include "objects/dispatch_helpers.h"
#include "objects/extern_function.h"
#include "foundation/interface_ids.h"
#include "foundation/name_table.h"
#include "foundation/var.h"
#include "tests/support/foundation/runtime_error_capture.h"
#include "tests/support/objects/value_runtime.h"

#include <gtest/gtest.h>

#include "tests/support/objects/absent_application.h"

namespace {
// An application object whose `_sys` objects are plain bags.
class Application : public AbsentApplication {
 public:
  int32_t Insert(int32_t value, int set) override { return set ? insert = value : insert; }
  int32_t insert = 1;
  ISupports *GetPrinter() override { return &printer; }
  ISupports *GetForms() override { return &forms; }
  int32_t Inspect(CVar *) override { return 1; }

  CBDispatchBagDebug printer, forms;  // held by the application itself
};

class ApplicationObjectTest : public ValueRuntimeTest {};

TEST_F(ApplicationObjectTest, OneWrapperOverTheApplicationsObjects) {
  EXPECT_EQ(GetApplicationObject(), nullptr) << "none before the shell records its application";
  Application application;
  SetApplicationObject(&application);
  ISupports *face = GetApplicationObject();
  ISupports *again = GetApplicationObject();
  EXPECT_EQ(face, again);
  // Both calls added a reference to the same wrapper, so each needs its own release; `face` keeps
  // the wrapper alive for the checks below.
  again->Release();
  IBDispatch *dispatch = GetIBDispatch(face);
  EXPECT_STREQ(dispatch->GetClassName(), "APPLICATION");
  uint32_t handle;
  ASSERT_TRUE(dispatch->FindMember(InternNameCopy("forms"), &handle, 0));
  ScopedCell value;
  dispatch->GetValue(handle, *value);
  EXPECT_EQ(value->w0.object, &application.forms);
  // `GetForms` has no setting form, so even writing back the very value just read raises 282.
  EXPECT_EQ(RaisedError([&] { dispatch->PutValue(handle, *value); }), 282);
  ASSERT_TRUE(dispatch->FindMember(InternNameCopy("session"), &handle, 0));
  dispatch->GetValue(handle, *value);
  // A property without an object reads as a blank cell, not as an object cell with a null pointer.
  EXPECT_EQ(value->tag, TAG_BLANK) << "no session object";
  CExternFunction *inspect = FindNativeFunction(LookupName("APPLICATION::inspect"));
  ASSERT_NE(inspect, nullptr);
  EXPECT_EQ(inspect->ThisInterface(), IID_IAppProps);
  face->Release();
  SetApplicationObject(nullptr);  // the cache lets go of the wrapper
}
}  // namespace
