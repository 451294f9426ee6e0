// Opening the pinned font set. Each file is checked before its face is first
// used, so a changed package shows up as one clear message instead of hundreds
// of moved pixels. A face is looked up in the pinned table itself, so no
// machine's font configuration (FONTCONFIG_FILE, the user's) is ever read.
#include "platform/win32/gdi/font/font_set.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>

#ifndef VELMORA_FONT_DIR
#define VELMORA_FONT_DIR "/usr/share/fonts/truetype/liberation2"
#endif

namespace {

const FontFile kPinned[] = {
    {FontFamily::Sans, false, false, "LiberationSans-Regular.ttf", 0x1e6833f75a567ecaull, 410712},
    {FontFamily::Sans, true, false, "LiberationSans-Bold.ttf", 0xb67cd52a7e57b39cull, 414456},
    {FontFamily::Sans, false, true, "LiberationSans-Italic.ttf", 0x8f257b8118dd941bull, 415816},
    {FontFamily::Sans, true, true, "LiberationSans-BoldItalic.ttf", 0xdea5c829d25ecce1ull, 408996},
    {FontFamily::Serif, false, false, "LiberationSerif-Regular.ttf", 0x1d2d5415a2bace39ull, 393576},
    {FontFamily::Serif, true, false, "LiberationSerif-Bold.ttf", 0x95eba6ee75757a96ull, 370096},
    {FontFamily::Serif, false, true, "LiberationSerif-Italic.ttf", 0xd35da8b7974e553cull, 375632},
    {FontFamily::Serif, true, true, "LiberationSerif-BoldItalic.ttf", 0x6aceac13bb7f8ba4ull, 376772},
    {FontFamily::Mono, false, false, "LiberationMono-Regular.ttf", 0x7cfba3941b84fafcull, 319508},
    {FontFamily::Mono, true, false, "LiberationMono-Bold.ttf", 0x5d4cbcdb9e29f3f4ull, 307996},
    {FontFamily::Mono, false, true, "LiberationMono-Italic.ttf", 0x0e5e72d3d3b42a16ull, 281536},
    {FontFamily::Mono, true, true, "LiberationMono-BoldItalic.ttf", 0x5573ed998aa28071ull, 284068},
};

// FNV-1a 64 in four lanes, lane i taking the little-endian 8-byte words
// 4k + i (the last word padded with zero bytes), the lanes then folded in
// order into the first: a change anywhere still changes the sum, and the
// four multiplications of a step do not wait on each other.
unsigned long long Fnv1aWords(const unsigned char *bytes, size_t size) {
  constexpr unsigned long long kBasis = 0xcbf29ce484222325ull, kPrime = 0x100000001b3ull;
  static_assert(std::endian::native == std::endian::little, "words are read in place");
  unsigned long long lanes[4] = {kBasis, kBasis, kBasis, kBasis};
  const size_t whole = size / 32 * 32;
  for (size_t at = 0; at < whole; at += 32)
    for (int lane = 0; lane < 4; ++lane) {
      unsigned long long value;
      std::memcpy(&value, bytes + at + 8 * lane, 8);
      lanes[lane] = (lanes[lane] ^ value) * kPrime;
    }
  for (size_t at = whole; at < size; at += 8) {
    unsigned long long value = 0;
    std::memcpy(&value, bytes + at, size - at < 8 ? size - at : 8);
    const size_t lane = at / 8 % 4;
    lanes[lane] = (lanes[lane] ^ value) * kPrime;
  }
  unsigned long long hash = lanes[0];
  for (int lane = 1; lane < 4; ++lane) hash = (hash ^ lanes[lane]) * kPrime;
  return hash;
}

// A font file's bytes, read once into memory of the process's own: checked
// in place and handed to FreeType as the face's memory. Read, not mapped: a
// mapping costs a page-table entry per page and their flush when it goes,
// which on a virtual machine outweighs copying the few hundred kilobytes.
// Empty when the file cannot be opened or read whole.
class FontBytes {
 public:
  FontBytes() = default;
  explicit FontBytes(const std::string &path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    struct stat info {};
    if (fstat(fd, &info) == 0 && info.st_size > 0) {
      const auto size = static_cast<size_t>(info.st_size);
      auto bytes = std::make_unique_for_overwrite<unsigned char[]>(size);
      size_t done = 0;
      while (done < size) {
        const ssize_t got = read(fd, bytes.get() + done, size - done);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        done += static_cast<size_t>(got);
      }
      if (done == size) {
        bytes_ = std::move(bytes);
        size_ = size;
      }
    }
    close(fd);
  }

