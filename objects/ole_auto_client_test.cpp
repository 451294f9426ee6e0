// The automation client driven from script over the test server library,
// which the test's own registry names: reading, writing and calling the
// server's members, the values crossing as VARIANTs, the collection, names
// the server does not know, and failures as run-time errors with the
// server's description and help file.
#include "objects/ole_auto_client.h"

#include "platform/win32/kernel/kernel_test_support.h"
#include "platform/win32/kernel/last_error.h"
#include "platform/win32/kernel/registry.h"
#include "foundation/name_table.h"
#include "objects/enum_props.h"
#include "foundation/interface_ids.h"
#include "tests/support/objects/script_runtime.h"
#include "tests/support/platform/temp_dir.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

namespace {

constexpr const char *kServerClsid = "{5E1A0001-0000-4000-8000-00000000AB01}";

// The test server lies beside this test program.
std::string ServerLibrary() {
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  std::string path(self, n > 0 ? static_cast<size_t>(n) : 0);
  return path.substr(0, path.find_last_of('/') + 1) + "oletestserver.so";
}

void SetValue(const std::string &key, const char *name, const std::string &value) {
  HKEY opened = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                            nullptr, &opened, nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExA(opened, name, 0, REG_SZ, reinterpret_cast<const BYTE *>(value.c_str()),
                           static_cast<DWORD>(value.size() + 1)),
            ERROR_SUCCESS);
  RegCloseKey(opened);
}

class OleAutoClientTest : public ScriptRuntimeTest {
 protected:
  void SetUp() override {
    ScriptRuntimeTest::SetUp();
    const std::string clsidKey = std::string("CLSID\\") + kServerClsid;
    SetValue("Velmora.TestServer\\CLSID", "", kServerClsid);
    SetValue(clsidKey + "\\InprocServer32", "", WindowsName(ServerLibrary()));
    // The server's help file lies in the directory of its local server.
    SetValue(clsidKey, "LocalServer", WindowsName(dir / "server.exe") + " /automation");
    dir.write("server.hlp", "help");
    // A class whose server is named without a path is never loaded.
    SetValue("Velmora.Relative\\CLSID", "", "{5E1A0002-0000-4000-8000-00000000AB01}");
    SetValue("CLSID\\{5E1A0002-0000-4000-8000-00000000AB01}\\InprocServer32", "", "oletestserver.so");
    ASSERT_EQ(Run("s = new OleAutoClient(\"Velmora.TestServer\")"), "");
  }

  TempDir dir;
  ScopedEnv registry{"VELMORA_REGISTRY", (dir / "registry.reg").c_str()};
};

TEST_F(OleAutoClientTest, PropertiesAndMethodsOfTheServer) {
  ExpectValues({
      {"s.Caption", "Untitled"},
      {"s.className", "OleAutoClient"},
      {"s.Version", "2.50"},                        // a constant of the type information
      {"s.Total", "6.00"},                          // served only as a method: read through the retry
      {"s.Created", "1/1/2000 12:00:00"},           // a date arrives as its text
      {"s.Combine(\"a\", 2, true)", "true|2|a"},    // the last argument first
      {"s.Combine(new Date(), \"x\", 1)", "1|x|empty"},  // a date crosses as nothing
      {"s.Flag", "false"},
      {"s.Child.Caption", "Untitled"},              // an object the server returns
      {"s[0]", "one"},                              // the collection's elements
      {"s[2]", "three"},
      {"s[1.0]", "two"},
      // A call among another call's arguments runs its own method.
      {"s.Combine(s.Total(), \"x\", \"y\")", "y|x|6"},
      {"s.Combine(s.Combine(1, 2, 3), s.Caption, s.Total())", "6|Untitled|3|2|1"},
  });
  ASSERT_EQ(Run("s.Caption = \"Orders\"; s.Flag = true"), "");
  ExpectValues({{"s.Caption", "Orders"}, {"s.Flag", "true"}});
}

TEST_F(OleAutoClientTest, NamesTheServerDoesNotKnowAreTheScriptsOwn) {
  EXPECT_EQ(Value("s.extra"), "extra") << "known to GetIDsOfNames only";
  EXPECT_EQ(Value("s.note"), "false") << "a new member of the object";
  ASSERT_EQ(Run("s.note = 5"), "");
  EXPECT_EQ(Value("s.note"), "5");
  EXPECT_NE(Run("s.nothing()").rfind("! ", 0), std::string::npos);
}

