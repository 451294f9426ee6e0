// The listing of a key-map image, the way velmo-keymap --dump prints it. The
// image is first loaded by the engine itself, so an image it would refuse is
// reported with the engine's own load result.
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <strings.h>

#include "ide/editor/kernel/key_macro_engine.h"
#include "ide/editor/kernel/keymap_compiler.h"
#include "ide/editor/kernel/keymap_image.h"

namespace edit_kernel {
namespace {

using macro_engine::HostContext;
using macro_engine::KeyMacroEngine;
using macro_engine::KeyMacroHostOps;
using macro_engine::kKeyMacroEngineVersion;
using macro_engine::kKeyMapLoaded;
using macro_engine::kKeyMapOldVersion;
using macro_engine::kKeyMapOutOfMemory;

// Host callbacks for an engine that is made only to load the image. Memory comes from the C heap,
// so ListingFree must be given blocks from these two allocators.
void *ListingAllocate(uint32_t size) { return std::malloc(size); }
void *ListingReallocate(uint32_t size, void *block) { return std::realloc(block, size); }
void ListingFree(void *block) { std::free(block); }
int ListingCompare(const char *a, const char *b) { return strcasecmp(a, b); }
bool ListingRunBinding(bool, uintptr_t, uint32_t, HostContext *) { return true; }

// Read position over a borrowed image; at runs from 0 up to the image's size.
struct ImageStream {
  const std::vector<uint8_t> *image;
  size_t at;
};

// Returns fewer than count bytes when less is left, and 0 at the end: with a 30-byte image and at
// = 22, a request for 18 returns 8.
uint32_t ReadListingStream(uint32_t count, void *buffer, void *context) {
  auto *stream = static_cast<ImageStream *>(context);
  size_t left = stream->image->size() - stream->at;
  size_t n = count < left ? count : left;
  if (n) std::memcpy(buffer, stream->image->data() + stream->at, n);
  stream->at += n;
  return static_cast<uint32_t>(n);
}

// Follows the image's offsets without range checks, so the image must first have passed the
// engine's load, as in ListKeyMapImage.
class Lister {
 public:
  explicit Lister(const std::vector<uint8_t> &image) : image_(image) {}

  // Sets codeArea_ before calling ListTable and Code, which both depend on it. The text gathers in
  // out_, so a Lister is good for one call.
  std::string List() {
    uint16_t version = Word(kImageVersion);
    size_t header = version >= 3 ? kKeyMapHeaderV3 : kKeyMapHeaderV2;
    codeArea_ = Word(kImageCodeArea);
    out_ << "key-map image: " << Word(kImageSize) << " bytes, version " << version << ", header " << header
         << " bytes\n";
    uint16_t maps = Word(kImageMapCount);
    for (uint16_t i = 0; i < maps; ++i) {
      // Map offsets count from the directory, which follows the header: with a header of 22, an
      // offset of 8 puts the area at 30.
      size_t area = header + Word(header + 4u * i + 2);
      size_t cursor = area;
      out_ << "keymap " << Name(Word(header + 4u * i)) << "\n";
      ListTable(area, cursor, 1);
    }
    // In version 2 the bytes at 18 already belong to the directory, so the macro fields may be
    // read only from version 3 on.
    if (version >= 3) {
      size_t table = Word(kImageMacroTable);
      for (uint16_t i = 0; i < Word(kImageMacroCount); ++i)
        out_ << "macro " << Name(Word(table + 4u * i)) << ": " << Code(codeArea_ + Word(table + 4u * i + 2)) << "\n";
    }
    size_t keys = Word(kImageCommandKeys);
    for (uint16_t i = 0; i < Word(kImageCommandKeyCount); ++i) {
      size_t at = keys + kKeyMapCommandKeySize * i;
      uint32_t second = Long(at + 6);
      out_ << "command " << Name(Word(at)) << ": " << KeyCodeText(Long(at + 2));
      if (second) out_ << " " << KeyCodeText(second);
      out_ << "\n";
    }
    return out_.str();
  }

