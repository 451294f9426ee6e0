// The pinned font set: the twelve Liberation 2.1.5 files, checked against
// their checksums before first use, opened with FreeType and matched through a
// private fontconfig configuration that holds these files and nothing else, so
// no machine's installed fonts or fonts.conf can change a match.
#pragma once

#include <string>

typedef struct FT_FaceRec_ *FT_Face;

enum class FontFamily { Sans, Serif, Mono };

struct FontFile {
  FontFamily family;
  bool bold;
  bool italic;
  const char *name;        // file name inside the font folder
  unsigned long long checksum;  // FNV-1a 64 of the file's bytes
  long size;
};

// Empty while the set is intact; otherwise "the pinned font set differs: "
// and the first file that does not match (or cannot be read).
const std::string &FontSetProblem();

// The same check over any folder: empty when it holds the pinned files.
std::string PinnedSetProblem(const std::string &folder);

// The face fontconfig matches within the pinned set for a family, weight and
// slant; null when the set differs (the problem is written to standard error
// once).
FT_Face MatchFace(FontFamily family, bool bold, bool italic);

// The folder the set is read from.
const std::string &FontFolder();
