// The script class "PRINTER": a printer selection with its page settings.
// The object keeps the printer setup as a DEVNAMES and a DEVMODE block in
// global memory and shows its fields as properties; a change is announced
// through the property bag of its script face. The application's instance
// (`_app.printer`) also publishes its printer as the print state's printer
// text and mirrors orientation and page length into the print state, and
// its announcements reach the printer print driver, which subscribes to its
// script face (INotify). The print and print-setup dialogs are the
// program's (program_print_dialogs.h): while none is installed, the dialog
// operations raise error 380.
#pragma once

#include "foundation/object_key.h"
#include "objects/object_path.h"
#include "platform/mfc/supports.h"
#include "reports/design_object.h"
#include "platform/win32/gdi/gdi_types.h"
#include "platform/win32/types.h"
#include "platform/win32/user/user_types.h"

#include <cstdint>
#include <string>
#include <vector>

class CAutoDispatch;
class CPrintDialog;
struct ClassDescriptor;

// Interface 161, in slot order. Each property operation takes the value and
// a set flag and answers the current value.
class IOrvikPrinter {
 public:
  virtual int32_t PrinterSource(int32_t value, int set) = 0;
  virtual const char *PrinterName(const char *value, int set) = 0;
  virtual int32_t Orientation(int32_t value, int set) = 0;
  virtual int32_t Duplex(int32_t value, int set) = 0;
  virtual int32_t PaperSource(int32_t value, int set) = 0;
  virtual int32_t PaperSize(int32_t value, int set) = 0;
  virtual int32_t Resolution(int32_t value, int set) = 0;
  virtual int32_t Copies(int32_t value, int set) = 0;
  virtual int32_t Color(int32_t value, int set) = 0;
  virtual int32_t TrueTypeFonts(int32_t value, int set) = 0;
  // The print-setup dialog; true when the user confirmed it.
  virtual int32_t ChoosePrinter(const char *title) = 0;
  // The inspector's builder of printerName.
  virtual int32_t BuildPrinterName(ISupports *propertyView) = 0;
  virtual const char *HiddenPrinterName(const char *value, int set) = 0;
  virtual const char *DriverName(const char *value, int set) = 0;
  virtual const char *PortName(const char *value, int set) = 0;
  virtual int32_t Pitch(int32_t value, int set) = 0;
  virtual long double PageLength(long double value, int set) = 0;
  // Writes the masked fields into the DEVMODE and resets the DC with it;
  // 1 when the DC was reset.
  virtual int32_t ApplyDeviceModeToDC(HDC dc, uint32_t fieldMask) = 0;
  // Runs the print dialog preset with the setup; the dialog's result (IDOK
  // or IDCANCEL). On OK the dialog's printer and settings become the object's.
  virtual int32_t RunPrintDialog(CPrintDialog *dialog) = 0;
  // The paper's width and height in twips; answers paperSize.
  virtual int32_t GetPaperDimensions(int32_t &width, int32_t &height) = 0;

 protected:
  ~IOrvikPrinter() = default;
};

class COrvikPrinter : public CSupports, public IOrvikPrinter, public CIntKey, public CDesignObject, public IName {
 public:
  // Starts with the default printer's setup, when the profile names one.
  explicit COrvikPrinter(bool isSysPrinter);
  ~COrvikPrinter() override;

  // 161, 62, 197 and 111.
  void *GetInterface(int id) override;
  // A printer goes with its report or the application, never on its own.
  int32_t CanDelete() override { return 0; }

  int32_t PrinterSource(int32_t value, int set) override;
  const char *PrinterName(const char *value, int set) override;
  int32_t Orientation(int32_t value, int set) override;
  int32_t Duplex(int32_t value, int set) override;
  int32_t PaperSource(int32_t value, int set) override;
  int32_t PaperSize(int32_t value, int set) override;
  int32_t Resolution(int32_t value, int set) override;
  int32_t Copies(int32_t value, int set) override;
  int32_t Color(int32_t value, int set) override;
  int32_t TrueTypeFonts(int32_t value, int set) override;
  int32_t ChoosePrinter(const char *title) override;
  int32_t BuildPrinterName(ISupports *propertyView) override;
  const char *HiddenPrinterName(const char *value, int set) override;
  const char *DriverName(const char *value, int set) override;
  const char *PortName(const char *value, int set) override;
  int32_t Pitch(int32_t value, int set) override;
  long double PageLength(long double value, int set) override;
  int32_t ApplyDeviceModeToDC(HDC dc, uint32_t fieldMask) override;
  int32_t RunPrintDialog(CPrintDialog *dialog) override;
  int32_t GetPaperDimensions(int32_t &width, int32_t &height) override;

  // ---- IName ----
  const char *GetObjectName() override { return "printer"; }
  int ListChildren(std::vector<std::string> &, std::vector<ISupports *> &) override { return 0; }

  // The setup blocks (null while none is loaded).
  HGLOBAL DevNames() const { return m_devNames; }
  HGLOBAL DevMode() const { return m_devMode; }
  // The script face, made on first use, with a reference for the caller.
  ISupports *GetScriptObject();

 private:
  // False, after error 238 once initialised, when the value lies outside.
  bool InRange(long double value, long double low, long double high);
  void Announce();
  // Stores and announces a value in range that differs from the field's.
  bool StoreWhenChanged(int32_t &field, int32_t value, int set, int32_t low, int32_t high);
  // The installed printer's default DEVMODE and its DEVNAMES; false after
  // error 266 (not installed) or 107 (no memory).
  bool LoadSetupBlocks(const std::string &device, HGLOBAL &mode, HGLOBAL &names);
  // Frees the blocks held and keeps these.
  void KeepBlocks(HGLOBAL mode, HGLOBAL names);
  // Loads HiddenPrinterName's DEVMODE and DEVNAMES (none for an empty name).
  void LoadPrinterByName();
  void ApplyDevModeToProperties();
  void PublishPrinterText();
  // Hands copies of the setup blocks to the dialog, runs it and on OK takes
  // its blocks over and its settings in; IDOK or IDCANCEL.
  INT_PTR RunWithSetup(CPrintDialog &dialog);
  void FreeBlocks();

  HGLOBAL m_devNames = nullptr;
  HGLOBAL m_devMode = nullptr;
  int32_t m_printerSource = 0;
  std::string m_printerName;
  std::string m_hiddenPrinterName;
  std::string m_driverName;
  std::string m_portName;
  int32_t m_orientation = 0;
  int32_t m_duplex = 0;
  int32_t m_paperSource = 0;
  int32_t m_paperSize = 0;
  int32_t m_resolution = 0;
  int32_t m_copies = 1;
  int32_t m_color = 0;
  int32_t m_trueTypeFonts = 0;
  int32_t m_pitch = 3;
  long double m_pageLength = 66;
  bool m_notify = true;
  CAutoDispatch *m_wrapper = nullptr;  // not counted: the wrapper holds the printer
  bool m_isSysPrinter;
  bool m_initialised = false;
};

const ClassDescriptor &PrinterClass();

// A new printer object's script face, with the caller's reference; the
// printer itself answers interface 161 through it.
ISupports *CreatePrinterObject(bool isSysPrinter);

// The 788-byte DEVNAMES block of the port, driver and device; null when no
// memory is left.
HGLOBAL MakeDevNames(const std::string &driver, const std::string &device, const std::string &port);

// Adds the names of the printer's bins (DC_BINNAMES) or papers
// (DC_PAPERNAMES) to the list box; nothing for other capabilities or
// without a DEVMODE.
void FillPrinterCapabilityList(COrvikPrinter &printer, WORD capability, HWND listBox);
