// Every single-byte change of an ordinary program's object file, run with no
// source beside it: the loader refuses it with error 17, or the interpreter
// runs it to an end (its own or a run-time error). None may crash the
// interpreter or hang it: a crash ends the test (the sanitizers name the
// fault), a run that loops is interrupted by an Esc the user types after a
// while, as a user would stop it, and a run that does not end even then has
// hung and the alarm ends the test.
#include "foundation/interpreter_exceptions.h"
#include "platform/win32/kernel/clock.h"
#include "script/vm/application_queue.h"
#include "tests/support/objects/program_files_fixture.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Functions, a class with a method, an array, a loop, a switch, a code
// block, try/catch/finally, `with` and for-in.
const char kProgram[] =
    "a = new Array(3)\n"
    "for (i = 0; i < 3; i++) {\n"
    "  a[i] = twice(i)\n"
    "}\n"
    "switch (a[1]) {\n"
    "  case 2:\n"
    "    s = \"two\"\n"
    "    break\n"
    "  default:\n"
    "    s = \"other\"\n"
    "}\n"
    "b = {|v| v + 1}\n"
    "p = new Point()\n"
    "try {\n"
    "  throw new Exception()\n"
    "} catch (Exception e) {\n"
    "  s = s + \"!\"\n"
    "} finally {\n"
    "  s = s + \".\"\n"
    "}\n"
    "with (p) {\n"
    "  x = 5\n"
    "}\n"
    "n = 0\n"
    "for (k in p) {\n"
    "  n++\n"
    "}\n"
    "? twice(3), p.Sum(1), a[2], s, b(1), n\n"
    "function twice(v) {\n"
    "  return v * 2\n"
    "}\n"
    "class Point {\n"
    "  this.x = 1\n"
    "  function Sum(d) {\n"
    "    return this.x + d\n"
    "  }\n"
    "}\n";

const char kPrinted[] = "         6          6          4 two!.          2          2\n";

// The user's Esc, typed once the run has gone on for a while: every poll of
// the break check (one in 256 statement ends and loop tests) reads a clock
// that has always moved on, and the queue has the Esc from its 64th ask.
// The interrupt then ends the program.
class CAlwaysLaterClock : public Clock {
 public:
  ULONGLONG Milliseconds() const override { return ticks_ += 1000; }
  ULONGLONG Now() const override { return 0; }

 private:
  mutable ULONGLONG ticks_ = 0;
};

class CLateEscapeQueue : public IApplicationQueue {
 public:
  BOOL PeekMessage(MSG *, HWND, UINT, UINT, UINT) override { return FALSE; }
  LRESULT DispatchMessage(const MSG *) override { return 0; }
  void ClearTypeAhead() override {}
  void PullPendingKeys() override { ++asks_; }
  bool HasUnreadEscape() const override { return asks_ > kAsksBeforeEscape; }
  int KeyCount() const override { return HasUnreadEscape() ? 1 : 0; }
  void QueueKeystroke(uint16_t) override {}
  void SendKeystrokeTo(uint16_t, HWND) override {}
  void RemoveWindowMessages(HWND) override {}

 private:
  static constexpr int kAsksBeforeEscape = 64;
  int asks_ = 0;
};

// A run that has not ended this long after the Esc has hung. Loops end at
// the Esc; a single operation does not: a mutant that turns the array's 3
// into a few million elements builds them for 5-7 seconds under the
// sanitizers on an idle machine, several times that on a loaded one.
constexpr unsigned kHangSeconds = 120;

class ObjectFileMutants : public ProgramFilesTest {
 protected:
  std::vector<uint8_t> CompiledProgram() {
    {
      std::ofstream source(Path("prog.js"));
      source << kProgram;
    }
    const std::string shown = Do(Path("prog.js"));
    EXPECT_EQ(shown, kPrinted);
    std::ifstream object(ObjectFile("prog"), std::ios::binary);
    std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(object), std::istreambuf_iterator<char>()};
    std::remove(Path("prog.js").c_str());
    std::remove(ObjectFile("prog").c_str());
    FreeLoadedProgram(Path("prog.js").c_str());
    return bytes;
  }

  // The mutant as PROG.JO, run as the program: what the run showed.
  std::string RunMutant(const std::vector<uint8_t> &bytes) {
    {
      std::ofstream object(Path("PROG.JO"), std::ios::binary | std::ios::trunc);
      object.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    CLateEscapeQueue queue;
    CAlwaysLaterClock clock;
    SetApplicationQueue(&queue);
    SetCurrentClock(&clock);
    alarm(kHangSeconds);
    std::string shown;
    try {
      shown = Do(Path("prog.js"));
    } catch (const CUserException &) {
      // A mutant that quits ends the application as QUIT would.
    }
    alarm(0);
    SetCurrentClock(nullptr);
    SetApplicationQueue(nullptr);
    // The next mutant is read from its file, never taken from memory.
    FreeLoadedProgram(Path("prog.js").c_str());
    return shown;
  }
};

TEST_F(ObjectFileMutants, NoneCrashesOrHangs) {
  const std::vector<uint8_t> program = CompiledProgram();
  ASSERT_GT(program.size(), 1000u);
  size_t refused = 0;
  for (size_t at = 0; at < program.size(); ++at) {
    for (const uint8_t flip : {uint8_t{0x01}, uint8_t{0xFF}}) {
      std::vector<uint8_t> mutant = program;
      mutant[at] ^= flip;
      if (RunMutant(mutant).find("Object file is out of date or damaged") != std::string::npos) ++refused;
    }
  }
  // The check is no bystander: much of the damage is refused.
  EXPECT_GT(refused, program.size() / 2);
  // The intact file still runs after all of them.
  EXPECT_EQ(RunMutant(program), kPrinted);
}

}  // namespace
