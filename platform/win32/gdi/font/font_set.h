// The pinned font set: the twelve Liberation 2.1.5 files, each checked
// against its checksum before its first use and opened with FreeType. A face
// is the pinned file of its family, weight and slant, so no machine's
// installed fonts or fonts.conf can change a match.
#pragma once

#include <string>

typedef struct FT_FaceRec_ *FT_Face;

enum class FontFamily { Sans, Serif, Mono };

struct FontFile {
  FontFamily family;
  bool bold;
  bool italic;
  const char *name;        // file name inside the font folder
  unsigned long long checksum;  // FNV-1a 64 of the file's 8-byte words, in four lanes
  long size;
};

// Empty while every face asked for so far opened from its pinned file;
// otherwise "the pinned font set differs: " and the first file that did not
// match (or could not be read).
std::string FontSetProblem();

// The same check over any folder: empty when it holds the pinned files.
std::string PinnedSetProblem(const std::string &folder);

// The pinned face of a family, weight and slant, opened on first use; null
// when its file differs (the problem is written to standard error once).
FT_Face MatchFace(FontFamily family, bool bold, bool italic);

// The folder the set is read from.
const std::string &FontFolder();
