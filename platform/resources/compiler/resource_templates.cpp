// Writes the dialog, menu and accelerator templates and splits icon and
// cursor files into their image and group resources, all little-endian.
#include "platform/resources/compiler/resource_templates.h"

#include <cctype>
#include <stdexcept>

namespace {

// Offsets count from the start of the buffer, so alignment is relative to the start of the
// resource being built.
class ByteWriter {
 public:
  void U8(uint8_t v) { bytes_.push_back(v); }
  void U16(uint16_t v) {
    U8(uint8_t(v & 0xFF));
    U8(uint8_t(v >> 8));
  }
  void U32(uint32_t v) {
    U16(uint16_t(v & 0xFFFF));
    U16(uint16_t(v >> 16));
  }
  void Text(const std::u16string &text) {
    for (char16_t unit : text) U16(uint16_t(unit));
    U16(0);
  }
  // An ordinal takes exactly two words and no terminator: 0x80 is written as FF FF 80 00.
  void Name(const TemplateName &name) {
    if (name.isOrdinal) {
      U16(0xFFFF);
      U16(name.ordinal);
    } else {
      Text(name.text);
    }
  }
  void Bytes(const std::vector<uint8_t> &bytes) { bytes_.insert(bytes_.end(), bytes.begin(), bytes.end()); }
  // Pads with zeros and adds nothing when already aligned: 30 bytes become 32, and 32 stay 32.
  void AlignTo4() {
    while (bytes_.size() % 4) U8(0);
  }
  // Moves the buffer out, so this is the last call on a writer.
  std::vector<uint8_t> Take() { return std::move(bytes_); }

 private:
  std::vector<uint8_t> bytes_;
};

// Does no bounds check; the caller must make sure that at + 1 lies inside the file. The uint8_t
// casts stop bytes above 0x7F from being sign-extended where char is signed.
uint16_t Read16(const std::string &file, size_t at) {
  return uint16_t(uint8_t(file[at]) | uint8_t(file[at + 1]) << 8);
}

// The high half is widened before the shift, so a set top bit does not overflow a signed int.
uint32_t Read32(const std::string &file, size_t at) { return Read16(file, at) | uint32_t(Read16(file, at + 2)) << 16; }

}  // namespace

// The order of the names sets the result, 0x80 plus the index: "edit" is at index 1 and gives
// 0x81.
uint16_t StandardControlOrdinal(const std::string &className) {
  static const char *const names[] = {"BUTTON", "EDIT", "STATIC", "LISTBOX", "SCROLLBAR", "COMBOBOX"};
  std::string upper;
  for (char c : className) upper += char(std::toupper(static_cast<unsigned char>(c)));
  for (uint16_t i = 0; i < 6; ++i)
    if (upper == names[i]) return uint16_t(0x80 + i);
  return 0;
}

std::vector<uint8_t> DialogTemplateBytes(const DialogSource &dialog) {
  ByteWriter out;
  // The point size and face are written below in every case. Without this bit a reader would not
  // expect them and would take the font for the start of the first item.
  out.U32(dialog.style | kDialogSetFont);
  out.U32(dialog.exStyle);
  out.U16(uint16_t(dialog.items.size()));
  // The casts keep the bit pattern of negative coordinates: -1 is stored as 0xFFFF.
  for (int16_t v : {dialog.x, dialog.y, dialog.cx, dialog.cy}) out.U16(uint16_t(v));
  out.Name(dialog.menu);
  out.Name(dialog.windowClass);
  out.Text(dialog.title);
  out.U16(dialog.pointSize);
  out.Text(dialog.face);
  for (const DialogItemSource &item : dialog.items) {
    // The texts before an item vary in length, so the padding is worked out here, just before its
    // fixed fields.
    out.AlignTo4();
    out.U32(item.style);
    out.U32(item.exStyle);
    for (int16_t v : {item.x, item.y, item.cx, item.cy}) out.U16(uint16_t(v));
    out.U16(item.id);
    out.Name(item.windowClass);
    out.Name(item.title);
    // The size counts only the bytes that follow, not this word itself; with no creation data it
    // is a lone zero.
    out.U16(uint16_t(item.creationData.size()));
    out.Bytes(item.creationData);
  }
  out.AlignTo4();
  return out.Take();
}

