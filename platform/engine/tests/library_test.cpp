// The engine library through the binder's eyes: every operation is found by
// its ordinal, and the library's sessions,
// handles, configuration, standard databases and error state behave as the
// system's start-up and session code expects.
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "platform/engine/include/corda/properties.h"
#include "platform/engine/tests/engine_library.h"

namespace {

// The [DRIVERS\KORAL\INIT] entry sets the language driver that the standard database later
// reports, and the two ORDERS groups make the alias that the listing and description tests look
// up.
const char kSampleConfiguration[] =
    "; a sample configuration\n"
    "[DRIVERS\\KORAL\\INIT]\n"
    "LANGDRIVER=KR437BIN\n"
    "[DATABASES\\ORDERS\\INFO]\n"
    "TYPE=PGSQL\n"
    "CONNINFO=host=/run/db dbname=orders\n"
    "[DATABASES\\ORDERS\\DB OPEN]\n"
    "USER NAME=clerk\n";

// The operation list is expanded into a set of ordinals, and each is looked up without being
// called. For the ordinals that must be absent, the number itself is passed where GetProcAddress
// takes a name, which is how it is asked for an export by ordinal.
TEST_F(EngineLibrary, EveryOperationIsFoundByOrdinal) {
  std::set<int> listed;
// ENGINE_OPERATIONS applies the macro it is given to its entries. This one keeps the ordinal and
// ignores the name, so an operation added to the list is checked here without a change to the
// test.
#define ENGINE_LISTED(ordinal, name) listed.insert(ordinal);
  ENGINE_OPERATIONS(ENGINE_LISTED)
#undef ENGINE_LISTED
  for (int ordinal : listed) Op<void()>(uint16_t(ordinal));
  // Called by no layer, so deliberately not exported: the binder reports them.
  for (uint16_t ordinal : {37, 57, 999})
    EXPECT_EQ(GetProcAddress(module_, reinterpret_cast<LPCSTR>(uintptr_t(ordinal))), nullptr) << ordinal;
}

// Whether the process has a library of that file name mapped.
bool Mapped(const std::string &file) {
  // The kernel lists the process's mapped files here with their resolved paths. The slash put
  // before the name anchors its start, while the end is left open, so "libpq.so.5" also matches a
  // real file called "libpq.so.5.16" behind the link.
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);)
    if (line.find("/" + file) != std::string::npos) return true;
  return false;
}

