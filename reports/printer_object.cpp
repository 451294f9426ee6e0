// The printer object: its properties with their range checks, the loading of
// a named printer's setup blocks, the publishing of the application's
// printer, the paper table and the class "PRINTER".
#include "reports/printer_object.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "foundation/dispatch.h"
#include "foundation/frame_window_handles.h"
#include "foundation/interface_ids.h"
#include "foundation/runtime_error.h"
#include "objects/auto_dispatch.h"
#include "objects/class_descriptor.h"
#include "objects/extern_function.h"
#include "objects/method_arguments.h"
#include "objects/property_ids.h"
#include "objects/property_rows.h"
#include "objects/wrapper_parts.h"
#include "platform/mfc/print_dialog.h"
#include "platform/win32/kernel/global_memory.h"
#include "platform/win32/user/controls/controls.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/window_procedure.h"
#include "platform/win32/winspool/printers.h"
#include "reports/device_references.h"
#include "reports/print_state.h"
#include "reports/printer_print_driver.h"
#include "reports/printer_registry.h"
#include "reports/program_print_dialogs.h"

namespace {

constexpr int kNotEnoughMemory = 107;
constexpr int kOutOfRange = 238;
constexpr int kPrinterObjectNoPrinterAvailable = 266;
// printerSource: the default printer was chosen, or a printer by its name.
constexpr int32_t kPrinterSourceDefault = 1;
constexpr int32_t kPrinterSourceNamed = 2;

// The DEVNAMES block: the four offsets, then the port, driver and device at
// fixed places, each at most 259 bytes and a NUL.
constexpr size_t kDevNamesSize = 788;
// Each text has 260 bytes to itself: the port runs from 8, the driver from 268 and the device from
// 528 to the block's end at 788. Changing one offset means moving those behind it and the size.
constexpr WORD kDriverOffset = 268;
constexpr WORD kDeviceOffset = 528;
constexpr WORD kOutputOffset = 8;
constexpr size_t kNameLimit = 259;

// A block locked for the scope.
template <typename T>
class Locked {
 public:
  // A null handle gives null data, and the destructor then has nothing to unlock; users that may
  // have no block test the handle before they lock it.
  explicit Locked(HGLOBAL block) : m_block(block), m_data(static_cast<T *>(GlobalLock(block))) {}
  ~Locked() {
    if (m_data) GlobalUnlock(m_block);
  }
  T *operator->() const { return m_data; }
  T *get() const { return m_data; }

 private:
  HGLOBAL m_block;
  T *m_data;
};

const char *TextOf(const char *value) { return value ? value : ""; }

// Empty counts as valid here; each setter decides for itself what an empty name means.
bool IsInstalledOrEmpty(const char *name) { return !*name || IsPrinterName(name); }

// A copy of a global block, null for none (or when no memory is left).
HGLOBAL CopyGlobalBlock(HGLOBAL block) {
  if (!block) return nullptr;
  const SIZE_T size = GlobalSize(block);
  HGLOBAL copy = size ? GlobalAlloc(GHND, size) : nullptr;
  if (!copy) return nullptr;
  // Both temporaries live until the end of the statement, so the two blocks stay locked during the
  // copy.
  std::memcpy(Locked<BYTE>(copy).get(), Locked<BYTE>(block).get(), size);
  return copy;
}

}  // namespace

// The block belongs to the caller. GHND fills it with zeros, so the texts can be copied without
// their NUL: at most 259 bytes go into a field of 260, and the last byte stays zero. Longer texts
// are cut there.
HGLOBAL MakeDevNames(const std::string &driver, const std::string &device, const std::string &port) {
  HGLOBAL block = GlobalAlloc(GHND, kDevNamesSize);
  if (!block) return nullptr;
  Locked<BYTE> bytes(block);
  auto *names = reinterpret_cast<DEVNAMES *>(bytes.get());
  names->wDriverOffset = kDriverOffset;
  names->wDeviceOffset = kDeviceOffset;
  names->wOutputOffset = kOutputOffset;
  names->wDefault = 0;
  // A port such as "LPT1" is written as "LPT1:"; a file or network path
  // stays as it is.
  std::string output = port;
  if (!output.empty() && output.back() != ':' && output.find_first_of("\\/") == std::string::npos) output += ':';
  auto put = [&](WORD offset, const std::string &text) {
    std::memcpy(bytes.get() + offset, text.data(), std::min(text.size(), kNameLimit));
  };
  put(kOutputOffset, output);
  put(kDriverOffset, driver);
  put(kDeviceOffset, device);
  return block;
}