 private:
  uint16_t Word(size_t at) const { return ReadImageWord(image_.data() + at); }
  uint32_t Long(size_t at) const { return ReadImageLong(image_.data() + at); }
  std::string Name(uint16_t index) const {
    size_t table = Word(kImageNameTable);
    uint16_t offset = Word(table + 2u * index);
    return offset ? reinterpret_cast<const char *>(image_.data() + table + offset) : "(no name)";
  }

  // Table headers lie in depth-first order, so one cursor shared by all levels finds them: if
  // prefix A holds prefix C, and B follows A, the headers are read as map, A, C, B. Entry offsets
  // count from area at every depth.
  void ListTable(size_t area, size_t &cursor, int depth) {
    size_t entries = area + Word(cursor);
    uint16_t count = Word(cursor + 2);
    cursor += 4;
    for (uint16_t e = 0; e < count; ++e) {
      size_t entry = entries + kKeyMapEntrySize * e;
      uint32_t key = Long(entry);
      size_t code = codeArea_ + Word(entry + 4);
      out_ << std::string(2 * depth, ' ') << KeyCodeText(key) << " (0x" << std::hex << key << std::dec << ")";
      if (image_[code] == kKeyMapPrefixCode) {
        out_ << ": prefix\n";
        ListTable(area, cursor, depth + 1);
      } else {
        out_ << ": " << Code(code) << "\n";
      }
    }
  }

  // Byte code in the order it is stored; jumps name their target's offset.
  std::string Code(size_t pc) const {
    std::ostringstream text;
    const char *separator = "";
    for (;;) {
      // As a signed byte, codes from 0x80 up turn negative and reach the last branch, which ends
      // the listing.
      auto op = static_cast<int8_t>(image_[pc]);
      text << separator;
      separator = " ";
      if (op == kMacroCall) {
        text << Name(Word(pc + 1));
        pc += 3;
      } else if (op >= kMacroPushSmall && op < kMacroPushInt) {
        text << "push " << op - kMacroPushSmall;
        ++pc;
      } else if (op == kMacroPushInt) {
        text << "push " << static_cast<int32_t>(Long(pc + 1));
        pc += 5;
      } else if (op == kMacroPushText) {
        const char *t = reinterpret_cast<const char *>(image_.data() + pc + 1);
        text << "push \"" << t << "\"";
        // Skips the opcode, the text and its NUL: 5 bytes for "abc".
        pc += 2 + std::strlen(t);
      } else if (op == kMacroDrop) {
        text << "drop";
        ++pc;
      } else if (op == kMacroNop) {
        text << "nop";
        ++pc;
      } else if (op == kMacroJump || op == kMacroJumpIfNot || op == kMacroJumpIf) {
        // The jump counts from its own operand at pc + 1, and the result is made relative to the
        // code area: pc 110, offset 6 and code area 100 give @17.
        long target = static_cast<long>(pc) + 1 + static_cast<int16_t>(Word(pc + 1)) - static_cast<long>(codeArea_);
        text << (op == kMacroJump ? "jump " : op == kMacroJumpIfNot ? "jump-unless " : "jump-if ") << "@" << target;
        if (op == kMacroJump) break;
        pc += 3;
      } else {
        text << "end";
        break;
      }
    }
    return text.str();
  }

  const std::vector<uint8_t> &image_;
  size_t codeArea_ = 0;
  std::ostringstream out_;
};

}  // namespace

std::string ListKeyMapImage(const std::vector<uint8_t> &image) {
  static const KeyMacroHostOps host{ListingAllocate, ListingReallocate, ListingFree, ListingCompare,
                                    ListingRunBinding, nullptr};
  KeyMacroEngine *engine = INITKBDMAC(nullptr, &host, kKeyMacroEngineVersion);
  ImageStream stream{&image, 0};
  int result = engine->LoadKeyMapFromStream(&stream, ReadListingStream, engine);
  // Shut down before the result is tested, so that the throwing path does not skip it.
  engine->Shutdown(engine);
  if (result != kKeyMapLoaded)
    throw std::runtime_error(result == kKeyMapOldVersion ? "the image's version is below 2 (load result 3)"
                             : result == kKeyMapOutOfMemory ? "out of memory (load result 1)"
                                                            : "the image is short or points outside itself (load result 2)");
  return Lister(image).List();
}

}  // namespace edit_kernel