// Starting the engine, even with a server alias configured, loads neither
// the PostgreSQL client nor the cryptographic library: they load when an
// alias connects or a protected table opens. A fresh process shows it.
TEST_F(EngineLibrary, StartingLoadsNoServerClientNorCryptography) {
  // In this style the child runs the test program anew instead of continuing from a fork, so
  // libraries that earlier tests loaded into this process are not mapped in it.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child can hand back only its exit code, so the three conditions are folded into it: 0 when
  // the engine started and neither library is mapped, otherwise 1.
  EXPECT_EXIT(
      {
        const bool started = Start(kSampleConfiguration) == kEngOk;
        std::exit(started && !Mapped("libpq.so.5") && !Mapped("libcrypto.so.3") ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(EngineLibrary, SessionsAndTheirHandles) {
  ASSERT_EQ(Start(kSampleConfiguration), kEngOk);
  auto current = Op<decltype(EngineGetCurrentSession)>(kOrdEngineGetCurrentSession);
  auto start = Op<decltype(EngineStartEngineSession)>(kOrdEngineStartEngineSession);
  auto makeCurrent = Op<decltype(EngineMakeSessionCurrent)>(kOrdEngineMakeSessionCurrent);
  auto close = Op<decltype(EngineCloseEngineSession)>(kOrdEngineCloseEngineSession);
  auto wait = Op<decltype(EngineOrdinal79)>(kOrdEngineOrdinal79);
  auto info = Op<decltype(EngineOrdinal125)>(kOrdEngineOrdinal125);

  ENGHandle initial = 0, second = 0;
  ASSERT_EQ(current(&initial), kEngOk);
  ASSERT_EQ(start(nullptr, nullptr, &second), kEngOk);
  ENGHandle now = 0;
  ASSERT_EQ(current(&now), kEngOk);
  EXPECT_EQ(now, second) << "a new session becomes current";

  // The lock-retry wait is per session, read back at offset 38.
  ASSERT_EQ(wait(5), kEngOk);
  EngineSessionInfo record{};
  ASSERT_EQ(info(&record), kEngOk);
  EXPECT_EQ(record.lockRetryWait, 5);
  EXPECT_EQ(record.sessionNumber, 2);
  // Going back to the initial session must show its own wait of 0, not the 5 set on the second.
  ASSERT_EQ(makeCurrent(initial), kEngOk);
  ASSERT_EQ(info(&record), kEngOk);
  EXPECT_EQ(record.lockRetryWait, 0);

  // Each session owns a standard database; its owner is found from it.
  ENGHandle database = 0, owner = 0;
  // Gives the standard database of the session that is current, which is the initial one again, so
  // the owner found from it must be that session.
  ASSERT_EQ(Op<decltype(EngineOrdinal1073)>(kOrdEngineOrdinal1073)(4, nullptr, &database), kEngOk);
  ASSERT_EQ(Op<decltype(EngineGetDatabaseSession)>(kOrdEngineGetDatabaseSession)(database, 2, &owner), kEngOk);
  EXPECT_EQ(owner, initial);

  EXPECT_EQ(close(initial), kEngNotApplicable) << "the initial session stays";
  // The second session can be closed by its handle although it is not the current one.
  ASSERT_EQ(close(second), kEngOk);
  // A closed session's handle, a made-up one and one of another kind are refused.
  for (ENGHandle bad : {second, ENGHandle(0), ENGHandle(0xDEADBEEF), database})
    EXPECT_EQ(makeCurrent(bad), kEngNotApplicable) << std::hex << bad;
  // Opened after the second was closed, so that it can take over the freed slot. The old handle
  // must stay refused even then, or a caller holding it would reach a session that is not its own.
  ENGHandle third = 0;
  ASSERT_EQ(start(nullptr, nullptr, &third), kEngOk);
  EXPECT_NE(third, second) << "a reused slot gives a new handle";
  EXPECT_EQ(makeCurrent(second), kEngNotApplicable);
}

TEST_F(EngineLibrary, SessionAndDatabaseProperties) {
  ASSERT_EQ(Start(nullptr), kEngOk);
  auto get = Op<decltype(EngineGetProperty)>(kOrdEngineGetProperty);
  auto set = Op<decltype(EngineSetProperty)>(kOrdEngineSetProperty);
  ENGHandle session = 0, database = 0;
  Op<decltype(EngineGetCurrentSession)>(kOrdEngineGetCurrentSession)(&session);
  Op<decltype(EngineOrdinal1073)>(kOrdEngineOrdinal1073)(4, nullptr, &database);

  char text[261];
  uint16_t length = 0;
  // Property values travel as an integer of pointer size, so a text is passed as its address.
  ASSERT_EQ(set(session, kPropSessionDefaultDriver, uintptr_t("paradox")), kEngOk);
  ASSERT_EQ(get(session, kPropSessionDefaultDriver, text, sizeof text, &length), kEngOk);
  EXPECT_STREQ(text, "PARADOX");
  // The length counts the terminating zero: seven letters of PARADOX and one more make 8.
  EXPECT_EQ(length, 8);
  // The driver was set on the session, yet the database handle reports it too, so the two share
  // one setting.
  ASSERT_EQ(get(database, kPropDatabaseDefaultDriver, text, sizeof text, &length), kEngOk);
  EXPECT_STREQ(text, "PARADOX");
  ASSERT_EQ(get(database, kPropDatabaseType, text, sizeof text, &length), kEngOk);
  EXPECT_STREQ(text, "STANDARD");

  // One refused write per row: an unknown driver name, a text too long for its field, an unknown
  // property number, a property that can only be read, and a session property asked of a database
  // handle.
  struct Refusal {
    ENGHandle handle;
    uint32_t id;
    uintptr_t value;
    ENGResult result;
  } refusals[] = {
      {session, kPropSessionDefaultDriver, uintptr_t("DBASEX"), kEngUnknownDriver},
      {session, kPropSessionLogonUser, uintptr_t("a-name-too-long"), kEngBufferTooSmall},
      {session, 0x20099, 0, kEngNotApplicable},
      {database, kPropDatabaseType, uintptr_t("PGSQL"), kEngReadOnlyProperty},
      {database, kPropSessionLogonUser, uintptr_t("x"), kEngNotApplicable},
  };
  for (const auto &r : refusals) EXPECT_EQ(set(r.handle, r.id, r.value), r.result) << std::hex << r.id;
  // Four bytes cannot hold "STANDARD" and its zero. The read must fail rather than give a
  // shortened text.
  char small[4];
  EXPECT_EQ(get(database, kPropDatabaseType, small, sizeof small, &length), kEngBufferTooSmall);
}

TEST_F(EngineLibrary, DriversAliasesAndConfigurationGroups) {
  ASSERT_EQ(Start(kSampleConfiguration), kEngOk);
  auto fetch = Op<decltype(EngineFetchNextRecord)>(kOrdEngineFetchNextRecord);
  auto closeHandle = Op<decltype(EngineCloseHandle)>(kOrdEngineCloseHandle);

  ENGHandle list = 0;
  ASSERT_EQ(Op<decltype(EngineOpenDatabaseAliasListCursor)>(kOrdEngineOpenDatabaseAliasListCursor)(&list), kEngOk);
  std::vector<std::string> aliases;
  EngineDatabaseDescription alias{};
  while (fetch(list, 0, &alias, nullptr) == kEngOk) aliases.push_back(std::string(alias.name) + " " + alias.driverType);
  // SAMPLES is not in the sample configuration, so the engine supplies it itself, ahead of the
  // aliases read from the file.
  EXPECT_EQ(aliases, (std::vector<std::string>{"SAMPLES STANDARD", "ORDERS PGSQL"}));
  // A cursor at its end stays there: asking again gives the same code instead of starting over.
  EXPECT_EQ(fetch(list, 0, &alias, nullptr), kEngEndOfCursor);
  ASSERT_EQ(closeHandle(&list), kEngOk);
  // Closing also clears the caller's handle, so it cannot be used again by mistake.
  EXPECT_EQ(list, 0u);

  ASSERT_EQ(Op<decltype(EngineGetDatabaseDescription)>(kOrdEngineGetDatabaseDescription)("orders", &alias), kEngOk);
  // The value has equals signs of its own. The line CONNINFO=host=/run/db dbname=orders must be
  // split at the first one only.
  EXPECT_STREQ(alias.description, "host=/run/db dbname=orders");
  EXPECT_EQ(Op<decltype(EngineGetDatabaseDescription)>(kOrdEngineGetDatabaseDescription)("NOSUCH", &alias),
            kEngUnknownAlias);

  EngineDriverDescription driver{};
  ASSERT_EQ(Op<decltype(EngineGetDriverDescription)>(kOrdEngineGetDriverDescription)("pgsql", &driver), kEngOk);
  EXPECT_EQ(driver.category, 3);
  EXPECT_EQ(driver.loginNeeded, 1);
  EXPECT_EQ(Op<decltype(EngineGetDriverDescription)>(kOrdEngineGetDriverDescription)("XBASE", &driver),
            kEngUnknownDriver);

  // A group is read as 62-byte descriptors with value offsets; the file's
  // entries replace the defaults of the same name and keep the others.
  char path[261];
  ASSERT_EQ(Op<decltype(EngineOpenConfigurationEntry)>(kOrdEngineOpenConfigurationEntry)(0, "DRIVERS", "Koral",
                                                                                            "init", path),
            kEngOk);
  // The parts are joined with backslashes and put in capitals, whatever case they were given in.
  // This path is then what the read below takes.
  EXPECT_STREQ(path, "\\DRIVERS\\KORAL\\INIT");
  uint16_t count = 0;
  EngineFieldDescriptor descriptors[kConfigEntriesMax];
  char values[kConfigValuesBytes];
  ASSERT_EQ(Op<decltype(EngineReadConfigurationEntry)>(kOrdEngineReadConfigurationEntry)(0, path, &count,
                                                                                          descriptors, values),
            kEngOk);
  // The two entries come from different places: LANGDRIVER is the file's and DRIVER FLAGS, which
  // the file does not mention, is a default. Each descriptor's offset points into the values
  // buffer.
  ASSERT_EQ(count, 2);
  EXPECT_STREQ(descriptors[0].name, "LANGDRIVER");
  EXPECT_STREQ(values + descriptors[0].offset, "KR437BIN");
  EXPECT_STREQ(descriptors[1].name, "DRIVER FLAGS");
  EXPECT_STREQ(values + descriptors[1].offset, "0");
  EXPECT_EQ(Op<decltype(EngineOpenConfigurationEntry)>(kOrdEngineOpenConfigurationEntry)(0, "DATABASES", "SAMPLES",
                                                                                           "DB OPEN", path),
            kEngFileNotFound);

  char languageDriver[32];
  ENGHandle database = 0;
  Op<decltype(EngineOrdinal1073)>(kOrdEngineOrdinal1073)(4, nullptr, &database);
  // The standard database takes its language driver from the INIT group of the Koral driver, so
  // the configured name shows up here.
  ASSERT_EQ(Op<decltype(EngineOrdinal871)>(kOrdEngineOrdinal871)(database, languageDriver), kEngOk);
  EXPECT_STREQ(languageDriver, "KR437BIN");
}

TEST_F(EngineLibrary, StandardDatabaseDirectory) {
  ASSERT_EQ(Start(nullptr), kEngOk);
  // Writing a file below it is what makes the "data" directory exist. Its content does not matter.
  temp_.write("data/keep", "");
  ENGHandle database = 0;
  Op<decltype(EngineOrdinal1073)>(kOrdEngineOrdinal1073)(4, nullptr, &database);
  auto getDir = Op<decltype(EngineGetDatabaseDirectory)>(kOrdEngineGetDatabaseDirectory);
  auto setDir = Op<decltype(EngineSetDatabaseDirectory)>(kOrdEngineSetDatabaseDirectory);
  char directory[261];
  ASSERT_EQ(getDir(database, directory), kEngOk);
  EXPECT_EQ(directory, WindowsName(temp_.path()));
  // The directory on disk is "data", so on a file system that tells case apart the name must be
  // looked up without regard to it, and the path read back must have the real spelling.
  ASSERT_EQ(setDir(database, "DATA"), kEngOk) << "relative to the database's directory, any case";
  ASSERT_EQ(getDir(database, directory), kEngOk);
  EXPECT_EQ(directory, WindowsName(temp_ / "data"));
  EXPECT_EQ(setDir(database, "missing"), kEngPathNotFound);
  // The error context names the full path that was tried, joined to the current directory, and not
  // just the relative name passed in.
  EXPECT_EQ(Context(kContextFile), WindowsName(temp_ / "data") + "\\missing");
  ASSERT_EQ(getDir(database, directory), kEngOk);
  EXPECT_EQ(directory, WindowsName(temp_ / "data")) << "a failed change keeps the directory";
}

TEST_F(EngineLibrary, ErrorStateOfTheLastFailure) {
  ASSERT_EQ(Start(nullptr), kEngOk);
  auto encode = Op<decltype(EngineEncodeDate)>(kOrdEngineEncodeDate);
  auto message = Op<decltype(EngineGetErrorMessageText)>(kOrdEngineGetErrorMessageText);
  int32_t date = 0;
  // The arguments are month, day and year. February 2024 has 29 days, so the 30th is refused here
  // and the 29th is accepted further down.
  ASSERT_EQ(encode(2, 30, 2024, &date), kEngInvalidDate);
  EXPECT_EQ(StackEntry(1), std::make_pair(ENGResult(kEngInvalidDate), std::string("Invalid date.")));
  EXPECT_EQ(StackEntry(2).first, kEngOk) << "past the end";
  // Reading the state leaves it; the next operation clears it.
  EXPECT_EQ(StackEntry(1).first, kEngInvalidDate);
  ASSERT_EQ(encode(2, 29, 2024, &date), kEngOk);
  EXPECT_EQ(StackEntry(1).first, kEngOk);

  char text[128];
  ASSERT_EQ(message(kEngExclusiveImpossible, text), kEngOk);
  EXPECT_STREQ(text, "Table cannot be opened for exclusive use: others have it open.");
  // The buffer still holds the previous message, so finding it empty afterwards shows that an
  // unknown code clears it.
  EXPECT_EQ(message(0x1234, text), kEngNotApplicable);
  EXPECT_STREQ(text, "");
}

// Start is not used here. The initialising function is called directly, so its refusals can be
// seen and the engine is still not started when the last check runs.
TEST_F(EngineLibrary, StartUpRefusals) {
  EngineEnvironment environment{};
  // Interface number 200 is refused as such, while the calls below pass 300 and get as far as
  // reading the configuration.
  EXPECT_EQ(ByName<decltype(QriInitFn)>("QriInitFn")(200, &environment), kEngUnsupportedInterface);
  // A named configuration file that is missing or a directory cannot be read.
  std::string directory = WindowsName(temp_.path());
  // Copying one byte less than the field's size keeps the last byte zero, since the structure was
  // zeroed when it was declared.
  std::strncpy(environment.configurationFile, directory.c_str(), sizeof environment.configurationFile - 1);
  EXPECT_EQ(ByName<decltype(QriInitFn)>("QriInitFn")(300, &environment), kEngConfigurationUnreadable);
  EXPECT_EQ(Context(kContextFile), directory);
  // A sync policy the engine does not follow is refused with its line, whatever its case.
  for (const char *policy : {"always", "none", ""}) {
    // The FSYNC line is the third of the file, after the section header and CACHE MB, which is why
    // the message must contain "site.cfg:3:". An empty policy is refused like an unknown one.
    std::string text = std::string("[ENGINE]\nCACHE MB=8\nFSYNC=") + policy + "\n";
    std::string file = WindowsName(temp_.write("site.cfg", text));
    std::memset(environment.configurationFile, 0, sizeof environment.configurationFile);
    std::strncpy(environment.configurationFile, file.c_str(), sizeof environment.configurationFile - 1);
    EXPECT_EQ(ByName<decltype(QriInitFn)>("QriInitFn")(300, &environment), kEngConfigurationUnreadable) << policy;
    // Only the end of the file's path is searched for, because the temporary directory before it
    // changes from run to run.
    EXPECT_NE(StackEntry(1).second.find("site.cfg:3: FSYNC=" + std::string(policy) + " is not a sync policy"),
              std::string::npos)
        << StackEntry(1).second;
  }
  // Operations before start-up refuse rather than crash.
  ENGHandle session = 0;
  // Every start attempted above failed, so this is still the state before start-up. The refusal
  // also records an error text, although no engine is running.
  EXPECT_EQ(Op<decltype(EngineGetCurrentSession)>(kOrdEngineGetCurrentSession)(&session), kEngNotApplicable);
  EXPECT_EQ(StackEntry(1).second, "The engine is not initialised.");
}

}  // namespace