// m_initialised becomes true only at the end. Until then InRange refuses a value silently, so odd
// settings of the default printer do not stop the object from being made.
COrvikPrinter::COrvikPrinter(bool isSysPrinter) : m_isSysPrinter(isSysPrinter) {
  char device[MAX_PATH], driver[MAX_PATH], port[MAX_PATH];
  if (GetDefaultPrinterEntry(device, driver, port, MAX_PATH)) {
    // Only the hidden name takes the default printer's name; the visible printerName is not set,
    // which tells a default printer from one chosen by name.
    m_hiddenPrinterName = device;
    m_driverName = driver;
    m_portName = port;
    // The default printer's own settings, taken as they are; a default
    // printer that is not installed has none. A failure leaves the object
    // without a setup.
    HGLOBAL mode = nullptr, names = nullptr;
    try {
      if (IsPrinterName(device) && LoadSetupBlocks(device, mode, names)) {
        KeepBlocks(mode, names);
        ApplyDevModeToProperties();
      }
    } catch (...) {
      FreeBlocks();
    }
  }
  m_initialised = true;
}

COrvikPrinter::~COrvikPrinter() { FreeBlocks(); }

// The handles are cleared after freeing, so a further call, such as the destructor's, finds
// nothing to free twice.
void COrvikPrinter::FreeBlocks() {
  if (m_devNames) GlobalFree(m_devNames);
  if (m_devMode) GlobalFree(m_devMode);
  m_devNames = m_devMode = nullptr;
}

// Each cast gives the address of the matching base part. The result travels as a void pointer, so
// returning this unconverted would give a wrong address for a base that does not stand first in
// the object.
void *COrvikPrinter::GetInterface(int id) {
  switch (id) {
    case IID_IOrvikPrinter:
      return static_cast<IOrvikPrinter *>(this);
    case IID_IKey:
      return static_cast<IKey *>(this);
    case IID_CDesignObject:
      return static_cast<CDesignObject *>(this);
    case IID_IName:
      return static_cast<IName *>(this);
    default:
      return nullptr;
  }
}

// Both ends belong to the range. A value outside it raises error 238 once the object is
// constructed, and the false result tells the setters to leave their field alone.
bool COrvikPrinter::InRange(long double value, long double low, long double high) {
  if (value >= low && value <= high) return true;
  if (m_initialised) RaiseError(kOutOfRange);
  return false;
}

// Stays silent until a script wrapper exists, and also while ChoosePrinter keeps m_notify off.
void COrvikPrinter::Announce() {
  if (m_notify && m_wrapper) m_wrapper->NotifyChanged();
}

// Stored without a range check or an announcement; setting it does not load a printer.
int32_t COrvikPrinter::PrinterSource(int32_t value, int set) {
  if (set) m_printerSource = value;
  return m_printerSource;
}

int32_t COrvikPrinter::Orientation(int32_t value, int set) {
  if (!set) return m_orientation;
  if (!InRange(value, 0, 2)) {
    // Falling back to 0 happens only during construction; later the old orientation stays.
    if (!m_initialised) m_orientation = 0;
    return m_orientation;
  }
  if (value == m_orientation) return m_orientation;
  // The value is 0, 1 or 2 from here on, which keeps the index into the texts below within the
  // array.
  m_orientation = value;
  if (m_isSysPrinter) {
    static const char *const texts[] = {"DEFAULT", "PORTRAIT", "LANDSCAPE"};
    SetPrintOrientationText(texts[value]);
  }
  Announce();
  return m_orientation;
}

// Takes any value and announces each set, even one that changes nothing. The setters that go
// through StoreWhenChanged are quiet in that case.
int32_t COrvikPrinter::Duplex(int32_t value, int set) {
  if (set) {
    m_duplex = value;
    Announce();
  }
  return m_duplex;
}

int32_t COrvikPrinter::PaperSource(int32_t value, int set) {
  if (set && InRange(value, 0, 15)) {
    m_paperSource = value;
    Announce();
  }
  return m_paperSource;
}

