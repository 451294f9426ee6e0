// The engine library as the system meets it in the tests: loaded through the
// kernel layer's module loader as "CORDA32.DLL" and its operations found by
// ordinal, then started with a configuration file of the test's own.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/engine/include/corda/engine.h"
#include "platform/engine/include/corda/ordinals.h"
#include "platform/win32/kernel/kernel_test_support.h"
#include "platform/win32/kernel/module.h"

class EngineLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    module_ = LoadLibraryA("CORDA32.DLL");
    ASSERT_NE(module_, nullptr) << "the engine library must sit beside the test program";
  }
  void TearDown() override {
    if (started_) {
      EXPECT_EQ(ByName<decltype(QriExit)>("QriExit")(), kEngOk);
    }
    FreeLibrary(module_);
  }

  template <class F>
  F *ByName(const char *name) {
    return reinterpret_cast<F *>(GetProcAddress(module_, name));
  }
  template <class F>
  F *Op(uint16_t ordinal) {
    auto *f = reinterpret_cast<F *>(GetProcAddress(module_, reinterpret_cast<LPCSTR>(uintptr_t(ordinal))));
    EXPECT_NE(f, nullptr) << "ordinal " << ordinal;
    return f;
  }

  // Starts the engine with the configuration text (none: no file named,
  // the default location under an empty settings directory).
  ENGResult Start(const char *configuration) {
    EngineEnvironment environment{};
    if (configuration) {
      std::string name = WindowsName(temp_.write("engine.cfg", configuration));
      std::strncpy(environment.configurationFile, name.c_str(), sizeof environment.configurationFile - 1);
    }
    std::string here = WindowsName(temp_.path());
    std::strncpy(environment.workingDirectory, here.c_str(), sizeof environment.workingDirectory - 1);
    ENGResult result = ByName<decltype(QriInitFn)>("QriInitFn")(300, &environment);
    started_ = result == kEngOk;
    return result;
  }

  // Entry i of the error stack: its code and text.
  std::pair<ENGResult, std::string> StackEntry(uint16_t i) {
    char text[128] = "";
    int32_t native = 0;
    ENGResult code = Op<decltype(EngineGetErrorStackEntry)>(kOrdEngineGetErrorStackEntry)(i, &native, text);
    return {code, text};
  }

  std::string Context(uint16_t entry) {
    char text[261] = "";
    Op<decltype(EngineGetErrorContextEntry)>(kOrdEngineGetErrorContextEntry)(entry, text);
    return text;
  }

  DriveMapFixture drives_;
  ScopedEnv settings_{"VELMORA_SETTINGS_DIR", nullptr};
  TempDir temp_;
  HMODULE module_ = nullptr;
  bool started_ = false;
};
