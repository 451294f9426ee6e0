// Image requests as the pipe carries them: the answer's bytes and the
// pieces they go in, sources that are files, converted images and
// failures, images in binary fields, and addresses that must reach nothing
// (another session, handle 0, a gone form, a malformed address).
#include "server/image_requests.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "forms/html_filing.h"
#include "foundation/field_reference.h"
#include "foundation/var.h"
#include "platform/win32/kernel/path_functions.h"
#include "server/form_aggregate.h"
#include "server/form_window.h"
#include "server/html_page_stream.h"
#include "server/html_writer.h"
#include "server/server_install.h"
#include "tests/support/objects/script_runtime.h"
#include "tests/support/platform/temp_dir.h"

namespace {

// Every write the answer makes, as it was made.
class CRecordedPieces : public PageOutput {
 public:
  // Each call becomes one entry, so the boundaries between writes stay visible to the tests. The
  // bytes are copied, so an entry outlives the sender's buffer, and returning `count` reports the
  // whole piece as taken.
  size_t Write(const void *bytes, size_t count) override {
    pieces.emplace_back(static_cast<const char *>(bytes), count);
    return count;
  }
  std::vector<std::string> pieces;
};

// An answer read back: the type name, the announced size, the bytes, and
// the sizes of the writes that carried the bytes.
struct ImageAnswerRead {
  bool answered = false;
  std::string type;
  uint32_t size = 0;
  std::string bytes;
  std::vector<size_t> dataPieces;
  bool failure = false;
};

// Puts the number together low byte first: the bytes 2C 01 00 00 give 0x2C + (0x01 << 8) = 300.
// The cast to unsigned char keeps a byte above 0x7F from spreading its sign over the higher bits,
// and bytes missing from a short piece count as zero.
uint32_t U32Of(const std::string &piece) {
  uint32_t value = 0;
  for (size_t i = 0; i < 4 && i < piece.size(); ++i) value |= uint32_t{static_cast<unsigned char>(piece[i])} << (8 * i);
  return value;
}

// Relies on how the answer is cut into writes: piece 0 is the name's length, piece 1 the name with
// its NUL, piece 2 the size, and the data starts at piece 3. No pieces at all leaves `answered`
// false, which is how a request that was ignored differs from one that failed.
ImageAnswerRead ReadAnswer(const std::vector<std::string> &pieces) {
  ImageAnswerRead read;
  if (pieces.empty()) return read;
  read.answered = true;
  EXPECT_EQ(pieces[0].size(), 4u);
  const uint32_t n = U32Of(pieces[0]);
  EXPECT_GE(pieces.size(), 2u);
  // EXPECT macros record a failure and go on, so this return is what keeps the indexing below
  // inside the vector. The check before piece 2 does the same.
  if (pieces.size() < 2) return read;
  EXPECT_EQ(pieces[1].size(), n);
  EXPECT_EQ(pieces[1].back(), '\0');
  // The announced length counts the NUL, so "gif" arrives with length 4 and is cut back to three
  // characters here. A lone NUL becomes the empty name that marks a failure.
  read.type = pieces[1].substr(0, pieces[1].size() - 1);
  if (read.type.empty()) {
    read.failure = true;
    EXPECT_EQ(pieces.size(), 2u) << "nothing follows the failure answer";
    return read;
  }
  EXPECT_GE(pieces.size(), 3u);
  if (pieces.size() < 3) return read;
  read.size = U32Of(pieces[2]);
  for (size_t i = 3; i < pieces.size(); ++i) {
    read.bytes += pieces[i];
    // Sizes are kept next to the joined bytes because the same bytes sent in other portions would
    // otherwise look identical.
    read.dataPieces.push_back(pieces[i].size());
  }
  EXPECT_EQ(read.bytes.size(), read.size) << "the answer carries what it announced";
  return read;
}

// A GIF of one pixel padded with a comment to exactly `size` bytes.
std::string GifOfSize(size_t size) {
  // The lengths are given explicitly, as both literals contain NUL bytes at which a plain C string
  // would end.
  const std::string head("GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff", 19);
  const std::string tail("\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00\x3b", 16);
  std::string comment("\x21\xfe", 2);
  // What is left for the comment's blocks, their length bytes included: for size 100 that is 100 -
  // 19 - 16 - 3 = 62, filled by one block of a length byte and 61 characters. The size must be at
  // least 38, since the subtraction is unsigned.
  size_t blocks = size - head.size() - tail.size() - 3;  // the introducer and the terminator
  while (blocks > 0) {
    // A block's length is a single byte, hence at most 255 characters, and the - 1 leaves room for
    // that byte. Size 300 leaves 262: first 1 + 255, then 1 + 5.
    const size_t n = std::min<size_t>(255, blocks - 1);
    comment += static_cast<char>(n);
    comment += std::string(n, 'c');
    blocks -= n + 1;
  }
  comment += '\0';
  return head + comment + tail;
}

// A 2x2 bitmap file of 24 bits per pixel.
std::string BmpTwoByTwo() {
  std::string bmp;
  // Both helpers write the low byte first, as the bitmap format requires, so 0x4d42 comes out as
  // the letters "BM".
  auto u16 = [&](uint32_t v) { bmp += static_cast<char>(v & 0xff), bmp += static_cast<char>(v >> 8 & 0xff); };
  auto u32 = [&](uint32_t v) { u16(v & 0xffff), u16(v >> 16); };
  // The file header takes 14 bytes and the info header 40, so the pixels start at 54 and the file
  // is 54 + 16 = 70 bytes long.
  u16(0x4d42), u32(54 + 16), u32(0), u32(54);
  u32(40), u32(2), u32(2), u16(1), u16(24), u32(0), u32(16), u32(2835), u32(2835), u32(0), u32(0);
  // Two pixels of three bytes make 6, and rows are padded to a multiple of four, hence 8 bytes a
  // row and 16 for both. Colours are stored blue first: one red pixel, one green.
  for (int row = 0; row < 2; ++row) bmp += std::string("\x00\x00\xff\x00\xff\x00\x00\x00", 8);
  return bmp;
}

// Names that start with a dot are left out, which drops "." and ".." and hidden files as well. A
// folder that cannot be opened gives an empty list, just as an empty folder does.
std::vector<std::string> FilesIn(const std::string &folder) {
  std::vector<std::string> names;
  DIR *dir = opendir(folder.c_str());
  while (dirent *entry = dir ? readdir(dir) : nullptr)
    if (entry->d_name[0] != '.') names.push_back(entry->d_name);
  if (dir) closedir(dir);
  return names;
}

// The working directory belongs to the whole process and one test here moves it, so it is noted
// before each test and put back after it.
class ImageRequestsTest : public ScriptRuntimeTest {
 protected:
  void SetUp() override {
    ScriptRuntimeTest::SetUp();
    InstallFormServices();
    char directory[MAX_PATH];
    ASSERT_GT(GetCurrentDirectoryA(sizeof directory, directory), 0u);
    savedDirectory = directory;
  }
  void TearDown() override {
    ASSERT_TRUE(SetCurrentDirectoryA(savedDirectory.c_str()));
    ScriptRuntimeTest::TearDown();
  }

