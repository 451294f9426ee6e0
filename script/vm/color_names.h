// Colour texts: what every colour property of a script accepts. A colour is
// named by an HTML colour name ("red", "lightgrey"), a system colour name
// ("BtnFace", the system's current colour of that element), xBase colour
// letters ("W+", "BG"), or hexadecimal digits of red, green and blue ("#FF0000",
// "0xFF0000", "FF0000"); a pair is a foreground and a background colour
// joined by "/" ("W+/B"). The results are colour values (0x00BBGGRR) or
// attributes of the xBase colour table (color_table.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/win32/types.h"

// Builds the maps of colour names; start-up calls it once, and the first
// lookup builds them when start-up has not.
void BuildColorNameMaps();

// The colour of an HTML colour name, in any case.
std::optional<COLORREF> WebColorByName(std::string_view name);

// Hexadecimal colour text: at most 8 characters (more raise run-time error
// 192), a leading "#" skipped, the digits read as red, green and blue bytes,
// red first. Any other character repeats the digit before it (0 before the
// first), so the "0x" prefix reads as two zero digits.
COLORREF ParseHexColor(const char *text);

// A colour text: "0x" hexadecimal; an empty text the system's button face;
// an HTML name; a system colour name; xBase colour letters; else
// hexadecimal digits, whose colour is entered in the colour table.
COLORREF ParseColorValue(const char *text);

// A colour text (an HTML name, a system colour name, "0x" hexadecimal, xBase
// colour letters, else hexadecimal) and its attribute in the colour table,
// where a new colour is entered.
COLORREF ParseColorToIndex(const char *text, uint8_t *attribute);
// ParseColorToIndex without the attribute.
COLORREF ColorTextToRgb(const char *text);

// The attributes of a foreground and a background joined by "/" (a missing
// background is attribute 0, and "X" is the pair 0, 0).
void ParseColorPair(const char *text, uint8_t pair[2]);

// The colour values of a foreground and a background joined by "/"; without
// "/" both are the colour of the whole text. The last text and its colours
// are kept, and the same text again answers from them.
void ParseColorText(const char *text, COLORREF *foreground, COLORREF *background);

// A colour property of a form or control: with `set`, the text is read as
// colours first (a bad colour raises its error and `stored` stays as it
// was) and then kept; answers the text kept.
const char *ColorTextProperty(std::string &stored, const char *value, int set);

// Room for the longest text ColorToText writes, with its NUL.
constexpr int kColorTextSize = 21;
// The first HTML name of the colour (in alphabetical order, so "aqua" rather
// than "cyan"), else its red, green and blue bytes as lower-case hexadecimal
// digits without leading zeros.
void ColorToText(char *buffer, COLORREF color);
