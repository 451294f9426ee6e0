// The devices a report renders onto. Every device context a report draws
// into is mapped to twips. The HTML outputs route the page writer: to the
// browser of the request being served, or into a scratch file of page
// chunks that becomes the HTML file when the job closes. Printers and print
// files run a print job on the printer's device context; a print file takes
// the printer's output in place of its port.
#pragma once

#include <cstdint>
#include <string>

#include "platform/mfc/file.h"
#include "platform/win32/gdi/gdi_types.h"
#include "platform/win32/types.h"

class CReport;
class IOrvikPrinter;

// Maps the device context 1440 logical units to the inch.
void SetTwipsMapping(HDC dc);

// The HTML file's head: "<html>", the head with the title (escaped), its
// end.
void WriteHtmlHead(CFile &file, const char *title);
// Turns a scratch file of page chunks (eight header fields, the body texts,
// the end marker) into the HTML file.
void ConvertHtmlFile(CFile &pageStream, CFile &html);

class CPrintDevice {
 public:
  explicit CPrintDevice(CReport *report) : m_report(report) {}
  virtual ~CPrintDevice() = default;
  CPrintDevice(const CPrintDevice &) = delete;
  CPrintDevice &operator=(const CPrintDevice &) = delete;

  virtual bool OpenJob(const char *documentName) = 0;
  virtual bool CloseJob() = 0;
  virtual HDC GetOutputDC() = 0;
  virtual HDC GetInformationDC() = 0;
  virtual bool IsAborted() { return m_error; }
  virtual bool ApplyPrinterSettings() { return true; }
  // False once the device is in error; HTML output starts no device page.
  virtual bool StartDevicePage(IOrvikPrinter *printer);
  virtual bool EndDevicePage();

  // The printer the report's printer object names, or the application's;
  // the default printer's names for a printer object that asks for it.
  bool ResolvePrinter();
  bool HasError() const { return m_error; }
  const std::string &DeviceName() const { return m_deviceName; }
  const std::string &DriverName() const { return m_driverName; }
  const std::string &PortName() const { return m_portName; }
  // The result of the job's last StartDoc, StartPage, EndPage or EndDoc.
  int32_t LastResult() const { return m_lastResult; }

 protected:
  bool IsHtmlOutput() const;

  std::string m_deviceName;
  std::string m_driverName;
  std::string m_portName;
  CReport *m_report;
  bool m_error = true;
  int32_t m_lastResult = 0;
  // The printer object whose settings the pages take.
  IOrvikPrinter *m_printerSettings = nullptr;
};

class CPrinter final : public CPrintDevice {
 public:
  explicit CPrinter(CReport *report) : CPrintDevice(report) {}
  ~CPrinter() override;

  bool OpenJob(const char *documentName) override;
  bool CloseJob() override;
  HDC GetOutputDC() override { return m_outputDC; }
  HDC GetInformationDC() override { return m_informationDC; }
  bool IsAborted() override;
  bool ApplyPrinterSettings() override;
  // The report designer draws into device contexts of its own.
  void LendDCs(HDC output, HDC information);

 private:
  // The output file name trimmed and made a full ".htm" name; 185 for a
  // name that is none.
  std::string HtmlFileName() const;
  // The output file name trimmed and made full with the type's extension;
  // error 185 with the name when it is none a file can have.
  std::string OutputFileName(int fileType) const;
  // The print file's name, trimmed and made a full name; 185 for a name
  // that is none.
  std::string PrintFileName() const;
  // The printer's DCs, the abort procedure and the document; false when
  // any of them fails.
  bool OpenPrinterJob(const std::string &printFile);
  // Writes the HTML file from the scratch file through a safe rewrite.
  void WriteHtmlFile();
  void DropScratchFile();

  HDC m_outputDC = nullptr;
  HDC m_informationDC = nullptr;
  bool m_ownsOutputDC = true;
  bool m_ownsInformationDC = true;
  std::string m_documentName;
  bool m_jobOpen = false;
  CFile m_scratch;
  std::string m_scratchName;
  bool m_scratchOpen = false;
  bool m_cancelDialogShown = false;
  bool m_documentStarted = false;
};
