// The fixture of the error-reporting tests: the English resource library and
// the compiler's message texts loaded, the run time ready, and a host and a
// presenter that record what a raise did. The host answers as a designer
// at the prompt with nothing running until a test says otherwise.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/res_string.h"
#include "foundation/resource_library.h"
#include "foundation/runtime_settings.h"
#include "foundation/startup_switches.h"
#include "platform/win32/kernel/module.h"
#include "foundation/compiler_messages.h"
#include "foundation/var.h"
#include "script/vm/orvik_exception.h"
#include "tests/support/foundation/resource_messages.h"
#include "tests/support/foundation/runtime_error_capture.h"
#include "tests/support/objects/value_runtime.h"

class RecordingHost : public ShutdownThrowsHost {
 public:
  struct Output {
    std::string text;
    int flags;
    unsigned held;
  };

  bool IsTryActive() override { return tryActive; }
  // Parks the exception as the try statement's throw step does.
  void ThrowIntoScript(CVar &exception) override {
    CVar::Clear(parked);
    parked = exception;
    CVar::Init(exception);
  }
  bool IsRunningInMemoryProgram() override { return inMemoryProgram; }
  bool GetRunPosition(ErrorPosition *position) override {
    if (runPosition.line == 0) return false;
    *position = runPosition;
    return true;
  }
  bool IsAtCommandLevel() override { return atCommandLevel; }
  bool IsCallActive() override { return callActive; }
  ISupports *CreateExceptionObject() override { return CreateOrvikException(); }
  bool IsErrorHandlerInstalled() override { return errorHandler; }
  void ClearTaskQueue() override { ++taskQueueClears; }
  bool CompileStatusCollectsMessages() override { return compileStatusCollects; }
  ErrorPosition GetCompilePosition() override { return compilePosition; }
  void OutputText(const std::string &text, int flags, unsigned held) override {
    outputs.push_back({text, flags, held});
  }
  void EndOutputLine() override { ++lineEnds; }
  int32_t GetRunWindowState() override { return runWindowState; }
  void SetRunWindowState(int32_t state) override { runWindowState = state; }
  void CloseFormOfThis() override { ++formsClosed; }
  void ClearWithObject() override { ++withCleared; }
  bool RetryAreaLock(uint16_t workArea) override {
    retriedArea = workArea;
    return lockHeld;
  }

  bool tryActive = false;
  bool inMemoryProgram = false;
  bool atCommandLevel = true;
  bool callActive = false;
  bool errorHandler = false;
  bool compileStatusCollects = false;
  bool lockHeld = false;
  ErrorPosition runPosition;
  ErrorPosition compilePosition;
  CVar parked{};
  std::vector<Output> outputs;
  int taskQueueClears = 0;
  int lineEnds = 0;
  int32_t runWindowState = 0;
  int formsClosed = 0;
  int withCleared = 0;
  int retriedArea = -1;
};

class ErrorReportingTest : public ValueRuntimeTest {
 protected:
  void SetUp() override {
    ValueRuntimeTest::SetUp();
    library_ = LoadResourceMessages();
    ASSERT_NE(library_, nullptr);
    LoadErrorDecoration();
    settings_ = GetRuntimeSettings();
    SetErrorWord(0);
    SetReraiseCount(0);
    RecordedErrorPosition() = ErrorPosition{};
  }
  void TearDown() override {
    CVar::Clear(hosts.host.parked);
    SetServerModeValue(-1);  // the designer
    SetHtmlPageWriter(nullptr);
    GetRuntimeSettings() = settings_;
    FreeResourceMessages(library_);
    ValueRuntimeTest::TearDown();
  }

  // The exception a raise threw, as the kind and code a catcher sees;
  // "returned" when the raise came back.
  template <typename Action>
  static std::string Outcome(Action action) {
    try {
      action();
      return "returned";
    } catch (const CEndIntExecException &e) {
      return "end " + std::to_string(e.m_code);
    } catch (const CEndExprEvalException &) {
      return "end evaluation";
    } catch (const CEndPromptException &e) {
      return "prompt " + std::to_string(e.m_code);
    } catch (const CEndSuspendException &e) {
      return "suspend " + std::to_string(e.m_code);
    } catch (const CCancelHTMLProgramException &) {
      return "cancel page";
    } catch (const CEndApplicationException &) {
      return "end application";
    }
  }

  RuntimeReadyScope ready_;
  ErrorHostScope<RecordingHost> hosts;

 private:
  HMODULE library_ = nullptr;
  RuntimeSettings settings_;
};
