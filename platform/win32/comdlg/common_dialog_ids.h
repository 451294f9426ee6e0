// The control ids of the common dialogs, by the names callers know them by;
// a hook or a caller's template that reaches the dialogs' controls includes
// this. One set serves every dialog, each using the ids it needs.
#pragma once

#define psh1 0x0400  // the print dialog's Setup button
#define psh2 0x0401
#define pshHelp 0x040E
#define chx1 0x0410  // "Open as read-only"; "Print to file"
#define chx2 0x0411  // "Collate"
#define rad1 0x0420  // all pages; portrait
#define rad2 0x0421  // the selection; landscape
#define rad3 0x0422  // the pages from edt1 to edt2; the default printer (setup)
#define rad4 0x0423  // a specific printer (setup)
#define stc2 0x0441  // "Files of type:"
#define stc3 0x0442  // "File name:"
#define stc4 0x0443  // "Look in:"
#define stc12 0x044B  // the printer's driver and port
#define stc32 0x045F  // in a caller's template: where the standard controls go
#define lst1 0x0460
#define lst2 0x0461  // the file view
#define cmb1 0x0470  // the file types; the setup dialog's printer
#define cmb2 0x0471  // look in; the paper
#define cmb3 0x0472  // the paper source
#define cmb4 0x0473  // the print dialog's printer
#define edt1 0x0480  // the file name; the first page
#define edt2 0x0481  // the last page
#define edt3 0x0482  // the number of copies
#define ctl1 0x04A0  // the file dialog's tool bar
// The file dialog's tool bar command: up one folder.
#define kFileDialogUpOneLevel 0xA001
