// Image source texts: the short texts by which a property names an image,
// "resource[:n] NAME [LIBRARY]" or "filename[:n] FILE", a keyword being any
// shortening of its word to at least four letters, in any case, and n the
// number of glyphs the image holds side by side (1 or 2).
//
// Images come only from the program's own resource library: a text that
// names any other library is refused, so that no property text makes the
// program load code.
#pragma once

#include <string>

#include "platform/win32/gdi/gdi_types.h"

// Leading blanks skipped, the blanks between keyword and argument made one,
// trailing blanks cut.
std::string NormalizeSourceSpec(const char *text);
// Whether `word` names `keyword`: both upper-cased and cut to the word's
// length, but never below four characters, are equal.
bool IsKeywordAbbreviation(const char *word, const char *keyword);

// What an image source text names, checked but not yet read.
struct ImageSourceSpec {
  bool resource = false;  // else a file
  int glyphs = 1;
  std::string name;  // the bitmap resource's name, or the file's full path
};

// Reads the text's keyword, glyph count and argument. Raises 97 with the
// keyword for an unknown keyword or a glyph count other than 1 or 2; 304
// with the library's name for a library other than the program's resource
// library; 7 with the resolved name for a file that does not exist.
ImageSourceSpec ParseImageSource(const char *text);

// The picture of a parsed source as a bitmap (the caller owns it); null when
// the resource is missing or no image reader reads the file.
HBITMAP ReadImageSourceBitmap(const ImageSourceSpec &described);
// A resource name as the resource functions take it: digits alone are the
// resource's number. The pointer lives as long as `name`.
LPCSTR ResourceNameOf(const std::string &name);

// The bitmap that the text names (the caller owns it), with its glyph count.
// Besides ParseImageSource's errors: 265 with the resource's name for a
// bitmap the resource library lacks; 187 with the file's name for a file
// that no image reader reads to a picture.
HBITMAP LoadImageSource(const char *text, int &glyphs);
