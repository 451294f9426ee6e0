// The Print and Print Setup dialogs: modal dialogs of the window layer over
// the installed printers of the spooler layer. Both work on one run record
// (the chosen printer and its device mode), which goes back into the
// caller's block only when the outermost dialog ends with OK.
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/win32/comdlg/common_dialog_ids.h"
#include "platform/win32/comdlg/dialog_layout.h"
#include "platform/win32/comdlg/print_dialog.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/kernel/global_memory.h"
#include "platform/win32/user/dialog/dialog.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/window_family.h"
#include "platform/win32/user/window_geometry.h"
#include "platform/win32/user/modal_state.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_long.h"
#include "platform/win32/user/window_procedure.h"
#include "platform/win32/user/window_text.h"
#include "platform/win32/winspool/printers.h"

namespace {

// State of one dialog run, created by RunPrintDialog and reached by both dialog procedures through
// the dialog's user data. ChoosePrinter fills the printer fields together, so device, driver,
// port, mode and isDefault always describe the same printer. The Setup button works on a copy of
// it, and StoreChosenPrinter moves the result out.
struct PrintRun {
  // The caller's own block, not a copy: writes through it are seen by the caller at once. A copied
  // run points at the same block.
  PRINTDLGA *pd = nullptr;
  std::string device, driver, port;
  DEVMODEA mode{};
  bool isDefault = false;
  // Bytes of the setup dialog, prepared before any dialog opens, so that the Setup button can
  // start it without another lookup.
  std::vector<BYTE> setupTemplate;
  // Set by StoreChosenPrinter when handing back fails. RunPrintDialog reads it after the dialog
  // ends, since IDABORT alone does not say why.
  DWORD error = 0;
};

// Null until WM_INITDIALOG has stored the run. Messages such as WM_SETFONT can arrive before that,
// so both procedures test the result.
PrintRun *PrintRunOf(HWND dialog) { return reinterpret_cast<PrintRun *>(GetWindowLongPtrA(dialog, DWLP_USER)); }

// ---- Printers ----

std::vector<std::string> InstalledPrinters() {
  DWORD needed = 0, count = 0;
  // The first call only asks for the size. The buffer then gets at least one byte, so data() is a
  // real pointer even when nothing is installed.
  EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 4, nullptr, 0, &needed, &count);
  std::vector<BYTE> buffer(needed ? needed : 1);
  std::vector<std::string> names;
  if (!EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 4, buffer.data(), needed, &needed, &count)) return names;
  const auto *records = reinterpret_cast<const PRINTER_INFO_4A *>(buffer.data());
  // The record's name points into the local buffer, so it has to be copied into a string before
  // the function returns.
  for (DWORD i = 0; i < count; ++i) names.push_back(records[i].pPrinterName);
  return names;
}

// The printer's driver and port and its device mode: the given one merged
// by its driver, else its default. False for a printer not installed.
bool ChoosePrinter(PrintRun &run, const std::string &device, const DEVMODEA *wanted) {
  // The run is written only after the printer has been opened and its record read, so a false
  // return leaves the previous printer whole. The caller may pass run.device itself as the device,
  // as TakeSetupChoices does.
  HANDLE printer = nullptr;
  if (!OpenPrinterA(device.c_str(), &printer, nullptr)) return false;
  DWORD needed = 0;
  GetPrinterA(printer, 2, nullptr, 0, &needed);
  std::vector<BYTE> buffer(needed ? needed : 1);
  if (!GetPrinterA(printer, 2, buffer.data(), needed, &needed)) {
    ClosePrinter(printer);
    return false;
  }
  // The driver and port names point into the buffer, which must live until they are copied into
  // the run below.
  const auto *info = reinterpret_cast<const PRINTER_INFO_2A *>(buffer.data());
  DEVMODEA mode{};
  // A working copy, because the driver call takes a pointer that is not const and the caller's
  // mode is to stay as it was.
  DEVMODEA input = wanted ? *wanted : DEVMODEA{};
  DocumentPropertiesA(nullptr, printer, const_cast<LPSTR>(device.c_str()), &mode, wanted ? &input : nullptr,
                      wanted ? DM_IN_BUFFER | DM_OUT_BUFFER : DM_OUT_BUFFER);
  run.device = device;
  run.driver = info->pDriverName ? info->pDriverName : "";
  run.port = info->pPortName ? info->pPortName : "";
  run.isDefault = (info->Attributes & PRINTER_ATTRIBUTE_DEFAULT) != 0;
  run.mode = mode;
  // From here on the run holds plain copies and needs no open printer handle.
  ClosePrinter(printer);
  return true;
}

