// Saved state and strings of the host: a control's property values written
// into a form file and read back from one (every count and length checked
// against the bytes), form files as blocks with a read position, and the
// host strings that the program creates, all kept until the host ends.
#include "platform/vbx/vbx_host.h"
#include "platform/vbx/vbx_host_state.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// "VBXV", the class's property count, then per property a kind byte and
// its value; arrays as an element count and (element, value) pairs.
constexpr char kSavedValuesMagic[4] = {'V', 'B', 'X', 'V'};
// Turns a control's values into a block of bytes and back, and keeps the form files and strings
// handed out as handles. SaveVbxValues walks the model's properties in order through
// SavedValuesWriter, and LoadVbxValues walks the same order through SavedValuesReader, so the two
// must change together. The kind bytes are part of the saved format. Form files and strings live
// in TheVbxHost(); form file handles are looked up there by LiveFormFile before use, while string
// handles are followed directly.
enum : unsigned char { kSavedScalar = 0, kSavedText = 1, kSavedArray = 2, kSavedTextArray = 3 };

class SavedValuesWriter {
 public:
  void Bytes(const void *data, size_t size) {
    const auto *p = static_cast<const unsigned char *>(data);
    out.insert(out.end(), p, p + size);
  }
  // Written in the machine's own byte order, as the reader expects.
  void Word(uint32_t value) { Bytes(&value, sizeof value); }
  void Scalar(VBXVALUE value) {
    // Widened to 64 bits so that a scalar takes eight bytes whatever the width of VBXVALUE.
    const int64_t wide = value;
    Bytes(&wide, sizeof wide);
  }
  void Text(const std::string &text) {
    Word(static_cast<uint32_t>(text.size()));
    Bytes(text.data(), text.size());
  }
  std::vector<unsigned char> out;
};

// Reads forward through the bytes; a read that does not fit returns false. It holds a reference,
// so the vector must outlive the reader.
class SavedValuesReader {
 public:
  explicit SavedValuesReader(const std::vector<unsigned char> &bytes) : in(bytes) {}
  bool Bytes(void *data, size_t size) {
    // Compares with what is left instead of adding to the position, which could wrap for a huge
    // size; the position never passes the end, so the subtraction cannot go below zero.
    if (size > in.size() - at) return false;
    std::memcpy(data, in.data() + at, size);
    at += size;
    return true;
  }
  bool Word(uint32_t &value) { return Bytes(&value, sizeof value); }
  bool Scalar(VBXVALUE &value) {
    int64_t wide = 0;
    if (!Bytes(&wide, sizeof wide)) return false;
    value = static_cast<VBXVALUE>(wide);
    return true;
  }
  bool Text(std::string &text) {
    uint32_t size = 0;
    // The length is checked before the assignment, so a false length cannot cause a large
    // allocation or a read past the end.
    if (!Word(size) || size > in.size() - at) return false;
    text.assign(reinterpret_cast<const char *>(in.data() + at), size);
    at += size;
    return true;
  }
  bool AtEnd() const { return at == in.size(); }

 private:
  const std::vector<unsigned char> &in;
  size_t at = 0;
};

// The kind follows from the model alone, which lets LoadVbxValues notice a property whose type or
// array flag differs from when it was saved.
unsigned char KindOf(const VBXPROPINFO &info) {
  const bool array = (info.flags & VBX_PROP_ARRAY) != 0;
  if (info.type == VBX_TYPE_TEXT) return array ? kSavedTextArray : kSavedText;
  return array ? kSavedArray : kSavedScalar;
}

