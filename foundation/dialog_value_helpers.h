// The dialogs' helpers that answer from the floors above the foundation:
// the check of an expression typed into a dialog (through the interpreter's
// quiet evaluation), and the table names and field names that dialogs list
// (through the database layer).
#pragma once

#include <cstdint>
#include <string>

#include "platform/win32/user/user_types.h"

struct CVar;

// Value kinds an expression may be asked to have (the low bits of TagFlags).
constexpr uint32_t kExpectNumeric = 0x01;
constexpr uint32_t kExpectLogical = 0x02;
constexpr uint32_t kExpectCharacter = 0x04;
constexpr uint32_t kExpectDate = 0x08;
constexpr uint32_t kExpectMemo = 0x10;

// The argument of error 163 for the kinds: their names in the order numeric,
// character, logical, memo, date, joined by ", ", the last one also after
// the word "or ".
std::string ExpectedKindNames(uint32_t kinds);

// Evaluates the text as one expression. Refused: a text that does not
// compile or run (its error's message), a value of none of the allowed kinds
// (0: any kind; with `textMemoOnly` a memo must be a text memo field) or,
// without `allowFieldReferences`, a text that names a table field alone
// (error 163).
// With `report` the refusal is shown in the error box. Nothing stays
// pending.
bool ValidateExpressionType(const char *text, uint32_t allowedKinds, bool report, HWND owner, bool textMemoOnly,
                            bool allowFieldReferences);
// Any kind, field references allowed.
bool ValidateExpressionType(const char *text, bool report, HWND owner);
// A logical value, field references allowed.
bool ValidateLogicalExpression(const char *text, bool report, HWND owner);

// Adds the names of the current database's tables to the list box.
void FillTableList(HWND listBox);
// The table of the selected work area (file name alone for a directory
// database); false when the area holds none.
bool GetCurrentTableName(std::string &name);
// The text a dialog shows for a field: its alias, "->" and name, with
// `bracketed` as " (" text ")". `value` receives the field's value.
std::string GetFieldReferenceText(const CVar &fieldRef, bool bracketed, CVar &value);