int32_t COrvikPrinter::PaperSize(int32_t value, int set) {
  if (set && InRange(value, 0, 68)) {
    m_paperSize = value;
    Announce();
  }
  return m_paperSize;
}

// The field is one of the object's own members, passed by reference. The range is tested before
// the comparison, so a bad value raises its error first; true comes back only after a real change.
bool COrvikPrinter::StoreWhenChanged(int32_t &field, int32_t value, int set, int32_t low, int32_t high) {
  if (!set || !InRange(value, low, high) || value == field) return false;
  field = value;
  Announce();
  return true;
}

int32_t COrvikPrinter::Resolution(int32_t value, int set) {
  StoreWhenChanged(m_resolution, value, set, 0, 4);
  return m_resolution;
}

int32_t COrvikPrinter::Copies(int32_t value, int set) {
  StoreWhenChanged(m_copies, value, set, 1, 32767);
  return m_copies;
}

int32_t COrvikPrinter::Color(int32_t value, int set) {
  // The bounds span the whole int32 range, so no value is refused and only the test for a change
  // remains.
  StoreWhenChanged(m_color, value, set, INT32_MIN, INT32_MAX);
  return m_color;
}

int32_t COrvikPrinter::TrueTypeFonts(int32_t value, int set) {
  StoreWhenChanged(m_trueTypeFonts, value, set, INT32_MIN, INT32_MAX);
  return m_trueTypeFonts;
}

int32_t COrvikPrinter::Pitch(int32_t value, int set) {
  StoreWhenChanged(m_pitch, value, set, 0, 3);
  return m_pitch;
}

long double COrvikPrinter::PageLength(long double value, int set) {
  if (set && InRange(value, 1, 32766) && value != m_pageLength) {
    m_pageLength = value;
    // The property keeps a fraction, while the print state counts whole lines: 60.5 is stored as
    // it is and published as 60.
    if (m_isSysPrinter) SetPrintPageLength(static_cast<int>(std::trunc(value)));
    Announce();
  }
  return m_pageLength;
}

const char *COrvikPrinter::PrinterName(const char *value, int set) {
  if (set) {
    const char *name = TextOf(value);
    if (!IsInstalledOrEmpty(name)) {
      RaiseErrorText(kPrinterObjectNoPrinterAvailable, name);
      return m_printerName.c_str();
    }
    m_printerName = name;
    // LoadPrinterByName works from the hidden name, so it has to be set before the call. An empty
    // name makes that call drop the setup blocks.
    m_hiddenPrinterName = name;
    LoadPrinterByName();
    Announce();
  }
  return m_printerName.c_str();
}

// Changes the name alone: the setup blocks, the driver and the port stay as they were. An empty
// name is replaced by the default printer's name, or stays empty when there is no default printer.
const char *COrvikPrinter::HiddenPrinterName(const char *value, int set) {
  if (set) {
    const char *name = TextOf(value);
    if (!IsInstalledOrEmpty(name)) {
      RaiseErrorText(kPrinterObjectNoPrinterAvailable, name);
      return m_hiddenPrinterName.c_str();
    }
    char device[MAX_PATH], driver[MAX_PATH], port[MAX_PATH];
    if (*name)
      m_hiddenPrinterName = name;
    else
      m_hiddenPrinterName = GetDefaultPrinterEntry(device, driver, port, MAX_PATH) ? device : "";
    Announce();
  }
  return m_hiddenPrinterName.c_str();
}

// Keeps the text as given and does not publish it; the print state gets the driver name only
// through PublishPrinterText.
const char *COrvikPrinter::DriverName(const char *value, int set) {
  if (set) {
    m_driverName = TextOf(value);
    Announce();
  }
  return m_driverName.c_str();
}

const char *COrvikPrinter::PortName(const char *value, int set) {
  if (set) {
    m_portName = TextOf(value);
    Announce();
  }
  return m_portName.c_str();
}

