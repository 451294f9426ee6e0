// What the text area, the entry field and the select share beyond the rows
// of every control: the events they fire or forward to the page, a posted
// text read as a value of the control's type, and the lock a linked value
// needs before it changes.
#pragma once

#include <cstdint>
#include <string>

class COrvikPanelObject;
struct CVar;

// Event numbers the three classes fire or forward to the page.
constexpr int32_t kEditEventFocus = 2;
constexpr int32_t kEditEventBlur = 3;
constexpr int32_t kEditEventChange = 34;
constexpr int32_t kEditEventSelect = 35;
constexpr int32_t kEditEventServerLoad = 41;
constexpr int32_t kEditEventDesignLoad = 42;
// The client-side events a page element forwards.
constexpr int32_t kEditPageEventFocus = 83;
constexpr int32_t kEditPageEventBlur = 84;

// The text read as a value of the template's type, a string owning its
// text (a template of no readable type gives the string too).
void EditControlTypedValue(const std::string &text, CVar &out, const CVar &templ);

// Before a linked value changes: its record locked for the edit, else 109
// with the link's text (a change that was not made never looks made).
bool EditControlLockForEdit(COrvikPanelObject &control);
