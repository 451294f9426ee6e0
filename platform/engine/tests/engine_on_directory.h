// The engine started for a test that links its sources directly (so that
// its fault points and counters can be reached) on a directory, with the
// standard database of the first session open.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/engine/include/corda/engine.h"
#include "platform/win32/kernel/kernel_test_support.h"

inline void StartEngineOnDirectory(const std::string &directory, ENGHandle &database) {
  EngineEnvironment environment{};
  const std::string here = WindowsName(directory);
  std::strncpy(environment.workingDirectory, here.c_str(), sizeof environment.workingDirectory - 1);
  ASSERT_EQ(QriInitFn(300, &environment), kEngOk);
  ASSERT_EQ(EngineOrdinal1073(4, nullptr, &database), kEngOk);
}
