// How the common dialogs lay out their own templates in code, and how they
// get the templates callers hand them (a module's dialog resource, or the
// bytes themselves).
#pragma once

#include <optional>
#include <string>

#include "platform/win32/user/dialog_template.h"

// Class ordinals of the standard controls in a template.
constexpr WORD kLayoutButton = 0x80, kLayoutEdit = 0x81, kLayoutStatic = 0x82, kLayoutComboBox = 0x85;

// A dialog in the common dialogs' look: a modal frame with a caption, the
// 8-point sans face, the three-dimensional look.
DialogTemplate LayoutDialog(const std::string &title, short cx, short cy);
// A control (WS_CHILD added; WS_VISIBLE as the caller says).
DialogTemplateItem LayoutItem(WORD classOrdinal, WORD id, const std::string &title, DWORD style, short x, short y,
                              short cx, short cy);
// A text of the program's code page as a template string.
std::u16string LayoutText(const std::string &text);

// A caller's template: `bytes` (at most `size` of them) when given, else the
// module's dialog resource of that name. nullopt with the common dialogs' extended error
// (CDERR_NOHINSTANCE, CDERR_NOTEMPLATE, CDERR_FINDRESFAILURE) in `error`.
std::optional<DialogTemplate> CallerTemplate(HINSTANCE module, LPCSTR name, const void *bytes, size_t size,
                                            DWORD &error);
