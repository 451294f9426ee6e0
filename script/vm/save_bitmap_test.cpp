// SaveBitmapAsBmp: the bytes of a saved bitmap, the default extension, and a
// file that cannot be made.
#include "script/vm/save_bitmap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/win32/gdi/gdi.h"

namespace {

// Copies the bytes out because header fields lie at offsets such as 2 and 10, where a direct
// 32-bit read would be misaligned.
template <class T>
T At(const std::vector<unsigned char> &bytes, size_t offset) {
  T value;
  std::memcpy(&value, bytes.data() + offset, sizeof value);
  return value;
}

TEST(SaveBitmapAsBmp, WritesTheHeadersTheTableAndTheRowsBottomUp) {
  // The process id keeps test runs going on at the same time out of each other's folder.
  std::filesystem::path folder = std::filesystem::temp_directory_path() / ("velmora_bmp_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  HDC screen = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
  HDC dc = CreateCompatibleDC(screen);
  // Made from the screen's context, since a fresh memory context holds a monochrome bitmap and
  // would give a monochrome one.
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 3, 2);
  HGDIOBJ old = SelectObject(dc, bitmap);
  // Opposite corners in different colours show both the row order and the byte order within a
  // pixel.
  SetPixel(dc, 0, 0, RGB(255, 0, 0));
  SetPixel(dc, 2, 1, RGB(0, 0, 255));
  // GetDIBits requires that the bitmap is not selected into a device context, so it is taken out
  // before saving.
  SelectObject(dc, old);

  ASSERT_EQ(SaveBitmapAsBmp(bitmap, nullptr, (folder / "picture").string().c_str()), 1);
  std::filesystem::path saved;
  // The folder holds just the saved file, so this finds it without knowing which extension was
  // added.
  for (const auto &entry : std::filesystem::directory_iterator(folder)) saved = entry.path();
  EXPECT_EQ(saved.stem(), "picture");
  EXPECT_FALSE(saved.extension().empty()) << "the bitmap type's extension was added";
  std::ifstream in(saved, std::ios::binary);
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // 72 bits round up to 96, so a row takes 12 bytes, the last 3 of them padding.
  const uint32_t rowBytes = (24 * 3 + 31) / 32 * 4;
  const uint32_t offset = 14 + 40 + 256 * 4;  // 24-bit files still carry a 256-entry table
  ASSERT_EQ(bytes.size(), offset + rowBytes * 2);
  EXPECT_EQ(bytes[0], 'B');
  EXPECT_EQ(bytes[1], 'M');
  // Offsets 2 and 10 lie in the file header (file size, start of the pixels). From 14 on comes the
  // information header: its size, width, height, depth and image size.
  EXPECT_EQ(At<uint32_t>(bytes, 2), bytes.size());
  EXPECT_EQ(At<uint32_t>(bytes, 10), offset);
  EXPECT_EQ(At<uint32_t>(bytes, 14), 40u);
  EXPECT_EQ(At<int32_t>(bytes, 18), 3);
  EXPECT_EQ(At<int32_t>(bytes, 22), 2);
  EXPECT_EQ(At<uint16_t>(bytes, 28), 24);
  EXPECT_EQ(At<uint32_t>(bytes, 34), rowBytes * 2);
  // Rows bottom-up, blue-green-red: the blue pixel opens the file's rows.
  EXPECT_EQ(bytes[offset + 6], 255);
  EXPECT_EQ(bytes[offset + rowBytes + 2], 255) << "the red pixel starts the second row";

  // The folder "missing" was never made, so creating the file fails and the answer is 0.
  EXPECT_EQ(SaveBitmapAsBmp(bitmap, nullptr, (folder / "missing" / "picture.bmp").string().c_str()), 0);
  DeleteObject(bitmap);
  DeleteDC(dc);
  DeleteDC(screen);
  std::filesystem::remove_all(folder);
}

}  // namespace