  const unsigned char *base() const { return bytes_.get(); }
  size_t size() const { return size_; }

 private:
  std::unique_ptr<unsigned char[]> bytes_;
  size_t size_ = 0;
};

// The file of a family, weight and slant: the set is pinned, so the match is
// the one file with exactly those.
const FontFile &PinnedFile(FontFamily family, bool bold, bool italic) {
  for (const FontFile &file : kPinned)
    if (file.family == family && file.bold == bold && file.italic == italic) return file;
  return kPinned[0];
}

// Empty when the file's bytes are the pinned ones.
std::string FileProblem(const std::string &folder, const FontFile &file, const FontBytes &bytes) {
  if (!bytes.base() || static_cast<long>(bytes.size()) != file.size ||
      Fnv1aWords(bytes.base(), bytes.size()) != file.checksum)
    return std::string("the pinned font set differs: ") + folder + "/" + file.name;
  return "";
}

// Faces are opened one by one as text first needs them: a run that draws
// and measures nothing reads no font file, and one that does reads only the
// files of the faces it uses.
struct FontSet {
  std::mutex mutex;
  std::string problem;  // the first file found to differ
  FT_Library library = nullptr;
  FT_Face faces[12] = {};
  bool opened[12] = {};
  FontBytes files[12];  // each face's memory, freed after the faces are done

  ~FontSet() {
    for (FT_Face face : faces)
      if (face) FT_Done_Face(face);
    if (library) FT_Done_FreeType(library);
  }

  static int Slot(FontFamily family, bool bold, bool italic) {
    return static_cast<int>(family) * 4 + (bold ? 1 : 0) + (italic ? 2 : 0);
  }

  // Checks the face's file before its first use and opens it; a file that
  // differs is named on standard error once and gives no face.
  FT_Face Open(FontFamily family, bool bold, bool italic) {
    const FontFile &file = PinnedFile(family, bold, italic);
    FontBytes bytes(FontFolder() + "/" + file.name);
    const std::string differs = FileProblem(FontFolder(), file, bytes);
    if (!differs.empty()) {
      std::fprintf(stderr, "%s\n", differs.c_str());
      if (problem.empty()) problem = differs;
      return nullptr;
    }
    if (!library && FT_Init_FreeType(&library) != 0) return nullptr;
    FT_Face face = nullptr;
    if (FT_New_Memory_Face(library, bytes.base(), static_cast<FT_Long>(bytes.size()), 0, &face) != 0) return nullptr;
    files[Slot(family, bold, italic)] = std::move(bytes);
    return face;
  }
};

FontSet &Set() {
  static FontSet set;
  return set;
}

}  // namespace

const std::string &FontFolder() {
  static const std::string folder = VELMORA_FONT_DIR;
  return folder;
}

std::string PinnedSetProblem(const std::string &folder) {
  for (const FontFile &file : kPinned)
    if (std::string problem = FileProblem(folder, file, FontBytes(folder + "/" + file.name)); !problem.empty())
      return problem;
  return "";
}

std::string FontSetProblem() {
  FontSet &set = Set();
  std::lock_guard<std::mutex> lock(set.mutex);
  return set.problem;
}

FT_Face MatchFace(FontFamily family, bool bold, bool italic) {
  FontSet &set = Set();
  std::lock_guard<std::mutex> lock(set.mutex);
  const int slot = FontSet::Slot(family, bold, italic);
  if (!set.opened[slot]) {
    set.opened[slot] = true;
    set.faces[slot] = set.Open(family, bold, italic);
  }
  return set.faces[slot];
}

// The next sources of a unity build share this translation unit.
#undef VELMORA_FONT_DIR