  // Runs `serve` with the page writer's output diverted to a local recorder. The output is popped
  // before the function returns, because the writer holds a pointer to that local object.
  ImageAnswerRead Answer(const std::function<void()> &serve) {
    CRecordedPieces recorded;
    GetPageWriter().PushOutput(&recorded);
    serve();
    GetPageWriter().PopOutput();
    return ReadAnswer(recorded.pieces);
  }

  TempDir dir;
  std::string savedDirectory;
};

// Covers the keyword in mixed case, several blanks before the name, quotes around it and the short
// form "FILE". "fil" is too short to be accepted, and a keyword without a file fails like a
// missing file does.
TEST_F(ImageRequestsTest, SourcesAnswerWithTheirFileOrFail) {
  const std::string gif = dir.write("logo.gif", GifOfSize(100));
  const std::string jpeg = dir.write("photo.jpeg", "JPEG bytes, streamed as they are");
  const std::string xbm = dir.write("mark.xbm", "#define mark_width 1\n");
  struct Case {
    std::string source;
    std::string type;  // "" for the failure answer
    std::string bytes;
  } cases[] = {
      {"filename " + gif, "gif", GifOfSize(100)},
      {"FileName   \"" + jpeg + "\"", "jpeg", "JPEG bytes, streamed as they are"},
      {"filename " + xbm, "xbm", "#define mark_width 1\n"},
      // The keyword's abbreviation the form's picture sources take.
      {"FILE " + gif, "gif", GifOfSize(100)},
      {"fil " + gif, "", ""},
      {"filename " + (dir / "missing.gif"), "", ""},
      {"resource 5", "", ""},
      {"filename", "", ""},
      {"", "", ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.source);
    const ImageAnswerRead read = Answer([&] { StreamImageToClient(c.source.c_str(), 0xC0C0C0); });
    ASSERT_TRUE(read.answered);
    EXPECT_EQ(read.type, c.type);
    // An empty type must coincide with the failure flag, so a failure cannot pass for an empty
    // image.
    EXPECT_EQ(read.failure, c.type.empty());
    EXPECT_EQ(read.bytes, c.bytes);
  }
  EXPECT_TRUE(Answer([] { StreamImageToClient(nullptr, 0); }).failure);
}

// TMP points to a folder of its own during both conversions, so whatever they leave behind can be
// found by listing it.
TEST_F(ImageRequestsTest, AnImageBrowsersCannotShowGoesConvertedAndLeavesNoFile) {
  TempDir scratch;
  const char *savedTmp = std::getenv("TMP");
  // Copied because setenv may invalidate the text that getenv returned; afterwards the old pointer
  // serves only to tell whether the variable was set.
  const std::string kept = savedTmp ? savedTmp : "";
  setenv("TMP", scratch.path().c_str(), 1);
  const std::string bmp = dir.write("picture.bmp", BmpTwoByTwo());
  // Starts with the bitmap signature but has no usable header after it, so the failure comes from
  // the conversion and not from a missing file.
  const std::string broken = dir.write("broken.bmp", "BM this is no bitmap");
  const ImageAnswerRead converted = Answer([&] { StreamImageToClient(("filename " + bmp).c_str(), 0xFFFFFF); });
  const ImageAnswerRead refused = Answer([&] { StreamImageToClient(("filename " + broken).c_str(), 0xFFFFFF); });
  if (savedTmp)
    setenv("TMP", kept.c_str(), 1);
  else
    unsetenv("TMP");
  // 24 bits per pixel go as JPEG; the answer names the converted file's type.
  EXPECT_EQ(converted.type, "jpeg");
  // FF D8 FF is how a JPEG stream begins, so the bytes themselves are checked and not only the
  // announced type.
  EXPECT_EQ(converted.bytes.substr(0, 3), std::string("\xff\xd8\xff", 3));
  EXPECT_TRUE(refused.failure);
  EXPECT_TRUE(FilesIn(scratch.path()).empty()) << "no converted file stays behind";
}

// The sizes sit at the edges of a piece: nothing, exactly one, one byte more, and 40000 = 2 *
// 16384 + 7232. An empty file still gets its type and a size of 0, but no data write.
TEST_F(ImageRequestsTest, FilesGoInPiecesOf16384Bytes) {
  struct Case {
    size_t size;
    std::vector<size_t> pieces;
  } cases[] = {{0, {}}, {16384, {16384}}, {16385, {16384, 1}}, {40000, {16384, 16384, 7232}}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.size);
    // A run of 'g' is not a GIF, yet it is sent unchanged as "gif": a file of this type goes out
    // without a look at its contents.
    const std::string path = dir.write("image.gif", std::string(c.size, 'g'));
    const ImageAnswerRead read = Answer([&] { EXPECT_TRUE(StreamImageFile(path.c_str())); });
    EXPECT_EQ(read.type, "gif");
    EXPECT_EQ(read.size, c.size);
    EXPECT_EQ(read.dataPieces, c.pieces);
  }
  // A file that cannot be opened writes nothing: the caller answers.
  EXPECT_FALSE(Answer([&] { EXPECT_FALSE(StreamImageFile((dir / "none.gif").c_str())); }).answered);
}

