// The console as a print driver: the screen's output of a run without a
// window (foundation/console_output.h), and the null driver whose output
// goes nowhere.
#pragma once

#include <string>

#include "reports/print_driver.h"

class CConsolePrintDriver : public CPrintDriver {
 public:
  const char *GetOutputName() const override { return "CON"; }
  void WriteText(const std::string &text) override;
  void EndLine() override;
  // The console has no pages.
  void FinishPage() override {}
  void Flush() override;
  void Close(bool) override {}
};

class CNullPrintDriver : public CPrintDriver {
 public:
  const char *GetOutputName() const override { return "NUL"; }
  void WriteText(const std::string &) override {}
  void EndLine() override {}
  void FinishPage() override {}
  void Flush() override {}
  void Close(bool) override {}
};