// On success the caller owns both blocks and passes them to KeepBlocks. On failure an error is
// raised and neither block is left allocated. The object's own blocks are not touched in either
// case.
bool COrvikPrinter::LoadSetupBlocks(const std::string &device, HGLOBAL &mode, HGLOBAL &names) {
  HANDLE printer = nullptr;
  if (!OpenPrinterA(device.c_str(), &printer, nullptr)) {
    RaiseErrorText(kPrinterObjectNoPrinterAvailable, device.c_str());
    return false;
  }
  // The first call, without a buffer, only asks for the size, because a driver may keep private
  // data behind the public DEVMODE. The second call fills the block.
  const LONG size = DocumentPropertiesA(nullptr, printer, nullptr, nullptr, nullptr, 0);
  mode = size > 0 ? GlobalAlloc(GHND, static_cast<SIZE_T>(size)) : nullptr;
  if (mode) DocumentPropertiesA(nullptr, printer, nullptr, Locked<DEVMODEA>(mode).get(), nullptr, DM_OUT_BUFFER);
  ClosePrinter(printer);
  // The first port registered for the printer is used; m_portName steps in only when the list is
  // empty.
  const std::vector<std::string> ports = GetPrinterPorts(device.c_str());
  names = mode ? MakeDevNames(m_driverName, device, ports.empty() ? m_portName : ports.front()) : nullptr;
  if (!names) {
    if (mode) GlobalFree(mode);
    mode = nullptr;
    RaiseError(kNotEnoughMemory);
    return false;
  }
  return true;
}

// Takes ownership of both handles and frees the previous ones first, so it must not be given the
// blocks the object already holds. Two nulls leave the object without a setup.
void COrvikPrinter::KeepBlocks(HGLOBAL mode, HGLOBAL names) {
  FreeBlocks();
  m_devMode = mode;
  m_devNames = names;
}

// Moves the object to the printer in the hidden name while keeping the settings made so far: the
// current properties are written into the new printer's block, which is then read back through the
// setters. With an empty name both handles stay null and the old blocks are simply dropped.
void COrvikPrinter::LoadPrinterByName() {
  HGLOBAL mode = nullptr, names = nullptr;
  if (!m_hiddenPrinterName.empty()) {
    if (!LoadSetupBlocks(m_hiddenPrinterName, mode, names)) return;
    Locked<DEVMODEA> dm(mode);
    dm->dmOrientation = static_cast<short>(m_orientation);
    dm->dmDuplex = static_cast<short>(m_duplex);
    dm->dmPaperSize = static_cast<short>(m_paperSize);
    dm->dmDefaultSource = static_cast<short>(m_paperSource);
    dm->dmTTOption = static_cast<short>(m_trueTypeFonts);
    dm->dmColor = static_cast<short>(m_color);
    dm->dmCopies = static_cast<short>(m_copies);
    // Stored with its sign turned, since negative qualities are steps and positive ones are dots
    // per inch: resolution 3 becomes -3, and ApplyDevModeToProperties turns it back into 3.
    dm->dmPrintQuality = static_cast<short>(-m_resolution);
  }
  KeepBlocks(mode, names);
  if (mode) {
    ApplyDevModeToProperties();
    PublishPrinterText();
  }
}

// Brings the properties in line with the blocks held now. It runs after each KeepBlocks that
// brings a new setup: from the constructor, from LoadPrinterByName and from a confirmed dialog.
void COrvikPrinter::ApplyDevModeToProperties() {
  if (m_devMode) {
    // The values are copied out first so that the lock is released before the setters run, since
    // those announce their changes to others.
    short orientation, duplex, paperSize, source, quality, copies, trueType, color;
    {
      Locked<DEVMODEA> dm(m_devMode);
      // Drivers may number their own paper bins far above the 0 to 15 that PaperSource accepts.
      // Such a number is cut to 15 in the block too, so block and property agree: 258 becomes 15.
      dm->dmDefaultSource = std::min<short>(dm->dmDefaultSource, 15);
      orientation = dm->dmOrientation;
      duplex = dm->dmDuplex;
      paperSize = dm->dmPaperSize;
      source = dm->dmDefaultSource;
      quality = dm->dmPrintQuality;
      copies = dm->dmCopies;
      trueType = dm->dmTTOption;
      color = dm->dmColor;
    }
    Orientation(orientation, 1);
    Duplex(duplex, 1);
    PaperSize(paperSize, 1);
    PaperSource(source, 1);
    // A quality of 0 or below is a step and only loses its sign, so -2 gives 2. A positive one,
    // such as 600 dots per inch, has no step of its own and gives 4.
    Resolution(quality <= 0 ? -quality : 4, 1);
    Copies(copies, 1);
    TrueTypeFonts(trueType, 1);
    Color(color, 1);
  }
  if (m_devNames) {
    Locked<char> bytes(m_devNames);
    // The texts are found through the block's own offsets, because a block that comes back from a
    // dialog need not have the fixed layout of MakeDevNames.
    const auto *names = reinterpret_cast<const DEVNAMES *>(bytes.get());
    m_hiddenPrinterName = bytes.get() + names->wDeviceOffset;
    const std::string registered = GetPrinterDriverName(m_hiddenPrinterName.c_str());
    // The registered driver name goes first: LoadSetupBlocks writes m_driverName into the block,
    // and after a change of printer that can still be the previous printer's driver.
    m_driverName = registered.empty() ? std::string(bytes.get() + names->wDriverOffset) : registered;
    m_portName = bytes.get() + names->wOutputOffset;
    PublishPrinterText();
  }
}

