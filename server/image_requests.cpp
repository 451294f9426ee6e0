// The image road: the request's address parsed strictly, the handle
// resolved within the requesting session, and the answer's bytes gathered
// whole before the size goes out, so the browser side never reads an answer
// shorter than it announced.
#include "server/image_requests.h"


#include <algorithm>
#include <charconv>
#include <cstring>
#include <vector>

#include "forms/html_filing.h"
#include "forms/image_source.h"
#include "forms/object_handles.h"
#include "foundation/field_reference.h"
#include "foundation/file_name.h"
#include "foundation/file_types.h"
#include "foundation/interface_ids.h"
#include "foundation/var.h"
#include "images/image_saving.h"
#include "platform/mfc/exception.h"
#include "platform/mfc/supports.h"
#include "platform/win32/kernel/file_io.h"
#include "platform/win32/kernel/file_management.h"
#include "platform/win32/kernel/handle_table.h"
#include "server/html_writer.h"

namespace {

// Answers a request for one picture. ServeImageRequest turns the address into a handle and a
// session and lets the object found there render itself; CHtmlImages offers the streaming
// functions to code that knows just the IHTMLImages interface. A picture goes out through the
// shared page writer as a counted type name followed by counted bytes, and one that cannot be had
// as a single counted NUL. Since nothing is sent until the picture has been read, a failed read
// can still be answered with the failure.
constexpr size_t kImageFilePiece = 16384;
constexpr size_t kImageFieldPiece = 4096;
// Bytes at the front of a blob field that its length counts but the answer leaves out.
constexpr uint32_t kImageFieldHeader = 8;

// The whole text as a decimal number; false for no digits, a number out of
// range, or anything else in it.
template <typename T>
bool ParseImageNumber(std::string_view text, T &value) {
  // std::from_chars takes no leading blank or plus sign, and a minus for signed types alone, so
  // the parameter may be negative while session and handle may not. "12x" stops at the x and is
  // refused.
  const char *first = text.data();
  const char *last = first + text.size();
  const auto [stop, error] = std::from_chars(first, last, value);
  return error == std::errc() && stop == last;
}

struct ImageAddress {
  int32_t parameter = 0;
  uint32_t session = 0;
  uint32_t handle = 0;
};

// "op=i" NAME "+" COUNTER "+" PARAMETER "&sessionID=" SESSION "&" HANDLE.
bool ParseImageAddress(std::string_view body, ImageAddress &address) {
  constexpr std::string_view kPrefix = "op=i";
  constexpr std::string_view kSessionKey = "sessionID=";
  if (body.substr(0, kPrefix.size()) != kPrefix) return false;
  // In "op=i_background+0+0&sessionID=12&7" the pluses are at 15 and 17 and the ampersands at 19
  // and 32, giving parameter 0, session 12 and handle 7. The name and counter are not checked.
  const size_t firstPlus = body.find('+');
  const size_t secondPlus = firstPlus == std::string_view::npos ? firstPlus : body.find('+', firstPlus + 1);
  const size_t firstAmp = body.find('&');
  if (secondPlus == std::string_view::npos || firstAmp == std::string_view::npos || firstAmp < secondPlus)
    return false;
  const size_t secondAmp = body.find('&', firstAmp + 1);
  if (secondAmp == std::string_view::npos) return false;
  const std::string_view session = body.substr(firstAmp + 1, secondAmp - firstAmp - 1);
  if (session.substr(0, kSessionKey.size()) != kSessionKey) return false;
  // A further plus or ampersand ends up inside one of these three texts and fails its number, so
  // surplus parts are refused as well.
  return ParseImageNumber(body.substr(secondPlus + 1, firstAmp - secondPlus - 1), address.parameter) &&
         ParseImageNumber(session.substr(kSessionKey.size()), address.session) &&
         ParseImageNumber(body.substr(secondAmp + 1), address.handle);
}

// The size must fit 32 bits, which both readers see to. An empty picture sends size 0 and no
// piece.
void WriteImageAnswer(int32_t fileType, const std::vector<char> &bytes, size_t piece) {
  CHTML &writer = GetPageWriter();
  ServeImageType(fileType);
  writer.WriteU32(static_cast<uint32_t>(bytes.size()));
  for (size_t at = 0; at < bytes.size(); at += piece)
    writer.WriteBytes(bytes.data() + at, std::min(piece, bytes.size() - at));
}

int32_t FileTypeOfPath(const char *path) { return GetFileTypeFromExtension(FindFileExtension(path)); }

// The whole file; false when it cannot be opened or read, or is larger
// than an answer can announce.
bool ReadImageFile(const char *path, std::vector<char> &bytes) {
  // Sharing for writing lets a file be read while another program has it open to write.
  HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  bool read = true;
  char block[kImageFilePiece];
  for (;;) {
    DWORD got = 0;
    // A read that succeeds with no bytes is the end of the file. Failures leave the loop rather
    // than return, so the handle is closed on every way out; bytes may then hold a part the caller
    // must not use.
    if (!ReadFile(file, block, sizeof block, &got, nullptr)) {
      read = false;
      break;
    }
    if (got == 0) break;
    if (bytes.size() + got > UINT32_MAX) {
      read = false;
      break;
    }
    bytes.insert(bytes.end(), block, block + got);
  }
  CloseHandle(file);
  return read;
}

// The page writer's image side for the floors below.
class CHtmlImages final : public IHTMLImages {
 public:
  int32_t ImageHandle(ISupports *imageObject) override {
    // The handle is issued for the interface pointer, not the object's, because ServeImageRequest
    // casts what it resolves straight to IRenderHTMLImage.
    void *image = imageObject ? imageObject->GetInterface(IID_IRenderHTMLImage) : nullptr;
    return static_cast<int32_t>(
        IssueObjectHandle(image, static_cast<uint32_t>(GetPageWriter().Session().sessionId)));
  }
  // Without the leading :: the name would find this member and call itself without end.
  bool StreamImageFile(const char *path) override { return ::StreamImageFile(path); }
  void StreamImageField(const CVar &field, int32_t fileType) override { ::StreamImageField(field, fileType); }
  void StreamImageFailure() override { WriteImageFailure(); }
};

CHtmlImages theHtmlImages;

}  // namespace