bool ReadValue(SavedValuesReader &reader, unsigned char kind, VbxControl::Value &value) {
  switch (kind) {
    case kSavedScalar: return reader.Scalar(value.scalar);
    case kSavedText: return reader.Text(value.text.text);
    case kSavedArray:
    case kSavedTextArray: {
      uint32_t count = 0;
      // Elements run from 0 to kVbxMaxArrayElement, hence one more than the maximum as the largest
      // count.
      if (!reader.Word(count) || count > kVbxMaxArrayElement + 1u) return false;
      for (uint32_t k = 0; k < count; ++k) {
        uint32_t element = 0;
        if (!reader.Word(element) || element > kVbxMaxArrayElement) return false;
        // An element that occurs twice keeps its last value.
        if (kind == kSavedArray ? !reader.Scalar(value.elements[static_cast<int>(element)])
                                : !reader.Text(value.textElements[static_cast<int>(element)].text))
          return false;
      }
      return true;
    }
    default: return false;
  }
}

// Each string has its own heap object, so the handle stays valid when the list grows.
HSZ KeepString(std::string text) {
  auto &strings = TheVbxHost().strings;
  strings.push_back(std::make_unique<VbxString>(VbxString{std::move(text)}));
  return strings.back().get();
}

}  // namespace

// Compares addresses without following the argument, so a null or deleted handle gives null when
// no held file has that address.
VbxFormFile *LiveFormFile(const void *formFile) {
  for (const auto &held : TheVbxHost().formFiles)
    if (held.get() == formFile) return held.get();
  return nullptr;
}

std::vector<unsigned char> SaveVbxValues(const VbxControl &control) {
  // The name and the rectangle come with every creation: a control whose
  // other values are all unset has nothing to keep, and saves no bytes.
  const VBXMODEL &model = *control.cls->model;
  bool anything = false;
  for (int i = 0; i < model.propCount && !anything; ++i) {
    const int standard = model.props[i].standardIndex;
    // Standard properties 0 and 5 to 8 do not count as something to save, but once any other value
    // is set they are written with the rest.
    if (standard == 0 || (standard >= 5 && standard <= 8)) continue;
    const VbxControl::Value &value = control.values[static_cast<size_t>(i)];
    const bool visible = model.props[i].type == VBX_TYPE_LOGICAL && strcasecmp(model.props[i].name, "Visible") == 0;
    // A logical "Visible" starts as -1 (true), so for it 0 is the change worth saving; for other
    // scalars 0 means unset.
    anything = value.scalar != (visible ? -1 : 0) || !value.text.text.empty() || !value.elements.empty() ||
               !value.textElements.empty();
  }
  if (!anything) return {};
  SavedValuesWriter writer;
  writer.Bytes(kSavedValuesMagic, sizeof kSavedValuesMagic);
  // A model with one scalar and one text holding "abc" gives 4 + 4 bytes of header, 1 + 8 for the
  // scalar and 1 + 4 + 3 for the text: 25 bytes.
  writer.Word(model.propCount);
  for (int i = 0; i < model.propCount; ++i) {
    const unsigned char kind = KindOf(model.props[i]);
    const VbxControl::Value &value = control.values[static_cast<size_t>(i)];
    writer.Bytes(&kind, 1);
    switch (kind) {
      case kSavedScalar: writer.Scalar(value.scalar); break;
      case kSavedText: writer.Text(value.text.text); break;
      case kSavedArray:
        writer.Word(static_cast<uint32_t>(value.elements.size()));
        for (const auto &[element, scalar] : value.elements) {
          writer.Word(static_cast<uint32_t>(element));
          writer.Scalar(scalar);
        }
        break;
      default:
        writer.Word(static_cast<uint32_t>(value.textElements.size()));
        for (const auto &[element, text] : value.textElements) {
          writer.Word(static_cast<uint32_t>(element));
          writer.Text(text.text);
        }
        break;
    }
  }
  return std::move(writer.out);
}

