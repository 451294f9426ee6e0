// The control ids of the file dialog, by the names callers know them by; a
// hook that reaches the dialog's controls includes this.
#pragma once

// The controls of the dialog.
#define chx1 0x0410  // "Open as read-only"
#define pshHelp 0x040E
#define stc2 0x0441  // "Files of type:"
#define stc3 0x0442  // "File name:"
#define stc4 0x0443  // "Look in:"
#define stc32 0x045F  // in a caller's template: where the standard controls go
#define lst1 0x0460
#define lst2 0x0461  // the file view
#define cmb1 0x0470  // the file types
#define cmb2 0x0471  // look in
#define edt1 0x0480  // the file name
#define ctl1 0x04A0  // the tool bar
// The tool bar's command: up one folder.
#define kFileDialogUpOneLevel 0xA001