// The text names the printer the printer device opens on; a printer device
// that exists moves to the new printer.
void COrvikPrinter::PublishPrinterText() {
  // Only the application's printer speaks for the whole program; other printer objects leave the
  // print state and the printer device alone.
  if (!m_isSysPrinter) return;
  std::string text = m_driverName;
  if (!m_hiddenPrinterName.empty()) text += "," + m_hiddenPrinterName;
  // The text is stored before the device is replaced. For driver "Record" and printer "Test
  // Record" it reads "Record,Test Record"; without a printer name it is the driver name alone.
  SetDefaultPrinterName(text);
  ReplacePrinterDevice(m_driverName.c_str(), m_hiddenPrinterName.c_str());
}

// Writes the chosen properties into the setup block and resets the DC with it. The result is 1
// only when the DC was really reset: a null DC still updates the block but gives 0, and so does an
// object without a block.
int32_t COrvikPrinter::ApplyDeviceModeToDC(HDC dc, uint32_t fieldMask) {
  if (!m_devMode) return 0;
  Locked<DEVMODEA> dm(m_devMode);
  // Bits for settings that have no property here are masked out. What remains also becomes
  // dmFields, so the driver is told to look at just these members.
  const DWORD fields = fieldMask & (DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES | DM_DEFAULTSOURCE | DM_PRINTQUALITY |
                                    DM_COLOR | DM_DUPLEX | DM_TTOPTION);
  if (fields & DM_ORIENTATION) dm->dmOrientation = static_cast<short>(m_orientation);
  if (fields & DM_PAPERSIZE) dm->dmPaperSize = static_cast<short>(m_paperSize);
  if (fields & DM_COPIES) dm->dmCopies = static_cast<short>(m_copies);
  if (fields & DM_DEFAULTSOURCE) dm->dmDefaultSource = static_cast<short>(m_paperSource);
  if (fields & DM_PRINTQUALITY) dm->dmPrintQuality = static_cast<short>(-m_resolution);
  if (fields & DM_COLOR) dm->dmColor = static_cast<short>(m_color);
  if (fields & DM_DUPLEX) dm->dmDuplex = static_cast<short>(m_duplex);
  if (fields & DM_TTOPTION) dm->dmTTOption = static_cast<short>(m_trueTypeFonts);
  // Collating has no property: it lives in the block (the print dialog sets
  // it there) and goes with the copies.
  dm->dmFields = fields & DM_COPIES ? fields | DM_COLLATE : fields;
  return dc && fields && ResetDCA(dc, dm.get()) != nullptr;
}

INT_PTR COrvikPrinter::RunWithSetup(CPrintDialog &dialog) {
  // The dialog may free or replace what it is given: it gets copies, and
  // the object's blocks stay its own until the dialog is confirmed.
  if (dialog.m_pd.hDevMode) GlobalFree(dialog.m_pd.hDevMode);
  if (dialog.m_pd.hDevNames) GlobalFree(dialog.m_pd.hDevNames);
  dialog.m_pd.hDevMode = CopyGlobalBlock(m_devMode);
  dialog.m_pd.hDevNames = CopyGlobalBlock(m_devNames);
  const INT_PTR result = dialog.DoModal();
  // After a cancel the copies stay with the dialog, and neither the blocks nor the properties of
  // the object have changed.
  if (result != IDOK) return result;
  // Taking the handles out of the dialog leaves the object as their only owner; with both holding
  // them, one block could be freed twice.
  HGLOBAL mode = std::exchange(dialog.m_pd.hDevMode, nullptr);
  HGLOBAL names = std::exchange(dialog.m_pd.hDevNames, nullptr);
  KeepBlocks(mode, names);
  ApplyDevModeToProperties();
  return result;
}