// The printer the block names, with its device mode; else the default one.
bool StartingPrinter(PrintRun &run) {
  const PRINTDLGA &pd = *run.pd;
  std::optional<DEVMODEA> wanted;
  // Only a block that holds a whole DEVMODEA is read; a shorter one counts as none. The copy takes
  // the public structure and leaves out any private driver data behind it.
  if (pd.hDevMode && GlobalSize(pd.hDevMode) >= sizeof(DEVMODEA)) {
    wanted = *static_cast<const DEVMODEA *>(GlobalLock(pd.hDevMode));
    GlobalUnlock(pd.hDevMode);
  }
  std::string device;
  if (pd.hDevNames && GlobalSize(pd.hDevNames) > sizeof(DEVNAMES)) {
    const size_t size = GlobalSize(pd.hDevNames);
    const auto *bytes = static_cast<const char *>(GlobalLock(pd.hDevNames));
    const WORD at = reinterpret_cast<const DEVNAMES *>(bytes)->wDeviceOffset;
    // The offset comes from the caller's block, so it is checked against the block's size and the
    // scan stops at its end. In a block of 60 bytes with offset 20, at most 40 bytes are read,
    // even without a terminating null.
    if (at < size) device.assign(bytes + at, strnlen(bytes + at, size - at));
    GlobalUnlock(pd.hDevNames);
  }
  // The name in the device mode counts only when the names block gave none. The field is a fixed
  // array that may be full with no null, hence the bounded length.
  if (device.empty() && wanted) device.assign(reinterpret_cast<const char *>(wanted->dmDeviceName),
                                              strnlen(reinterpret_cast<const char *>(wanted->dmDeviceName), CCHDEVICENAME));
  // The caller's mode goes along only with the printer the caller named. If that one cannot be
  // opened, the fallbacks below start from their own default modes.
  if (!device.empty() && ChoosePrinter(run, device, wanted ? &*wanted : nullptr)) return true;
  char name[MAX_PATH], driver[MAX_PATH], port[MAX_PATH];
  // Only the name is used from this entry; ChoosePrinter reads driver and port from the spooler
  // itself. If there is no usable default, the first installed printer is tried, and with none at
  // all the result is false.
  if (GetDefaultPrinterEntry(name, driver, port, MAX_PATH) && ChoosePrinter(run, name, nullptr)) return true;
  std::vector<std::string> printers = InstalledPrinters();
  return !printers.empty() && ChoosePrinter(run, printers.front(), nullptr);
}

void FillPrinterCombo(HWND dialog, int id, const PrintRun &run) {
  HWND combo = GetDlgItem(dialog, id);
  // A caller's template may leave the combo out, in which case there is nothing to fill.
  if (!combo) return;
  SendMessageA(combo, CB_RESETCONTENT, 0, 0);
  for (const std::string &name : InstalledPrinters())
    SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
  // The -1 starts the search at the first item.
  SendMessageA(combo, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(run.device.c_str()));
}

std::string ComboSelection(HWND dialog, int id) {
  const LRESULT at = SendDlgItemMessageA(dialog, id, CB_GETCURSEL, 0, 0);
  if (at < 0) return {};
  const LRESULT length = SendDlgItemMessageA(dialog, id, CB_GETLBTEXTLEN, static_cast<WPARAM>(at), 0);
  if (length < 0) return {};
  // One byte more than the length, for the null that CB_GETLBTEXT writes; the resize then drops
  // it. A name of 5 characters gets 6 bytes and ends as a string of 5.
  std::string text(static_cast<size_t>(length) + 1, '\0');
  SendDlgItemMessageA(dialog, id, CB_GETLBTEXT, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<size_t>(length));
  return text;
}

// True when a choice is final. Moving through an open list sends CBN_SELCHANGE for each item
// passed, and acting on those would query every printer on the way; with the list closed, the same
// code is a real choice. A choice reported twice does no harm, as the callers compare the name
// with the run's printer.
bool ComboChose(HWND dialog, int id, int code) {
  return code == CBN_SELENDOK || (code == CBN_SELCHANGE && !SendDlgItemMessageA(dialog, id, CB_GETDROPPEDSTATE, 0, 0));
}

void ShowPrinterPlace(HWND dialog, const PrintRun &run) {
  SetDlgItemTextA(dialog, stc12, ("Driver: " + run.driver + "    Where: " + run.port).c_str());
}

// The caller's block gets the run's printer: new blocks for the old ones,
// and a DC or IC when asked.
bool StoreChosenPrinter(PrintRun &run) {
  PRINTDLGA &pd = *run.pd;
  // Both new blocks are made before an old one is freed. If either fails, the one that was made is
  // released and the caller's handles remain as they were.
  HGLOBAL mode = CopyToGlobalMemory(&run.mode, sizeof run.mode);
  HGLOBAL names = MakeDevNames(run.driver.c_str(), run.device.c_str(), run.port.c_str(), run.isDefault);
  if (!mode || !names) {
    if (mode) GlobalFree(mode);
    if (names) GlobalFree(names);
    run.error = CDERR_DIALOGFAILURE;
    return false;
  }
  // The old blocks are freed here, so any copy of these handles the caller kept elsewhere is no
  // longer valid. The new ones belong to the caller.
  if (pd.hDevMode) GlobalFree(pd.hDevMode);
  if (pd.hDevNames) GlobalFree(pd.hDevNames);
  pd.hDevMode = mode;
  pd.hDevNames = names;
  if (pd.Flags & (PD_RETURNDC | PD_RETURNIC)) {
    // PD_RETURNDC wins when both flags are set. The context is made from the run's mode, so copies
    // and paper must already be in it.
    pd.hDC = (pd.Flags & PD_RETURNDC)
                 ? CreateDC(run.driver.c_str(), run.device.c_str(), run.port.c_str(), &run.mode)
                 : CreateIC(run.driver.c_str(), run.device.c_str(), run.port.c_str(), &run.mode);
    // By this point the new blocks are in the caller's hands, so this failure returns an error
    // together with the new printer's names and mode.
    if (!pd.hDC) {
      run.error = PDERR_PRINTERNOTFOUND;
      return false;
    }
  }
  return true;
}

