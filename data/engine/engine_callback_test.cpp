// The general engine callback's answers by callback type: questions and
// logins are refused where no dialog can open, notices get the answers the
// engine waits for, progress reports are shown as talk asks, and a trace
// record without text writes nothing.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "data/engine/engine_object.h"
#include "data/engine/progress_words.h"
#include "foundation/compiler_messages.h"
#include "foundation/runtime_host.h"
#include "foundation/runtime_settings.h"
#include "foundation/startup_switches.h"
#include "script/vm/application_queue.h"

namespace {

class TraceHost : public DefaultRuntimeHost {
 public:
  void OutputText(const std::string &text, int flags, unsigned) override {
    written += text;
    if ((flags & kOutputEndsLine) == kOutputEndsLine) written += "\n";
  }
  std::string written;
};

TEST(CordaCallback, EachCallbackTypeGetsItsAnswer) {
  uint8_t record[kSqlTraceSize] = {};
  const auto restructure = [&](uint16_t code, uint32_t kind) {
    std::memcpy(record, &code, 2);
    std::memcpy(record + 6, &kind, 4);
  };
  EXPECT_EQ(CordaCB(3, 0, record), 2u) << "an input request finds no dialog";
  EXPECT_EQ(CordaCB(24, 0, record), 2u) << "a login without a system database";
  EXPECT_EQ(CordaCB(6, 0, record), 4u);
  EXPECT_EQ(CordaCB(20, 0, record), 1u);
  EXPECT_EQ(CordaCB(99, 0, record), 2u);
  const struct {
    uintptr_t clientData;
    uint16_t code;
    uint32_t kind;
    uint32_t answer;
  } notices[] = {{0, 10027, 4, 0}, {1, 10027, 4, 1}, {1, 10002, 1, 1}, {1, 10002, 4, 0}, {1, 10027, 1, 0}};
  for (const auto &n : notices) {
    restructure(n.code, n.kind);
    EXPECT_EQ(CordaCB(8, n.clientData, record), n.answer) << n.clientData << " " << n.code << " " << n.kind;
  }
}

TEST(CordaCallback, TraceRecordsGoToTheOutputDevices) {
  TraceHost host;
  IRuntimeHost *previous = SetRuntimeHost(&host);
  uint8_t record[kSqlTraceSize] = {};
  EXPECT_EQ(CordaCB(27, 0, record), 0u);
  EXPECT_EQ(host.written, "") << "a record of length 0 writes nothing";
  const char line[] = "SELECT * FROM ORDERS";
  const uint16_t length = sizeof line - 1;
  std::memcpy(record + 4, &length, 2);
  std::memcpy(record + 6, line, length);
  EXPECT_EQ(CordaCB(27, 0, record), 0u);
  const char next[] = "COMMIT";
  const uint16_t nextLength = sizeof next - 1;
  std::memcpy(record + 4, &nextLength, 2);
  std::memcpy(record + 6, next, nextLength);
  EXPECT_EQ(CordaCB(27, 0, record), 0u);
  EXPECT_EQ(host.written, "SELECT * FROM ORDERS\nCOMMIT\n") << "each statement ends its line";
  SetRuntimeHost(previous);
}

// An input request goes to the installed choice dialog where one may open;
// its answer decides between "filled in" and "stop". A server agent and
// suppressed prompts never reach the dialog.
TEST(CordaCallback, AnInputRequestAsksTheChoiceDialogWhereOneMayOpen) {
  static EngineInputRequest *asked = nullptr;
  static bool pick = false;
  SetEnginePromptDialog([](EngineInputRequest &request) {
    asked = &request;
    if (pick) request.chosen = 2;
    return pick;
  });
  EngineInputRequest request{};
  request.kind = 2;
  request.choices = 2;
  for (bool choice : {true, false}) {
    asked = nullptr;
    pick = choice;
    EXPECT_EQ(CordaCB(3, 0, &request), choice ? 3u : 2u);
    EXPECT_EQ(asked, &request) << "the dialog answers in the engine's own record";
  }
  EXPECT_EQ(request.chosen, 2);

  pick = true;
  const struct {
    const char *what;
    void (*set)(bool on);
  } refusals[] = {
      {"a server agent", [](bool on) { SetServerModeValue(on ? 1 : -1); }},
      {"prompts suppressed", [](bool on) { EnginePromptsSuppressed() = on; }},
  };
  for (const auto &refusal : refusals) {
    asked = nullptr;
    refusal.set(true);
    EXPECT_EQ(CordaCB(3, 0, &request), 2u) << refusal.what;
    refusal.set(false);
    EXPECT_EQ(asked, nullptr) << refusal.what;
  }
  SetEnginePromptDialog(nullptr);
  EXPECT_EQ(CordaCB(3, 0, &request), 2u) << "no dialog installed";
}

// A host that records the status prompts and progress bars a report shows,
// each with whether the record-position status text was held back then.
class ProgressHost : public DefaultRuntimeHost {
 public:
  void SetStatusPromptText(const std::string &text, bool) override { Record("prompt " + text); }
  void ShowProgress(const std::string &text, int32_t total, int32_t current, bool throttle) override {
    Record("bar " + text + " " + std::to_string(current) + "/" + std::to_string(total) +
           (throttle ? " throttled" : ""));
  }
  void Record(const std::string &text) { shown.push_back(text + (StatusTextsSuppressed() ? "" : " (position shown)")); }
  std::vector<std::string> shown;
};

// With talk on, a percentage moves the main frame's progress bar (the
// message text the bar follows, out of 100, every step drawn) and a
// negative one shows the report's own message as the prompt, or, while a
// query's answer is being saved, the first number of the message through
// the saved-count text; the position status text is held back while either
// is shown. With talk off nothing is shown.
TEST(CordaCallback, AProgressReportShowsItsPercentageOrItsMessage) {
  LoadCompilerMessages([](int id) {
    return id == kCompilerMessageBase + 14 ? std::string("Working")
           : id == kCompilerMessageBase + 10 ? std::string("%ld saved")
                                             : std::string();
  });
  ProgressHost host;
  IRuntimeHost *previous = SetRuntimeHost(&host);
  RuntimeSettings &settings = GetRuntimeSettings();
  const RuntimeSettings saved = settings;
  const struct {
    bool talk, saving;
    int16_t percent;
    const char *message;
    std::vector<std::string> shown;
  } cases[] = {
      {true, false, 0, "Sorting 120 records", {"bar Working 0/100"}},
      {true, false, 62, "Sorting 120 records", {"bar Working 62/100"}},
      {true, false, 100, "Sorting 120 records", {"bar Working 100/100"}},
      {true, false, -1, "Sorting 120 records", {"prompt Sorting 120 records"}},
      {false, false, 62, "Sorting 120 records", {}},
      {false, false, -1, "Sorting 120 records", {}},
      {true, true, -1, "120 records", {"prompt 120 saved"}},
      {true, true, -1, "Saving: 7 of 40", {"prompt 7 saved"}},
      {true, true, -1, "no count", {"prompt 0 saved"}},
      {true, true, -1, "", {"prompt 0 saved"}},
      {true, true, -1, "99999999999999999999999 records", {"prompt " + std::to_string(INT32_MAX) + " saved"}},
      {true, true, 40, "120 records", {"bar Working 40/100"}},
      {false, true, -1, "120 records", {}},
  };
  for (const auto &c : cases) {
    settings.talk = c.talk;
    host.shown.clear();
    uint8_t record[kProgressSize] = {};
    std::memcpy(record, &c.percent, 2);
    std::strcpy(reinterpret_cast<char *>(record + 2), c.message);
    std::optional<CSavingAnswerScope> saving;
    if (c.saving) saving.emplace();
    EXPECT_EQ(CordaCB(23, 1, record), 1u);
    EXPECT_EQ(host.shown, c.shown) << c.talk << c.saving << " " << c.percent << " " << c.message;
    EXPECT_FALSE(StatusTextsSuppressed()) << "held back only while the report is shown";
  }
  EXPECT_EQ(SavingAnswer(), 0);
  settings = saved;
  SetRuntimeHost(previous);
  LoadCompilerMessages([](int) { return std::string(); });
}

// A program queue holding, or not, an Esc the user typed.
class EscapeQueue : public IApplicationQueue {
 public:
  BOOL PeekMessage(MSG *, HWND, UINT, UINT, UINT) override { return FALSE; }
  LRESULT DispatchMessage(const MSG *) override { return 0; }
  void ClearTypeAhead() override { escape = false; }
  void PullPendingKeys() override {}
  bool HasUnreadEscape() const override { return escape; }
  int KeyCount() const override { return escape ? 1 : 0; }
  void QueueKeystroke(uint16_t) override {}
  void SendKeystrokeTo(uint16_t, HWND) override {}
  void RemoveWindowMessages(HWND) override {}
  bool escape = false;
};

// A progress report lets the engine go on unless the user pressed Esc while
// the escape setting lets Esc interrupt; the talk setting only decides
// whether the report is shown.
TEST(CordaCallback, AProgressReportStopsTheOperationOnAnEsc) {
  EscapeQueue queue;
  SetApplicationQueue(&queue);
  RuntimeSettings &settings = GetRuntimeSettings();
  const RuntimeSettings saved = settings;
  const struct {
    bool talk, escapeSetting, escTyped;
    uint32_t answer;
  } cases[] = {
      {false, true, false, 1}, {false, true, true, 2}, {true, true, true, 2},
      {true, false, true, 1},  {false, false, true, 1},
  };
  for (const auto &c : cases) {
    settings.talk = c.talk;
    settings.escape = c.escapeSetting;
    queue.escape = c.escTyped;
    uint8_t record[kProgressSize] = {};
    const int16_t percent = 40;
    std::memcpy(record, &percent, 2);
    EXPECT_EQ(CordaCB(23, 1, record), c.answer) << c.talk << c.escapeSetting << c.escTyped;
  }
  settings = saved;
  SetApplicationQueue(nullptr);
}

}  // namespace
