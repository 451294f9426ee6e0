// The spooler's answers from the installed printers (gdi/print/printer_config).
#include "platform/win32/winspool/printers.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/win32/gdi/print/printer_config.h"
#include "platform/win32/gdi/print/printer_device.h"
#include "platform/win32/kernel/last_error.h"

namespace {

// Answers spooler calls from the printer configuration and keeps just one piece of state, this
// table of open handles with its counter. OpenPrinterA adds a handle, ClosePrinter removes it, and
// the calls that take a handle turn it back into a printer entry through OpenedPrinter.
// Record-returning calls run the same fill code twice, first through a RecordWriter without a
// buffer to learn the size, then through one that writes.
std::map<uintptr_t, std::string> openPrinters;  // handle to the printer's name as installed
uintptr_t lastHandle = 0;

// Cuts text that is too long and ends it with a NUL: with size 8, at most 7 characters are kept.
// size must be at least 1.
void CopyOut(LPSTR out, const std::string &text, DWORD size) {
  std::strncpy(out, text.c_str(), size - 1);
  out[size - 1] = '\0';
}

// The table holds a name, not an entry, so the printer is looked up anew on each call. A name
// FindPrinter doesn't find gives the same ERROR_INVALID_HANDLE as an unknown handle; callers need
// only return their failure value.
std::optional<PrinterEntry> OpenedPrinter(HANDLE printer) {
  auto found = openPrinters.find(reinterpret_cast<uintptr_t>(printer));
  std::optional<PrinterEntry> entry = found == openPrinters.end() ? std::nullopt : FindPrinter(found->second.c_str());
  if (!entry) SetLastError(ERROR_INVALID_HANDLE);
  return entry;
}

// Lays records out at the front of a caller's buffer and their strings (and
// blocks) behind them, as the spooler's functions do; measures only when the
// buffer is too small.
class RecordWriter {
 public:
  // records is a size in bytes, not a count: three records of 24 bytes make the first string start
  // at offset 72.
  RecordWriter(LPBYTE buffer, DWORD size, size_t records) : buffer_(buffer), size_(size), tail_(records) {}
  LPSTR String(const std::string &text) { return static_cast<LPSTR>(Block(text.c_str(), text.size() + 1)); }
  void *Block(const void *data, size_t size) {
    // Rounds up to a multiple of 8, counted from the buffer's start: a tail of 29 becomes 32, and
    // one of 32 stays.
    const size_t at = (tail_ + 7) & ~size_t{7};
    // The tail moves on even when the block doesn't fit or there is no buffer; this is what lets a
    // measuring pass add up the full size.
    tail_ = at + size;
    if (!buffer_ || tail_ > size_) return nullptr;
    std::memcpy(buffer_ + at, data, size);
    return buffer_ + at;
  }
  DWORD needed() const { return static_cast<DWORD>(tail_); }
  LPBYTE buffer() const { return buffer_; }

 private:
  LPBYTE buffer_;
  DWORD size_;
  size_t tail_;
};

// Tells the size a measuring pass found; false (ERROR_INSUFFICIENT_BUFFER)
// when the caller's buffer cannot take it.
bool FitsOrSays(const RecordWriter &measure, LPBYTE buffer, DWORD size, LPDWORD needed) {
  // The size is told on success too, before the buffer is looked at, so a caller may pass a null
  // buffer just to ask.
  if (needed) *needed = measure.needed();
  if (buffer && measure.needed() <= size) return true;
  SetLastError(ERROR_INSUFFICIENT_BUFFER);
  return false;
}

// A record into its slot; a measuring writer (no buffer) writes nothing.
template <class Record>
void Put(RecordWriter &writer, size_t index, const Record &record) {
  // The record argument is built before this runs, so its strings are already behind the records
  // and its pointers are final. Copying bytes asks no alignment of the caller's buffer.
  if (writer.buffer()) std::memcpy(writer.buffer() + index * sizeof(Record), &record, sizeof record);
}

// A printer's ports as the spooler lists them: separated by commas.
std::string PortList(const PrinterEntry &entry) {
  std::string list;
  // The comma goes before each port but the first: ports A and B give "A,B", and no ports give an
  // empty string.
  for (const std::string &port : entry.ports) list += (list.empty() ? "" : ",") + port;
  return list;
}

DWORD Attributes(const PrinterEntry &entry) {
  // The default printer gets 0x40 | 0x4 = 0x44, the others 0x40.
  return PRINTER_ATTRIBUTE_LOCAL | (entry.isDefault ? PRINTER_ATTRIBUTE_DEFAULT : 0);
}

PRINTER_INFO_2A Info2(RecordWriter &writer, const PrinterEntry &entry) {
  // Fields not set below stay null or zero.
  PRINTER_INFO_2A info{};
  const DEVMODEA mode = DefaultDevMode(entry);
  info.pPrinterName = writer.String(entry.name);
  info.pPortName = writer.String(PortList(entry));
  info.pDriverName = writer.String(entry.driver);
  // mode is a local, so the record must point at a copy inside the caller's buffer.
  info.pDevMode = static_cast<DEVMODEA *>(writer.Block(&mode, sizeof mode));
  info.pDatatype = writer.String("RAW");
  info.Attributes = Attributes(entry);
  return info;
}

}  // namespace

