// The reader of our resource source files (".vrc"): UTF-8 text that a person
// edits, holding string tables, data lists, dialog and menu templates,
// accelerator tables and references to bitmap, icon, cursor and data files.
// It turns a file into resources in their Windows binary layouts, ready to
// be packed into a library's resource image. The format is described in
// platform/resources/README.md.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

struct CompiledResource {
  uint32_t type;  // a Windows resource type number (RT_STRING 6, ...)
  uint32_t name;  // the resource's number
  std::vector<uint8_t> data;
  // A type named by a text ("BINARY"), upper case; empty when the type is
  // the number above.
  std::string typeName = {};
};

// A mistake in a source file; the message names the file and line.
class ResourceSourceError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Parses a whole source text. Files that the source names (bitmaps) are read
// relative to baseDirectory, or else relative to builtDirectory (where the
// build writes files it makes, such as compiled key maps), when one is given. Every text must be representable in the ANSI
// code page 1252, since the program reads its texts in that code page.
std::vector<CompiledResource> ParseResourceSource(const std::string &text,
                                                  const std::string &fileName,
                                                  const std::string &baseDirectory,
                                                  const std::string &builtDirectory = "");
