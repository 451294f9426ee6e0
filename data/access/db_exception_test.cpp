// The database exception as scripts reach it through its members: the
// class names, the errors list with one DbError per engine entry found by
// number or by name, the four properties a DbError lists (and may be
// assigned), and no way to the native message or to changing the list.
#include "data/access/db_exception.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/interface_ids.h"
#include "foundation/name_table.h"
#include "foundation/var.h"
#include "objects/dispatch_helpers.h"
#include "script/vm/conversions.h"
#include "tests/support/foundation/runtime_error_capture.h"
#include "tests/support/objects/value_runtime.h"

namespace {

class DbExceptionTest : public ValueRuntimeTest {
 protected:
  // The member's value as a script reads it; 167 when there is none.
  static void Read(ISupports *object, const char *member, CVar &cell) {
    IBDispatch *dispatch = GetIBDispatch(object);
    GetValueAt(dispatch, FindMemberOrFail(dispatch, InternNameCopy(member), false), cell);
  }
  static std::string Text(ISupports *object, const char *member) {
    ScopedCell cell;
    Read(object, member, *cell);
    return CVar::GetText(*cell);
  }
  static int32_t Number(ISupports *object, const char *member) {
    ScopedCell cell;
    Read(object, member, *cell);
    return ValueToInt32(*cell);
  }
  // The errors list's element under the subscript, without a reference.
  static ISupports *Element(ISupports *errors, const CVar &key) {
    IBDispatch *dispatch = GetIBDispatch(errors);
    ScopedCell cell;
    GetValueAt(dispatch, FindElementOrFail(dispatch, 1, &key, false), *cell);
    return CVar::GetObject(*cell);
  }
};

TEST_F(DbExceptionTest, EachEngineEntryIsADbErrorWithItsListedProperties) {
  ISupports *exception = NewDbExceptionWithErrors(
      {{8961, 0, "Table does not exist.", "C:\\DATA\\MISSING.DBF"}, {0x3303, 1205, "The server refused it.", ""}});
  EXPECT_STREQ(GetIBDispatch(exception)->GetClassName(), "DbException");
  ScopedCell errorsCell;
  Read(exception, "errors", *errorsCell);
  ISupports *errors = CVar::GetObject(*errorsCell);
  EXPECT_STREQ(GetIBDispatch(errors)->GetClassName(), "ErrorArray");
  EXPECT_EQ(Number(errors, "length"), 2);

  ScopedCell first, byName;
  CVar::SetInt(*first, 0);
  CVar::SetCString(*byName, "0");
  ISupports *error = Element(errors, *first);
  EXPECT_EQ(Element(errors, *byName), error) << "subscript 0 and \"0\" reach the same entry";
  EXPECT_STREQ(GetIBDispatch(error)->GetClassName(), "DbError");
  EXPECT_EQ(Text(error, "message"), "Table does not exist.");
  EXPECT_EQ(Number(error, "code"), 8961);
  EXPECT_EQ(Number(error, "nativeCode"), 0);
  EXPECT_EQ(Text(error, "context"), "C:\\DATA\\MISSING.DBF");
  ScopedCell second;
  CVar::SetInt(*second, 1);
  ISupports *cause = Element(errors, *second);
  EXPECT_EQ(Number(cause, "nativeCode"), 1205);
  EXPECT_EQ(Text(cause, "context"), "");

  ScopedCell dummy;
  EXPECT_EQ(RaisedError([&] { Read(error, "nativeMessage", *dummy); }), 167) << "the class does not list it";
  for (const char *method : {"add", "delete"})
    EXPECT_EQ(RaisedError([&] { Read(errors, method, *dummy); }), 167) << method;
  IBDispatch *dispatch = GetIBDispatch(error);
  ScopedCell text;
  CVar::SetCString(*text, "changed by the script");
  PutValueAt(dispatch, FindMemberOrFail(dispatch, InternNameCopy("message"), false), *text);
  EXPECT_EQ(Text(error, "message"), "changed by the script");
  exception->Release();
}

TEST_F(DbExceptionTest, ANewDbExceptionHasAnEmptyErrorList) {
  ISupports *exception = NewDbException();
  ScopedCell errors;
  Read(exception, "errors", *errors);
  EXPECT_STREQ(GetIBDispatch(CVar::GetObject(*errors))->GetClassName(), "ErrorArray");
  EXPECT_EQ(Number(CVar::GetObject(*errors), "length"), 0);
  exception->Release();
}

}  // namespace
