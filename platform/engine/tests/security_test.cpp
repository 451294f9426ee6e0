// The security system through the library: the security database's users,
// logons and administrator access; protected tables that open only for a
// logon whose group and level allow it (directly or through the host's logon
// callback), hide or guard fields by the user's level, refuse a changed
// protection block, and keep no plaintext in any file of their family.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/engine/tests/koral_fixture.h"

namespace {

// Checks run against a real engine, by result codes and by searching the raw bytes of its files.
// Two fixtures build on each other: the first creates a security database, keeps an administrator
// handle and adds four accounts; the second fills a table while it is still plain and then writes
// rights onto it. A test picks who it is by setting session texts and then opens the table, since
// the open is where group and level are judged. Rights can be written just while the table is
// closed, so the order of opens, closes and rights matters throughout.
constexpr const char *kAdmin = "admin-secret-1";

// The fields run user, group, password, while the engine's own logon check takes the group first,
// so the two orders must not be mixed up when a case is added.
struct Account {
  const char *user, *group, *password;
  uint16_t level;
};
// The levels sit around the limits in WriteRights, where a lower number may do more. ANNA at 3 may
// just update and extend, DORA at 5 may just read, BERT at 6 falls one outside read level 5, and
// CARL has the strongest level but the wrong group. Changing one of them shifts the expected
// results of several tests.
const Account kAnna{"ANNA", "SALES", "anna-pass-1", 3};
const Account kDora{"DORA", "SALES", "dora-pass-1", 5};
const Account kBert{"BERT", "SALES", "bert-pass-1", 6};
const Account kCarl{"CARL", "STAFF", "carl-pass-1", 1};

// Binary mode matters on Windows, where text mode would translate line ends and stop at a Ctrl-Z
// byte. A file that cannot be opened gives an empty string, for which Holds answers false.
std::string FileText(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The match is exact, case included, and needs the text as one unbroken run of bytes.
bool Holds(const std::string &path, const std::string &text) { return FileText(path).find(text) != std::string::npos; }

class SecuritySystem : public KoralTables {
 protected:
  // The order is fixed: the database must exist before it can be opened, admin_ must be set before
  // AddUser falls back on it, and session_ before a session text can be set.
  void SetUp() override {
    KoralTables::SetUp();
    ASSERT_EQ(ENG_OP(EngineOrdinal382)("DBSYSTEM.DB", kAdmin, 1), kEngOk);
    ASSERT_EQ(ENG_OP(EngineOrdinal383)("DBSYSTEM.DB", kAdmin, &admin_), kEngOk);
    // The order of this list is the order in which the users are later read back by number: ANNA
    // is 1, CARL is 4.
    for (const Account &a : {kAnna, kDora, kBert, kCarl}) ASSERT_EQ(AddUser(a), kEngOk) << a.user;
    ASSERT_EQ(ENG_OP(EngineGetCurrentSession)(&session_), kEngOk);
    SetSessionText(kPropSessionSystemPath, "DBSYSTEM.DB");
  }
  // The release is an EXPECT, not an ASSERT, so a failure here still lets the base class tear
  // down.
  void TearDown() override {
    EXPECT_EQ(ENG_OP(EngineReleaseEngineSystemHandle)(admin_), kEngOk);
    KoralTables::TearDown();
  }

  // A system handle of 0 stands for the administrator's; a test passes its own handle to see user
  // access refused. The result is returned, not asserted, because several callers expect an error.
  // The texts are copied without a length check, so they must fit the record's arrays.
  ENGResult AddUser(const Account &a, ENGHandle system = 0) {
    EngineSystemUser u{};
    std::strcpy(u.user, a.user);
    std::strcpy(u.group, a.group);
    std::strcpy(u.password, a.password);
    std::strcpy(u.fullName, "Someone");
    u.accessLevel = a.level;
    return ENG_OP(EnginePutEngineSystemUserRecord)(system ? system : admin_, &u);
  }

  // An ASSERT in a helper leaves the helper alone, not the test that called it, so a failed
  // setting is reported while the test runs on.
  void SetSessionText(uint32_t id, const char *text) {
    // The property value is an integer wide enough for a pointer, so a text goes in as its
    // address.
    ASSERT_EQ(ENG_OP(EngineSetProperty)(session_, id, reinterpret_cast<uintptr_t>(text)), kEngOk);
  }
  // Without a password the account's own is used; another one makes a failing logon. Setting the
  // texts succeeds even for a wrong password: the refusal shows when a protected table is opened.
  void LogOn(const Account &a, const char *password = nullptr) {
    SetSessionText(kPropSessionLogonGroup, a.group);
    SetSessionText(kPropSessionLogonUser, a.user);
    SetSessionText(kPropSessionLogonPassword, password ? password : a.password);
  }
  // Emptying the three texts also ends a logon that the host's callback supplied, so the next open
  // of a protected table has to find a logon again.
  void LogOff() {
    for (uint32_t id : {kPropSessionLogonGroup, kPropSessionLogonUser, kPropSessionLogonPassword}) SetSessionText(id, "");
  }

  // Both are handles, with 0 meaning not set. admin_ stays open for the whole test, beside any
  // user handles the test opens itself.
  ENGHandle admin_ = 0, session_ = 0;
};

TEST_F(SecuritySystem, UsersNeedTheAdministratorAndNeverShowAPassword) {
  // SetUp has already made the database, and a second creation is refused rather than replacing it
  // and its users.
  EXPECT_EQ(ENG_OP(EngineOrdinal382)("DBSYSTEM.DB", kAdmin, 1), kEngTableExists);
  ENGHandle user = 0, wrong = 0;
  EXPECT_EQ(ENG_OP(EngineOrdinal383)("DBSYSTEM.DB", "not-the-password", &wrong), kEngAdminLogonRequired);
  // Opening with no password succeeds but gives user access: the calls below get a valid handle
  // and are refused for want of administrator rights.
  ASSERT_EQ(ENG_OP(EngineOrdinal383)("DBSYSTEM.DB", nullptr, &user), kEngOk);
  EngineSystemUser record{};
  EXPECT_EQ(ENG_OP(EngineGetEngineSystemUserRecord)(user, 1, &record), kEngAdminLogonRequired);
  EXPECT_EQ(AddUser({"EVE", "SALES", "eve-pass-1", 1}, user), kEngAdminLogonRequired);
  EXPECT_EQ(ENG_OP(EngineOrdinal388)(user, 3), kEngAdminLogonRequired);
  EXPECT_EQ(ENG_OP(EngineReleaseEngineSystemHandle)(user), kEngOk);
  // The first release ended the handle, so the second finds nothing to release.
  EXPECT_EQ(ENG_OP(EngineReleaseEngineSystemHandle)(user), kEngNotApplicable);

  // The administrator lists the users by number, passwords empty.
  std::vector<std::string> names;
  for (uint16_t n = 1; n <= 4; ++n) {
    ASSERT_EQ(ENG_OP(EngineGetEngineSystemUserRecord)(admin_, n, &record), kEngOk) << n;
    names.push_back(record.user);
    EXPECT_STREQ(record.password, "");
  }
  EXPECT_EQ(names, (std::vector<std::string>{"ANNA", "DORA", "BERT", "CARL"}));
  // The record still holds the last user read in the loop, number 4, which is CARL of STAFF at
  // level 1.
  EXPECT_EQ(uint16_t(record.accessLevel), 1);
  EXPECT_STREQ(record.group, "STAFF");
  EXPECT_EQ(ENG_OP(EngineGetEngineSystemUserRecord)(admin_, 5, &record), kEngEndOfCursor)
      << "past the last user the walk ends";
  // The name differs from ANNA in case alone, and names ignore case, so it counts as a duplicate
  // even with another password and level.
  EXPECT_EQ(AddUser({"anna", "SALES", "other-pass-1", 2}), kEngTableExists);
  // Levels run from 1 to 8, so 9 is refused and ZED is not added; the name is still free for the
  // tries further down.
  EXPECT_EQ(AddUser({"ZED", "SALES", "zed-pass-1", 9}), kEngValueOutOfRange);

  // The system value says whether a logon is required; user access reads it.
  uint16_t value = 99;
  ASSERT_EQ(ENG_OP(EngineOrdinal388)(admin_, 1), kEngOk);
  ASSERT_EQ(ENG_OP(EngineOrdinal383)("DBSYSTEM.DB", nullptr, &user), kEngOk);
  // The value starts at 99, so reading 1 shows that the call really wrote it, through a user
  // handle opened after the administrator set it.
  ASSERT_EQ(ENG_OP(EngineOrdinal389)(user, &value), kEngOk);
  EXPECT_EQ(value, 1);
  EXPECT_EQ(ENG_OP(EngineReleaseEngineSystemHandle)(user), kEngOk);
  EXPECT_EQ(AddUser({"ZED", "SALES", "", 2}), kEngLogonFailed) << "no user without a password";
  EXPECT_EQ(AddUser({"ZED", "SALES", "z", 2}), kEngOk) << "a short password is the administrator's choice";

  // A file that is no security database is not taken for one.
  std::ofstream(Path("OTHER.DB")) << "some other file";
  // The stream above is a temporary, destroyed at the end of its statement, so the text is written
  // and the file closed before this open.
  EXPECT_EQ(ENG_OP(EngineOrdinal383)("OTHER.DB", nullptr, &user), kEngNotATableOfDriver);

  // Neither file holds a password.
  for (const char *secret : {kAdmin, kAnna.password, kCarl.password}) EXPECT_FALSE(Holds(Path("DBSYSTEM.DB"), secret));
}

// The logon check takes no system handle. It finds the security database through the session's
// system path, which SetUp set, and the last step clears that path to show the dependence.
TEST_F(SecuritySystem, LogonsAreCheckedAgainstTheSessionsSystemPath) {
  struct Case {
    const char *group, *user, *password;
    ENGResult expected;
  } cases[] = {
      {"SALES", "ANNA", "anna-pass-1", kEngOk},
      {"sales", "anna", "anna-pass-1", kEngOk},  // names ignore case
      {"SALES", "ANNA", "ANNA-PASS-1", kEngLogonFailed},
      {"STAFF", "ANNA", "anna-pass-1", kEngLogonFailed},
      {"SALES", "NOBODY", "anna-pass-1", kEngLogonFailed},
      {"SALES", "ANNA", "", kEngLogonFailed},
  };
  for (const Case &c : cases)
    EXPECT_EQ(ENG_OP(EngineOrdinal384)(c.group, c.user, c.password), c.expected) << c.user << " " << c.password;

  // A new password replaces the old; flag 1 with an empty one keeps it.
  EngineSystemUser u{};
  std::strcpy(u.user, "ANNA");
  std::strcpy(u.group, "SALES");
  std::strcpy(u.password, "anna-new-pass");
  u.accessLevel = 2;
  ASSERT_EQ(ENG_OP(EngineOrdinal385)(admin_, &u, 1), kEngOk);
  EXPECT_EQ(ENG_OP(EngineOrdinal384)("SALES", "ANNA", "anna-pass-1"), kEngLogonFailed);
  EXPECT_EQ(ENG_OP(EngineOrdinal384)("SALES", "ANNA", "anna-new-pass"), kEngOk);
  u.password[0] = 0;
  u.accessLevel = 4;
  ASSERT_EQ(ENG_OP(EngineOrdinal385)(admin_, &u, 1), kEngOk);
  EXPECT_EQ(ENG_OP(EngineOrdinal384)("SALES", "ANNA", "anna-new-pass"), kEngOk);
  EngineSystemUser read{};
  // Number 1 is ANNA, the first user added. Her level reads 4 although the update carried an empty
  // password, so the level changes while the password stays.
  ASSERT_EQ(ENG_OP(EngineGetEngineSystemUserRecord)(admin_, 1, &read), kEngOk);
  EXPECT_EQ(uint16_t(read.accessLevel), 4);
  std::strcpy(u.user, "NOBODY");
  // An update does not create a user: a name that is not there gives an error.
  EXPECT_EQ(ENG_OP(EngineOrdinal385)(admin_, &u, 0), kEngRecordGone);

  // The same group, user and password passed a moment ago, so the missing path alone makes the
  // next check fail.
  SetSessionText(kPropSessionSystemPath, "");
  EXPECT_EQ(ENG_OP(EngineOrdinal384)("SALES", "ANNA", "anna-new-pass"), kEngLogonFailed);
}

// Number 0 asks for the user of the logon the record carries: user access
// may ask (the password proves it), and the answer carries no password.
TEST_F(SecuritySystem, TheLogonsOwnRecordNeedsItsPasswordOnly) {
  ENGHandle user = 0;
  ASSERT_EQ(ENG_OP(EngineOrdinal383)("DBSYSTEM.DB", nullptr, &user), kEngOk);
  struct Case {
    const char *group, *user, *password;
    ENGResult expected;
    uint16_t level;
  } cases[] = {
      {"SALES", "DORA", "dora-pass-1", kEngOk, 5},
      {"STAFF", "CARL", "carl-pass-1", kEngOk, 1},
      {"SALES", "DORA", "anna-pass-1", kEngLogonFailed, 0},
      {"STAFF", "DORA", "dora-pass-1", kEngLogonFailed, 0},
  };
  LogOn(kDora);  // the session's own logon is answered from what it verified
  // DORA is the session's own logon and CARL is not, so the two good cases cover both ways to an
  // answer. The bad ones fail for a wrong password and for a wrong group.
  for (const Case &c : cases) {
    EngineSystemUser r{};
    std::strcpy(r.group, c.group), std::strcpy(r.user, c.user), std::strcpy(r.password, c.password);
    // The record is both question and answer: group, user and password go in, and the level comes
    // back in the same structure.
    EXPECT_EQ(ENG_OP(EngineGetEngineSystemUserRecord)(user, 0, &r), c.expected) << c.user << " " << c.password;
    EXPECT_EQ(r.password[0], 0) << "the password is never handed back";
    // The level is compared for good logons alone; the 0 in the failing cases is just a filler.
    if (c.expected == kEngOk) {
      EXPECT_EQ(uint16_t(r.accessLevel), c.level) << c.user;
    }
  }
  EngineSystemUser listed{};
  EXPECT_EQ(ENG_OP(EngineGetEngineSystemUserRecord)(user, 1, &listed), kEngAdminLogonRequired)
      << "user access lists nobody";
  EXPECT_EQ(ENG_OP(EngineReleaseEngineSystemHandle)(user), kEngOk);
}

// A level-5 table of three fields with a production tag on NAME and a memo,
// protected for group SALES: read 5, update 3, extend 3, delete 1; SALARY is
// read-only at level 3 and hidden at levels 4 to 8.
class ProtectedTables : public SecuritySystem {
 protected:
  // The rows go in while the table is unprotected, and the rights come last, so protecting has to
  // encrypt data that already exists and not merely what is added later.
  void SetUp() override {
    SecuritySystem::SetUp();
    EngineIndexDescription tag{};
    std::strcpy(tag.tagName, "NAME");
    std::strcpy(tag.keyExpression, "NAME");
    ASSERT_EQ(Create("PEOPLE", {{"NAME", 513, 10, 0}, {"SALARY", 514, 8, 0}, {"NOTES", 515, 10, 0}}, 5, {tag}),
              kEngOk);
    ENGHandle c = 0;
    ASSERT_EQ(Open("PEOPLE", c), kEngOk);
    Append(c, "ZEPHYRINE", "734519", "MEMO-SECRET-TEXT");
    Append(c, "ALBERTINA", "100", "another note");
    ASSERT_EQ(ENG_OP(EngineCloseHandle)(&c), kEngOk);
    // The marker texts must be findable in the plain files first; otherwise their absence after
    // protection would prove nothing. The blank after ZEPHYRINE is padding, nine letters in a
    // field of ten.
    for (const char *file : {"PEOPLE.DBF", "PEOPLE.DBT", "PEOPLE.MDX"})
      ASSERT_TRUE(Holds(Path(file), "ZEPHYRINE ") || Holds(Path(file), "MEMO-SECRET-TEXT")) << file;
    // The cursor had to be closed before this, because writing rights to an open table gives
    // kEngLockedByAnother.
    ASSERT_EQ(WriteRights(5), kEngOk);
  }

  // Fields are numbered from 1. The memo is opened on the record buffer before it is written and
  // freed after the append, so the buffer still carries it when the record is added.
  void Append(ENGHandle c, const char *name, const char *salary, const char *memo) {
    std::vector<uint8_t> r = Blank(c);
    ASSERT_EQ(ENG_OP(EnginePutFieldValue)(c, 1, r.data(), name), kEngOk);
    ASSERT_EQ(ENG_OP(EnginePutFieldValue)(c, 2, r.data(), salary), kEngOk);
    ASSERT_EQ(ENG_OP(EngineOpenBLOBField)(c, r.data(), 3, 0), kEngOk);
    ASSERT_EQ(ENG_OP(EngineWriteBLOBBytes)(c, r.data(), 3, 0, uint32_t(std::strlen(memo)), memo), kEngOk);
    ASSERT_EQ(ENG_OP(EngineAppendRecord)(c, r.data()), kEngOk);
    ASSERT_EQ(ENG_OP(EngineFreeBLOBField)(c, r.data(), 0), kEngOk);
  }

  // Protects PEOPLE again with the given read level, leaving the other limits alone. The result is
  // returned because one test calls this with the table open and expects a refusal.
  ENGResult WriteRights(uint16_t readLevel) {
    EngineTableRights rights{};
    std::strcpy(rights.group, "SALES");
    rights.readLevel = readLevel, rights.updateLevel = 3, rights.extendLevel = 3, rights.deleteLevel = 1;
    for (uint16_t level = 1; level <= 8; ++level) {
      auto &list = lists_[level - 1];
      // Each entry is a field number and its right. For SALARY, field 2, level 2 gives 31, level 3
      // gives 1 and level 4 gives 0; NAME and NOTES have 31 at every level.
      list = {{1, 31, {}}, {2, uint8_t(level < 3 ? 31 : level == 3 ? 1 : 0), {}}, {3, 31, {}}};
      // The engine gets a pointer into the list, so it is taken after the assignment, which may
      // move the vector's storage.
      rights.levels[level - 1] = {level, list.data()};
    }
    return ENG_OP(EngineOrdinal390)(admin_, "PEOPLE", &rights);
  }

  // The count comes from the cursor and not from the table's definition, so a field hidden from
  // this user is missing from the result.
  std::vector<EngineFieldDescriptor> Descriptors(ENGHandle c) {
    EngineCursorProperties p{};
    EXPECT_EQ(ENG_OP(EngineGetCursorProperties)(c, &p), kEngOk);
    std::vector<EngineFieldDescriptor> d(p.fields);
    EXPECT_EQ(ENG_OP(EngineGetFieldDescriptors)(c, d.data()), kEngOk);
    return d;
  }

  // Reads one record forward from where the cursor stands. That is the first record because the
  // tests call it after an open or an index switch, before any other fetch. It also makes that
  // record the current one, which later changes and deletes act on.
  std::vector<uint8_t> First(ENGHandle c) {
    std::vector<uint8_t> r = Blank(c);
    EXPECT_EQ(ENG_OP(EngineFetchRecordAtRelativeDistance)(c, 1, 0, r.data(), nullptr), kEngOk);
    return r;
  }

  // Held in the fixture so that the field lists outlive the loop that builds them and the pointers
  // in the rights stay valid during the call; each WriteRights refills them.
  std::array<std::vector<EngineFieldRight>, 8> lists_;
};

TEST_F(ProtectedTables, NoFileOfTheFamilyHoldsPlaintext) {
  for (const char *file : {"PEOPLE.DBF", "PEOPLE.DBT", "PEOPLE.MDX"})
    for (const char *known : {"ZEPHYRINE", "ALBERTINA", "734519", "MEMO-SECRET-TEXT"})
      EXPECT_FALSE(Holds(Path(file), known)) << file << " holds " << known;
  EXPECT_EQ(FileText(Path("PEOPLE.DBF"))[15], 1);

  // The group's user of a level that may read sees everything again, in
  // index order, memo included.
  LogOn(kAnna);
  ENGHandle c = 0;
  ASSERT_EQ(Open("PEOPLE", c), kEngOk);
  // ALBERTINA was added second, so finding her first shows that the encrypted index is being used
  // and not the order of the records.
  ASSERT_EQ(ENG_OP(EngineSwitchCursorIndex)(c, nullptr, "NAME", 0, 0), kEngOk);
  std::vector<uint8_t> r = First(c);
  EXPECT_EQ(Text(c, r, 1), "ALBERTINA ");
  ASSERT_EQ(ENG_OP(EngineFetchRecordAtRelativeDistance)(c, 1, 0, r.data(), nullptr), kEngOk);
  EXPECT_EQ(Text(c, r, 1), "ZEPHYRINE ");
  EXPECT_EQ(Text(c, r, 2), "  734519");
  char memo[40] = "";
  uint32_t read = 0;
  ASSERT_EQ(ENG_OP(EngineOpenBLOBField)(c, r.data(), 3, 1), kEngOk);
  // The buffer is not relied on to be terminated: the length the call reports in read is what
  // bounds the comparison.
  ASSERT_EQ(ENG_OP(EngineReadBLOBBytes)(c, r.data(), 3, 0, sizeof memo - 1, memo, &read), kEngOk);
  EXPECT_EQ(std::string(memo, read), "MEMO-SECRET-TEXT");
  ASSERT_EQ(ENG_OP(EngineFreeBLOBField)(c, r.data(), 0), kEngOk);
  // What is added is encrypted too, and reads back after a reopen.
  Append(c, "QUENTINELLA", "", "LATER-SECRET");
  ASSERT_EQ(ENG_OP(EngineCloseHandle)(&c), kEngOk);
  for (const char *file : {"PEOPLE.DBF", "PEOPLE.DBT", "PEOPLE.MDX"})
    EXPECT_FALSE(Holds(Path(file), "QUENTINELLA") || Holds(Path(file), "LATER-SECRET")) << file;
  ASSERT_EQ(Open("PEOPLE", c), kEngOk);
  uint32_t count = 0;
  ASSERT_EQ(ENG_OP(EngineGetRecordCount883)(c, &count), kEngOk);
  EXPECT_EQ(count, 3u);
  ASSERT_EQ(ENG_OP(EngineSwitchCursorIndex)(c, nullptr, "NAME", 0, 0), kEngOk);
  // Two steps from the start in NAME order pass ALBERTINA and land on the new record, ahead of
  // ZEPHYRINE.
  ASSERT_EQ(ENG_OP(EngineFetchRecordAtRelativeDistance)(c, 2, 0, r.data(), nullptr), kEngOk);
  // The field is ten wide, so the eleventh letter of QUENTINELLA is cut off.
  EXPECT_EQ(Text(c, r, 1), "QUENTINELL");
  // A single-index file made on the protected table is encrypted as well.
  EngineIndexDescription ndx{};
  std::strcpy(ndx.indexName, "NAMES.NDX");
  std::strcpy(ndx.keyExpression, "NAME");
  ASSERT_EQ(ENG_OP(EngineAddIndex)(db_, c, nullptr, nullptr, &ndx, nullptr, 0), kEngOk);
  ASSERT_EQ(ENG_OP(EngineSwitchCursorIndex)(c, "NAMES.NDX", nullptr, 0, 0), kEngOk);
  EXPECT_EQ(Text(c, First(c), 1), "ALBERTINA ");
  ASSERT_EQ(ENG_OP(EngineCloseHandle)(&c), kEngOk);
  EXPECT_FALSE(Holds(Path("NAMES.NDX"), "ALBERTINA"));
}

TEST_F(ProtectedTables, OpensFollowTheSessionsLogon) {
  struct Case {
    const char *what;
    const Account *account;
    const char *password;
    ENGResult expected;
  } cases[] = {
      {"no logon", nullptr, nullptr, kEngProtectedTableNoLogon},
      {"a wrong password", &kAnna, "guess", kEngProtectedTableNoLogon},
      {"level 6, read level 5", &kBert, nullptr, kEngNoRight},
      {"another group", &kCarl, nullptr, kEngNoRight},
      {"level 5, read level 5", &kDora, nullptr, kEngOk},
      {"level 3", &kAnna, nullptr, kEngOk},
  };
  // A level may read when it is not above the read level: 5 against 5 opens, 6 against 5 gives
  // kEngNoRight. A missing or wrong logon gives a different code from a good logon without the
  // right.
  for (const Case &k : cases) {
    if (k.account)
      LogOn(*k.account, k.password);
    else
      LogOff();
    ENGHandle c = 0;
    EXPECT_EQ(Open("PEOPLE", c, 1, 0), k.expected) << k.what;
    // A cursor that did open is closed in its own pass, as one left open would make the rewriting
    // of the rights after the loop fail.
    if (c) {
      EXPECT_EQ(ENG_OP(EngineCloseHandle)(&c), kEngOk);
    }
  }
  // Rights the administrator widens take effect at the next open.
  ASSERT_EQ(WriteRights(6), kEngOk);
  // BERT at level 6 was refused in the loop; with the read level now 6 the same logon opens the
  // table.
  LogOn(kBert);
  ENGHandle c = 0;
  ASSERT_EQ(Open("PEOPLE", c), kEngOk);
  EXPECT_EQ(Text(c, First(c), 1), "ZEPHYRINE ");
  // Rights are written only with nobody having the table open.
  EXPECT_EQ(WriteRights(5), kEngLockedByAnother);
  ASSERT_EQ(ENG_OP(EngineCloseHandle)(&c), kEngOk);
}

// A deleted user logs on no more; the group keeps its key, so its other
// users still read the tables protected for it, and a user added later too.
TEST_F(ProtectedTables, ADeletedUsersGroupStillReadsItsTables) {
  // Deleting goes by the user's name alone; the rest of the record stays zero, and the lower case
  // shows that case is ignored here too.
  EngineSystemUser anna{};
  std::strcpy(anna.user, "anna");
  ASSERT_EQ(ENG_OP(EngineDeleteEngineSystemUser)(admin_, &anna), kEngOk);
  EXPECT_EQ(ENG_OP(EngineDeleteEngineSystemUser)(admin_, &anna), kEngRecordGone);
  EXPECT_EQ(ENG_OP(EngineOrdinal384)("SALES", "ANNA", kAnna.password), kEngLogonFailed);
  ENGHandle user = 0;
  ASSERT_EQ(ENG_OP(EngineOrdinal383)("DBSYSTEM.DB", nullptr, &user), kEngOk);
  EXPECT_EQ(ENG_OP(EngineDeleteEngineSystemUser)(user, &anna), kEngAdminLogonRequired);
  EXPECT_EQ(ENG_OP(EngineReleaseEngineSystemHandle)(user), kEngOk);
  // With these three gone none of the original users is left, so ERIK's read below proves that the
  // group's key outlives its last user and is not made anew for him.
  for (const Account *a : {&kDora, &kBert, &kCarl}) {
    EngineSystemUser u{};
    std::strcpy(u.user, a->user);
    ASSERT_EQ(ENG_OP(EngineDeleteEngineSystemUser)(admin_, &u), kEngOk);
  }
  ASSERT_EQ(AddUser({"ERIK", "SALES", "erik-pass-1", 2}), kEngOk);
  LogOn({"ERIK", "SALES", "erik-pass-1", 2});
  ENGHandle c = 0;
  ASSERT_EQ(Open("PEOPLE", c), kEngOk);
  EXPECT_EQ(Text(c, First(c), 1), "ZEPHYRINE ");
  EXPECT_EQ(ENG_OP(EngineCloseHandle)(&c), kEngOk);
}

TEST_F(ProtectedTables, FieldsFollowTheUsersLevel) {
  // Level 5: SALARY is hidden from the descriptors, the record and field maps;
  // nothing may be changed or added.
  LogOn(kDora);
  ENGHandle c = 0;
  ASSERT_EQ(Open("PEOPLE", c), kEngOk);
  std::vector<EngineFieldDescriptor> d = Descriptors(c);
  ASSERT_EQ(d.size(), 2u);
  EXPECT_STREQ(d[0].name, "NAME");
  EXPECT_STREQ(d[1].name, "NOTES");
  std::vector<uint8_t> r = First(c);
  // A hidden field keeps its place in the record: one leading byte, ten for NAME, then SALARY at
  // offsets 11 to 18. It reads as blanks, so offsets of later fields do not depend on the user.
  EXPECT_EQ(std::string(r.begin() + 11, r.begin() + 19), std::string(8, ' '));
  EngineFieldDescriptor salary{};
  std::strcpy(salary.name, "SALARY");
  salary.type = 514;
  EXPECT_EQ(ENG_OP(EngineOrdinal257)(c, 1, &salary), kEngBadField);
  char value[20] = "";
  uint16_t blank = 0;
  EXPECT_EQ(ENG_OP(EngineGetFieldValue)(c, -2, r.data(), value, &blank), kEngBadField);
  EngineCursorProperties p{};
  ASSERT_EQ(ENG_OP(EngineGetCursorProperties)(c, &p), kEngOk);
  EXPECT_EQ(uint16_t(p.protectedTable), 1);
  EXPECT_EQ(uint16_t(p.rights), 1);  // read only
  // Changing the buffer is allowed, as nothing reaches the table yet; the right is judged when the
  // record is written.
  ASSERT_EQ(ENG_OP(EnginePutFieldValue)(c, 1, r.data(), "DORA"), kEngOk);
  EXPECT_EQ(ENG_OP(EngineModifyRecord)(c, r.data(), 0), kEngNoRight);
  EXPECT_EQ(ENG_OP(EngineAppendRecord)(c, r.data()), kEngNoRight);
  EXPECT_EQ(ENG_OP(EngineDeleteRecord)(c, nullptr), kEngNoRight);
  ASSERT_EQ(ENG_OP(EngineCloseHandle)(&c), kEngOk);

  // Level 3: SALARY shows read-only; other fields change, and a record
  // written back with SALARY unchanged keeps it.
  LogOn(kAnna);
  ASSERT_EQ(Open("PEOPLE", c), kEngOk);
  d = Descriptors(c);
  ASSERT_EQ(d.size(), 3u);
  // The descriptors carry the rights from WriteRights for level 3: 1 for SALARY, 31 for NAME.
  EXPECT_EQ(uint32_t(d[1].rights), 1u);
  EXPECT_EQ(uint32_t(d[0].rights), 31u);
  ASSERT_EQ(ENG_OP(EngineGetCursorProperties)(c, &p), kEngOk);
  // Level 3 is within read level 5, update level 3 and extend level 3, but not within delete level
  // 1, so three bits are set and the delete below is refused.
  EXPECT_EQ(uint16_t(p.rights), 1 | 2 | 4);
  r = First(c);
  ASSERT_EQ(ENG_OP(EnginePutFieldValue)(c, 1, r.data(), "ZENOBIA   "), kEngOk);
  ASSERT_EQ(ENG_OP(EngineModifyRecord)(c, r.data(), 0), kEngOk);
  // The buffer takes the new SALARY, but writing the record fails because the value differs from
  // the stored one.
  ASSERT_EQ(ENG_OP(EnginePutFieldValue)(c, 2, r.data(), "1"), kEngOk);
  EXPECT_EQ(ENG_OP(EngineModifyRecord)(c, r.data(), 0), kEngFieldReadOnly);
  EXPECT_EQ(ENG_OP(EngineDeleteRecord)(c, nullptr), kEngNoRight);
  // Reading the record again drops the refused change in the buffer: NAME shows the first write,
  // SALARY its old value.
  ASSERT_EQ(ENG_OP(EngineFetchCurrentRecord)(c, 0, r.data(), nullptr), kEngOk);
  EXPECT_EQ(Text(c, r, 1), "ZENOBIA   ");
  EXPECT_EQ(Text(c, r, 2), "  734519");
  ASSERT_EQ(ENG_OP(EngineCloseHandle)(&c), kEngOk);
}

TEST_F(ProtectedTables, AUserWhoMayDeletePacksTheTable) {
  const Account rosa{"ROSA", "SALES", "rosa-pass-1", 1};
  ASSERT_EQ(AddUser(rosa), kEngOk);
  LogOn(kAnna);
  ENGHandle c = 0;
  ASSERT_EQ(Open("PEOPLE", c), kEngOk);
  // Packing removes deleted records for good and asks for the delete right: ANNA at level 3 is
  // above delete level 1, ROSA at level 1 is not.
  EXPECT_EQ(ENG_OP(EngineSetProperty)(c, kPropCursorPackInPlace, 1), kEngNoRight);
  ASSERT_EQ(ENG_OP(EngineCloseHandle)(&c), kEngOk);
  LogOn(rosa);
  ASSERT_EQ(Open("PEOPLE", c), kEngOk);
  std::vector<uint8_t> r = First(c);
  // First made ZEPHYRINE the current record, so she is deleted and ALBERTINA is the one left after
  // the pack.
  ASSERT_EQ(ENG_OP(EngineDeleteRecord)(c, nullptr), kEngOk);
  ASSERT_EQ(ENG_OP(EngineSetProperty)(c, kPropCursorPackInPlace, 1), kEngOk);
  ASSERT_EQ(ENG_OP(EngineCloseHandle)(&c), kEngOk);
  // The table is cut inside an encrypted unit and still reads back whole.
  ASSERT_EQ(Open("PEOPLE", c), kEngOk);
  uint32_t count = 0;
  ASSERT_EQ(ENG_OP(EngineGetRecordCount883)(c, &count), kEngOk);
  EXPECT_EQ(count, 1u);
  EXPECT_EQ(Text(c, First(c), 1), "ALBERTINA ");
  ASSERT_EQ(ENG_OP(EngineSwitchCursorIndex)(c, nullptr, "NAME", 0, 0), kEngOk);
  EXPECT_EQ(Text(c, First(c), 1), "ALBERTINA ");
  ASSERT_EQ(ENG_OP(EngineCloseHandle)(&c), kEngOk);
  // A record takes 1 + 10 + 8 + 10 = 29 bytes, yet after the pack the file must still end on a
  // whole block of 512.
  EXPECT_EQ(std::filesystem::file_size(Path("PEOPLE.DBF")) % 512, 0u);
}

// Plays the host: clientData is the address of the test's counter, which counts every call,
// answered or not. The first call of type 24 fills in ANNA's logon and returns 3; others return 2,
// which leaves the open without a logon. One registration thus serves both the accepting and the
// refusing half of the test.
uint32_t LogonHost(uint32_t type, uintptr_t clientData, void *record) {
  auto *calls = reinterpret_cast<int *>(clientData);
  ++*calls;
  if (type != 24 || *calls > 1) return 2;
  auto *logon = static_cast<EngineLogon *>(record);
  std::strcpy(logon->user, kAnna.user);
  std::strcpy(logon->group, kAnna.group);
  std::strcpy(logon->password, kAnna.password);
  return 3;
}

TEST_F(ProtectedTables, ALogonThroughTheHostsCallback) {
  // Without a logon in the session the open cannot be settled from the session texts and has to
  // ask the callback.
  LogOff();
  int calls = 0;
  EngineLogon buffer{};
  ASSERT_EQ(ENG_OP(EngineRegisterCallback)(0, 24, reinterpret_cast<uintptr_t>(&calls), sizeof buffer, &buffer,
                                           LogonHost),
            kEngOk);
  ENGHandle c = 0;
  ASSERT_EQ(Open("PEOPLE", c), kEngOk);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(Text(c, First(c), 1), "ZEPHYRINE ");
  EXPECT_STREQ(buffer.password, "");  // not left in the host's buffer
  ASSERT_EQ(ENG_OP(EngineCloseHandle)(&c), kEngOk);
  // The logon stays the session's: the next open asks nobody.
  ASSERT_EQ(Open("PEOPLE", c), kEngOk);
  EXPECT_EQ(calls, 1);
  ASSERT_EQ(ENG_OP(EngineCloseHandle)(&c), kEngOk);
  char user[9] = "";
  uint16_t length = 0;
  // The user name given by the callback can be read from the session, as if it had been set there
  // directly.
  ASSERT_EQ(ENG_OP(EngineGetProperty)(session_, kPropSessionLogonUser, user, sizeof user, &length), kEngOk);
  EXPECT_STREQ(user, "ANNA");
  // A host that refuses leaves the table closed.
  LogOff();
  // The open asks the host again, since LogOff cleared the session; this second call is refused,
  // which is why calls reaches 2.
  EXPECT_EQ(Open("PEOPLE", c), kEngProtectedTableNoLogon);
  EXPECT_EQ(calls, 2);
}

TEST_F(ProtectedTables, RightsReadBackAndAChangedBlockIsRefused) {
  EngineTableRights rights{};
  std::array<std::vector<EngineFieldRight>, 8> lists;
  // The caller supplies the storage for the answer: each of the eight levels gets room for the
  // table's three fields before the call writes through these pointers.
  for (size_t i = 0; i < 8; ++i) {
    lists[i].resize(3);
    rights.levels[i].fields = lists[i].data();
  }
  ASSERT_EQ(ENG_OP(EngineOrdinal391)(admin_, "PEOPLE", &rights), kEngOk);
  EXPECT_STREQ(rights.group, "SALES");
  EXPECT_EQ(uint16_t(rights.readLevel), 5);
  EXPECT_EQ(uint16_t(rights.deleteLevel), 1);
  // Positions count from 0 and levels from 1, so entry 2 is level 3, and field entry 1 within it
  // is SALARY, number 2. Entry 5 is level 6, where SALARY is hidden.
  EXPECT_EQ(uint16_t(rights.levels[2].accessLevel), 3);
  EXPECT_EQ(uint16_t(lists[2][1].field), 2);
  EXPECT_EQ(lists[2][1].right, 1);
  EXPECT_EQ(lists[5][1].right, 0);
  EXPECT_EQ(lists[5][0].right, 31);

  ASSERT_EQ(Create("PLAIN", {{"NAME", 513, 10, 0}}), kEngOk);
  // A table without protection has no rights to give back, which is an error and not an empty
  // answer.
  EXPECT_EQ(ENG_OP(EngineOrdinal391)(admin_, "PLAIN", &rights), kEngNotApplicable);

  // Raising the read level in the file by hand makes the table unreadable
  // rather than readable.
  std::string bytes = FileText(Path("PEOPLE.DBF"));
  // The block is found by its marker and not by a fixed offset. The check that follows must come
  // before the write, because npos plus 18 would index outside the string.
  size_t block = bytes.find("VLMPROT1");
  ASSERT_NE(block, std::string::npos);
  bytes[block + 18] = 8;
  std::ofstream(Path("PEOPLE.DBF"), std::ios::binary | std::ios::trunc) << bytes;
  // BERT at level 6 would pass a read level of 8. The open fails with kEngNotATableOfDriver, not
  // kEngNoRight, so the altered block itself is rejected before his level counts.
  LogOn(kBert);
  ENGHandle c = 0;
  EXPECT_EQ(Open("PEOPLE", c), kEngNotATableOfDriver);
}

}  // namespace