// A binary field's data as the table layer hands it out; every other
// service is out of reach here.
class CBlobFields : public IFieldRefServices {
 public:
  std::string data;
  uint32_t failReadsFrom = UINT32_MAX;  // reads from this offset on give nothing
  int opened = 0;
  int freed = 0;

  uint32_t OpenBlobField(const CVar &, int) override {
    ++opened;
    return static_cast<uint32_t>(data.size());
  }
  uint32_t ReadBlobField(const CVar &, uint32_t offset, uint32_t count, void *buffer) override {
    // The limit is compared with the offset at which a read starts, so a read that starts below it
    // is served in full even when it runs past it. Reads at or past the end of the data also give
    // 0.
    if (offset >= failReadsFrom || offset >= data.size()) return 0;
    const uint32_t n = std::min<uint32_t>(count, static_cast<uint32_t>(data.size()) - offset);
    data.copy(static_cast<char *>(buffer), n, offset);
    return n;
  }
  void FreeBlobField(const CVar &) override { ++freed; }

  void FieldRefToValue(CVar &) override { ADD_FAILURE(); }
  void MemoFieldToString(CVar &) override { ADD_FAILURE(); }
  int32_t GetFieldRefText(const CVar &, char *, int32_t, int32_t, int) override { return Unexpected(); }
  void AssignFieldRefValue(const CVar &, const CVar &) override { ADD_FAILURE(); }
  std::string FormatFieldRefValue(const CVar &) override { return Unexpected(), ""; }
  std::string GetBlobPlaceholderText(const CVar &) override { return Unexpected(), ""; }
  char GetFieldRefTypeLetter(const CVar &) override { return static_cast<char>(Unexpected()); }
  std::string GetFieldRefName(const CVar &) override { return Unexpected(), ""; }
  uint16_t WriteBlobField(const CVar &, uint32_t, uint32_t, const void *) override {
    return static_cast<uint16_t>(Unexpected());
  }
  uint16_t SetBlobFieldSize(const CVar &, uint32_t) override { return static_cast<uint16_t>(Unexpected()); }
  uint16_t GetSlotWorkArea(int16_t) override { return static_cast<uint16_t>(Unexpected()); }
  bool IsAreaEofOrBof(uint16_t) override { return Unexpected() != 0; }
  void LogFieldRefChange(const CVar &) override { ADD_FAILURE(); }
  void LogAreaChange(uint16_t) override { ADD_FAILURE(); }
  void RaiseEngineError(uint16_t) override { ADD_FAILURE(); }

