// The print dialog's data (print_dialog.h): the default printer's blocks
// without a dialog; the dialogs themselves are in print_dialog_window.cpp.
#include "platform/win32/comdlg/print_dialog.h"

#include <cstring>
#include <string>

#include "platform/win32/gdi/gdi.h"
#include "platform/win32/kernel/global_memory.h"
#include "platform/win32/kernel/last_error.h"
#include "platform/win32/user/modal_state.h"
#include "platform/win32/winspool/printers.h"

namespace {

// Answers a print request for the default printer without a dialog, and hands the others to
// RunPrintDialog. PrintDlgA looks up the default printer, asks its driver for a device mode, and
// returns that and the names as global memory blocks the caller then owns. MakeDevNames and
// CopyToGlobalMemory build those blocks. Failures go through this helper, which records the
// extended error and supplies the return value.
BOOL DialogFails(DWORD error) { return CommonDialogFails(error); }

}  // namespace

HGLOBAL CopyToGlobalMemory(const void *data, size_t size) {
  HGLOBAL block = GlobalAlloc(GHND, size);
  if (!block) return nullptr;
  std::memcpy(GlobalLock(block), data, size);
  GlobalUnlock(block);
  return block;
}

// Each offset is the length of the block so far, taken before its string is appended. With an
// 8-byte header, driver "PDF" starts at 8 and the device at 12. The header is copied in last, once
// the offsets are known.
HGLOBAL MakeDevNames(LPCSTR driver, LPCSTR device, LPCSTR port, bool isDefault) {
  std::string bytes(sizeof(DEVNAMES), '\0');
  DEVNAMES names{};
  names.wDriverOffset = static_cast<WORD>(bytes.size());
  bytes += std::string(driver) + '\0';
  names.wDeviceOffset = static_cast<WORD>(bytes.size());
  bytes += std::string(device) + '\0';
  names.wOutputOffset = static_cast<WORD>(bytes.size());
  bytes += std::string(port) + '\0';
  names.wDefault = isDefault ? DN_DEFAULTPRN : 0;
  std::memcpy(bytes.data(), &names, sizeof names);
  return CopyToGlobalMemory(bytes.data(), bytes.size());
}

BOOL PrintDlgA(PRINTDLGA *pd) {
  ClearCommonDialogError();
  if (!pd || pd->lStructSize != sizeof(PRINTDLGA)) return DialogFails(CDERR_DIALOGFAILURE);
  if (!(pd->Flags & PD_RETURNDEFAULT)) return RunPrintDialog(pd);
  if (pd->hDevMode || pd->hDevNames) return DialogFails(PDERR_RETDEFFAILURE);
  char device[MAX_PATH], driver[MAX_PATH], port[MAX_PATH];
  HANDLE printer;
  if (!GetDefaultPrinterEntry(device, driver, port, MAX_PATH)) return DialogFails(PDERR_NODEFAULTPRN);
  if (!OpenPrinterA(device, &printer, nullptr)) return DialogFails(PDERR_PRINTERNOTFOUND);
  DEVMODEA mode{};
  DocumentPropertiesA(nullptr, printer, device, &mode, nullptr, DM_OUT_BUFFER);
  ClosePrinter(printer);
  pd->hDevMode = CopyToGlobalMemory(&mode, sizeof mode);
  pd->hDevNames = MakeDevNames(driver, device, port, true);
  pd->hDC = nullptr;
  // PD_RETURNDC wins when both flags are set; an information context is made otherwise.
  if (pd->Flags & (PD_RETURNDC | PD_RETURNIC)) {
    pd->hDC = (pd->Flags & PD_RETURNDC) ? CreateDC(driver, device, port, &mode) : CreateIC(driver, device, port, &mode);
    if (!pd->hDC) return DialogFails(PDERR_PRINTERNOTFOUND);
  }
  if (!pd->nCopies) pd->nCopies = 1;
  return TRUE;
}