BOOL GetDefaultPrinterEntry(LPSTR device, LPSTR driver, LPSTR port, DWORD size) {
  std::optional<PrinterEntry> entry = DefaultPrinter();
  // On failure the three buffers are left untouched.
  if (!entry || entry->driver.empty()) return FALSE;
  CopyOut(device, entry->name, size);
  CopyOut(driver, entry->driver, size);
  // This is the entry's single port, not the comma-separated list that the printer records carry.
  CopyOut(port, entry->port, size);
  return TRUE;
}

BOOL EnumPrintersA(DWORD flags, LPSTR, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed, LPDWORD returned) {
  std::vector<PrinterEntry> printers = InstalledPrinters();
  // The only flag looked at; without it all installed printers are listed.
  if (flags & PRINTER_ENUM_DEFAULT) std::erase_if(printers, [](const PrinterEntry &p) { return !p.isDefault; });
  const size_t recordSize = level == 2 ? sizeof(PRINTER_INFO_2A) : level == 4 ? sizeof(PRINTER_INFO_4A)
                          : level == 5 ? sizeof(PRINTER_INFO_5A) : 0;
  if (!recordSize) {
    SetLastError(ERROR_INVALID_LEVEL);
    return FALSE;
  }
  // One pass measures, a second writes, so that records and strings agree.
  auto emit = [&](RecordWriter &writer) {
    for (size_t i = 0; i < printers.size(); ++i) {
      const PrinterEntry &p = printers[i];
      if (level == 2) {
        Put(writer, i, Info2(writer, p));
      } else if (level == 4) {
        // Braces evaluate left to right, so both passes lay the strings out in the same order.
        Put(writer, i, PRINTER_INFO_4A{writer.String(p.name), writer.String(""), Attributes(p)});
      } else {
        Put(writer, i, PRINTER_INFO_5A{writer.String(p.name), writer.String(PortList(p)), Attributes(p), 15000, 45000});
      }
    }
  };
  RecordWriter measure(nullptr, 0, printers.size() * recordSize);
  emit(measure);
  if (needed) *needed = measure.needed();
  // Stays 0 if the buffer turns out too small; the real count is set only after the records are
  // written.
  if (returned) *returned = 0;
  if (!buffer || measure.needed() > size) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  RecordWriter writer(buffer, size, printers.size() * recordSize);
  emit(writer);
  if (returned) *returned = static_cast<DWORD>(printers.size());
  return TRUE;
}

BOOL OpenPrinterA(LPCSTR printerName, HANDLE *printer, void *) {
  std::optional<PrinterEntry> entry = FindPrinter(printerName);
  if (!entry) {
    SetLastError(ERROR_INVALID_PRINTER_NAME);
    return FALSE;
  }
  // Counting up before use makes the first handle 1, so null is not given out at the start, and a
  // closed handle's number isn't taken by the next open. The name stored is the entry's own, not
  // the caller's spelling.
  openPrinters[++lastHandle] = entry->name;
  *printer = reinterpret_cast<HANDLE>(lastHandle);
  return TRUE;
}