// The print-setup dialog owned by the window with the focus (a form's
// control), else the main window. Its choice is announced once, whatever
// happened; a failure on the way drops the half-taken setup.
int32_t COrvikPrinter::ChoosePrinter(const char *title) {
  IProgramPrintDialogs *dialogs = ProgramPrintDialogs();
  if (!dialogs) return 0;
  HWND owner = ::GetFocus();
  if (!owner) owner = GetFrameWindow();
  std::unique_ptr<CPrintDialog> dialog = dialogs->Create(true, 0, owner, title);
  if (!dialog) return 0;
  bool confirmed = false;
  try {
    // The setters would otherwise announce each of the dialog's values on its own.
    m_notify = false;
    confirmed = RunWithSetup(*dialog) == IDOK;
    if (confirmed) {
      // A set option means the default printer: the visible name is emptied, while the hidden name
      // keeps the printer that was really chosen.
      if (dialogs->Option(*dialog)) {
        m_printerName.clear();
        m_printerSource = kPrinterSourceDefault;
      } else {
        // Written directly, not through PrinterName, which would load the printer's setup afresh
        // and replace the blocks the dialog has just returned.
        m_printerName = m_hiddenPrinterName;
        m_printerSource = kPrinterSourceNamed;
      }
      // Moving the device can fail, so it stands inside the try block and a failure here also
      // drops the new setup.
      if (m_isSysPrinter)
        SetPrinterDriverDevicePort(DeviceReference(kPrinterDevice), m_driverName.c_str(), m_hiddenPrinterName.c_str(),
                                   m_portName.c_str());
    }
  } catch (...) {
    FreeBlocks();
    // Announce does nothing while m_notify is off, so the flag has to be set first. The error then
    // goes on to the caller.
    m_notify = true;
    Announce();
    throw;
  }
  m_notify = true;
  Announce();
  return confirmed;
}

// A missing dialog counts as cancelled. Unlike ChoosePrinter, this leaves notification on, so the
// setters announce one by one, and an error passes through without the blocks being dropped.
int32_t COrvikPrinter::RunPrintDialog(CPrintDialog *dialog) {
  if (!dialog) return IDCANCEL;
  const INT_PTR result = RunWithSetup(*dialog);
  if (result == IDOK) {
    m_printerName = m_hiddenPrinterName;
    m_printerSource = kPrinterSourceNamed;
  }
  return static_cast<int32_t>(result);
}

// The inspector's builder: every property the dialog may have changed is
// marked in the view, and the view re-reads them.
int32_t COrvikPrinter::BuildPrinterName(ISupports *propertyView) {
  if (!ChoosePrinter(nullptr)) return 0;
  // The marks are set before the view is notified below, so they are in place when it reads the
  // properties again. A view without one of the two interfaces just misses that step.
  if (auto *properties = GetInterfaceAs<IProperties>(propertyView, IID_IProperties))
    for (uint32_t identifier :
         {kPropIdPrinterName, kPropIdPrinterOrientation, kPropIdPrinterDuplex, kPropIdPrinterPaperSize,
          kPropIdPrinterPaperSource, kPropIdPrinterResolution, kPropIdPrinterCopies, kPropIdPrinterTrueTypeFonts,
          kPropIdPrinterColor, kPropIdPrinterHiddenName, kPropIdPrinterDriverName, kPropIdPrinterPortName,
          kPropIdPrinterPitch, kPropIdPrinterPageLength})
      properties->SetChanged(identifier, 1);
  if (auto *bag = GetInterfaceAs<IBDispatch>(propertyView, IID_IBDispatch)) bag->NotifyChanged();
  return 1;
}

