// The bounds-checked reader of dialog templates.
#include "platform/win32/user/dialog_template.h"

namespace {

// A forward-only cursor over bytes it does not own. A read that would pass the end returns false,
// possibly after consuming part of the field, so callers give up at the first failure instead of
// retrying.
class Reader {
 public:
  Reader(const BYTE *bytes, size_t size) : bytes_(bytes), size_(size) {}

  bool Word(WORD &value) {
    if (at_ + 2 > size_) return false;
    // Built byte by byte, low byte first, so the source needs no alignment: 0x34 0x12 reads as
    // 0x1234.
    value = WORD(bytes_[at_] | bytes_[at_ + 1] << 8);
    at_ += 2;
    return true;
  }
  bool Dword(DWORD &value) {
    WORD low, high;
    if (!Word(low) || !Word(high)) return false;
    value = low | DWORD(high) << 16;
    return true;
  }
  bool Short(short &value) {
    WORD word;
    if (!Word(word)) return false;
    value = static_cast<short>(word);
    return true;
  }
  // Appends up to the terminating zero, which is consumed but not stored; running out of bytes
  // first is a failure.
  bool Text(std::u16string &text) {
    for (WORD unit; Word(unit);) {
      if (unit == 0) return true;
      text += char16_t(unit);
    }
    return false;
  }
  bool Name(DialogTemplateName &name) {
    // The marker is only peeked at, because any other word is already the string's first unit, and
    // a lone zero word is an empty name.
    if (at_ + 2 <= size_ && bytes_[at_] == 0xFF && bytes_[at_ + 1] == 0xFF) {
      at_ += 2;
      name.isOrdinal = true;
      return Word(name.ordinal);
    }
    return Text(name.text);
  }
  bool Bytes(size_t count, std::vector<BYTE> &out) {
    // Comparing with the remainder avoids overflow in at_ + count; the first test keeps the
    // subtraction from wrapping when AlignTo4 has moved past the end.
    if (at_ > size_ || count > size_ - at_) return false;
    out.assign(bytes_ + at_, bytes_ + at_ + count);
    at_ += count;
    return true;
  }
  // Rounds up relative to the template's start: 30 becomes 32 and 32 stays. It does not check the
  // size; the next read does.
  void AlignTo4() { at_ = (at_ + 3) & ~size_t(3); }
  size_t at() const { return at_; }

 private:
  const BYTE *bytes_;
  size_t size_;
  size_t at_ = 0;
};

}  // namespace

std::optional<DialogTemplate> ParseDialogTemplate(const void *bytes, size_t size) {
  if (!bytes) return std::nullopt;
  Reader in(static_cast<const BYTE *>(bytes), size);
  DialogTemplate t;
  WORD count;
  // The reads run in the order the fields lie in the template, and || stops at the first failure,
  // so reordering them would misread everything after.
  if (!in.Dword(t.style) || !in.Dword(t.exStyle) || !in.Word(count) || !in.Short(t.x) || !in.Short(t.y) ||
      !in.Short(t.cx) || !in.Short(t.cy) || !in.Name(t.menu) || !in.Name(t.windowClass) || !in.Text(t.title) ||
      !in.Word(t.pointSize) || !in.Text(t.face))
    return std::nullopt;
  in.AlignTo4();
  t.headerSize = in.at();
  for (WORD i = 0; i < count; ++i) {
    DialogTemplateItem item;
    // Taken after the alignment, so it is the item's true first byte; for the first item it equals
    // headerSize.
    item.offset = in.at();
    WORD extra;
    if (!in.Dword(item.style) || !in.Dword(item.exStyle) || !in.Short(item.x) || !in.Short(item.y) ||
        !in.Short(item.cx) || !in.Short(item.cy) || !in.Word(item.id) || !in.Name(item.windowClass) ||
        !in.Name(item.title) || !in.Word(extra) || !in.Bytes(extra, item.creationData))
      return std::nullopt;
    in.AlignTo4();
    t.items.push_back(std::move(item));
  }
  t.itemsEnd = in.at();
  return t;
}

namespace {

// The counterpart of Reader: fields appended in the same order and encoding read back as the same
// values.
class TemplateWriter {
 public:
  void Word(WORD value) {
    bytes_.push_back(static_cast<BYTE>(value));
    bytes_.push_back(static_cast<BYTE>(value >> 8));
  }
  void Dword(DWORD value) {
    Word(static_cast<WORD>(value));
    Word(static_cast<WORD>(value >> 16));
  }
  void Text(const std::u16string &text) {
    for (char16_t unit : text) Word(static_cast<WORD>(unit));
    Word(0);
  }
  void Name(const DialogTemplateName &name) {
    if (!name.isOrdinal) return Text(name.text);
    Word(0xFFFF);
    Word(name.ordinal);
  }
  void AlignTo4() {
    while (bytes_.size() % 4) bytes_.push_back(0);
  }
  std::vector<BYTE> &bytes() { return bytes_; }

 private:
  std::vector<BYTE> bytes_;
};

}  // namespace

// offset, headerSize and itemsEnd are not written; they describe parsed bytes, and
// ParseDialogTemplate works them out anew.
std::vector<BYTE> WriteDialogTemplate(const DialogTemplate &tmpl) {
  // The point size and face are written unconditionally below, so the style has to announce them.
  constexpr DWORD kSetFont = 0x40;
  TemplateWriter out;
  out.Dword(tmpl.style | kSetFont);
  out.Dword(tmpl.exStyle);
  out.Word(static_cast<WORD>(tmpl.items.size()));
  for (short v : {tmpl.x, tmpl.y, tmpl.cx, tmpl.cy}) out.Word(static_cast<WORD>(v));
  out.Name(tmpl.menu);
  out.Name(tmpl.windowClass);
  out.Text(tmpl.title);
  out.Word(tmpl.pointSize);
  out.Text(tmpl.face);
  for (const DialogTemplateItem &item : tmpl.items) {
    // Aligning before each item pads the header as well as the previous item's creation data,
    // which can have any length.
    out.AlignTo4();
    out.Dword(item.style);
    out.Dword(item.exStyle);
    for (short v : {item.x, item.y, item.cx, item.cy}) out.Word(static_cast<WORD>(v));
    out.Word(item.id);
    out.Name(item.windowClass);
    out.Name(item.title);
    out.Word(static_cast<WORD>(item.creationData.size()));
    out.bytes().insert(out.bytes().end(), item.creationData.begin(), item.creationData.end());
  }
  // Pads after the last item, so the total length matches the itemsEnd a parse reports.
  out.AlignTo4();
  return std::move(out.bytes());
}
