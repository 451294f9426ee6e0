// Printing through a printer DC: CreateDC or CreateIC with an installed
// printer's name gives a DC whose device capabilities are the printer's
// (its resolution, paper and printable area); StartDoc, StartPage, EndPage
// and EndDoc run the job, each page drawn on a raster at the printer's
// resolution and handed to the printer's spool at EndPage (printer_config.h
// says which spool). The escapes the system sends printers are answered here.
#pragma once

#include "platform/win32/gdi/print/devmode.h"

#define ERROR_UNKNOWN_PRINTER_DRIVER 1797L
#define ERROR_INVALID_PRINTER_NAME 1801L

#define SP_ERROR (-1)
#define SP_APPABORT (-2)
#define SP_OUTOFDISK (-4)

#define DT_RASPRINTER 2

// Escapes
#define NEWFRAME 1
#define QUERYESCSUPPORT 8
#define GETPHYSPAGESIZE 12
#define PASSTHROUGH 19
#define GETTECHNOLOGY 20

typedef BOOL(CALLBACK *ABORTPROC)(HDC, int);

int StartDocA(HDC hdc, const DOCINFOA *docInfo);
int StartPage(HDC hdc);
// SP_APPABORT when the abort procedure, called after each page, says stop.
int EndPage(HDC hdc);
int EndDoc(HDC hdc);
int AbortDoc(HDC hdc);
int SetAbortProc(HDC hdc, ABORTPROC proc);
// GETTECHNOLOGY writes the printer's language ("PostScript", "PDF" or
// "Record"), GETPHYSPAGESIZE the sheet in pixels (a POINT), PASSTHROUGH sends
// its bytes (a WORD count, then the bytes) to a PostScript printer verbatim;
// QUERYESCSUPPORT answers which of them a DC takes. 0 for any other.
int Escape(HDC hdc, int escape, int inSize, LPCSTR inData, LPVOID outData);
// ---- ResetDCA ----
// A printer DC takes a new orientation and paper between pages; null with
// ERROR_INVALID_HANDLE for another DC or inside a page.
HDC ResetDCA(HDC hdc, const DEVMODEA *devMode);