// Gives the size in 1440ths of an inch. Paper size 1 is 8.5 by 11 inches, so 12240 by 15840; paper
// size 9 is 210 by 297 millimetres, so 11905 by 16837 after truncation.
int32_t COrvikPrinter::GetPaperDimensions(int32_t &width, int32_t &height) {
  // Sizes in inches are exact; millimetre sizes are millimetres * 1440 /
  // 25.4, truncated. Each row: inches (1) or millimetres (0), width, height.
  struct Paper {
    bool inches;
    double width, height;
  };
  static const Paper papers[] = {
      {true, 8.5, 11},      {true, 8.5, 11},     {true, 11, 17},       {true, 17, 11},     {true, 8.5, 14},
      {true, 5.5, 8.5},     {true, 7.25, 10.5},  {false, 297, 420},    {false, 210, 297},  {false, 210, 297},
      {false, 148, 210},    {false, 250, 354},   {false, 182, 257},    {true, 8.5, 13},    {false, 215, 275},
      {true, 10, 14},       {true, 11, 17},      {true, 8.5, 11},      {true, 3.875, 8.875}, {true, 4.125, 9.5},
      {true, 4.5, 10.375},  {true, 4.75, 11},    {true, 5, 11.5},      {true, 17, 22},     {true, 22, 34},
      {true, 34, 44},       {false, 110, 220},   {false, 162, 229},    {false, 324, 458},  {false, 229, 324},
      {false, 114, 162},    {false, 114, 229},   {false, 250, 353},    {false, 176, 250},  {false, 176, 125},
      {false, 110, 230},    {true, 3.875, 7.5},  {true, 3.625, 6.5},   {true, 14.875, 11}, {true, 8.5, 12},
      {true, 8.5, 13},
  };
  // The table has 41 rows for the sizes 1 to 41. PaperSize also accepts 0 and 42 to 68; these take
  // the measures of the first row, although the returned number is still the property's own.
  const Paper &paper = m_paperSize >= 1 && m_paperSize <= 41 ? papers[m_paperSize - 1] : papers[0];
  const double scale = paper.inches ? 1440 : 1440 / 25.4;
  width = static_cast<int32_t>(paper.width * scale);
  height = static_cast<int32_t>(paper.height * scale);
  return m_paperSize;
}