int TellPrint(HWND dialog, const std::string &text) {
  char title[128] = {0};
  // The message box takes the dialog's own caption, so with a caller's template it shows the
  // caller's title.
  GetWindowTextA(dialog, title, sizeof title);
  return MessageBoxA(dialog, text.c_str(), title, MB_OK | MB_ICONEXCLAMATION);
}

// Callers' templates may use the radio ids for other controls, so the code asks this before it
// treats one as a radio button. The low four bits of a button's style hold its kind: 0x50010009
// gives 9, which is BS_AUTORADIOBUTTON. A missing control gives false.
bool IsRadio(HWND control) {
  if (!control) return false;
  const LONG_PTR type = GetWindowLongPtrA(control, GWL_STYLE) & 0x0F;
  return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
}

// ---- Print Setup ----

// The setup dialog's default-or-specific choice follows the printer chosen,
// where the template has it as two radio buttons.
void ShowDefaultChoice(HWND dialog, const PrintRun &run) {
  if (IsRadio(GetDlgItem(dialog, rad3)) && IsRadio(GetDlgItem(dialog, rad4)))
    CheckRadioButton(dialog, rad3, rad4, run.isDefault ? rad3 : rad4);
}

// Fills the paper and source lists from the driver and shows the run's mode in them. It has to run
// again after each change of printer, since ids and names are the driver's own.
void FillPapers(HWND dialog, const PrintRun &run) {
  HWND papers = GetDlgItem(dialog, cmb2), sources = GetDlgItem(dialog, cmb3);
  const int paperCount = DeviceCapabilitiesA(run.device.c_str(), run.port.c_str(), DC_PAPERS, nullptr, nullptr);
  if (papers && paperCount > 0) {
    std::vector<WORD> ids(static_cast<size_t>(paperCount));
    // The driver writes the names into fixed slots of 64 characters, in the same order as the ids:
    // the third paper has ids[2] and its name at 128.
    std::vector<char> names(static_cast<size_t>(paperCount) * 64);
    DeviceCapabilitiesA(run.device.c_str(), run.port.c_str(), DC_PAPERS, reinterpret_cast<LPSTR>(ids.data()), nullptr);
    DeviceCapabilitiesA(run.device.c_str(), run.port.c_str(), DC_PAPERNAMES, names.data(), nullptr);
    SendMessageA(papers, CB_RESETCONTENT, 0, 0);
    for (int i = 0; i < paperCount; ++i) {
      const LRESULT at = SendMessageA(papers, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(&names[64 * i]));
      // The id is tied to the index the combo returned, not to i, because a sorted combo may
      // insert anywhere. TakeSetupChoices reads it back from there.
      SendMessageA(papers, CB_SETITEMDATA, static_cast<WPARAM>(at), ids[i]);
      // When no id matches the mode, nothing is selected, and TakeSetupChoices then leaves the
      // paper size alone.
      if (ids[i] == run.mode.dmPaperSize) SendMessageA(papers, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
    }
  }
  const int binCount = DeviceCapabilitiesA(run.device.c_str(), run.port.c_str(), DC_BINS, nullptr, nullptr);
  if (sources && binCount > 0) {
    std::vector<WORD> ids(static_cast<size_t>(binCount));
    std::vector<char> names(static_cast<size_t>(binCount) * 24);
    DeviceCapabilitiesA(run.device.c_str(), run.port.c_str(), DC_BINS, reinterpret_cast<LPSTR>(ids.data()), nullptr);
    DeviceCapabilitiesA(run.device.c_str(), run.port.c_str(), DC_BINNAMES, names.data(), nullptr);
    SendMessageA(sources, CB_RESETCONTENT, 0, 0);
    for (int i = 0; i < binCount; ++i) {
      // Bin slots are 24 characters, and a name that fills its slot has no null, so it is cut to
      // length before it goes to the combo.
      std::string name(&names[24 * i], strnlen(&names[24 * i], 24));
      const LRESULT at = SendMessageA(sources, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
      SendMessageA(sources, CB_SETITEMDATA, static_cast<WPARAM>(at), ids[i]);
      // The first bin is selected as a fallback, and a later match replaces it. With ids 7, 15 and
      // 4 and a mode of 15, item 7 is selected first and then 15.
      if (ids[i] == run.mode.dmDefaultSource || i == 0) SendMessageA(sources, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
    }
  }
  CheckRadioButton(dialog, rad1, rad2, run.mode.dmOrientation == DMORIENT_LANDSCAPE ? rad2 : rad1);
}

// The setup dialog's choices into the device mode, as the driver takes them.
void TakeSetupChoices(HWND dialog, PrintRun &run) {
  // Starts from the run's mode, so whatever this dialog does not show, such as the copies, goes to
  // the driver unchanged.
  DEVMODEA wanted = run.mode;
  if (GetDlgItem(dialog, rad1) || GetDlgItem(dialog, rad2)) {
    wanted.dmOrientation = static_cast<short>(IsDlgButtonChecked(dialog, rad2) == BST_CHECKED ? DMORIENT_LANDSCAPE
                                                                                              : DMORIENT_PORTRAIT);
    // The driver heeds a field only when its bit in dmFields is set, so each value taken below
    // sets its bit too.
    wanted.dmFields |= DM_ORIENTATION;
  }
  const LRESULT paper = SendDlgItemMessageA(dialog, cmb2, CB_GETCURSEL, 0, 0);
  // The control itself must be checked as well: a message to a missing one returns 0, which would
  // pass for the first item.
  if (GetDlgItem(dialog, cmb2) && paper >= 0) {
    wanted.dmPaperSize = static_cast<short>(SendDlgItemMessageA(dialog, cmb2, CB_GETITEMDATA, paper, 0));
    wanted.dmFields |= DM_PAPERSIZE;
  }
  const LRESULT source = SendDlgItemMessageA(dialog, cmb3, CB_GETCURSEL, 0, 0);
  if (GetDlgItem(dialog, cmb3) && source >= 0) {
    wanted.dmDefaultSource = static_cast<short>(SendDlgItemMessageA(dialog, cmb3, CB_GETITEMDATA, source, 0));
    wanted.dmFields |= DM_DEFAULTSOURCE;
  }
  // The driver merges the wishes with what it supports, so the mode kept in the run can differ
  // from what was picked.
  ChoosePrinter(run, run.device, &wanted);
}

INT_PTR CALLBACK SetupDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    auto *run = reinterpret_cast<PrintRun *>(lParam);
    // Stored before anything else, because filling the controls can send messages back into this
    // procedure, which looks the run up here.
    SetWindowLongPtrA(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(run));
    FillPrinterCombo(dialog, cmb1, *run);
    FillPapers(dialog, *run);
    ShowPrinterPlace(dialog, *run);
    ShowDefaultChoice(dialog, *run);
    if (!(run->pd->Flags & PD_SHOWHELP))
      if (HWND help = GetDlgItem(dialog, pshHelp)) ShowWindow(help, SW_HIDE);
    // The hook sees WM_INITDIALOG after the controls are filled, so it can change them, and gets
    // the caller's block as lParam. Its answer decides whether the system sets the default focus.
    if ((run->pd->Flags & PD_ENABLESETUPHOOK) && run->pd->lpfnSetupHook)
      return static_cast<INT_PTR>(run->pd->lpfnSetupHook(dialog, message, wParam, reinterpret_cast<LPARAM>(run->pd)));
    return TRUE;
  }
  PrintRun *run = PrintRunOf(dialog);
  if (!run) return FALSE;
  // For every later message the hook comes first, and a nonzero answer keeps the message from the
  // code below, OK and Cancel included.
  if ((run->pd->Flags & PD_ENABLESETUPHOOK) && run->pd->lpfnSetupHook &&
      run->pd->lpfnSetupHook(dialog, message, wParam, lParam))
    return TRUE;
  if (message != WM_COMMAND) return FALSE;
  switch (LOWORD(wParam)) {
    case IDOK:
      // The choices must be in the run's mode before StoreChosenPrinter copies it.
      TakeSetupChoices(dialog, *run);
      // Alone, the setup dialog hands its printer back; opened from the
      // Print dialog it leaves that to the Print dialog's OK.
      if ((run->pd->Flags & PD_PRINTSETUP) && !StoreChosenPrinter(*run)) return EndDialog(dialog, IDABORT), TRUE;
      EndDialog(dialog, IDOK);
      return TRUE;
    case IDCANCEL: EndDialog(dialog, IDCANCEL); return TRUE;
    case cmb1:
      if (ComboChose(dialog, cmb1, HIWORD(wParam))) {
        const std::string name = ComboSelection(dialog, cmb1);
        // Choosing the same printer again keeps the current mode. A different one starts with its
        // own defaults, so paper, source and orientation are shown anew.
        if (name != run->device && ChoosePrinter(*run, name, nullptr)) {
          FillPapers(dialog, *run);
          ShowPrinterPlace(dialog, *run);
          ShowDefaultChoice(dialog, *run);
        }
      }
      return TRUE;
    case rad3:
      // The default printer, whichever it is when the dialog ends.
      if (IsRadio(GetDlgItem(dialog, rad3)) && HIWORD(wParam) == BN_CLICKED) {
        char device[MAX_PATH], driver[MAX_PATH], port[MAX_PATH];
        // The array is compared with the string by its text. When the run already has the default
        // printer, its mode is not reset.
        if (GetDefaultPrinterEntry(device, driver, port, MAX_PATH) && device != run->device &&
            ChoosePrinter(*run, device, nullptr)) {
          FillPrinterCombo(dialog, cmb1, *run);
          FillPapers(dialog, *run);
          ShowPrinterPlace(dialog, *run);
        }
        // Done even when no switch took place: the click has already moved the radio mark, and
        // this puts it back in line with the run's printer.
        ShowDefaultChoice(dialog, *run);
      }
      return TRUE;
    default: return FALSE;
  }
}

// The ids used here are the ones SetupDialogProc and its helpers look up, so a changed id must
// change there too. Labels and frames have 0xFFFF, as no code addresses them.
DialogTemplate StandardSetupTemplate() {
  DialogTemplate t = LayoutDialog("Print Setup", 264, 150);
  const DWORD v = WS_VISIBLE;
  // The order of items is the tab order, and a label's mnemonic moves to the control after it.
  // WS_GROUP starts a group and the next one ends it: rad3 and rad4 form one for the arrow keys,
  // closed by the combo.
  t.items = {
      LayoutItem(kLayoutButton, 0xFFFF, "Printer", v | BS_GROUPBOX, 6, 4, 196, 66),
      LayoutItem(kLayoutButton, rad3, "&Default printer", v | BS_AUTORADIOBUTTON | WS_TABSTOP | WS_GROUP, 12, 16, 120, 10),
      LayoutItem(kLayoutButton, rad4, "Specific &printer:", v | BS_AUTORADIOBUTTON, 12, 30, 120, 10),
      LayoutItem(kLayoutComboBox, cmb1, "", v | CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP | WS_GROUP, 24, 42, 172, 80),
      LayoutItem(kLayoutStatic, stc12, "", v | SS_NOPREFIX, 12, 58, 184, 8),
      LayoutItem(kLayoutButton, 0xFFFF, "Paper", v | BS_GROUPBOX, 6, 74, 130, 54),
      LayoutItem(kLayoutStatic, 0xFFFF, "Si&ze:", v, 12, 88, 30, 8),
      LayoutItem(kLayoutComboBox, cmb2, "", v | CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP | WS_GROUP, 44, 86, 86, 80),
      LayoutItem(kLayoutStatic, 0xFFFF, "&Source:", v, 12, 106, 30, 8),
      LayoutItem(kLayoutComboBox, cmb3, "", v | CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP | WS_GROUP, 44, 104, 86, 80),
      LayoutItem(kLayoutButton, 0xFFFF, "Orientation", v | BS_GROUPBOX, 142, 74, 60, 54),
      LayoutItem(kLayoutButton, rad1, "P&ortrait", v | BS_AUTORADIOBUTTON | WS_TABSTOP | WS_GROUP, 148, 88, 50, 10),
      LayoutItem(kLayoutButton, rad2, "L&andscape", v | BS_AUTORADIOBUTTON, 148, 104, 50, 10),
      LayoutItem(kLayoutButton, IDOK, "OK", v | BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 208, 6, 50, 14),
      LayoutItem(kLayoutButton, IDCANCEL, "Cancel", v | WS_TABSTOP, 208, 24, 50, 14),
      LayoutItem(kLayoutButton, pshHelp, "&Help", v | WS_TABSTOP, 208, 42, 50, 14),
  };
  return t;
}

// ---- Print ----

void ShowRange(HWND dialog, const PRINTDLGA &pd) {
  if (HWND selection = GetDlgItem(dialog, rad2); selection && IsRadio(selection))
    EnableWindow(selection, !(pd.Flags & PD_NOSELECTION));
  const bool pages = !(pd.Flags & PD_NOPAGENUMS);
  for (int id : {rad3, edt1, edt2})
    if (HWND control = GetDlgItem(dialog, id); control && (id != rad3 || IsRadio(control))) EnableWindow(control, pages);
  // All pages is the fallback, and pages win over the selection. With PD_SELECTION and PD_PAGENUMS
  // both set, rad3 is checked; add PD_NOPAGENUMS and it is rad2.
  int range = rad1;
  if ((pd.Flags & PD_SELECTION) && !(pd.Flags & PD_NOSELECTION)) range = rad2;
  if ((pd.Flags & PD_PAGENUMS) && pages) range = rad3;
  // The group ends at rad2 when rad3 is no radio button, so that CheckRadioButton does not touch
  // that other control.
  if (IsRadio(GetDlgItem(dialog, range))) CheckRadioButton(dialog, rad1, IsRadio(GetDlgItem(dialog, rad3)) ? rad3 : rad2, range);
  // A range of 0 to 0 is no range: the fields stay empty.
  if (pages && (pd.nFromPage || pd.nToPage)) {
    SetDlgItemInt(dialog, edt1, pd.nFromPage, FALSE);
    SetDlgItemInt(dialog, edt2, pd.nToPage, FALSE);
  }
}

void InitPrint(HWND dialog, PrintRun &run) {
  const PRINTDLGA &pd = *run.pd;
  FillPrinterCombo(dialog, cmb4, run);
  ShowPrinterPlace(dialog, run);
  if (HWND toFile = GetDlgItem(dialog, chx1)) {
    if (pd.Flags & PD_HIDEPRINTTOFILE) ShowWindow(toFile, SW_HIDE);
    if (pd.Flags & PD_DISABLEPRINTTOFILE) EnableWindow(toFile, FALSE);
    CheckDlgButton(dialog, chx1, (pd.Flags & PD_PRINTTOFILE) ? BST_CHECKED : BST_UNCHECKED);
  }
  ShowRange(dialog, pd);
  // With PD_USEDEVMODECOPIES a positive count in the device mode wins: dmCopies 3 and nCopies 1
  // shows 3. Otherwise nCopies is shown, with 0 turned into 1.
  const int copies = (pd.Flags & PD_USEDEVMODECOPIES) && run.mode.dmCopies > 0 ? run.mode.dmCopies
                                                                                : (pd.nCopies ? pd.nCopies : 1);
  SetDlgItemInt(dialog, edt3, static_cast<UINT>(copies), FALSE);
  // The device mode that holds the copies holds the collating too.
  const bool collate = (pd.Flags & PD_USEDEVMODECOPIES) && (run.mode.dmFields & DM_COLLATE)
                           ? run.mode.dmCollate != DMCOLLATE_FALSE
                           : (pd.Flags & PD_COLLATE) != 0;
  CheckDlgButton(dialog, chx2, collate ? BST_CHECKED : BST_UNCHECKED);
  if (!(pd.Flags & PD_SHOWHELP))
    if (HWND help = GetDlgItem(dialog, pshHelp)) ShowWindow(help, SW_HIDE);
}

// The range and copies as typed; false (told, the focus on the field) when
// a number is wrong.
bool TakePrintChoices(HWND dialog, PrintRun &run) {
  PRINTDLGA &pd = *run.pd;
  // The flags that report the user's choices are cleared and set again from the controls. They are
  // built in a local, as are the pages, so that a wrong number leaves the caller's block
  // untouched.
  DWORD flags = pd.Flags & ~static_cast<DWORD>(PD_PAGENUMS | PD_SELECTION | PD_PRINTTOFILE | PD_COLLATE);
  WORD from = pd.nFromPage, to = pd.nToPage;
  if (IsRadio(GetDlgItem(dialog, rad3)) && IsDlgButtonChecked(dialog, rad3) == BST_CHECKED) {
    BOOL fromOk = FALSE, toOk = FALSE;
    const UINT first = GetDlgItemInt(dialog, edt1, &fromOk, FALSE), last = GetDlgItemInt(dialog, edt2, &toOk, FALSE);
    // A maximum of 0 means no upper limit here, so the highest page is 65535, the most a WORD can
    // hold.
    const UINT low = pd.nMinPage, high = pd.nMaxPage ? pd.nMaxPage : 0xFFFF;
    const auto wrong = [&](int id) {
      TellPrint(dialog, "Enter a page number between " + std::to_string(low) + " and " + std::to_string(high) + ".");
      SetFocus(GetDlgItem(dialog, id));
      SendDlgItemMessageA(dialog, id, EM_SETSEL, 0, -1);
      return false;
    };
    // The last page is measured against the first, not the minimum: with limits 1 to 10, pages 4
    // to 3 put the focus on the second field. An empty field fails through its ok flag.
    if (!fromOk || first < low || first > high) return wrong(edt1);
    if (!toOk || last < first || last > high) return wrong(edt2);
    from = static_cast<WORD>(first), to = static_cast<WORD>(last);
    flags |= PD_PAGENUMS;
  } else if (IsRadio(GetDlgItem(dialog, rad2)) && IsDlgButtonChecked(dialog, rad2) == BST_CHECKED) {
    flags |= PD_SELECTION;
  }
  // A template without a copies field gives one copy.
  UINT copies = 1;
  if (GetDlgItem(dialog, edt3)) {
    BOOL ok = FALSE;
    copies = GetDlgItemInt(dialog, edt3, &ok, FALSE);
    if (!ok || copies < 1 || copies > 9999) {
      TellPrint(dialog, "Enter a number of copies between 1 and 9999.");
      SetFocus(GetDlgItem(dialog, edt3));
      return false;
    }
  }
  if (IsDlgButtonChecked(dialog, chx1) == BST_CHECKED) flags |= PD_PRINTTOFILE;
  if (IsDlgButtonChecked(dialog, chx2) == BST_CHECKED) flags |= PD_COLLATE;
  pd.Flags = flags;
  pd.nFromPage = from, pd.nToPage = to;
  pd.nCopies = static_cast<WORD>(copies);
  // The device mode gets the copies as well, and nCopies keeps them too. The limit of 9999 fits
  // the signed short of dmCopies.
  if (pd.Flags & PD_USEDEVMODECOPIES) {
    run.mode.dmCopies = static_cast<short>(copies);
    run.mode.dmCollate = (flags & PD_COLLATE) ? DMCOLLATE_TRUE : DMCOLLATE_FALSE;
    run.mode.dmFields |= DM_COPIES | DM_COLLATE;
  }
  return true;
}

INT_PTR CALLBACK PrintDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    auto *run = reinterpret_cast<PrintRun *>(lParam);
    SetWindowLongPtrA(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(run));
    InitPrint(dialog, *run);
    if ((run->pd->Flags & PD_ENABLEPRINTHOOK) && run->pd->lpfnPrintHook)
      return static_cast<INT_PTR>(run->pd->lpfnPrintHook(dialog, message, wParam, reinterpret_cast<LPARAM>(run->pd)));
    return TRUE;
  }
  PrintRun *run = PrintRunOf(dialog);
  if (!run) return FALSE;
  if ((run->pd->Flags & PD_ENABLEPRINTHOOK) && run->pd->lpfnPrintHook &&
      run->pd->lpfnPrintHook(dialog, message, wParam, lParam))
    return TRUE;
  if (message != WM_COMMAND) return FALSE;
  switch (LOWORD(wParam)) {
    case IDOK:
      // A wrong number has already been reported, and the dialog stays open for another try.
      if (!TakePrintChoices(dialog, *run)) return TRUE;
      // TakePrintChoices has to come first: it may put copies and collating into the run's mode,
      // which is copied and used for the DC here.
      EndDialog(dialog, StoreChosenPrinter(*run) ? IDOK : IDABORT);
      return TRUE;
    case IDCANCEL: EndDialog(dialog, IDCANCEL); return TRUE;
    case psh1: {
      // Print Setup on the same run: its printer and paper come back here.
      PrintRun setup = *run;
      if (DialogBoxIndirectParamA(run->pd->hInstance, setup.setupTemplate.data(), dialog, SetupDialogProc,
                                  reinterpret_cast<LPARAM>(&setup)) == IDOK) {
        run->device = setup.device, run->driver = setup.driver, run->port = setup.port;
        run->mode = setup.mode, run->isDefault = setup.isDefault;
        FillPrinterCombo(dialog, cmb4, *run);
        ShowPrinterPlace(dialog, *run);
      }
      return TRUE;
    }
    case cmb4:
      if (ComboChose(dialog, cmb4, HIWORD(wParam))) {
        const std::string name = ComboSelection(dialog, cmb4);
        // Only the driver line needs renewing; range and copies stay as typed when the printer
        // changes.
        if (name != run->device && ChoosePrinter(*run, name, nullptr)) ShowPrinterPlace(dialog, *run);
      }
      return TRUE;
    default: return FALSE;
  }
}

