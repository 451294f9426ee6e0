// Opening the pinned font set. Every file is checked before any is used, so a
// changed package shows up as one clear message instead of hundreds of moved
// pixels. fontconfig runs on a configuration we create empty and fill with our
// files only; it never reads FONTCONFIG_FILE or the user's configuration.
#include "platform/win32/gdi/font/font_set.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <fstream>
#include <mutex>
#include <vector>

#ifndef VELMORA_FONT_DIR
#define VELMORA_FONT_DIR "/usr/share/fonts/truetype/liberation2"
#endif

namespace {

const FontFile kPinned[] = {
    {FontFamily::Sans, false, false, "LiberationSans-Regular.ttf", 0xe306daaacface6d4ull, 410712},
    {FontFamily::Sans, true, false, "LiberationSans-Bold.ttf", 0x3b9759e73f381627ull, 414456},
    {FontFamily::Sans, false, true, "LiberationSans-Italic.ttf", 0x9dfbf119aaf17c94ull, 415816},
    {FontFamily::Sans, true, true, "LiberationSans-BoldItalic.ttf", 0xce4af7b1d5c243dbull, 408996},
    {FontFamily::Serif, false, false, "LiberationSerif-Regular.ttf", 0xcf69cccb776913d4ull, 393576},
    {FontFamily::Serif, true, false, "LiberationSerif-Bold.ttf", 0xcac2a0addefd3071ull, 370096},
    {FontFamily::Serif, false, true, "LiberationSerif-Italic.ttf", 0xd119e62a140433ccull, 375632},
    {FontFamily::Serif, true, true, "LiberationSerif-BoldItalic.ttf", 0xdc3240d5bf55f9a4ull, 376772},
    {FontFamily::Mono, false, false, "LiberationMono-Regular.ttf", 0x492b53cd3048915cull, 319508},
    {FontFamily::Mono, true, false, "LiberationMono-Bold.ttf", 0xe568497c77dcffd3ull, 307996},
    {FontFamily::Mono, false, true, "LiberationMono-Italic.ttf", 0x49127abd159c6a2aull, 281536},
    {FontFamily::Mono, true, true, "LiberationMono-BoldItalic.ttf", 0xbfd98b5e6a208c94ull, 284068},
};

const char *FamilyName(FontFamily family) {
  switch (family) {
    case FontFamily::Sans: return "Liberation Sans";
    case FontFamily::Serif: return "Liberation Serif";
    default: return "Liberation Mono";
  }
}

unsigned long long Fnv1a(const std::vector<char> &bytes) {
  unsigned long long hash = 0xcbf29ce484222325ull;
  for (char c : bytes) hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3ull;
  return hash;
}

struct FontSet {
  std::string problem;
  FT_Library library = nullptr;
  // The file fontconfig matched for each family, weight and slant, and its
  // face once opened; indexed by Slot().
  std::string paths[12];
  FT_Face faces[12] = {};

  FontSet() {
    problem = PinnedSetProblem(FontFolder());
    if (!problem.empty()) {
      std::fprintf(stderr, "%s\n", problem.c_str());
      return;
    }
    FT_Init_FreeType(&library);
    // All twelve matches are made at once, so the configuration lives only
    // here: created empty, given our files, asked, destroyed.
    FcConfig *config = FcConfigCreate();
    for (const FontFile &file : kPinned)
      FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8 *>((FontFolder() + "/" + file.name).c_str()));
    for (const FontFile &file : kPinned) paths[Slot(file.family, file.bold, file.italic)] = Match(config, file);
    FcConfigDestroy(config);
  }
  ~FontSet() {
    for (FT_Face face : faces)
      if (face) FT_Done_Face(face);
    if (library) FT_Done_FreeType(library);
  }

  static int Slot(FontFamily family, bool bold, bool italic) {
    return static_cast<int>(family) * 4 + (bold ? 1 : 0) + (italic ? 2 : 0);
  }

  static std::string Match(FcConfig *config, const FontFile &wanted) {
    FcPattern *pattern =
        FcPatternBuild(nullptr, FC_FAMILY, FcTypeString, FamilyName(wanted.family), FC_WEIGHT, FcTypeInteger,
                       wanted.bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR, FC_SLANT, FcTypeInteger,
                       wanted.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN, nullptr);
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    FcPattern *match = FcFontMatch(config, pattern, &result);
    FcPatternDestroy(pattern);
    FcChar8 *file = nullptr;
    std::string path;
    if (match && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) path = reinterpret_cast<char *>(file);
    if (match) FcPatternDestroy(match);
    return path;
  }
};

FontSet &Set() {
  static FontSet set;
  return set;
}

std::mutex faceMutex;

}  // namespace

const std::string &FontFolder() {
  static const std::string folder = VELMORA_FONT_DIR;
  return folder;
}

std::string PinnedSetProblem(const std::string &folder) {
  for (const FontFile &file : kPinned) {
    std::ifstream in(folder + "/" + file.name, std::ios::binary | std::ios::ate);
    std::vector<char> bytes(in ? static_cast<size_t>(in.tellg()) : 0);
    in.seekg(0);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!in || static_cast<long>(bytes.size()) != file.size || Fnv1a(bytes) != file.checksum)
      return std::string("the pinned font set differs: ") + folder + "/" + file.name;
  }
  return "";
}

const std::string &FontSetProblem() { return Set().problem; }

FT_Face MatchFace(FontFamily family, bool bold, bool italic) {
  FontSet &set = Set();
  if (!set.problem.empty()) return nullptr;
  std::lock_guard<std::mutex> lock(faceMutex);
  int slot = FontSet::Slot(family, bold, italic);
  if (!set.faces[slot] && !set.paths[slot].empty() &&
      FT_New_Face(set.library, set.paths[slot].c_str(), 0, &set.faces[slot]) != 0)
    set.faces[slot] = nullptr;
  return set.faces[slot];
}
