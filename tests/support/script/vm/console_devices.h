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
    if ((flags & kOutputEndsLine) == kOutputEndsLine) {
      EndLines(1, held);
    } else if ((flags & 1) && column_ > 0) {
      EndLines(1, held);  // the console cannot go back to the line's start
    }
  }
  void OutputLineBreaks(int count) override { EndLines(count, 0); }
  int OutputColumn() override { return column_; }
  void SetOutputColumn(int column) override { column_ = column < 0 ? 0 : column; }
  void ClearResultsPane(char) override {}  // the console has none
  // Each value's display text at the column the list reached, every line
  // end (CR, LF, or a CR LF or LF CR pair) starting a new line in the same
  // column, tabs moved to the next multiple of 8; one blank between items.
  // No memo reaches the stand-in (no table layer), so no memo column is laid
  // out.
  void PrintList(bool newLineFirst, const CVar *values, int count) override {
    if (newLineFirst) EndLines(1, 0);
    for (int i = 0; i < count; ++i) {
      const std::string text = FormatValueToText(values[i], false);
      if (text.empty()) continue;
      const int start = column_;
      std::string piece;
      for (size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        if (c == '\t') {
          const int stop = column_ + static_cast<int>(piece.size()) < 248
                               ? ((column_ + static_cast<int>(piece.size())) / 8 + 1) * 8
                               : column_ + static_cast<int>(piece.size());
          piece.append(static_cast<size_t>(stop - column_) - piece.size(), ' ');
          continue;
        }
        if (c != '\r' && c != '\n') {
          piece += c;
          continue;
        }
        if (at + 1 < text.size() && (text[at + 1] == '\r' || text[at + 1] == '\n') && text[at + 1] != c) ++at;
        OutputText(piece, 0, 0);
        piece.clear();
        if (at + 1 >= text.size()) {
          if (c == '\n' || text[at] == '\n') EndLines(1, 0);
          break;
        }
        EndLines(1, 0);
        OutputText(std::string(static_cast<size_t>(start), ' '), 0, 0);
      }
      OutputText(piece, 0, 0);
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