// Reads everything into a fresh list and replaces the control's values only at the end, so a
// refused block leaves the control as it was. An empty block, as saved for a control with nothing
// set, is refused at the magic.
bool LoadVbxValues(VbxControl &control, const std::vector<unsigned char> &bytes) {
  SavedValuesReader reader(bytes);
  char magic[4];
  uint32_t count = 0;
  const VBXMODEL &model = *control.cls->model;
  if (!reader.Bytes(magic, sizeof magic) || std::memcmp(magic, kSavedValuesMagic, sizeof magic) != 0 ||
      !reader.Word(count) || count != model.propCount)
    return false;
  std::vector<VbxControl::Value> values(model.propCount);
  for (int i = 0; i < model.propCount; ++i) {
    unsigned char kind = 0;
    if (!reader.Bytes(&kind, 1) || kind != KindOf(model.props[i]) ||
        !ReadValue(reader, kind, values[static_cast<size_t>(i)]))
      return false;
  }
  // Bytes left over after the last property mean the block does not match the model, so it is
  // refused as well.
  if (!reader.AtEnd()) return false;
  control.values = std::move(values);
  return true;
}

HFORMFILE VBXCreateFormFile(int32_t length, const void *data) {
  if (length < 0 || (length > 0 && !data)) return nullptr;
  auto made = std::make_unique<VbxFormFile>();
  const auto *bytes = static_cast<const unsigned char *>(data);
  made->bytes.assign(bytes, bytes + length);
  TheVbxHost().formFiles.push_back(std::move(made));
  return TheVbxHost().formFiles.back().get();
}

// A null or unknown handle matches nothing and is ignored.
void VBXDeleteFormFile(HFORMFILE formFile) {
  std::erase_if(TheVbxHost().formFiles, [&](const auto &held) { return held.get() == formFile; });
}

HFORMFILE VBXSaveProperties(HCTL control) {
  VbxControl *c = LiveVbxControl(control);
  if (!c) return nullptr;
  const std::vector<unsigned char> bytes = SaveVbxValues(*c);
  return VBXCreateFormFile(static_cast<int32_t>(bytes.size()), bytes.data());
}

int32_t VBXGetFormFileLength(HFORMFILE formFile) {
  VbxFormFile *file = LiveFormFile(formFile);
  return file ? static_cast<int32_t>(file->bytes.size()) : 0;
}

int32_t VBXReadFormFile(HFORMFILE formFile, void *buffer, int32_t count) {
  VbxFormFile *file = LiveFormFile(formFile);
  if (!file || !buffer || count <= 0) return 0;
  // The position never exceeds the size, so at the end this is 0: with 10 bytes, position 8 and a
  // count of 5, 2 bytes are read.
  const size_t take = std::min(static_cast<size_t>(count), file->bytes.size() - file->position);
  std::memcpy(buffer, file->bytes.data() + file->position, take);
  file->position += take;
  return static_cast<int32_t>(take);
}

BOOL VBXSeekFormFile(HFORMFILE formFile, int32_t position) {
  VbxFormFile *file = LiveFormFile(formFile);
  // The position just after the last byte is allowed; reading there gives 0 bytes.
  if (!file || position < 0 || static_cast<size_t>(position) > file->bytes.size()) return FALSE;
  file->position = static_cast<size_t>(position);
  return TRUE;
}

HSZ VBXCreateCString(int, LPCSTR text) { return KeepString(text ? text : ""); }

HSZ VBXCreateBasicString(LPCSTR text, int length) {
  if (length < 0 || (length > 0 && !text)) return nullptr;
  // The explicit length keeps NULs inside the text; VBXCreateCString stops at the first one.
  return KeepString(std::string(text ? text : "", static_cast<size_t>(length)));
}

int VBXGetBasicStringLength(HSZ text) { return text ? static_cast<int>(text->text.size()) : 0; }

BOOL VBXGetBasicStringBuf(HSZ text, LPSTR buffer, int size) {
  // Refuses before writing, so the buffer stays untouched: 5 bytes of text need a size of at least
  // 6.
  if (!text || !buffer || size <= 0 || text->text.size() > static_cast<size_t>(size - 1)) return FALSE;
  std::memcpy(buffer, text->text.data(), text->text.size());
  buffer[text->text.size()] = '\0';
  return TRUE;
}

// Every form file and string handle given out so far is dead after this.
void FreeAllVbxFormFilesAndStrings() {
  TheVbxHost().formFiles.clear();
  TheVbxHost().strings.clear();
}
