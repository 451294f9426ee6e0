// Engine results as run-time errors, and the binder's failures, against a
// stand-in engine whose messages, context entries and error stack each test
// chooses.
#include "data/engine/engine_results.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <string>

#include "data/engine/engine_binder.h"
#include "data/engine/engine_calls.h"
#include "data/engine/testing/fake_engine.h"
#include "platform/win32/kernel/kernel_test_support.h"
#include "platform/win32/kernel/module.h"
#include "tests/support/platform/temp_dir.h"
#include "tests/support/foundation/runtime_error_capture.h"

namespace {

// Directory of the running test program, where the fake engine's library is expected. readlink
// writes no terminator, so the returned length sets the string; a failed call gives an empty path.
std::string ProgramLinuxDirectory() {
  char path[4096] = {};
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  std::string program(path, length > 0 ? static_cast<size_t>(length) : 0);
  return program.substr(0, program.rfind('/'));
}

// Runs each test against the fake engine library. A test writes messages, contexts and stack
// entries into state_, which lies in the library's own memory, and then calls the real reporting
// code, which reads them back through the binder.
class FakeEngineTest : public ::testing::Test {
 protected:
  // The module name is set before any engine call, because operations bind on first use and would
  // otherwise look for the usual library. The pending error is process-wide, so one left by an
  // earlier test is cleared here.
  void SetUp() override {
    std::strcpy(EngineModule().fileName, "FAKEENG.DLL");
    library_ = LoadLibraryA("FAKEENG.DLL");
    ASSERT_NE(library_, nullptr);
    auto control = reinterpret_cast<FakeEngineState *(*)()>(GetProcAddress(library_, "FakeEngineControl"));
    state_ = control();
    std::memset(state_, 0, sizeof *state_);
    PendingRuntimeError() = PendingError{};
  }
  // Unbinds while the library is still loaded, then gives up the test's own handle. The usual
  // module name goes back for the tests that follow.
  void TearDown() override {
    UnbindEngine();
    FreeLibrary(library_);
    std::strcpy(EngineModule().fileName, "corda32.DLL");
  }

  // Makes one context entry readable. In these tests 14 carries the server's message and 13 its
  // native code; an entry not set here counts as absent.
  void Context(int entry, const std::string &text) {
    state_->hasContext[entry] = true;
    std::strcpy(state_->contexts[entry], text.c_str());
  }
  // Appends a stack entry, so call order matters: the first is the one EngineReason reads, the
  // second is the one RecordEngineFailure takes as the cause.
  void Stack(uint16_t code, int32_t native, const char *text) {
    FakeStackEntry &entry = state_->stack[state_->stackCount++];
    entry.code = code;
    entry.native = native;
    std::strcpy(entry.text, text);
  }

