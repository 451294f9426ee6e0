// The font descriptions of the settings file and the font map.
#include "foundation/font_settings.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/settings_store.h"

// Turns font descriptions into CFontInfo objects and keeps those of the settings file in a map by
// number. LoadFontSettings lists the keys of "Fonts", fetches each value whose key has a usable
// number, and passes it to ParseFontDescription, which relies on the two helpers for family names
// and style letters. The map owns its fonts and is shared by all callers of GetFontMap.
IMPLEMENT_DYNAMIC(CFontInfo, CObject)

namespace {

constexpr int16_t kMaxFontPointSize = 128;
// "Fonts" key names are read from a list of at most this many bytes.
constexpr int kFontKeyListSize = 1024;
constexpr int kFontValueSize = 80;

// Only the first text is raised to upper case, so the second must be given in capitals.
bool EqualsNoCase(const std::string &a, const char *b) {
  if (a.size() != std::strlen(b)) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != b[i]) return false;
  return true;
}

// The family named by the whole text, or Modern.
uint8_t FamilyOf(const std::string &text) {
  static const struct {
    const char *name;
    uint8_t family;
  } families[] = {{"ROMAN", kFontFamilyRoman},
                  {"SWISS", kFontFamilySwiss},
                  {"DECORATIVE", kFontFamilyDecorative},
                  {"MODERN", kFontFamilyModern},
                  {"SCRIPT", kFontFamilyScript}};
  for (const auto &entry : families)
    if (EqualsNoCase(text, entry.name)) return entry.family;
  // Modern stands both for its own name and for no match, and the parser uses it as the sign to
  // try style letters.
  return kFontFamilyModern;
}

// The flags of a run of style letters; false when a letter is not one.
bool StyleFlagsOf(const std::string &letters, uint8_t &flags) {
  // A letter's place gives its flag by shifting kFontBold: B at 0 gives 0x02, S at 5 gives 0x40.
  // The order must therefore match the flag constants.
  static const char styles[] = "BIRULS";
  uint8_t found = 0;
  for (char c : letters) {
    const char *at = std::strchr(styles, std::toupper(static_cast<unsigned char>(c)));
    // strchr also finds the terminating null, so a zero character needs its own test.
    if (!c || !at) return false;
    found |= static_cast<uint8_t>(kFontBold << (at - styles));
  }
  // Flags are added only after every letter has passed, so a bad run such as "BX" changes nothing.
  flags |= found;
  return true;
}

}  // namespace

bool ParseFontDescription(const char *text, CFontInfo &font) {
  while (*text && std::isspace(static_cast<unsigned char>(*text))) ++text;
  if (!*text) return false;
  const std::string description(text);
  const size_t firstComma = description.find(',');
  const std::string face = description.substr(0, firstComma).substr(0, kMaxFontFace);
  std::memset(font.face, 0, sizeof font.face);
  // The face is at most 31 characters and the array was cleared, so a null always follows it.
  std::memcpy(font.face, face.data(), face.size());
  font.family = kFontFamilyModern;
  font.pointSize = kDefaultFontPointSize;
  if (firstComma == std::string::npos) return true;

  // A negative size becomes a large unsigned one, for example -4 becomes 65532, and fails the
  // range test, which leaves the default of 12.
  const auto size = static_cast<uint16_t>(std::atoi(description.c_str() + firstComma + 1));
  if (size != 0 && size <= kMaxFontPointSize) font.pointSize = static_cast<int16_t>(size);
  const size_t secondComma = description.find(',', firstComma + 1);
  if (secondComma == std::string::npos) return true;

  const std::string rest = description.substr(secondComma + 1);
  // The whole rest is tried as a family first. "BU,SWISS" matches none, so it is split into the
  // letters "BU" and the family "SWISS".
  font.family = FamilyOf(rest);
  if (font.family == kFontFamilyModern) {
    const size_t thirdComma = rest.find(',');
    if (StyleFlagsOf(rest.substr(0, thirdComma), font.flags) && thirdComma != std::string::npos)
      font.family = FamilyOf(rest.substr(thirdComma + 1));
  }
  return true;
}

FontMap &GetFontMap() {
  static FontMap fonts;
  return fonts;
}

void LoadFontSettings() {
  char keys[kFontKeyListSize];
  const int length = GetProfileText("Fonts", nullptr, "", keys, sizeof keys);
  // The key names lie one after another, each ended by a null, so a step is the name's length plus
  // one.
  for (int at = 0; at < length; at += static_cast<int>(std::strlen(keys + at)) + 1) {
    const char *key = keys + at;
    const int number = std::atoi(key);
    if (number <= 0) continue;
    char value[kFontValueSize];
    GetProfileText("Fonts", key, "", value, sizeof value);
    auto font = std::make_unique<CFontInfo>();
    if (!ParseFontDescription(value, *font)) continue;
    font->charSet = 1;
    font->flags |= kFontFromSettings;
    // A later key with the same number replaces the earlier font, which is then freed.
    GetFontMap()[static_cast<int16_t>(number)] = std::move(font);
  }
}
