// The console as a print driver: the screen's output of a run without a
// window, standard output in UTF-8 (or a test's collector), and the null
// driver whose output goes nowhere. A terminal starts on a fresh line, so a
// line end asked for before anything was written (the one "?" writes
// before its values) is not written; every later one is, and the last line
// is ended when the run ends.
#pragma once

#include <functional>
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

// The console's sink: standard output, or a test's collector. Returns the
// sink installed before (empty: standard output).
using ConsoleSink = std::function<void(const std::string &utf8)>;
ConsoleSink SetConsoleSink(ConsoleSink sink);
// Ends the console's last line when text was written on it (at the end of a
// run) and starts the console afresh.
void EndConsoleOutput();
