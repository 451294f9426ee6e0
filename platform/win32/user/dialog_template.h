// Reading dialog templates as bytes: the DLGTEMPLATE header (style, extended
// style, item count, position and size, menu, class, title, and the font's
// point size and face, which every template carries) and its
// DLGITEMTEMPLATEs, each on a 4-byte boundary, strings in UTF-16. The dialog
// creator and code that merges templates in memory both read through here;
// every field is checked against the template's size before it is read.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/win32/types.h"

// A name field: 0xFFFF and an ordinal, or a NUL-terminated string.
struct DialogTemplateName {
  bool isOrdinal = false;
  WORD ordinal = 0;
  std::u16string text;
  bool operator==(const DialogTemplateName &) const = default;
};

struct DialogTemplateItem {
  DWORD style = 0;
  DWORD exStyle = 0;
  short x = 0, y = 0, cx = 0, cy = 0;
  WORD id = 0;
  DialogTemplateName windowClass;
  DialogTemplateName title;
  std::vector<BYTE> creationData;
  size_t offset = 0;  // of the item's first byte in the template
};

struct DialogTemplate {
  DWORD style = 0;
  DWORD exStyle = 0;
  short x = 0, y = 0, cx = 0, cy = 0;
  DialogTemplateName menu;
  DialogTemplateName windowClass;
  std::u16string title;
  WORD pointSize = 0;
  std::u16string face;
  std::vector<DialogTemplateItem> items;
  size_t headerSize = 0;  // from the start to the first item
  size_t itemsEnd = 0;    // the 4-byte boundary after the last item
};

// nullopt when a field runs past `size` (or a string is not ended inside it).
std::optional<DialogTemplate> ParseDialogTemplate(const void *bytes, size_t size);

// The bytes of a template, as the resource compiler writes them (DS_SETFONT
// is added: every template carries its font). Dialogs that lay themselves
// out in code (the common dialogs) go through this to the dialog creator.
std::vector<BYTE> WriteDialogTemplate(const DialogTemplate &tmpl);
