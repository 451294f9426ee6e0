// The expression edit control, window class "EXPEXP": a hosting dialog
// builds an expression by message from operators, operands, literals and
// functions; the user moves a caret between the tokens, selects and deletes
// them, edits literal constants in a small edit box over the token, and can
// undo the last change. Dialog templates may hold it, so the start-up
// registers it for the program's instance and the resource library's.
#pragma once

#include "controls/expression_tokens.h"
#include "platform/win32/types.h"
#include "platform/win32/user/user_types.h"

constexpr const char *kExprEditClassName = "EXPEXP";

// The messages a hosting dialog sends.
constexpr UINT kExprInsertToken = 1124;    // lParam: ExprInsertRecord, or null to delete the selection
constexpr UINT kExprDragBegin = 1125;
constexpr UINT kExprDragOver = 1126;       // lParam: the point
constexpr UINT kExprDragEnd = 1127;        // lParam: the point
constexpr UINT kExprParenthesize = 1128;
constexpr UINT kExprCanUndo = 1129;
constexpr UINT kExprUndo = 1130;
constexpr UINT kExprPointInside = 1131;    // lParam: the point
constexpr UINT kExprPlaceholders = 1132;
constexpr UINT kExprCheckArguments = 1133; // lParam: ExprArgumentReport
constexpr UINT kExprSelectionBalanced = 1134;
constexpr UINT kExprReserved = 1135;
constexpr UINT kExprForgetUndo = 1136;

// Notification codes, in WM_COMMAND to the parent.
constexpr WORD kExprViewChanged = 1024;
constexpr WORD kExprContentChanged = 256;
constexpr WORD kExprEditOpened = 512;
constexpr WORD kExprEditClosed = 768;

// The in-place edit's child id.
constexpr int kExprInPlaceEditId = 1;

// Registers the class for the program's instance (which makes the in-place
// edits) and for the resource library's; false when either fails.
bool RegisterExprEditClass();