TEST_F(OleAutoClientTest, FailuresBecomeRunTimeErrors) {
  RunCases({
      {"s.Fail()", Error(359, "The server failed")},
      {"s.Odd()", Error(368, "8004:1234")},
      {"s[3]", Error(193)},
      {"s[true]", Error(193)},  // only a number names an element
      {"s[\"1\"]", Error(193)},
      {"s[-1]", Error(193)},
      {"s[1] = 2", Error(282)},
      {"x = new OleAutoClient(\"No.Such.Server\")", Error(371, "No.Such.Server")},
      {"x = new OleAutoClient(\"Velmora.Relative\")", Error(370)},
  });
}

TEST_F(OleAutoClientTest, AServersHelpFileIsFoundInItsDirectory) {
  // The server names "server.hlp" without a directory; it is not in the
  // current one, so the directory of the server's registry entry is tried.
  EXPECT_EQ(Run("s.Fail()"), Error(359, "The server failed"));
  EXPECT_EQ(presenter.boxHelpFile, WindowsName(dir / "server.hlp"));
  EXPECT_EQ(presenter.boxHelpContext, 42u);
}

TEST_F(OleAutoClientTest, ToolsListTheServersMembersAfterTheWrappersOwn) {
  CVar *cell = GetNameEntry(LookupName("s")).variable;
  ASSERT_TRUE(cell && cell->tag == TAG_OBJECT);
  ISupports *enumerator = cell->w12.obj.dispatch->NewEnumerator();
  auto *cursor = GetInterfaceAs<IEnumProps>(enumerator, IID_IEnumProps);
  ASSERT_NE(cursor, nullptr);
  std::string listed;
  for (cursor->GoFirst(); !cursor->AtEnd(); cursor->Skip(1)) {
    char name[64];
    cursor->GetName(name, sizeof name);
    CVar value{};
    CVar::Init(value);
    cursor->GetValue(value);
    const std::string shown = value.tag == TAG_STRING ? CVar::GetText(value) : value.tag == TAG_LOGICAL ? "-" : "?";
    CVar::Clear(value);
    listed += std::string(name) + " " + std::to_string(cursor->GetType()) + " " + std::to_string(cursor->GetGroup()) +
              " " + std::to_string(cursor->GetFlags()) + " " + shown + "\n";
  }
  enumerator->Release();
  // Name, kind or type, group, flags, value ("-" logical false, "?" any
  // other value), in the type information's order: functions, variables,
  // events. Restricted members and names beginning with "_" are not listed;
  // a property that can be written has flags 0, a read-only one 1, a method
  // 0x8000.
  EXPECT_EQ(listed,
            "Classname 5 11 5 OleAutoClient\n"
            "Caption 6 0 0 Untitled\n"
            "Combine 12 0 32768 OLEAUTOCLIENT::COMBINE\n"
            "Fail 12 0 32768 OLEAUTOCLIENT::FAIL\n"
            "Total 12 0 32768 OLEAUTOCLIENT::TOTAL\n"
            "Created 6 0 1 1/1/2000 12:00:00\n"
            "Odd 12 0 32768 OLEAUTOCLIENT::ODD\n"
            "Child 6 0 1 ?\n"
            "Flag 6 0 0 -\n"
            "Version 6 0 1 ?\n"
            "Changed 13 0 0 -\n");
}

TEST(VariantText, DatesNumbersAndLogicalsBecomeText) {
  struct Case {
    VARIANT v;
    const char *text;
  } cases[] = {
      {[] { VARIANT v; VariantInit(&v); v.vt = VT_DATE; v.date = 36526; return v; }(), "1/1/2000"},
      {[] { VARIANT v; VariantInit(&v); v.vt = VT_DATE; v.date = 2.25; return v; }(), "1/1/1900 6:00:00"},
      {[] { VARIANT v; VariantInit(&v); v.vt = VT_I4; v.lVal = -12; return v; }(), "-12"},
      {[] { VARIANT v; VariantInit(&v); v.vt = VT_BOOL; v.boolVal = VARIANT_TRUE; return v; }(), "True"},
  };
  for (Case &c : cases) {
    VARIANT out;
    VariantInit(&out);
    ASSERT_EQ(VariantChangeType(&out, &c.v, 0, VT_BSTR), S_OK);
    EXPECT_EQ(OleTextToAnsi(out.bstrVal), c.text);
    VariantClear(&out);
  }
}

}  // namespace