 private:
  // Records the failure and hands back 0, which lets the overrides that must return a value do
  // both in one expression.
  static int32_t Unexpected() {
    ADD_FAILURE() << "not a blob service";
    return 0;
  }
};

// The data after the header is what gets divided: 8 + 5000 stored bytes go as 4096 and 904. In the
// last case the first 4096 bytes can be read and the next read fails, yet the plain failure answer
// is expected, so reading has to be finished before anything is written.
TEST_F(ImageRequestsTest, AFieldsImageFollowsItsHeaderInPiecesOf4096Bytes) {
  struct Case {
    const char *what;
    size_t stored;  // bytes in the field, header included
    uint32_t failReadsFrom;
    int32_t fileType;
    std::string type;  // "" for the failure answer
    std::vector<size_t> pieces;
  } cases[] = {
      {"a JPEG", 8 + 5000, UINT32_MAX, 22, "jpeg", {4096, 904}},
      {"an XBM", 8 + 4096, UINT32_MAX, 24, "xbm", {4096}},
      {"another type", 8 + 1, UINT32_MAX, 20, "gif", {1}},
      {"a header alone", 8, UINT32_MAX, 21, "gif", {}},
      {"shorter than its header", 7, UINT32_MAX, 21, "", {}},
      {"a read that stops", 8 + 9000, 8 + 4096, 21, "", {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    CBlobFields fields;
    // The header is filled with 'H' and the rest with lower-case letters, so a header byte that
    // slipped into the answer would show up in the comparison.
    for (size_t i = 0; i < c.stored; ++i) fields.data += static_cast<char>(i < 8 ? 'H' : 'a' + i % 26);
    fields.failReadsFrom = c.failReadsFrom;
    // The services are a process-wide setting and `fields` lives for one round of the loop, so the
    // previous ones are put back before the round ends.
    IFieldRefServices *previous = SetFieldRefServices(&fields);
    CVar field{};
    const ImageAnswerRead read = Answer([&] { StreamImageField(field, c.fileType); });
    SetFieldRefServices(previous);
    EXPECT_EQ(read.type, c.type);
    EXPECT_EQ(read.failure, c.type.empty());
    // Skipped for failures, and it has to be: substr(8) on the 7-byte field would throw. On the
    // 8-byte field it gives an empty string, which matches an image of size 0.
    if (!c.type.empty()) EXPECT_EQ(read.bytes, fields.data.substr(8));
    EXPECT_EQ(read.dataPieces, c.pieces);
    EXPECT_EQ(fields.opened, 1);
    // Holds for the failing cases too, so an early return that forgets the release is caught here.
    EXPECT_EQ(fields.freed, 1) << "the field's data is released";
  }
}

TEST_F(ImageRequestsTest, AFormsBackgroundIsReachedOnlyFromItsSession) {
  ASSERT_EQ(Run("f = new Form()"), "");
  CDefWind *form = GetFormWindowAt(0);
  ASSERT_NE(form, nullptr);
  // One byte more than a full piece, so the request is shown to go through the same piecewise
  // streaming as a file sent directly.
  const std::string gif = GifOfSize(16385);
  const std::string path = dir.write("back.gif", gif);
  form->Aggregate().Background(("filename " + path).c_str(), 1);
  ASSERT_EQ(form->Aggregate().Background(nullptr, 0), "filename " + path);

  // Handles are given out for the page writer's current session, so the session number has to be
  // set before the handle is asked for.
  GetPageWriter().Session().sessionId = 5;
  const int32_t handle = GetHtmlImages().ImageHandle(form->ScriptObject());
  ASSERT_GT(handle, 0);
  EXPECT_EQ(GetHtmlImages().ImageHandle(form->ScriptObject()), handle) << "one handle per object and session";
  const std::string h = std::to_string(handle);

  const ImageAnswerRead read = Answer([&] { ServeImageRequest("op=i_background+0+0&sessionID=5&" + h); });
  EXPECT_EQ(read.type, "gif");
  EXPECT_EQ(read.bytes, gif);
  EXPECT_EQ(read.dataPieces, (std::vector<size_t>{16384, 1}));

  // Each body differs from the good one in a single point: another session, handle 0, a handle not
  // given out, a missing parameter, text after the handle, a wrong session key, a wrong operation;
  // the last is empty. They must write nothing at all, not even the failure answer.
  for (const std::string &body :
       {"op=i_background+0+0&sessionID=6&" + h, std::string("op=i_background+0+0&sessionID=5&0"),
        "op=i_background+0+0&sessionID=5&" + std::to_string(handle + 1), "op=i_background+0&sessionID=5&" + h,
        "op=i_background+0+0&sessionID=5&" + h + "x", "op=i_background+0+0&session=5&" + h,
        "op=x_background+0+0&sessionID=5&" + h, std::string("")}) {
    SCOPED_TRACE(body);
    EXPECT_FALSE(Answer([&] { ServeImageRequest(body); }).answered);
  }
  // Text after the NUL that ends the body is not part of it.
  EXPECT_TRUE(Answer([&] { ServeImageRequest("op=i_background+0+0&sessionID=5&" + h + std::string(1, '\0') + "9"); })
                  .answered);

  // Another session gets a handle of its own; the form's going ends both.
  GetPageWriter().Session().sessionId = 6;
  const int32_t other = GetHtmlImages().ImageHandle(form->ScriptObject());
  EXPECT_NE(other, handle);
  ASSERT_EQ(Run("f.release()"), "");
  ASSERT_EQ(Run("f = null"), "");
  // Makes sure that the form is really gone, so that the two requests below test handles whose
  // object no longer exists.
  ASSERT_EQ(FormWindowCount(), 0);
  EXPECT_FALSE(Answer([&] { ServeImageRequest("op=i_background+0+0&sessionID=5&" + h); }).answered);
  EXPECT_FALSE(
      Answer([&] { ServeImageRequest("op=i_background+0+0&sessionID=6&" + std::to_string(other)); }).answered);
}

// The background is set while the working directory is the form's folder, and the request comes
// after a move to an empty one. Only the directory the form was given through VirtualRoot can then
// lead to the file.
TEST_F(ImageRequestsTest, ARelativeBackgroundIsReadFromTheFormsDirectory) {
  ASSERT_EQ(Run("f = new Form()"), "");
  CFormAg &aggregate = GetFormWindowAt(0)->Aggregate();
  const std::string gif = GifOfSize(300);
  dir.write("back.gif", gif);
  ASSERT_TRUE(SetCurrentDirectoryA(dir.path().c_str()));
  aggregate.VirtualRoot(dir.path().c_str(), 1);
  aggregate.Background("filename back.gif", 1);
  TempDir elsewhere;
  ASSERT_TRUE(SetCurrentDirectoryA(elsewhere.path().c_str()));
  GetPageWriter().Session().sessionId = 3;
  const int32_t handle = GetHtmlImages().ImageHandle(GetFormWindowAt(0)->ScriptObject());
  const ImageAnswerRead read =
      Answer([&] { ServeImageRequest("op=i_background+0+0&sessionID=3&" + std::to_string(handle)); });
  EXPECT_EQ(read.type, "gif");
  EXPECT_EQ(read.bytes, gif);
  ASSERT_EQ(Run("f.release()"), "");
  ASSERT_EQ(Run("f = null"), "");
}

// The handle is valid here and only the picture is missing, so the browser gets the failure
// answer; a handle that names nothing gets silence.
TEST_F(ImageRequestsTest, AFormWithoutABackgroundAnswersTheFailure) {
  ASSERT_EQ(Run("f = new Form()"), "");
  GetPageWriter().Session().sessionId = 9;
  const int32_t handle = GetHtmlImages().ImageHandle(GetFormWindowAt(0)->ScriptObject());
  const ImageAnswerRead read =
      Answer([&] { ServeImageRequest("op=i_background+0+0&sessionID=9&" + std::to_string(handle)); });
  EXPECT_TRUE(read.failure);
  // An object that answers no image requests gets no handle.
  EXPECT_EQ(GetHtmlImages().ImageHandle(nullptr), 0);
  ASSERT_EQ(Run("f.release()"), "");
  ASSERT_EQ(Run("f = null"), "");
}

}  // namespace