DialogTemplate StandardPrintTemplate() {
  DialogTemplate t = LayoutDialog("Print", 264, 154);
  const DWORD v = WS_VISIBLE;
  // The radio group runs from rad1 up to edt1, whose WS_GROUP closes it. ES_NUMBER only limits
  // typing, so TakePrintChoices still checks the values.
  t.items = {
      LayoutItem(kLayoutButton, 0xFFFF, "Printer", v | BS_GROUPBOX, 6, 4, 252, 48),
      LayoutItem(kLayoutStatic, 0xFFFF, "&Name:", v, 12, 18, 30, 8),
      LayoutItem(kLayoutComboBox, cmb4, "", v | CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP | WS_GROUP, 44, 16, 148, 80),
      LayoutItem(kLayoutButton, psh1, "&Setup...", v | WS_TABSTOP, 198, 15, 54, 14),
      LayoutItem(kLayoutStatic, stc12, "", v | SS_NOPREFIX, 12, 34, 180, 8),
      LayoutItem(kLayoutButton, chx1, "Print to fi&le", v | BS_AUTOCHECKBOX | WS_TABSTOP, 198, 36, 58, 10),
      LayoutItem(kLayoutButton, 0xFFFF, "Print range", v | BS_GROUPBOX, 6, 56, 140, 70),
      LayoutItem(kLayoutButton, rad1, "&All", v | BS_AUTORADIOBUTTON | WS_TABSTOP | WS_GROUP, 12, 68, 60, 10),
      LayoutItem(kLayoutButton, rad2, "S&election", v | BS_AUTORADIOBUTTON, 12, 82, 60, 10),
      LayoutItem(kLayoutButton, rad3, "&Pages", v | BS_AUTORADIOBUTTON, 12, 96, 40, 10),
      LayoutItem(kLayoutStatic, 0xFFFF, "&from:", v, 20, 110, 20, 8),
      LayoutItem(kLayoutEdit, edt1, "", v | WS_BORDER | WS_TABSTOP | WS_GROUP | ES_NUMBER, 42, 108, 30, 12),
      LayoutItem(kLayoutStatic, 0xFFFF, "&to:", v, 78, 110, 14, 8),
      LayoutItem(kLayoutEdit, edt2, "", v | WS_BORDER | WS_TABSTOP | ES_NUMBER, 94, 108, 30, 12),
      LayoutItem(kLayoutButton, 0xFFFF, "Copies", v | BS_GROUPBOX, 152, 56, 106, 70),
      LayoutItem(kLayoutStatic, 0xFFFF, "Number of &copies:", v, 158, 70, 62, 8),
      LayoutItem(kLayoutEdit, edt3, "", v | WS_BORDER | WS_TABSTOP | WS_GROUP | ES_NUMBER, 222, 68, 28, 12),
      LayoutItem(kLayoutButton, chx2, "C&ollate", v | BS_AUTOCHECKBOX | WS_TABSTOP, 158, 90, 60, 10),
      LayoutItem(kLayoutButton, IDOK, "OK", v | BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 96, 134, 50, 14),
      LayoutItem(kLayoutButton, IDCANCEL, "Cancel", v | WS_TABSTOP, 152, 134, 50, 14),
      LayoutItem(kLayoutButton, pshHelp, "&Help", v | WS_TABSTOP, 208, 134, 50, 14),
  };
  return t;
}

