// The colour-name maps and the parsers of colour texts. The maps are built
// once and only read afterwards; the colour table and the one-entry cache
// of ParseColorText belong to the main thread.
#include "script/vm/color_names.h"

#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <unordered_map>

#include "foundation/locale.h"
#include "platform/win32/user/system_colors.h"
#include "foundation/runtime_error.h"
#include "script/vm/color_table.h"

namespace {

// Turns colour texts into colour values or table attributes, and colour values back into text. A
// single text is tried as an HTML name, then a system colour name, then xBase letters, and is read
// as hexadecimal digits when none of these fits, so an unknown word still becomes a colour or an
// error. Pair texts are first split at "/" and each part then takes that same path. The colour
// table is shared state: parsing can add an entry to it, so the order in which new colours are
// parsed decides their attributes.
struct WebColorName {
  const char *name;
  uint32_t rgb;  // as HTML writes it: red in the high byte
};

// The 140 HTML colour names, spelled "gray" except "lightgrey". The order is
// the order ColorToText searches.
constexpr WebColorName kWebColors[] = {
    {"aliceblue", 0xF0F8FF}, {"antiquewhite", 0xFAEBD7}, {"aqua", 0x00FFFF}, {"aquamarine", 0x7FFFD4},
    {"azure", 0xF0FFFF}, {"beige", 0xF5F5DC}, {"bisque", 0xFFE4C4}, {"black", 0x000000},
    {"blanchedalmond", 0xFFEBCD}, {"blue", 0x0000FF}, {"blueviolet", 0x8A2BE2}, {"brown", 0xA52A2A},
    {"burlywood", 0xDEB887}, {"cadetblue", 0x5F9EA0}, {"chartreuse", 0x7FFF00}, {"chocolate", 0xD2691E},
    {"coral", 0xFF7F50}, {"cornflowerblue", 0x6495ED}, {"cornsilk", 0xFFF8DC}, {"crimson", 0xDC143C},
    {"cyan", 0x00FFFF}, {"darkblue", 0x00008B}, {"darkcyan", 0x008B8B}, {"darkgoldenrod", 0xB8860B},
    {"darkgray", 0xA9A9A9}, {"darkgreen", 0x006400}, {"darkkhaki", 0xBDB76B}, {"darkmagenta", 0x8B008B},
    {"darkolivegreen", 0x556B2F}, {"darkorange", 0xFF8C00}, {"darkorchid", 0x9932CC}, {"darkred", 0x8B0000},
    {"darksalmon", 0xE9967A}, {"darkseagreen", 0x8FBC8F}, {"darkslateblue", 0x483D8B},
    {"darkslategray", 0x2F4F4F}, {"darkturquoise", 0x00CED1}, {"darkviolet", 0x9400D3}, {"deeppink", 0xFF1493},
    {"deepskyblue", 0x00BFFF}, {"dimgray", 0x696969}, {"dodgerblue", 0x1E90FF}, {"firebrick", 0xB22222},
    {"floralwhite", 0xFFFAF0}, {"forestgreen", 0x228B22}, {"fuchsia", 0xFF00FF}, {"gainsboro", 0xDCDCDC},
    {"ghostwhite", 0xF8F8FF}, {"gold", 0xFFD700}, {"goldenrod", 0xDAA520}, {"gray", 0x808080},
    {"green", 0x008000}, {"greenyellow", 0xADFF2F}, {"honeydew", 0xF0FFF0}, {"hotpink", 0xFF69B4},
    {"indianred", 0xCD5C5C}, {"indigo", 0x4B0082}, {"ivory", 0xFFFFF0}, {"khaki", 0xF0E68C},
    {"lavender", 0xE6E6FA}, {"lavenderblush", 0xFFF0F5}, {"lawngreen", 0x7CFC00}, {"lemonchiffon", 0xFFFACD},
    {"lightblue", 0xADD8E6}, {"lightcoral", 0xF08080}, {"lightcyan", 0xE0FFFF},
    {"lightgoldenrodyellow", 0xFAFAD2}, {"lightgreen", 0x90EE90}, {"lightgrey", 0xD3D3D3},
    {"lightpink", 0xFFB6C1}, {"lightsalmon", 0xFFA07A}, {"lightseagreen", 0x20B2AA},
    {"lightskyblue", 0x87CEFA}, {"lightslategray", 0x778899}, {"lightsteelblue", 0xB0C4DE},
    {"lightyellow", 0xFFFFE0}, {"lime", 0x00FF00}, {"limegreen", 0x32CD32}, {"linen", 0xFAF0E6},
    {"magenta", 0xFF00FF}, {"maroon", 0x800000}, {"mediumaquamarine", 0x66CDAA}, {"mediumblue", 0x0000CD},
    {"mediumorchid", 0xBA55D3}, {"mediumpurple", 0x9370DB}, {"mediumseagreen", 0x3CB371},
    {"mediumslateblue", 0x7B68EE}, {"mediumspringgreen", 0x00FA9A}, {"mediumturquoise", 0x48D1CC},
    {"mediumvioletred", 0xC71585}, {"midnightblue", 0x191970}, {"mintcream", 0xF5FFFA},
    {"mistyrose", 0xFFE4E1}, {"moccasin", 0xFFE4B5}, {"navajowhite", 0xFFDEAD}, {"navy", 0x000080},
    {"oldlace", 0xFDF5E6}, {"olive", 0x808000}, {"olivedrab", 0x6B8E23}, {"orange", 0xFFA500},
    {"orangered", 0xFF4500}, {"orchid", 0xDA70D6}, {"palegoldenrod", 0xEEE8AA}, {"palegreen", 0x98FB98},
    {"paleturquoise", 0xAFEEEE}, {"palevioletred", 0xDB7093}, {"papayawhip", 0xFFEFD5},
    {"peachpuff", 0xFFDAB9}, {"peru", 0xCD853F}, {"pink", 0xFFC0CB}, {"plum", 0xDDA0DD},
    {"powderblue", 0xB0E0E6}, {"purple", 0x800080}, {"red", 0xFF0000}, {"rosybrown", 0xBC8F8F},
    {"royalblue", 0x4169E1}, {"saddlebrown", 0x8B4513}, {"salmon", 0xFA8072}, {"sandybrown", 0xF4A460},
    {"seagreen", 0x2E8B57}, {"seashell", 0xFFF5EE}, {"sienna", 0xA0522D}, {"silver", 0xC0C0C0},
    {"skyblue", 0x87CEEB}, {"slateblue", 0x6A5ACD}, {"slategray", 0x708090}, {"snow", 0xFFFAFA},
    {"springgreen", 0x00FF7F}, {"steelblue", 0x4682B4}, {"tan", 0xD2B48C}, {"teal", 0x008080},
    {"thistle", 0xD8BFD8}, {"tomato", 0xFF6347}, {"turquoise", 0x40E0D0}, {"violet", 0xEE82EE},
    {"wheat", 0xF5DEB3}, {"white", 0xFFFFFF}, {"whitesmoke", 0xF5F5F5}, {"yellow", 0xFFFF00},
    {"yellowgreen", 0x9ACD32},
};
// Stops the build when an entry is dropped or added by accident.
static_assert(std::size(kWebColors) == 140);

// The system colour names; each one's position is its system colour index.
constexpr const char *kSystemColorNames[] = {
    "SCROLLBAR",      "BACKGROUND", "ACTIVECAPTION", "INACTIVECAPTION",     "MENU",
    "WINDOW",         "WINDOWFRAME", "MENUTEXT",     "WINDOWTEXT",          "CAPTIONTEXT",
    "ACTIVEBORDER",   "INACTIVEBORDER", "APPWORKSPACE", "HIGHLIGHT",        "HIGHLIGHTTEXT",
    "BTNFACE",        "BTNSHADOW",  "GRAYTEXT",      "BTNTEXT",             "INACTIVECAPTIONTEXT",
    "BTNHIGHLIGHT",
};
// GetSysColor is called with the position in this array, so a missing entry would shift the names
// after it to the wrong element. The check covers the count, not the order.
static_assert(std::size(kSystemColorNames) == COLOR_BTNHIGHLIGHT + 1);

// Red, green and blue with red in the high byte, as a colour value.
COLORREF FromRedHigh(uint32_t rgb) { return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }
// The inverse of FromRedHigh: 0x563412 gives 0x123456, the digit order a colour text uses.
uint32_t ToRedHigh(COLORREF color) {
  return uint32_t(GetRValue(color)) << 16 | uint32_t(GetGValue(color)) << 8 | GetBValue(color);
}

// The keys are held in one case, and a lookup must fold its text to that same case before it
// searches.
struct ColorNameMaps {
  std::unordered_map<std::string, COLORREF> web;  // lower-case names
  std::unordered_map<std::string, int> system;    // upper-case names
};

// The maps are built inside a local static, so the first caller fills them and later calls return
// the same object.
const ColorNameMaps &Maps() {
  static const ColorNameMaps maps = [] {
    ColorNameMaps built;
    for (const WebColorName &color : kWebColors) built.web.emplace(color.name, FromRedHigh(color.rgb));
    for (int index = 0; index < int(std::size(kSystemColorNames)); ++index)
      built.system.emplace(kSystemColorNames[index], index);
    return built;
  }();
  return maps;
}

std::string Lowered(std::string_view text) {
  std::string lowered(text);
  for (char &c : lowered) c = CharToLower(c);
  return lowered;
}

std::string Uppered(std::string_view text) {
  std::string uppered(text);
  for (char &c : uppered) c = CharToUpper(c);
  return uppered;
}

// The map gives an index, not a colour, so the system is asked at each call and a changed system
// colour is picked up.
std::optional<COLORREF> SystemColorByName(std::string_view name) {
  auto found = Maps().system.find(Uppered(name));
  if (found == Maps().system.end()) return std::nullopt;
  return GetSysColor(found->second);
}

// xBase colour letters: N (black) or W (white) alone, or any of B, G and R
// (each once, in any order) mixed; "+" makes the colour bright and "*"
// (blinking, which a window cannot show) is accepted and has no effect. The
// colour is the basic colour of the attribute the letters stand for.
std::optional<COLORREF> ColorOfLetters(std::string_view text) {
  // Collects the B, G and R bits; black and white are flags of their own because they may not be
  // combined with these bits or with each other.
  int mixed = 0;
  bool black = false, white = false, bright = false;
  for (char c : text) {
    int bit = 0;
    switch (CharToUpper(c)) {
      case 'N':
        if (black) return std::nullopt;
        black = true;
        continue;
      case 'W':
        if (white) return std::nullopt;
        white = true;
        continue;
      case '+':
        bright = true;
        continue;
      case '*':
        continue;
      case 'B':
        bit = 1;
        break;
      case 'G':
        bit = 2;
        break;
      case 'R':
        bit = 4;
        break;
      default:
        return std::nullopt;
    }
    // A repeated letter means the text is not xBase letters: "BB" is refused here and ends up as
    // the hexadecimal value 0xBB.
    if (mixed & bit) return std::nullopt;
    mixed |= bit;
  }
  // Exactly one of black, white and a mixture must be present. "WB" counts two and is refused; an
  // empty text or a lone "+" counts none and is refused too.
  int kinds = (black ? 1 : 0) + (white ? 1 : 0) + (mixed ? 1 : 0);
  if (kinds != 1) return std::nullopt;
  // Black needs no term, as `mixed` is 0 then. "GR+" is 2 + 4 + 8 = 14, "W" is 7 and "N+" is 8.
  int attribute = (white ? 7 : mixed) + (bright ? 8 : 0);
  return ColorTableColor(uint8_t(attribute));
}

bool HasHexPrefix(const char *text) { return text[0] == '0' && (text[1] == 'x' || text[1] == 'X'); }

// Strips spaces but not tabs. A text of nothing but spaces returns early, because substr with npos
// as its start would throw.
std::string_view Trimmed(std::string_view text) {
  size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// A colour text trimmed, cut to `limit` characters and upper-cased, split
// at its first "/" into two trimmed parts; `hasSecond` tells whether there
// was a "/".
struct SplitColorText {
  std::string first, second;
  bool hasSecond = false;
};
// Leading spaces go before the cut, so they do not use up the limit. The parts are copied into
// strings of their own, since `whole` ends with this function.
SplitColorText Split(const char *text, size_t limit) {
  std::string whole = Uppered(Trimmed(text).substr(0, limit));
  SplitColorText parts;
  // Without a slash `slash` is npos, and the substr below then takes the whole text as the first
  // part. A second "/" stays inside the second part.
  size_t slash = whole.find('/');
  parts.hasSecond = slash != std::string::npos;
  parts.first = Trimmed(std::string_view(whole).substr(0, slash));
  if (parts.hasSecond) parts.second = Trimmed(std::string_view(whole).substr(slash + 1));
  return parts;
}

}  // namespace

void BuildColorNameMaps() { Maps(); }

// The text must match a whole name; spaces around it are not removed here.
std::optional<COLORREF> WebColorByName(std::string_view name) {
  auto found = Maps().web.find(Lowered(name));
  if (found == Maps().web.end()) return std::nullopt;
  return found->second;
}

COLORREF ParseHexColor(const char *text) {
  // The length is taken before "#" is skipped, so "#" and "0x" count towards the 8. The limit also
  // keeps the digits within the 32 bits of `value`.
  if (std::strlen(text) > 8) {
    RaiseError(192);
    return 0;
  }
  if (*text == '#') ++text;
  uint32_t value = 0;
  // Declared outside the loop so that a character that is no digit shifts in the previous one
  // again: "1G" reads as 0x11, and "grey" as 0, 0, E, E.
  uint32_t digit = 0;
  for (; *text; ++text) {
    char c = CharToUpper(*text);
    if (c >= '0' && c <= '9')
      digit = uint32_t(c - '0');
    else if (c >= 'A' && c <= 'F')
      digit = uint32_t(c - 'A' + 10);
    value = value << 4 | digit;
  }
  // Short texts fill from the blue end: "#123" is 0x000123, so red 0, green 0x01, blue 0x23. With
  // 8 digits the first two are masked away: "12345678" keeps 345678.
  return FromRedHigh(value & 0xFFFFFF);
}

COLORREF ParseColorValue(const char *text) {
  // Tested first, so a prefixed text returns without touching the colour table, unlike bare digits
  // at the end.
  if (HasHexPrefix(text)) return ParseHexColor(text);
  if (!*text) return GetSysColor(COLOR_BTNFACE);
  if (std::optional<COLORREF> color = WebColorByName(text)) return *color;
  if (std::optional<COLORREF> color = SystemColorByName(text)) return *color;
  // Letters come before digits, so "B" is the xBase blue and not the hexadecimal digit B.
  if (std::optional<COLORREF> color = ColorOfLetters(text)) return *color;
  COLORREF color = ParseHexColor(text);
  // Called for its effect of entering the colour in the table; the index is not needed here.
  ColorIndex(color);
  return color;
}

// Unlike ParseColorValue, an empty text has no case of its own: no name or letter matches, and
// ParseHexColor reads it as 0, black. A "0x" text is entered in the table here, too.
COLORREF ParseColorToIndex(const char *text, uint8_t *attribute) {
  std::optional<COLORREF> color = WebColorByName(text);
  if (!color) color = SystemColorByName(text);
  if (!color) color = ColorOfLetters(text);
  if (!color) color = ParseHexColor(text);
  *attribute = ColorIndex(*color);
  return *color;
}

// The attribute is dropped, but a new colour is still entered in the table.
COLORREF ColorTextToRgb(const char *text) {
  uint8_t attribute;
  return ParseColorToIndex(text, &attribute);
}

void ParseColorPair(const char *text, uint8_t pair[2]) {
  // Set before the early return, and also the background's answer when there is no "/".
  pair[0] = pair[1] = 0;
  if (EqualsNoCaseLocale(text, "X")) return;
  SplitColorText parts = Split(text, 254);
  ParseColorToIndex(parts.first.c_str(), &pair[0]);
  if (parts.hasSecond) ParseColorToIndex(parts.second.c_str(), &pair[1]);
}

void ParseColorText(const char *text, COLORREF *foreground, COLORREF *background) {
  static std::string lastText;
  static COLORREF lastForeground, lastBackground;
  // Needed because `lastText` starts out empty: without the flag a first call with an empty text
  // would match it and return colours that were never parsed.
  static bool cached = false;
  // Compares the text exactly as passed, before trimming and case folding, so "123456/w" after
  // "123456/W" is parsed again.
  if (!cached || lastText != text) {
    SplitColorText parts = Split(text, 80);
    // Both parts are parsed into locals before the kept values change, so an error raised on the
    // way leaves the previous text and its colours together.
    COLORREF first = ParseColorValue(parts.first.c_str());
    // "blue/" and "blue" differ: the first has an empty second part, which is the button face,
    // while the second repeats blue.
    COLORREF second = parts.hasSecond ? ParseColorValue(parts.second.c_str()) : first;
    lastText = text;
    lastForeground = first;
    lastBackground = second;
    cached = true;
  }
  *foreground = lastForeground;
  *background = lastBackground;
}

void ColorToText(char *buffer, COLORREF color) {
  // The high byte is no part of the colour: 0xAB0000FF is written as "red".
  color &= 0xFFFFFF;
  for (const WebColorName &web : kWebColors) {
    if (FromRedHigh(web.rgb) == color) {
      std::snprintf(buffer, kColorTextSize, "%s", web.name);
      return;
    }
  }
  // Dropped leading zeros do no harm on reading, as ParseHexColor fills from the blue end:
  // 0x000001 becomes 0x010000, written "10000".
  std::snprintf(buffer, kColorTextSize, "%x", ToRedHigh(color));
}

// The pointer returned belongs to `stored` and holds until that string next changes.
const char *ColorTextProperty(std::string &stored, const char *value, int set) {
  if (set) {
    if (value && *value) {
      COLORREF foreground = 0, background = 0;
      // Parsed for the error it may raise; the colours are thrown away and the text is kept as it
      // was written. A null or empty value skips this and clears the property.
      ParseColorText(value, &foreground, &background);
    }
    stored = value ? value : "";
  }
  return stored.c_str();
}
