// Opening the pinned font set. Each file is checked before its face is first
// used, so a changed package shows up as one clear message instead of hundreds
// of moved pixels. A face is looked up in the pinned table itself, so no
// machine's font configuration (FONTCONFIG_FILE, the user's) is ever read.
#include "platform/win32/gdi/font/font_set.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <bit>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <vector>

#ifndef VELMORA_FONT_DIR
#define VELMORA_FONT_DIR "/usr/share/fonts/truetype/liberation2"
#endif

namespace {

const FontFile kPinned[] = {
    {FontFamily::Sans, false, false, "LiberationSans-Regular.ttf", 0x17f3d38fa04d9be9ull, 410712},
    {FontFamily::Sans, true, false, "LiberationSans-Bold.ttf", 0xd7fd74c9208d0ccbull, 414456},
    {FontFamily::Sans, false, true, "LiberationSans-Italic.ttf", 0x1116a7363ed78efeull, 415816},
    {FontFamily::Sans, true, true, "LiberationSans-BoldItalic.ttf", 0x45093643e8f5a2eaull, 408996},
    {FontFamily::Serif, false, false, "LiberationSerif-Regular.ttf", 0x74e23ed21b5b5ffeull, 393576},
    {FontFamily::Serif, true, false, "LiberationSerif-Bold.ttf", 0x33ab70eaf076f663ull, 370096},
    {FontFamily::Serif, false, true, "LiberationSerif-Italic.ttf", 0x9b86843c633f0fc5ull, 375632},
    {FontFamily::Serif, true, true, "LiberationSerif-BoldItalic.ttf", 0xbba15bf175a3b95dull, 376772},
    {FontFamily::Mono, false, false, "LiberationMono-Regular.ttf", 0x2b2c90187473e045ull, 319508},
    {FontFamily::Mono, true, false, "LiberationMono-Bold.ttf", 0xc484008a67a19567ull, 307996},
    {FontFamily::Mono, false, true, "LiberationMono-Italic.ttf", 0x017afa9a9904bd5full, 281536},
    {FontFamily::Mono, true, true, "LiberationMono-BoldItalic.ttf", 0x05009685fa84a450ull, 284068},
};

// FNV-1a 64 taken a little-endian 8-byte word at a time (the last word
// padded with zero bytes): a change anywhere still changes the sum, at an
// eighth of the byte-wise cost.
unsigned long long Fnv1aWords(const std::vector<char> &bytes) {
  unsigned long long hash = 0xcbf29ce484222325ull;
  static_assert(std::endian::native == std::endian::little, "words are read in place");
  const size_t whole = bytes.size() / 8 * 8;
  for (size_t at = 0; at < whole; at += 8) {
    unsigned long long value;
    std::memcpy(&value, bytes.data() + at, 8);
    hash = (hash ^ value) * 0x100000001b3ull;
  }
  if (whole < bytes.size()) {
    unsigned long long value = 0;
    std::memcpy(&value, bytes.data() + whole, bytes.size() - whole);
    hash = (hash ^ value) * 0x100000001b3ull;
  }
  return hash;
}

// The file of a family, weight and slant: the set is pinned, so the match is
// the one file with exactly those.
const FontFile &PinnedFile(FontFamily family, bool bold, bool italic) {
  for (const FontFile &file : kPinned)
    if (file.family == family && file.bold == bold && file.italic == italic) return file;
  return kPinned[0];
}

// Empty when the folder's copy of the file is the pinned one.
std::string FileProblem(const std::string &folder, const FontFile &file) {
  std::ifstream in(folder + "/" + file.name, std::ios::binary | std::ios::ate);
  std::vector<char> bytes(in ? static_cast<size_t>(in.tellg()) : 0);
  in.seekg(0);
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!in || static_cast<long>(bytes.size()) != file.size || Fnv1aWords(bytes) != file.checksum)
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
    const std::string differs = FileProblem(FontFolder(), file);
    if (!differs.empty()) {
      std::fprintf(stderr, "%s\n", differs.c_str());
      if (problem.empty()) problem = differs;
      return nullptr;
    }
    if (!library && FT_Init_FreeType(&library) != 0) return nullptr;
    FT_Face face = nullptr;
    if (FT_New_Face(library, (FontFolder() + "/" + file.name).c_str(), 0, &face) != 0) return nullptr;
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
    if (std::string problem = FileProblem(folder, file); !problem.empty()) return problem;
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