void ServeImageRequest(std::string_view body) {
  // A request text ends at its first NUL; without one the whole text is kept.
  body = body.substr(0, body.find('\0'));
  ImageAddress address;
  if (!ParseImageAddress(body, address) || address.handle == 0) return;
  // The session comes from the address, so the handle resolves under the session it names, as
  // ImageHandle issued it.
  auto *image = static_cast<IRenderHTMLImage *>(ResolveObjectHandle(address.handle, address.session));
  if (image) image->RenderHtmlImage(address.parameter);
}

// Reads as a type name of length 1, just its NUL, where a real one has at least 4. It must be the
// first thing written for a request.
void WriteImageFailure() {
  CHTML &writer = GetPageWriter();
  writer.WriteU32(1);
  writer.WriteBytes("", 1);
}

// File types other than the ones tested go out as gif. The length counts the NUL: 4 for "gif", 5
// for "jpeg".
void ServeImageType(int32_t fileType) {
  const char *type = "gif";
  if (fileType == kFileTypeJpg || fileType == kFileTypeJpeg)
    type = "jpeg";
  else if (fileType == kFileTypeXbm)
    type = "xbm";
  CHTML &writer = GetPageWriter();
  const uint32_t length = static_cast<uint32_t>(std::strlen(type)) + 1;
  writer.WriteU32(length);
  writer.WriteBytes(type, length);
}

// True says the keyword matched, not that a name followed: "filename" alone gives true and an
// empty path, so callers test both.
bool ParseFileNameSource(const char *source, std::string &path) {
  path.clear();
  if (!source) return false;
  const char *blank = std::strchr(source, ' ');
  // The keyword as the form reads its picture source: "FILE back.gif" is
  // the page's background as much as "filename back.gif".
  const std::string keyword(source, blank ? static_cast<size_t>(blank - source) : std::strlen(source));
  if (!IsKeywordAbbreviation(keyword.c_str(), "filename")) return false;
  if (blank) {
    while (*blank == ' ') ++blank;
    path = blank;
  }
  // A quoted name loses its quotes: "my back.gif" with them becomes my back.gif. The size test
  // keeps a lone quote from counting as both ends.
  if (path.size() >= 2 && path.front() == '"' && path.back() == '"') path = path.substr(1, path.size() - 2);
  return true;
}

bool StreamImageFile(const char *path) {
  std::vector<char> bytes;
  if (!path || !ReadImageFile(path, bytes)) return false;
  WriteImageAnswer(FileTypeOfPath(path), bytes, kImageFilePiece);
  return true;
}

void StreamImageField(const CVar &field, int32_t fileType) {
  IFieldRefServices &fields = CurrentFieldRefServices();
  std::vector<char> bytes;
  bool read = false;
  try {
    const uint32_t length = fields.OpenBlobField(field, 1);
    // Set up after the open, so a field that failed to open is not freed, while one whose read
    // throws is.
    struct BlobRelease {
      IFieldRefServices &fields;
      const CVar &field;
      ~BlobRelease() { fields.FreeBlobField(field); }
    } release{fields, field};
    // A shorter field would wrap the unsigned subtraction to a huge size. Exactly 8 bytes pass as
    // an empty picture.
    if (length >= kImageFieldHeader) {
      bytes.resize(length - kImageFieldHeader);
      uint32_t at = 0;
      while (at < bytes.size()) {
        // A field of 10008 bytes holds 10000 of picture, read as 4096, 4096 and 1808 from offsets
        // 8, 4104 and 8200.
        const uint32_t want = static_cast<uint32_t>(std::min(kImageFieldPiece, bytes.size() - at));
        const uint32_t got = fields.ReadBlobField(field, kImageFieldHeader + at, want, bytes.data() + at);
        // Without this a field that ends early would loop for ever; the shortfall then makes read
        // false.
        if (got == 0) break;
        at += got;
      }
      read = at == bytes.size();
    }
  } catch (CException &) {
    read = false;
  }
  // Sending waits until the field is released, and outside the try an exception from the writer is
  // not taken for a failed read.
  if (read)
    WriteImageAnswer(fileType, bytes, kImageFieldPiece);
  else
    WriteImageFailure();
}

// Each way that sends a picture returns at once; the rest fall through to the one failure answer
// at the end.
void StreamImageToClient(const char *source, COLORREF background) {
  std::string path;
  if (ParseFileNameSource(source, path) && !path.empty()) {
    if (IsWebImageFile(path.c_str())) {
      if (StreamImageFile(path.c_str())) return;
    } else {
      CFileName converted;
      const bool made = ConvertImageFileForWeb(path.c_str(), converted, background);
      // The converted file is read and sent in full before it is deleted below.
      const bool sent = made && StreamImageFile(converted);
      // The conversion writes only files of new names, so whatever it left
      // under the name is its own, also after a failed write.
      if (!converted.IsEmpty()) DeleteFileA(converted);
      if (sent) return;
    }
  }
  WriteImageFailure();
}

// The object lives as long as the process, so the pointer handed over stays good.
void InstallHtmlImages() { SetHtmlImages(&theHtmlImages); }
