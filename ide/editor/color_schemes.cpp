// The built-in schemes as the settings and the options dialog know them.
#include "ide/editor/color_schemes.h"

namespace editor {
namespace {

using edit_kernel::ColorElement;
using edit_kernel::kColorElementCount;

// Each value is a separate bit, so styles combine with `|`. The result is a plain int, which is
// why Cell takes its style as int.
enum SchemeStyle : int { B = 1, I = 2, U = 4, dF = 8, dB = 16 };

// Packs one table entry: every style bit becomes its own 0/1 field, and both colours get
// 0x01000000, the Win32 mark of a palette index rather than an RGB value. Cell(4, 19, I | dB) has
// style 18, so only the second and the last flag are 1, with colours 0x01000004 and 0x01000013.
constexpr ColorElement Cell(int foreground, int background, int style = 0) {
  return ColorElement{static_cast<uint8_t>((style & B) ? 1 : 0), static_cast<uint8_t>((style & I) ? 1 : 0),
                      static_cast<uint8_t>((style & U) ? 1 : 0), 0x01000000u | static_cast<uint32_t>(foreground),
                      0x01000000u | static_cast<uint32_t>(background), static_cast<uint8_t>((style & dF) ? 1 : 0),
                      static_cast<uint8_t>((style & dB) ? 1 : 0)};
}

// The scheme is the outer index, so that one scheme's elements lie together and GetColorScheme can
// hand them out as a plain array.
struct SchemeTable {
  ColorElement elements[kColorSchemeCount][kColorElementCount];
};

// One row per element: schemes 0, 1, 2, 3.
constexpr SchemeTable MakeSchemes() {
  SchemeTable t{};
  // A row's position is its element number, so inserting a row in the middle renumbers all that
  // follow.
  const ColorElement rows[][kColorSchemeCount] = {
      {Cell(0, 19, dF | dB), Cell(0, 4), Cell(0, 0), Cell(0, 18)},                       // 0
      {Cell(4, 19, I | dB), Cell(7, 4), Cell(7, 0, I), Cell(2, 18, I)},                  // 1 Comment
      {Cell(0, 19, B | dF | dB), Cell(19, 4), Cell(18, 0, B), Cell(0, 18, B)},           // 2 ReservedWord
      {Cell(0, 19, dF | dB), Cell(15, 4), Cell(19, 0), Cell(16, 18)},                    // 3 Identifier
      {Cell(0, 19, dF | dB), Cell(19, 4), Cell(18, 0), Cell(0, 18)},                     // 4
      {Cell(16, 19, dB), Cell(18, 4), Cell(4, 0), Cell(5, 18)},                          // 5 String
      {Cell(16, 19, dB), Cell(18, 4), Cell(3, 0), Cell(3, 18)},                          // 6 Integer
      {Cell(16, 19, dB), Cell(18, 4), Cell(3, 0), Cell(3, 18)},                          // 7 Float
      {Cell(1, 19, dB), Cell(13, 4), Cell(1, 0), Cell(1, 18)},                           // 8
      {Cell(16, 19, dB), Cell(18, 4), Cell(3, 0), Cell(3, 18)},                          // 9
      {Cell(16, 19, dB), Cell(18, 4), Cell(4, 0), Cell(5, 18)},                          // 10
      {Cell(2, 19, dB), Cell(14, 4), Cell(2, 0), Cell(0, 18)},                           // 11 Preprocessor
      {Cell(13, 19), Cell(0, 1), Cell(13, 0), Cell(13, 18)},                             // 12 Error
      {Cell(0, 0), Cell(0, 4), Cell(0, 0), Cell(0, 18)},                                 // 13
      {Cell(0, 0, dF | dB), Cell(15, 4), Cell(18, 0), Cell(16, 18)},                     // 14
      {Cell(0, 0, dF | dB), Cell(4, 7), Cell(0, 19), Cell(18, 16)},                      // 15 block
      {Cell(19, 4), Cell(18, 0), Cell(16, 6), Cell(18, 12)},                             // 16 match
  };
  // Turns the rows around: rows[1][2], the Comment cell of scheme 2, lands in elements[2][1]. The
  // bound 17 has to follow the number of rows.
  for (int e = 0; e < 17; ++e)
    for (int s = 0; s < kColorSchemeCount; ++s) t.elements[s][e] = rows[e][s];
  for (int e = 17; e <= 27; ++e)
    for (int s = 0; s < kColorSchemeCount; ++s) t.elements[s][e] = Cell(0, 0, dF | dB);
  const ColorElement marks[][kColorSchemeCount] = {
      {Cell(19, 16), Cell(0, 18), Cell(19, 16), Cell(19, 16)},   // 28
      {Cell(19, 13), Cell(19, 13), Cell(19, 13), Cell(19, 13)},  // 29
      {Cell(13, 14), Cell(13, 14), Cell(13, 14), Cell(13, 14)},  // 30
      {Cell(14, 3), Cell(14, 3), Cell(14, 3), Cell(14, 3)},      // 31
      {Cell(13, 12), Cell(19, 18), Cell(13, 12), Cell(13, 12)},  // 32
  };
  // marks counts from 0, hence the offset: marks[4] fills element 32.
  for (int e = 0; e < 5; ++e)
    for (int s = 0; s < kColorSchemeCount; ++s) t.elements[s][28 + e] = marks[e][s];
  for (int e = 33; e <= 36; ++e)
    for (int s = 0; s < kColorSchemeCount; ++s) t.elements[s][e] = Cell(0, 0);
  return t;
}

// Built at compile time, so an index outside the table stops the build.
constexpr SchemeTable kSchemes = MakeSchemes();

// In scheme order, matching the columns of MakeSchemes.
const char *const kSchemeSections[kColorSchemeCount] = {"ScrivDefaultColors", "ScrivIDEColors",
                                                         "ScrivTwilightColors", "ScrivOceanColors"};

}  // namespace

// Sorted by name, so a position here is not an element number; the number in each entry is the
// index into a scheme.
const NamedColorElement kNamedColorElements[kNamedColorElementCount] = {
    {1, "Comment"}, {12, "Error"}, {7, "Float"}, {3, "Identifier"},
    {6, "Integer"}, {11, "Preprocessor"}, {2, "ReservedWord"}, {5, "String"}};

// A scheme out of range, such as -1, gives scheme 0, so the result is never null. It points into
// the constant table.
const ColorElement *GetColorScheme(int scheme) {
  return kSchemes.elements[scheme >= 0 && scheme < kColorSchemeCount ? scheme : 0];
}

// Falls back to scheme 0 just as GetColorScheme does, so section and colours stay paired.
const char *ColorSchemeSection(int scheme) {
  return kSchemeSections[scheme >= 0 && scheme < kColorSchemeCount ? scheme : 0];
}

// Only the scheme is range-checked; number must be a valid element index.
bool IsColorElementChanged(const ColorElement &element, int scheme, int number) {
  return !(element == GetColorScheme(scheme)[number]);
}

}  // namespace editor
