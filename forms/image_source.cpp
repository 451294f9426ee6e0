// Image source texts read into bitmaps.
#include "forms/image_source.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "foundation/current_directory.h"
#include "foundation/file_name.h"
#include "foundation/file_name_resolution.h"
#include "foundation/image_formats.h"
#include "foundation/resource_library.h"
#include "foundation/runtime_error.h"
#include "images/image_reader.h"
#include "images/image_viewer.h"
#include "platform/mfc/exception.h"
#include "platform/win32/user/window_dc.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/kernel/file_io.h"
#include "platform/win32/kernel/handle_table.h"
#include "platform/win32/kernel/module.h"
#include "platform/win32/kernel/resource.h"

namespace {

// Raised with the keyword as typed, count suffix included, both for an unknown keyword and for a
// count other than 1 or 2.
constexpr int kErrorBadImageSource = 97;
constexpr int kErrorFileNotFound = 7;
constexpr int kErrorLibraryRefused = 304;
constexpr int kErrorNoBitmapResource = 265;
constexpr int kErrorImageUnreadable = 187;
constexpr int kBitmapFileType = 20;
constexpr size_t kMinimumKeywordLength = 4;

std::string UpperCut(const char *word, size_t length) {
  // Taking the smaller length keeps a word shorter than the cut from being read past its end.
  std::string text(word, std::min(std::strlen(word), length));
  // The cast matters for letters above 127: a negative char passed to toupper is undefined.
  for (char &c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

std::string LowerText(std::string text) {
  for (char &c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string BaseNameOf(const std::string &path) {
  // The colon counts as a separator too, so "c:lib.dll" gives "lib.dll".
  const size_t slash = path.find_last_of("/\\:");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A text in double quotes loses the first quote and its last character.
std::string Unquoted(std::string text) {
  // A lone quote becomes an empty text, since the count is then 0.
  if (!text.empty() && text.front() == '"') text = text.substr(1, text.size() >= 2 ? text.size() - 2 : 0);
  return text;
}

// A library named by the text is allowed only when it is the program's own
// resource library (its file name, ".dll" added when it has no extension).
void CheckImageLibrary(const std::string &library) {
  std::string name = Unquoted(library);
  const std::string base = BaseNameOf(name);
  // Only the base name is tested, so a dot in a directory, as in "v1.0\pics", still gets ".dll"
  // added.
  if (base.find('.') == std::string::npos) name += ".dll";
  char own[CFileName::kMaxLength + 1] = "";
  HMODULE module = ResourceModule();
  if (module) GetModuleFileNameA(module, own, sizeof own);
  // Directories and letter case are ignored in the comparison. Without a loaded resource library
  // every name is refused.
  if (!module || LowerText(BaseNameOf(name)) != LowerText(BaseNameOf(own)))
    RaiseErrorText(kErrorLibraryRefused, name.c_str());
}

}  // namespace

// Trims the ends and shrinks the first run of blanks to one, leaving later blanks alone because
// they may belong to a file name: "  file   a b " becomes "file a b". Null or all blanks gives an
// empty text.
std::string NormalizeSourceSpec(const char *text) {
  std::string described = text ? text : "";
  const size_t first = described.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  described.erase(0, first);
  described.erase(described.find_last_not_of(' ') + 1);
  const size_t blank = described.find(' ');
  if (blank != std::string::npos) {
    // Always finds a character, because trailing blanks are already gone.
    const size_t argument = described.find_first_not_of(' ', blank);
    described.erase(blank + 1, argument - blank - 1);
  }
  return described;
}

bool IsKeywordAbbreviation(const char *word, const char *keyword) {
  // A word shorter than four letters is still compared over four, so "fil" fails against "FILE"
  // while "file" matches "filename". A word longer than the keyword fails as well.
  const size_t length = std::max(std::strlen(word), kMinimumKeywordLength);
  return UpperCut(word, length) == UpperCut(keyword, length);
}

// Expects the keyword at the very start: a leading blank leaves an empty keyword, which matches
// nothing and raises 97.
ImageSourceSpec ParseImageSource(const char *text) {
  const std::string source = text ? text : "";
  const size_t blank = source.find(' ');
  const std::string keywordText = source.substr(0, blank);
  std::string keyword = keywordText;
  ImageSourceSpec described;
  if (const size_t colon = keyword.find(':'); colon != std::string::npos) {
    // "resource:2 NAME" gives a count of 2; a colon without digits reads as 0 and is refused.
    const long count = std::strtol(keyword.c_str() + colon + 1, nullptr, 10);
    if (count < 1 || count > 2) RaiseErrorText(kErrorBadImageSource, keywordText.c_str());
    described.glyphs = static_cast<int>(count);
    keyword.resize(colon);
  }
  const std::string argument = blank == std::string::npos ? "" : source.substr(blank + 1);
  if (IsKeywordAbbreviation(keyword.c_str(), "resource")) {
    described.resource = true;
    const size_t end = argument.find(' ');
    // The name must follow the keyword after a single blank, the form NormalizeSourceSpec
    // produces. Anything after the name is taken as a library, which is checked but not kept.
    described.name = argument.substr(0, end);
    if (end != std::string::npos) {
      const size_t library = argument.find_first_not_of(' ', end);
      if (library != std::string::npos) CheckImageLibrary(argument.substr(library));
    }
    return described;
  }
  if (IsKeywordAbbreviation(keyword.c_str(), "filename")) {
    const size_t start = argument.find_first_not_of(' ');
    const std::string file = Unquoted(start == std::string::npos ? "" : argument.substr(start));
    CFileName resolved;
    NormalizeFileName(resolved, kBitmapFileType, file.c_str(), kResolveSearch | kResolveQuietKeepsName);
    // The error shows the resolved name, or the text as given when resolving left nothing.
    if (!*resolved.Text() || !FileExists(resolved.Text()))
      RaiseErrorText(kErrorFileNotFound, *resolved.Text() ? resolved.Text() : file.c_str());
    described.name = resolved.Text();
    return described;
  }
  RaiseErrorText(kErrorBadImageSource, keywordText.c_str());
  return described;
}

namespace {

// The file's picture as a bitmap of the screen, read by the decoder its
// first bytes choose; null when no decoder reads it to a raster image.
HBITMAP ReadImageFileBitmap(const char *path) {
  CImageReader reader;
  reader.BindSource(false, path, nullptr);
  reader.SetQuiet(true);
  if (reader.Open() != 1) return nullptr;
  HBITMAP bitmap = nullptr;
  try {
    reader.ReadLength();
    int32_t code = 0;
    std::unique_ptr<CImageViewer> decoder;
    if (reader.DetectFormat(code, &decoder) == 0 && decoder) {
      HDC screen = GetDC(nullptr);
      // A decoder may load successfully and still have no DIB; the result then stays null.
      if (decoder->Load(reader, screen) == 0 && decoder->Dib())
        bitmap = DibToCompatibleBitmap(screen, decoder->Dib(), decoder->Palette());
      ReleaseDC(nullptr, screen);
    }
  } catch (const CException &) {
    // A decoder that gives up on damaged data leaves no picture.
    bitmap = nullptr;
  }
  // Reached after success, an unknown format or a caught CException, so the opened reader is
  // closed in each case.
  reader.Close();
  return bitmap;
}

}  // namespace

HBITMAP ReadImageSourceBitmap(const ImageSourceSpec &described) {
  if (!described.resource) return ReadImageFileBitmap(described.name.c_str());
  // The name pointer may point into the spec's own string, which outlives this call.
  return ResourceModule() ? LoadBitmapA(ResourceModule(), ResourceNameOf(described.name)) : nullptr;
}

// A name of digits only becomes an integer resource id: "128" is id 128, "12a" stays a name. In
// the second case the result points into the argument, so the caller must keep that string alive
// while using it.
LPCSTR ResourceNameOf(const std::string &name) {
  bool number = !name.empty();
  for (char c : name) number = number && std::isdigit(static_cast<unsigned char>(c));
  return number ? MAKEINTRESOURCEA(std::atoi(name.c_str())) : name.c_str();
}

HBITMAP LoadImageSource(const char *text, int &glyphs) {
  const ImageSourceSpec described = ParseImageSource(text);
  // Set before the bitmap is read, so the count is stored even when the read then fails.
  glyphs = described.glyphs;
  HBITMAP bitmap = ReadImageSourceBitmap(described);
  // A null bitmap becomes error 265 for a resource and 187 for a file; a file that does not exist
  // was already reported as 7 while parsing.
  if (!bitmap)
    RaiseErrorText(described.resource ? kErrorNoBitmapResource : kErrorImageUnreadable, described.name.c_str());
  return bitmap;
}
