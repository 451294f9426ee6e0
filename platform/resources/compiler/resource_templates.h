// The binary layouts of the window layer's resources, built from what the
// source reader parsed: dialog templates (DLGTEMPLATE with its
// DLGITEMTEMPLATEs), menu templates, accelerator tables, and the icon and
// cursor groups made from .ico and .cur files. Code elsewhere reads these as
// bytes by offset, so each layout is kept to the byte.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A name field of a template: a 16-bit ordinal (stored as 0xFFFF and the
// number) or a text (stored as a NUL-terminated UTF-16 string; an empty text
// is a lone NUL).
struct TemplateName {
  bool isOrdinal = false;
  uint16_t ordinal = 0;
  std::u16string text;
};

struct DialogItemSource {
  uint32_t style = 0;
  uint32_t exStyle = 0;
  int16_t x = 0, y = 0, cx = 0, cy = 0;
  uint16_t id = 0;
  TemplateName windowClass;
  TemplateName title;
  std::vector<uint8_t> creationData;
};

struct DialogSource {
  uint32_t style = 0;  // DS_SETFONT is always added: every template carries its font
  uint32_t exStyle = 0;
  int16_t x = 0, y = 0, cx = 0, cy = 0;
  TemplateName menu;         // the empty text: no menu
  TemplateName windowClass;  // the empty text: the standard dialog class
  std::u16string title;
  uint16_t pointSize = 0;
  std::u16string face;
  std::vector<DialogItemSource> items;
};

constexpr uint32_t kDialogSetFont = 0x40;  // DS_SETFONT

// The class ordinal of a standard control class name ("BUTTON" 0x80 to
// "COMBOBOX" 0x85, compared without case), or 0 for any other name.
uint16_t StandardControlOrdinal(const std::string &className);

// Header, then each item on a 4-byte boundary; the whole padded to 4 bytes.
std::vector<uint8_t> DialogTemplateBytes(const DialogSource &dialog);

struct MenuItemSource {
  uint16_t flags = 0;  // MF_ state bits (checked, grayed, ...); MF_POPUP and MF_END are added here
  uint16_t id = 0;
  std::u16string text;
  bool popup = false;
  bool separator = false;
  std::vector<MenuItemSource> items;  // of a popup
};

// The menu header (version 0, offset 0), then the items depth first, the last
// item of each level marked MF_END; a separator is an item with no flags, id 0
// and an empty text, or one with MF_SEPARATOR, its id and an empty text.
std::vector<uint8_t> MenuTemplateBytes(const std::vector<MenuItemSource> &items);

struct AcceleratorSource {
  uint16_t flags = 0;  // FVIRTKEY, FNOINVERT, FSHIFT, FCONTROL, FALT
  uint16_t key = 0;
  uint16_t command = 0;
};

// Eight bytes an entry (flags, key, command, padding); the last entry's
// flags carry 0x80.
std::vector<uint8_t> AcceleratorTableBytes(const std::vector<AcceleratorSource> &entries);

// An icon or cursor file split into its resources: one image resource per
// picture (RT_ICON or RT_CURSOR, numbered from firstImageId) and the group
// resource (RT_GROUP_ICON or RT_GROUP_CURSOR) that lists them. A cursor image
// starts with its hot spot (two 16-bit numbers) before the DIB.
struct IconGroup {
  std::vector<uint8_t> group;
  std::vector<std::vector<uint8_t>> images;
};

// Throws std::runtime_error naming what is wrong when the file is not an
// icon (cursor) file or its directory points outside it.
IconGroup IconGroupFromFile(const std::string &file, bool cursor, uint16_t firstImageId);
