// Stand-ins for the print drivers, for tests that run scripts without the
// floor that keeps them: the console is the one device. Text reaches it while
// SET CONSOLE is on and the console echo is not held, the current column is
// kept as the text routing keeps it, and no printer, port, script output or
// listing device exists. Opening one of those fails the test: a test of
// those devices runs on the print drivers (tests/support/reports/). Each
// stand-in is the installed one for its own lifetime.
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "foundation/console_output.h"
#include "foundation/output_device_services.h"
#include "foundation/runtime_host.h"
#include "foundation/runtime_settings.h"
#include "foundation/value_text.h"
#include "foundation/var.h"
#include "script/vm/device_names.h"
#include "script/vm/output_devices.h"
#include "script/vm/print_devices.h"
#include "tests/support/foundation/upper_floor_doubles.h"

class ConsolePrintDevices : public IPrintDevices {
 public:
  void OutputText(const std::string &text, int flags, unsigned held) override {
    if (!text.empty()) {
      if (ConsoleShows(held)) WriteConsoleText(text);
      column_ += static_cast<int>(text.size());
    }
    if ((flags & kOutputEndsLine) == kOutputEndsLine) EndLines(1, held);
  }
  void OutputLineBreaks(int count) override { EndLines(count, 0); }
  int OutputColumn() override { return column_; }
  void SetOutputColumn(int column) override { column_ = column < 0 ? 0 : column; }
  void ClearResultsPane(char) override {}  // the console has none
  // Each value's display text at the column the list reached, its later
  // lines starting in the same column; one blank between items. No memo
  // reaches the stand-in (no table layer), so no memo column is laid out.
  void PrintList(bool newLineFirst, const CVar *values, int count) override {
    if (newLineFirst) EndLines(1, 0);
    for (int i = 0; i < count; ++i) {
      const std::string text = FormatValueToText(values[i], false);
      if (text.empty()) continue;
      const int start = column_;
      for (size_t at = 0; at < text.size();) {
        const size_t end = text.find_first_of("\r\n", at);
        OutputText(text.substr(at, end == std::string::npos ? std::string::npos : end - at), 0, 0);
        if (end == std::string::npos) break;
        at = end + 1;
        const bool pair = at < text.size() && (text[at] == '\r' || text[at] == '\n') && text[at] != text[end];
        if (text[end] == '\r' && !pair) continue;  // a lone CR ends nothing
        if (pair) ++at;
        EndLines(1, 0);
        if (at < text.size()) OutputText(std::string(static_cast<size_t>(start), ' '), 0, 0);
      }
      if (i < count - 1 && GetRuntimeSettings().spaceBetweenItems) OutputText(" ", 0, 0);
    }
  }

  void OpenScriptOutput(const char *fileName, bool) override { NoSuchDevice("script output", fileName); }
  void CloseScriptOutput() override {}
  void ShareListingPrinter() override { NoSuchDevice("listing printer", ""); }
  void OpenListingFile(const char *fileName) override { NoSuchDevice("listing file", fileName); }
  void EndListingOutput(bool) override {}
  void EnsurePrinterDevice() override { NoSuchDevice("printer", ""); }
  bool IsInstalledPrinterName(const char *) override { return false; }

 private:
  static void NoSuchDevice(const char *device, const char *fileName) {
    ADD_FAILURE() << "the console stand-in has no " << device << " (" << fileName
                  << "): run the test on tests/support/reports/script_runtime.h";
  }
  static bool ConsoleShows(unsigned held) { return GetRuntimeSettings().consoleOn && !(held & kHoldConsoleEcho); }
  void EndLines(int count, unsigned held) {
    for (int i = 0; i < count; ++i)
      if (ConsoleShows(held)) EndConsoleLine();
    if (count > 0) column_ = 0;
  }

  int column_ = 0;
  InstalledScope<IPrintDevices, SetPrintDevices> scope_{this};
};

// The output devices as the floors below ask for them: the output commands'
// device test and script output; no device reference holds a named driver.
class ConsoleOutputDevices : public IOutputDeviceServices {
 public:
  int CheckDeviceName(const char *name) override { return ::CheckDeviceName(name); }
  bool IsPrintDriverName(const char *) override { return false; }
  void OpenScriptOutput(const char *fileName, bool append) override { ::OpenScriptOutput(fileName, append); }

 private:
  InstalledScope<IOutputDeviceServices, SetOutputDeviceServices> scope_{this};
};