// The template of one of the dialogs: the caller's, when asked for, else
// our own. Empty (with the error) when the caller's cannot be had.
std::vector<BYTE> DialogBytes(const PRINTDLGA &pd, bool setup, DWORD &error) {
  // The same steps serve both dialogs; only the flags and the block's fields differ. A handle wins
  // when the flags for handle and name are both set.
  const DWORD byHandle = setup ? PD_ENABLESETUPTEMPLATEHANDLE : PD_ENABLEPRINTTEMPLATEHANDLE;
  const DWORD byName = setup ? PD_ENABLESETUPTEMPLATE : PD_ENABLEPRINTTEMPLATE;
  if (!(pd.Flags & (byHandle | byName))) return WriteDialogTemplate(setup ? StandardSetupTemplate() : StandardPrintTemplate());
  std::optional<DialogTemplate> caller;
  if (pd.Flags & byHandle) {
    HGLOBAL handle = setup ? pd.hSetupTemplate : pd.hPrintTemplate;
    const void *bytes = handle ? GlobalLock(handle) : nullptr;
    if (!bytes) return error = CDERR_NOTEMPLATE, std::vector<BYTE>();
    // The block stays locked while its bytes are read. Its size goes along as the limit for the
    // reader.
    caller = CallerTemplate(nullptr, nullptr, bytes, GlobalSize(handle), error);
    GlobalUnlock(handle);
  } else {
    caller = CallerTemplate(pd.hInstance, setup ? pd.lpSetupTemplateName : pd.lpPrintTemplateName, nullptr, 0, error);
  }
  // A caller's template is written out anew from its parsed form, so both dialogs start from bytes
  // made by the same writer.
  return caller ? WriteDialogTemplate(*caller) : std::vector<BYTE>();
}

}  // namespace