BOOL ClosePrinter(HANDLE printer) {
  // Goes by the table alone, so a handle can be closed even when its printer can no longer be
  // found.
  if (openPrinters.erase(reinterpret_cast<uintptr_t>(printer)) == 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

BOOL GetPrinterA(HANDLE printer, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed) {
  std::optional<PrinterEntry> entry = OpenedPrinter(printer);
  if (!entry) return FALSE;
  if (level != 2) {
    SetLastError(ERROR_INVALID_LEVEL);
    return FALSE;
  }
  RecordWriter measure(nullptr, 0, sizeof(PRINTER_INFO_2A));
  // Called only to move the measuring writer's tail; the record it returns holds null pointers and
  // is dropped.
  Info2(measure, *entry);
  if (!FitsOrSays(measure, buffer, size, needed)) return FALSE;
  RecordWriter writer(buffer, size, sizeof(PRINTER_INFO_2A));
  Put(writer, 0, Info2(writer, *entry));
  return TRUE;
}

BOOL GetPrinterDriverA(HANDLE printer, LPSTR, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed) {
  std::optional<PrinterEntry> entry = OpenedPrinter(printer);
  if (!entry) return FALSE;
  if (level != 2) {
    SetLastError(ERROR_INVALID_LEVEL);
    return FALSE;
  }
  // Shared by both passes, so the measured size matches what is written.
  auto fill = [&](RecordWriter &w) {
    return DRIVER_INFO_2A{0x400, w.String(entry->driver), w.String("Linux x86-64"), w.String(""), w.String(""),
                          w.String("")};
  };
  RecordWriter measure(nullptr, 0, sizeof(DRIVER_INFO_2A));
  fill(measure);
  if (!FitsOrSays(measure, buffer, size, needed)) return FALSE;
  RecordWriter writer(buffer, size, sizeof(DRIVER_INFO_2A));
  Put(writer, 0, fill(writer));
  return TRUE;
}

LONG DocumentPropertiesA(HWND__ *, HANDLE printer, LPSTR, DEVMODEA *output, DEVMODEA *input, DWORD mode) {
  std::optional<PrinterEntry> entry = OpenedPrinter(printer);
  if (!entry) return -1;
  if (mode == 0) return sizeof(DEVMODEA);
  std::shared_ptr<PrinterDevice> device =
      OpenPrinterDevice(entry->name.c_str(), (mode & DM_IN_BUFFER) ? input : nullptr);
  if (!device) return -1;
  if ((mode & DM_OUT_BUFFER) && output) {
    // Starts from the printer's defaults and takes only orientation, paper size and copies from
    // the opened device. The result is complete before output is written.
    DEVMODEA result = DefaultDevMode(*entry);
    result.dmOrientation = device->mode.dmOrientation;
    result.dmPaperSize = device->mode.dmPaperSize;
    result.dmCopies = device->mode.dmCopies;
    *output = result;
  }
  return 1;
}

int DeviceCapabilitiesA(LPCSTR device, LPCSTR, WORD capability, LPSTR output, const DEVMODEA *) {
  std::optional<PrinterEntry> entry = FindPrinter(device);
  if (!entry) {
    SetLastError(ERROR_INVALID_PRINTER_NAME);
    return -1;
  }
  // These counts are returned whether or not output is given, so a caller can ask with null first
  // and then allocate. No buffer size is passed: five paper names need 5 * 64 = 320 bytes.
  const int papers = static_cast<int>(entry->papers.size()), bins = static_cast<int>(entry->bins.size());
  switch (capability) {
    case DC_FIELDS: return DefaultDevMode(*entry).dmFields;
    case DC_PAPERS:
      // Offsets are in bytes because output is an LPSTR; the third paper lands at byte 4.
      for (int i = 0; output && i < papers; ++i) std::memcpy(output + 2 * i, &entry->papers[i], 2);
      return papers;
    case DC_PAPERSIZE:
      for (int i = 0; output && i < papers; ++i) {
        // Relies on PaperOf knowing every id in the entry's paper list.
        const PaperSize *paper = PaperOf(entry->papers[i]);
        const POINT size{paper->width, paper->height};
        std::memcpy(output + sizeof(POINT) * i, &size, sizeof size);
      }
      return papers;
    case DC_PAPERNAMES:
      for (int i = 0; output && i < papers; ++i) {
        std::memset(output + 64 * i, 0, 64);
        // Copying at most 63 characters into the zeroed slot keeps a NUL at the end of a long
        // name.
        std::strncpy(output + 64 * i, PaperOf(entry->papers[i])->name, 63);
      }
      return papers;
    case DC_BINS:
      for (int i = 0; output && i < bins; ++i) {
        // A lone bin is reported as DMBIN_AUTO; three bins are numbered 1, 2, 3. DC_BINNAMES goes
        // through the same list in the same order, so name and number pair up by index.
        const WORD bin = static_cast<WORD>(bins == 1 ? DMBIN_AUTO : i + 1);
        std::memcpy(output + 2 * i, &bin, 2);
      }
      return bins;
    case DC_BINNAMES:
      for (int i = 0; output && i < bins; ++i) {
        std::memset(output + 24 * i, 0, 24);
        std::strncpy(output + 24 * i, entry->bins[i].c_str(), 23);
      }
      return bins;
    case DC_ENUMRESOLUTIONS:
      if (output) {
        // One resolution, the same both ways: 600 dpi gives the pair 600, 600.
        const LONG both[2] = {entry->dpi, entry->dpi};
        std::memcpy(output, both, sizeof both);
      }
      return 1;
    case DC_DUPLEX: return entry->duplex ? 1 : 0;
    case DC_ORIENTATION: return 90;
    case DC_COPIES: return 999;
    case DC_COLORDEVICE: return entry->color ? 1 : 0;
    // An unsupported capability gives 0, unlike the -1 for an unknown printer.
    default: return 0;
  }
}
