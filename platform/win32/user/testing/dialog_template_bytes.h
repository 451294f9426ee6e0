// Dialog templates written in tests as the resource compiler writes them: a
// header with the dialog font, then each item on a 4-byte boundary with its
// class as an ordinal. Test-only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/win32/user/dialog/dialog.h"
#include "platform/win32/user/window.h"

// A template in memory, items added in tab order.
class TemplateBytes {
 public:
  TemplateBytes(DWORD style, short x, short y, short cx, short cy, const std::string &caption) {
    DWord(style | DS_SETFONT);
    DWord(0);
    Word(0);  // the item count, set as items are added
    for (short v : {x, y, cx, cy}) Word(static_cast<uint16_t>(v));
    Word(0);  // no menu
    Word(0);  // the dialog class
    String(caption);
    Word(8);
    String("MS Sans Serif");
  }
  TemplateBytes &Item(DWORD style, short x, short y, short cx, short cy, WORD id, WORD classOrdinal,
                      const std::string &caption) {
    while (bytes_.size() % 4) bytes_.push_back(0);
    DWord(style | WS_CHILD | WS_VISIBLE);
    DWord(0);
    for (short v : {x, y, cx, cy}) Word(static_cast<uint16_t>(v));
    Word(id);
    Word(0xFFFF);
    Word(classOrdinal);
    String(caption);
    Word(0);
    ++bytes_[8];
    return *this;
  }
  // An item of a window class named by its text.
  TemplateBytes &NamedItem(DWORD style, short x, short y, short cx, short cy, WORD id, const std::string &className,
                           const std::string &caption) {
    while (bytes_.size() % 4) bytes_.push_back(0);
    DWord(style | WS_CHILD | WS_VISIBLE);
    DWord(0);
    for (short v : {x, y, cx, cy}) Word(static_cast<uint16_t>(v));
    Word(id);
    String(className);
    String(caption);
    Word(0);
    ++bytes_[8];
    return *this;
  }
  const void *data() const { return bytes_.data(); }

 private:
  void Word(uint16_t v) {
    bytes_.push_back(static_cast<uint8_t>(v));
    bytes_.push_back(static_cast<uint8_t>(v >> 8));
  }
  void DWord(uint32_t v) {
    Word(static_cast<uint16_t>(v));
    Word(static_cast<uint16_t>(v >> 16));
  }
  void String(const std::string &s) {
    for (char c : s) Word(static_cast<uint8_t>(c));
    Word(0);
  }
  std::vector<uint8_t> bytes_;
};

// The class ordinals of the standard controls.
constexpr WORD kButtonClass = 0x80, kEditClass = 0x81, kStaticClass = 0x82, kListBoxClass = 0x83,
               kComboBoxClass = 0x85;
