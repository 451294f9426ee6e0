// The face names we answer to and the family each is drawn with.
#include "platform/win32/gdi/font/face_map.h"

#include <strings.h>

const std::vector<MappedFace> &MappedFaces() {
  // Built on the first call and never changed or freed before exit, so callers may keep references
  // to entries and their names.
  static const std::vector<MappedFace> faces = {
      {"MS Sans Serif", FontFamily::Sans},     {"Arial", FontFamily::Sans},
      {"Helvetica", FontFamily::Sans},         {"Helv", FontFamily::Sans},
      {"System", FontFamily::Sans},            {"Small Fonts", FontFamily::Sans},
      {"MS Shell Dlg", FontFamily::Sans},      {"Times New Roman", FontFamily::Serif},
      {"Times", FontFamily::Serif},            {"Tms Rmn", FontFamily::Serif},
      {"MS Serif", FontFamily::Serif},         {"Courier New", FontFamily::Mono},
      {"Courier", FontFamily::Mono},           {"Fixedsys", FontFamily::Mono},
      {"Terminal", FontFamily::Mono},          {"Lucida Console", FontFamily::Mono},
      {"Liberation Sans", FontFamily::Sans},   {"Liberation Serif", FontFamily::Serif},
      {"Liberation Mono", FontFamily::Mono},
  };
  return faces;
}

FontFamily FamilyFor(const LOGFONTA &log) {
  // The length limit keeps the comparison inside lfFaceName even when that array has no
  // terminator. A name in the map wins over the pitch and family bits; an empty name matches no
  // entry and falls through to them.
  for (const MappedFace &face : MappedFaces())
    if (strncasecmp(face.name, log.lfFaceName, LF_FACESIZE) == 0) return face.family;
  // Roman is tested before pitch, so bits 0x11 (FF_ROMAN with FIXED_PITCH) give Serif, not Mono.
  if ((log.lfPitchAndFamily & 0xF0) == FF_ROMAN) return FontFamily::Serif;
  if ((log.lfPitchAndFamily & 0x03) == FIXED_PITCH || (log.lfPitchAndFamily & 0xF0) == FF_MODERN)
    return FontFamily::Mono;
  return FontFamily::Sans;
}
