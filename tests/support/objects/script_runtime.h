// A test fixture for the virtual machine: the run time started as velmo
// starts it (the value run time, the loaded-code table, the English resource
// library with the compiler's message texts, the interpreter with its host),
// with the console's output and the message boxes collected. The console is
// the one output device (tests/support/script/vm/console_devices.h); the
// database layer only keeps its state, the recent-directory list records
// what it is given and the file dialogs answer Cancel, as without a display.
// Scripts run as command strings or as program sources; the run's output,
// and the message of an error that ended it, are what a test compares.
// Ending the fixture checks, as the value run time's does, that no memory
// block or cell block was left behind.
#pragma once

#include "foundation/res_string.h"
#include "foundation/resource_library.h"
#include "platform/win32/kernel/module.h"
#include "foundation/console_output.h"
#include "foundation/compiler_messages.h"
#include "foundation/name_table.h"
#include "foundation/runtime_error.h"
#include "script/vm/command_strings.h"
#include "foundation/interpreter_exceptions.h"
#include "script/vm/interpreter_host.h"
#include "script/vm/interpreter_startup.h"
#include "script/compiler/loaded_code_table.h"
#include "tests/support/foundation/resource_messages.h"
#include "tests/support/foundation/runtime_error_capture.h"
#include "tests/support/objects/value_runtime.h"
#include "tests/support/script/vm/console_devices.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The shell's host: the end of the application unwinds to the caller. It
// counts the file navigator's refreshes, which file operations ask for.
class ScriptTestHost : public CInterpreterHost {
 public:
  [[noreturn]] void ShutdownApplication() override { throw CEndApplicationException(0); }
  void RefreshNavigator() override { ++navigatorRefreshes; }

  int navigatorRefreshes = 0;
};

class ScriptRuntimeTest : public ValueRuntimeTest {
 protected:
  void SetUp() override {
    ValueRuntimeTest::SetUp();
    InitLoadedCodeTable(0);
    library_ = LoadResourceMessages();
    ASSERT_NE(library_, nullptr);
    LoadErrorDecoration();
    wasReady_ = IsRuntimeReady();
    SetRuntimeReady(true);
    previousPresenter_ = SetErrorPresenter(&presenter);
    SetConsoleSink([this](const std::string &text) { output_ += text; });
    InitInterpreter(&host);
    SetErrorWord(0);
  }

  void TearDown() override {
    FreeInterpreter();
    SetConsoleSink(nullptr);
    SetErrorPresenter(previousPresenter_);
    SetRuntimeReady(wasReady_);
    FreeResourceMessages(library_);
    FreeLoadedCodeTable();
    ValueRuntimeTest::TearDown();
  }

  // Runs a command string: what it printed, then "! " and the message of an
  // error that ended it (the box at the prompt, the error dialog in a
  // program), or "! uncaught " and the message of an exception no try block
  // took.
  std::string Run(const std::string &command) {
    return Collect([&] { return RunCommandString(command.c_str()); });
  }

  // The same for a program's source.
  std::string RunProgram(const std::string &source) {
    return Collect([&] { return RunProgramSource(source, "TEST.JS"); });
  }

  // The display text of one expression, without the blanks the number
  // formatter puts in front.
  std::string Value(const std::string &expression) {
    std::string text = Run("? " + expression);
    text.erase(0, text.find_first_not_of(' '));
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
  }

  // A script or expression and what it shows: the output or value, or "! "
  // and the message of the error that ended it.
  struct ShownCase {
    std::string script;
    std::string shown;
  };
  void RunCases(const std::vector<ShownCase> &cases) {
    for (const ShownCase &c : cases) EXPECT_EQ(Run(c.script), c.shown) << c.script;
  }
  void ExpectValues(const std::vector<ShownCase> &cases) {
    for (const ShownCase &c : cases) EXPECT_EQ(Value(c.script), c.shown) << c.script;
  }
  // What a run ended by run-time error `number` shows.
  static std::string Error(int number, const char *text = nullptr) { return "! " + FormatErrorText(number, text); }

  // The console output since the last run, taken.
  std::string TakeOutput() {
    EndConsoleOutput();
    std::string text = output_;
    output_.clear();
    return text;
  }

  ScriptTestHost host;
  RecordingPresenter presenter;
  RecordingRecentDirectories recentDirectories;
  CancellingFileDialogs fileDialogs;
  ConsolePrintDevices printDevices;
  ConsoleOutputDevices outputDevices;

 private:
  template <typename Runner>
  std::string Collect(Runner runner) {
    output_.clear();
    presenter.boxText.clear();
    presenter.dialogMessage.clear();
    std::string ending;
    try {
      if (!runner()) ending = "! " + (presenter.boxText.empty() ? presenter.dialogMessage : presenter.boxText);
    } catch (const CUnCaughtException &e) {
      ending = "! uncaught " + std::string(static_cast<const char *>(e.m_strMessage));
    }
    EndConsoleOutput();
    return output_ + ending;
  }

  HMODULE library_ = nullptr;
  bool wasReady_ = false;
  IErrorPresenter *previousPresenter_ = nullptr;
  std::string output_;
};
