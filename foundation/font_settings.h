// Fonts by number: the "Fonts" section of the settings file gives numbered
// font descriptions ("Arial,10,BU,SWISS": face, point size, style letters,
// family), which start-up reads into the font map. The style clause of
// streamed output looks its font numbers up there and adds fonts of its own
// parsed from the same descriptions.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "platform/mfc/object.h"

// Families: the Windows font-family constants.
constexpr uint8_t kFontFamilyRoman = 0x10;
constexpr uint8_t kFontFamilySwiss = 0x20;
constexpr uint8_t kFontFamilyModern = 0x30;
constexpr uint8_t kFontFamilyScript = 0x40;
constexpr uint8_t kFontFamilyDecorative = 0x50;

// Flags: defined in "Fonts", then the style letters B, I, R, U, L and S.
constexpr uint8_t kFontFromSettings = 0x01;
constexpr uint8_t kFontBold = 0x02;
constexpr uint8_t kFontItalic = 0x04;
constexpr uint8_t kFontRegular = 0x08;
constexpr uint8_t kFontUnderline = 0x10;
constexpr uint8_t kFontLight = 0x20;
constexpr uint8_t kFontStrikeOut = 0x40;

constexpr int16_t kDefaultFontPointSize = 12;
constexpr int kMaxFontFace = 31;

class CFontInfo : public CObject {
  DECLARE_DYNAMIC(CFontInfo)
 public:
  char face[kMaxFontFace + 1] = {};
  int16_t pointSize = kDefaultFontPointSize;  // 1 to 128
  uint8_t charSet = 255;                      // 1 for a font read from "Fonts"
  uint8_t family = kFontFamilyModern;
  uint8_t flags = 0;
};

// Reads a description into the font: fields separated by commas, the face
// (at most 31 characters), the point size (0 or above 128: 12), then style
// letters and/or a family name. A family name counts only as the last field;
// style letters count only when every letter is one of B, I, R, U, L and S
// and the third field named no family. True when a face was found.
bool ParseFontDescription(const char *text, CFontInfo &font);

using FontMap = std::map<int16_t, std::unique_ptr<CFontInfo>>;
// The program's font map.
FontMap &GetFontMap();
// Fills the font map from "Fonts": each key whose leading number is above 0
// whose value (at most 79 characters) holds a face, under that number.
void LoadFontSettings();