namespace {

constexpr uint16_t kMenuPopup = 0x10;  // MF_POPUP
constexpr uint16_t kMenuEnd = 0x80;    // MF_END
constexpr uint16_t kMenuSeparator = 0x800;  // MF_SEPARATOR: only a separator with an id says so

// Calls itself for popups, so a popup's children come straight after its text. No item count is
// stored; the end flag alone tells a reader where a level stops.
void WriteMenuItems(ByteWriter &out, const std::vector<MenuItemSource> &items) {
  for (size_t i = 0; i < items.size(); ++i) {
    const MenuItemSource &item = items[i];
    // Worked out per level: a popup that is last among its siblings carries the flag itself,
    // although its children are still written after it.
    uint16_t end = i + 1 == items.size() ? kMenuEnd : 0;
    if (item.separator) {
      // The item's own flags are left out. A last separator with id 0 gets 0x80, and one with an
      // id gets 0x880.
      out.U16(uint16_t(end | (item.id ? kMenuSeparator : 0)));
      out.U16(item.id);
      out.Text(u"");
    } else if (item.popup) {
      // A popup has no id word, so its text directly follows the flags.
      out.U16(uint16_t(item.flags | kMenuPopup | end));
      out.Text(item.text);
      WriteMenuItems(out, item.items);
    } else {
      out.U16(uint16_t(item.flags | end));
      out.U16(item.id);
      out.Text(item.text);
    }
  }
}

}  // namespace

std::vector<uint8_t> MenuTemplateBytes(const std::vector<MenuItemSource> &items) {
  ByteWriter out;
  out.U16(0);  // version
  out.U16(0);  // offset of the items after this header
  WriteMenuItems(out, items);
  return out.Take();
}

std::vector<uint8_t> AcceleratorTableBytes(const std::vector<AcceleratorSource> &entries) {
  ByteWriter out;
  for (size_t i = 0; i < entries.size(); ++i) {
    // The table stores no count, so 0x80 on the last entry is what ends it. An empty list gives no
    // bytes.
    out.U16(uint16_t(entries[i].flags | (i + 1 == entries.size() ? 0x80 : 0)));
    out.U16(entries[i].key);
    out.U16(entries[i].command);
    out.U16(0);
  }
  return out.Take();
}

// File: reserved (0), type (1 icon, 2 cursor), count, then 16-byte entries:
// width, height, colour count, reserved (bytes), then planes and bit count
// (icons) or the hot spot (cursors), the image's size and its offset.
IconGroup IconGroupFromFile(const std::string &file, bool cursor, uint16_t firstImageId) {
  const char *kind = cursor ? "cursor" : "icon";
  if (file.size() < 6 || Read16(file, 0) != 0 || Read16(file, 2) != (cursor ? 2 : 1))
    throw std::runtime_error(std::string("not ") + (cursor ? "a cursor" : "an icon") + " file");
  uint16_t count = Read16(file, 4);
  // Two pictures need 6 + 2 * 16 = 38 bytes before any image data.
  if (count == 0 || file.size() < 6 + size_t(count) * 16)
    throw std::runtime_error(std::string("the ") + kind + " file's directory is cut short");
  IconGroup result;
  ByteWriter group;
  group.U16(0);
  group.U16(cursor ? 2 : 1);
  group.U16(count);
  for (uint16_t i = 0; i < count; ++i) {
    size_t entry = 6 + size_t(i) * 16;
    uint32_t size = Read32(file, entry + 8);
    uint32_t offset = Read32(file, entry + 12);
    // At least 40 bytes, the size of a BITMAPINFOHEADER, keeps the header reads below inside the
    // image. The sum is 64-bit because a 32-bit one could wrap: 0xFFFFFFF0 + 40 would become 24
    // and pass.
    if (size < 40 || uint64_t(offset) + size > file.size())
      throw std::runtime_error(std::string("image ") + std::to_string(i + 1) + " of the " + kind +
                               " file lies outside it");
    std::vector<uint8_t> dib(file.begin() + offset, file.begin() + offset + size);
    // Planes and bit count come from the DIB header, since a cursor's directory entry holds the
    // hot spot in those places.
    uint16_t planes = Read16(file, offset + 12);
    uint16_t bitCount = Read16(file, offset + 14);
    uint16_t id = uint16_t(firstImageId + i);
    if (cursor) {
      // The image resource carries the hot spot; the group entry gives the
      // size as words, the height doubled as the DIB has it (image and mask).
      ByteWriter image;
      image.U16(Read16(file, entry + 4));
      image.U16(Read16(file, entry + 6));
      image.Bytes(dib);
      result.images.push_back(image.Take());
      // The DIB header has the width at 4 and the height at 8, so a 32 by 32 cursor with its mask
      // is listed as 32 by 64.
      group.U16(uint16_t(Read32(file, offset + 4)));
      group.U16(uint16_t(Read32(file, offset + 8)));
      group.U16(planes);
      group.U16(bitCount);
      // The listed size includes the 4 hot spot bytes put before the DIB.
      group.U32(size + 4);
    } else {
      result.images.push_back(std::move(dib));
      for (int b = 0; b < 4; ++b) group.U8(uint8_t(file[entry + b]));
      group.U16(planes);
      group.U16(bitCount);
      group.U32(size);
    }
    // The image's number takes the place of the 4-byte file offset, so a group entry has 14 bytes
    // where the file's has 16.
    group.U16(id);
  }
  result.group = group.Take();
  return result;
}