  HMODULE library_ = nullptr;
  // Points into the loaded library, so it is valid until TearDown frees that library.
  FakeEngineState *state_ = nullptr;
};

// One engine result with the error number and text expected from it; each context is an entry
// number and its text.
struct ResultCase {
  const char *what;
  uint16_t code;
  const char *message;
  std::vector<std::pair<int, std::string>> contexts;
  int error;
  std::string text;
};

// Walks the branches of ChooseRuntimeError, whose order decides the outcome: the first case has
// context 4 and a 0x26 code, yet gives error 46 because the server's message is looked at first.
TEST_F(FakeEngineTest, ResultsBecomeRunTimeErrorsWithTheirTexts) {
  // The two lengths fall on either side of the 127 limit with a ten-character context: 120 + 10 +
  // 3 = 133 leaves the message alone, 100 + 10 + 3 = 113 joins. The cases keep pointers to these
  // strings, so they must outlive the table.
  const std::string long120(120, 'm');
  const std::string fits(100, 'm');
  const ResultCase cases[] = {
      {"a server message wins over any code", 0x2601, "Key violation.", {{14, "Server: no."}, {4, "NAME"}}, 46,
       "Server: no.(cause)"},
      {"a lock code without context", 10241, "Locked.", {}, 108, ""},
      {"a lock code names the first of 3, 7, 8", 10245, "Locked.", {{8, "ANN"}, {7, "C:\\T.DBF"}}, 108,
       "C:\\T.DBF"},
      {"the read-only medium", 9485, "Read only.", {{4, "X"}}, 222, ""},
      {"a 0x26 code joins field context, dropping the period", 0x2601, "Key violation.", {{4, "NAME"}}, 45,
       "Key violation:  NAME"},
      {"10770 joins context 1", 10770, "Bad object", {{1, "ORDERS"}}, 45, "Bad object:  ORDERS"},
      {"120 + 10 + 3 is not below 127", 0x2601, long120.c_str(), {{4, "0123456789"}}, 45, long120},
      {"100 + 10 + 3 joins", 0x2601, fits.c_str(), {{4, "0123456789"}}, 45, fits + ":  0123456789"},
      {"context 4 of another category stays apart", 0x2301, "Not found.", {{4, "NAME"}}, 45, "Not found."},
  };
  for (const ResultCase &c : cases) {
    // Stack entries and context flags add up, so each case starts from an empty state.
    std::memset(state_, 0, sizeof *state_);
    std::strcpy(state_->message, c.message);
    for (const auto &[entry, text] : c.contexts) Context(entry, text);
    // Repeats the message as the first entry, so EngineReason finds nothing new. With any other
    // text the lock cases would gain a joined reason.
    Stack(c.code, 0, c.message);
    Stack(0x2C02, 7, "(cause)");
    ReportEngineError(c.code, false);
    EXPECT_EQ(PendingRuntimeError().number, c.error) << c.what;
    EXPECT_EQ(PendingRuntimeError().text, c.text) << c.what;
    EXPECT_EQ(GetLastEngineResult(), c.code) << c.what;
  }
}

// Any other code: the reason the engine gave in place of its message
// follows the message, as context does; a first entry that only repeats the
// message, or a cause further down, adds nothing.
TEST_F(FakeEngineTest, AnotherCodeCarriesTheEnginesReason) {
  const struct {
    const char *what;
    std::string entry;
    std::string text;
  } cases[] = {
      {"a damaged memo file", "memo block 1 lies outside K.DBT",
       "Not a table of this driver:  memo block 1 lies outside K.DBT"},
      {"the reason's period goes too", "K.DBF is damaged: the record count runs past the end of the file.",
       "Not a table of this driver:  K.DBF is damaged: the record count runs past the end of the file"},
      {"the message itself", "Not a table of this driver.", "Not a table of this driver."},
      {"too long for one line", std::string(110, 'r'), "Not a table of this driver."},
  };
  for (const auto &c : cases) {
    std::memset(state_, 0, sizeof *state_);
    std::strcpy(state_->message, "Not a table of this driver.");
    // EngineReason uses the first entry if its code equals the reported one. 0x2728 is neither a
    // lock code nor in the 0x26 category, so the report reaches the last branch. In the long case
    // 27 + 110 + 3 = 140 passes the limit and the message keeps its period.
    Stack(0x2728, 0, c.entry.c_str());
    Stack(0x2C02, 7, "(cause)");
    ReportEngineError(0x2728, false);
    EXPECT_EQ(PendingRuntimeError().number, 45) << c.what;
    EXPECT_EQ(PendingRuntimeError().text, c.text) << c.what;
  }
}

// The server's message leads into the cause; a cause that holds the
// message already (a server's state before it) stands alone.
TEST_F(FakeEngineTest, AServerMessageIsSaidOnceBeforeItsState) {
  const struct {
    const char *server;
    const char *cause;
    const char *text;
  } cases[] = {
      {"relation \"t\" already exists", "42P07: relation \"t\" already exists", "42P07: relation \"t\" already exists"},
      {"UNIQUE constraint failed: t.id", "UNIQUE constraint failed: t.id", "UNIQUE constraint failed: t.id"},
      {"duplicate key", "23505: duplicate key (Key (id)=(1) already exists.)",
       "23505: duplicate key (Key (id)=(1) already exists.)"},
      {"ORA-1: ", "invalid password", "ORA-1: invalid password"},
      {"syntax error near FROM", "", "syntax error near FROM"},
  };
  for (const auto &c : cases) {
    std::memset(state_, 0, sizeof *state_);
    Context(14, c.server);
    Stack(0x3303, 0, "SQL error.");
    // The cause must be the second entry. For an empty cause none is pushed, and the server's text
    // stands alone.
    if (*c.cause) Stack(0x3303, 0, c.cause);
    ReportEngineError(0x3303, false);
    EXPECT_EQ(PendingRuntimeError().number, 46) << c.server;
    EXPECT_EQ(PendingRuntimeError().text, c.text) << c.server;
  }
}

// The native code comes from context 13's text, not from the number in the stack entry.
TEST_F(FakeEngineTest, TheServerContextAndNativeCodeLastUntilTheNextFailure) {
  Context(14, "ORA-1: ");
  Context(13, "1017");
  Stack(0x2B01, 0, "Logon failed.");
  Stack(0x2B01, 1017, "invalid password");
  std::strcpy(state_->message, "Logon failed.");
  ReportEngineError(0x2B01, false);
  EXPECT_EQ(GetLastEngineContextText(), "ORA-1: invalid password");
  EXPECT_EQ(GetLastNativeErrorCode(), 1017);
  EXPECT_EQ(GetLastEngineErrorText(), "Logon failed.") << "the engine's message of the last result";
  // A zero code changes just the last result. The text and native code stay stored, and their
  // getters hide them while that result is 0.
  ReportEngineError(0, false);
  EXPECT_EQ(GetLastEngineResult(), 0);
  EXPECT_EQ(GetLastEngineContextText(), "") << "a success hides the kept text";
  EXPECT_EQ(GetLastNativeErrorCode(), 0);
}

// The native code is kept only as the decimal number it must be: a state
// text or a number past 16 bits reads as none rather than another number.
TEST_F(FakeEngineTest, ANativeCodeIsADecimalNumberThatFitsItsSixteenBits) {
  // "42P07" stops parsing at the P and gives 0. 117571716 fits 32 bits but not 16, where it would
  // wrap to 132.
  const struct {
    const char *text;
    int16_t code;
  } cases[] = {{"1017", 1017}, {"-5", -5}, {"32767", 32767}, {"42P07", 0}, {"117571716", 0}, {"", 0}};
  for (const auto &c : cases) {
    state_->stackCount = 0;
    // The native code is read just when a server message exists, so entry 14 is needed even though
    // its text is not checked.
    Context(14, "server says no");
    Context(13, c.text);
    Stack(0x3303, 0, "Server error.");
    ReportEngineError(0x3303, false);
    EXPECT_EQ(GetLastNativeErrorCode(), c.code) << c.text;
  }
}

// Code 1 makes the report take number and text from the pending error and store them again, so
// what the callback left survives.
TEST_F(FakeEngineTest, ACallbackFailureRaisesTheErrorTheCallbackLeft) {
  PendingRuntimeError() = PendingError{300, "from the callback"};
  ReportEngineError(1, false);
  EXPECT_EQ(PendingRuntimeError().number, 300);
  EXPECT_EQ(PendingRuntimeError().text, "from the callback");
}

// With no script try active, no DbException is built and the pending error is raised as number and
// text. No stack entry is pushed, so the text is the message alone.
TEST_F(FakeEngineTest, WithoutATryTheErrorIsRaisedPlain) {
  std::strcpy(state_->message, "Not found.");
  EXPECT_EQ(RaisedError([] { RaiseEngineError(0x2301, true); }), 45);
  EXPECT_EQ(GetErrorText(), "Not found.");
  EXPECT_EQ(RaisedError([] { RaiseEngineError(0x2301, false); }), 0) << "without raise it stays pending";
  EXPECT_EQ(PendingRuntimeError().number, 45);
}

TEST_F(FakeEngineTest, OperationsBindOnFirstUseAndAMissingOrdinalFailsAlone) {
  char text[261] = {};
  std::strcpy(state_->message, "hello");
  EXPECT_EQ(EngineGetErrorMessageText(5, text), 0);
  EXPECT_STREQ(text, "hello");
  EXPECT_EQ(EngineGetErrorMessageText(5, text), 0);
  // Counts the entry run on attaching the library, which is separate from QriInitFn, the call that
  // fails below.
  EXPECT_EQ(state_->initCalls, 1) << "the library's init entry runs once, when it is attached";
  ENGHandle handle = 0;
  EXPECT_EQ(EngineCloseHandle(&handle), kBinderOrdinalMissing);
  EXPECT_EQ(EngineCloseHandle(&handle), kBinderOrdinalMissing) << "the slot keeps trying";
  EXPECT_EQ(EngineGetErrorContextEntry(3, text), 0x2A04) << "other operations still work";
  // Numbers the engine does not export, below, between and above its own.
  for (uint16_t ordinal : {uint16_t{0}, uint16_t{1}, uint16_t{8}, uint16_t{1228}, uint16_t{1230}, uint16_t{65535}})
    EXPECT_EQ(CallEngine(ordinal, &handle), kBinderOrdinalMissing) << ordinal;
  EXPECT_EQ(QriExit(), kBinderOrdinalMissing) << "the engine was never initialised";
  // The library is loaded but lacks this entry, hence a different code from the one QriInitFn
  // gives when no library is found.
  EXPECT_EQ(QriInitFn(300, nullptr), kBinderInitEntryMissing);
}

// Puts a link to the fake engine in the current directory and expects the loader to pass it by.
// The second load, with the directory named, shows that the link itself can be loaded, so the
// first refusal comes from the search rules.
TEST(EngineBinder, TheLibraryIsNeverTakenFromTheCurrentDirectory) {
  TempDir temp;
  const std::string library = ProgramLinuxDirectory() + "/libfake_engine.so";
  ASSERT_EQ(symlink(library.c_str(), (temp / "CWDENG.DLL").c_str()), 0);
  char previous[4096];
  ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
  ASSERT_EQ(chdir(temp.path().c_str()), 0);
  EXPECT_EQ(LoadEngineLibrary(nullptr, "CWDENG.DLL"), nullptr);
  HMODULE named = LoadEngineLibrary(WindowsName(temp.path()).c_str(), "CWDENG.DLL");
  // EXPECT instead of ASSERT lets the test go on to restore the working directory if the load
  // fails.
  EXPECT_NE(named, nullptr) << "a directory that is asked for is searched";
  if (named) FreeLibrary(named);
  ASSERT_EQ(chdir(previous), 0);
}

// Uses no fixture, so no library is loaded for it. Initialisation and ordinary operations report
// the absent library with different codes, and a repeated operation gives the same code again.
TEST(EngineBinder, WithoutTheLibraryNothingReachesAnEngine) {
  std::strcpy(EngineModule().fileName, "NOSUCH.DLL");
  EXPECT_EQ(LoadEngineLibrary(nullptr, "NOSUCH.DLL"), nullptr);
  EXPECT_EQ(QriInitFn(300, nullptr), kBinderLibraryNotFound);
  ENGHandle session = 0;
  EXPECT_EQ(EngineGetCurrentSession(&session), kBinderOperationNoLibrary);
  EXPECT_EQ(EngineGetCurrentSession(&session), kBinderOperationNoLibrary);
  std::strcpy(EngineModule().fileName, "corda32.DLL");
}

}  // namespace
