// Device names of the output commands.
#include "script/vm/device_names.h"

#include <cstring>
#include <string>

#include "foundation/file_name.h"
#include "platform/win32/kernel/ansi_text.h"
#include "foundation/runtime_error.h"
#include "script/vm/print_devices.h"

int CheckDeviceName(const char *name) {
  while (*name == ' ') ++name;
  // The limit of 255 counts from the first character that is not a space, before trailing spaces
  // go.
  std::string trimmed(name, std::min<size_t>(std::strlen(name), 255));
  while (!trimmed.empty() && trimmed.back() == ' ') trimmed.pop_back();
  std::string base = trimmed;
  bool extension = false;
  if (const char *dot = FindFileExtension(base.c_str())) {
    // The length is taken while `dot` still points into `base`. "lpt1.txt" is cut to "lpt1" and
    // matches LPT1 below.
    base.resize(size_t(dot - base.c_str()));
    extension = true;
  }
  base = AnsiUpper(base);
  if (base == "AUX" || base == "CON") RaiseErrorText(185, trimmed.c_str());
  for (const char *device : {"LPT1", "PRN", "NUL", "LPT2", "LPT3", "COM1", "COM2", "COM3", "COM4"})
    if (base == device) return 1;
  // "FILE.TXT" is not accepted here and goes on to the printer lookup as "FILE".
  if (base == "FILE" && !extension) return 1;
  return PrintDevices().IsInstalledPrinterName(base.c_str()) ? 1 : 0;
}
