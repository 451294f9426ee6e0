// Opening and closing the output devices of the xBase commands.
#include "script/vm/output_devices.h"


#include "foundation/current_directory.h"
#include "foundation/file_name_resolution.h"
#include "foundation/runtime_settings.h"
#include "foundation/var.h"
#include "foundation/runtime_error.h"
#include "script/vm/device_names.h"
#include "script/vm/print_devices.h"
#include "script/vm/value_stack.h"

namespace {
constexpr int kOutputDevicesTextFileType = 38;
// The file dialog of a listing file: for a file to be written, asking
// before one is replaced.
constexpr DWORD kListingFileDialog = 96;
constexpr UINT kIdListingFileTitle = 20588;
}  // namespace

void OpenScriptOutput(const char *fileName, bool append) {
  PrintDevices().OpenScriptOutput(fileName, append && FileExists(fileName));
}

void CloseScriptOutput() {
  // The devices' call comes first, so an error raised there leaves alternateOn as it was.
  PrintDevices().CloseScriptOutput();
  GetRuntimeSettings().alternateOn = false;
}

void BeginListingOutput(bool toPrinter, bool toFile) {
  // The printer comes before the file, so an error raised here leaves the file name still on the
  // value stack.
  if (toPrinter) PrintDevices().ShareListingPrinter();
  if (!toFile) return;
  // The name is copied into its own string and dropped from the stack before any check, so error
  // 185 and a dialog that yields no file both leave the stack without it.
  const std::string name = PopTopText();
  DropTop();
  if (CheckDeviceName(name.c_str())) RaiseErrorText(185, name.c_str());
  CFileName resolved;
  if (!ResolveFileNameWithDialog(resolved, kOutputDevicesTextFileType, name.c_str(), kListingFileDialog, kIdListingFileTitle))
    return;
  PrintDevices().OpenListingFile(resolved);
}

void EndListingOutput(bool aborted) { PrintDevices().EndListingOutput(aborted); }

void SetPrinterOutput(bool on) {
  if (on) PrintDevices().EnsurePrinterDevice();
  GetRuntimeSettings().printerOn = on;
}

void OutputValueList(const CVar *values, int count) { PrintDevices().PrintList(false, values, count); }

void InsertThousandsSeparators(std::string &text) {
  if (text.size() <= 3) return;
  const char separator = GetRuntimeSettings().thousandsSeparator;
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // The test counts the characters still to come: in "1234567" a separator goes in before index
    // 1 (six left) and index 4 (three left). Index 0 is left out, or "123456" would begin with a
    // separator.
    if (i > 0 && (text.size() - i) % 3 == 0) out += separator;
    out += text[i];
  }
  text = out;
}