void FillPrinterCapabilityList(COrvikPrinter &printer, WORD capability, HWND listBox) {
  // These capabilities return their names in fields of fixed width, 24 bytes for a bin and 64 for
  // a paper. Any other capability gives width 0 and leaves the list box alone.
  const size_t width = capability == DC_BINNAMES ? 24 : capability == DC_PAPERNAMES ? 64 : 0;
  if (!width || !printer.DevMode()) return;
  const std::string device = printer.HiddenPrinterName(nullptr, 0), port = printer.PortName(nullptr, 0);
  Locked<DEVMODEA> dm(printer.DevMode());
  // Without an output buffer the call only counts the names; the second call fills a buffer of
  // that many fields.
  const int count = DeviceCapabilitiesA(device.c_str(), port.c_str(), capability, nullptr, dm.get());
  if (count <= 0) return;
  std::vector<char> names(static_cast<size_t>(count) * width + 1);
  DeviceCapabilitiesA(device.c_str(), port.c_str(), capability, names.data(), dm.get());
  for (int i = 0; i < count; ++i) {
    // A name that fills its field has no NUL at the end, so the whole field is copied first and
    // then cut at the first NUL, if there is one.
    std::string name(names.data() + static_cast<size_t>(i) * width, width);
    name.resize(std::strlen(name.c_str()));
    SendMessageA(listBox, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
  }
}

// ---- The class "PRINTER" ----

namespace {
// The method is a template argument, so each row gets an accessor of its own made for that method.
template <auto Op>
constexpr PropertyDescriptor Row(uint32_t id, const char *name, int32_t type) {
  return PlainPropertyRow(id, name, type, 0, IID_IOrvikPrinter, Accessor<Op>);
}
PropertyDescriptor duplexRow = Row<&IOrvikPrinter::Duplex>(kPropIdPrinterDuplex, "duplex", kPropTypeInteger);
PropertyDescriptor sourceRow =
    Row<&IOrvikPrinter::PrinterSource>(kPropIdPrinterSource, "printerSource", kPropTypeInteger);
PropertyDescriptor orientationRow =
    Row<&IOrvikPrinter::Orientation>(kPropIdPrinterOrientation, "orientation", kPropTypeInteger);
PropertyDescriptor nameRow = Row<&IOrvikPrinter::PrinterName>(kPropIdPrinterName, "printerName", kPropTypeText);
PropertyDescriptor hiddenNameRow =
    Row<&IOrvikPrinter::HiddenPrinterName>(kPropIdPrinterHiddenName, "HiddenPrinterName", kPropTypeText);
PropertyDescriptor driverRow = Row<&IOrvikPrinter::DriverName>(kPropIdPrinterDriverName, "driverName", kPropTypeText);
PropertyDescriptor portRow = Row<&IOrvikPrinter::PortName>(kPropIdPrinterPortName, "portName", kPropTypeText);
PropertyDescriptor paperSourceRow =
    Row<&IOrvikPrinter::PaperSource>(kPropIdPrinterPaperSource, "paperSource", kPropTypeInteger);
PropertyDescriptor paperSizeRow =
    Row<&IOrvikPrinter::PaperSize>(kPropIdPrinterPaperSize, "paperSize", kPropTypeInteger);
PropertyDescriptor resolutionRow =
    Row<&IOrvikPrinter::Resolution>(kPropIdPrinterResolution, "resolution", kPropTypeInteger);
PropertyDescriptor copiesRow = Row<&IOrvikPrinter::Copies>(kPropIdPrinterCopies, "copies", kPropTypeInteger);
PropertyDescriptor colorRow = Row<&IOrvikPrinter::Color>(kPropIdPrinterColor, "color", kPropTypeInteger);
PropertyDescriptor trueTypeRow =
    Row<&IOrvikPrinter::TrueTypeFonts>(kPropIdPrinterTrueTypeFonts, "trueTypeFonts", kPropTypeInteger);
PropertyDescriptor pitchRow = Row<&IOrvikPrinter::Pitch>(kPropIdPrinterPitch, "pitch", kPropTypeInteger);
PropertyDescriptor pageLengthRow =
    Row<&IOrvikPrinter::PageLength>(kPropIdPrinterPageLength, "pageLength", kPropTypeNumber);
// A null pointer ends the list, so new rows go in front of it.
PropertyDescriptor *const printerProperties[] = {
    &ClassNameRow,  &duplexRow,      &sourceRow,     &orientationRow, &nameRow,  &hiddenNameRow,
    &driverRow,     &portRow,        &paperSourceRow, &paperSizeRow,  &resolutionRow, &copiesRow,
    &colorRow,      &trueTypeRow,    &pitchRow,      &pageLengthRow, nullptr};

// choosePrinter([title]): the title must be a string.
int32_t ChoosePrinterMethod(IOrvikPrinter &printer, const CMethodArguments &arguments) {
  std::string title;
  if (!arguments.OptionalText(title)) return 0;
  // Without an argument the title is null and not an empty text, the same as in the call from
  // BuildPrinterName.
  return printer.ChoosePrinter(arguments.Count() ? title.c_str() : nullptr);
}
constexpr int32_t logicalResult[] = {kTypeLogical};
constexpr NativeSignature chooseSignature = {1 | kSignatureVarArgs, logicalResult};
MethodDescriptor printerMethods[] = {
    {-1, "choosePrinter", IID_IOrvikPrinter, VarArgsMethod<IOrvikPrinter, int32_t, &ChoosePrinterMethod>(),
     &chooseSignature},
    {0, nullptr, 0, nullptr, nullptr},
};
constexpr int32_t noEvents[] = {kEndOfEvents};
const ClassDescriptor printerClass = {"PRINTER", printerProperties, printerMethods, noEvents};
}  // namespace

const ClassDescriptor &PrinterClass() { return printerClass; }

ISupports *COrvikPrinter::GetScriptObject() {
  // Being static, the map is shared by the wrappers of all printer objects.
  static CDispatchMap *classMap = nullptr;
  return WrapperOf(this, m_wrapper, printerClass, classMap);
}

// The caller receives a reference and has to release it when done.
ISupports *CreatePrinterObject(bool isSysPrinter) {
  auto *printer = new COrvikPrinter(isSysPrinter);
  return HandOverToFace(*printer, printer->GetScriptObject());
}