// Returns TRUE only for OK. Cancel gives a plain FALSE, while failures go through
// CommonDialogFails with their code. The block must not be null, as it is read at once.
BOOL RunPrintDialog(PRINTDLGA *pd) {
  // Both hooks are checked whichever dialog is to open, since the Print dialog can open the setup
  // dialog later.
  if (((pd->Flags & PD_ENABLEPRINTHOOK) && !pd->lpfnPrintHook) ||
      ((pd->Flags & PD_ENABLESETUPHOOK) && !pd->lpfnSetupHook))
    return CommonDialogFails(CDERR_NOHOOK);
  if (IsNonInteractiveMode()) {
    LogNonInteractive(std::string((pd->Flags & PD_PRINTSETUP) ? "Print Setup" : "Print") +
                      ": the print dialog answered Cancel");
    return FALSE;
  }
  PrintRun run;
  run.pd = pd;
  DWORD error = 0;
  // Both templates are made even if only one dialog is shown, so a bad setup template fails the
  // call now and not when the Setup button is pressed. The bytes must outlive the modal call
  // below.
  std::vector<BYTE> print = DialogBytes(*pd, false, error);
  run.setupTemplate = DialogBytes(*pd, true, error);
  if (error) return CommonDialogFails(error);
  if (!StartingPrinter(run)) return CommonDialogFails(PDERR_NODEFAULTPRN);
  const bool setupOnly = (pd->Flags & PD_PRINTSETUP) != 0;
  const INT_PTR result =
      DialogBoxIndirectParamA(pd->hInstance, setupOnly ? run.setupTemplate.data() : print.data(), pd->hwndOwner,
                              setupOnly ? SetupDialogProc : PrintDialogProc, reinterpret_cast<LPARAM>(&run));
  // Tested before the result: a failed hand-back ends the dialog with IDABORT, and its own code
  // would otherwise be lost. A result of -1 means the dialog could not be created.
  if (run.error) return CommonDialogFails(run.error);
  if (result == -1) return CommonDialogFails(CDERR_DIALOGFAILURE);
  return result == IDOK;
}
