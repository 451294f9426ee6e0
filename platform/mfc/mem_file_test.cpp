// Files in memory: writes that grow the buffer, seeks and reads as on a
// disk file, a fixed buffer that refuses to grow, a shared block handed on
// and taken in, and dragged data read back as a file.
#include "platform/mfc/mem_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "platform/mfc/exception.h"
#include "platform/mfc/ole_data_transfer.h"
#include "platform/win32/user/clipboard.h"

namespace {

std::string ReadAll(CFile &file) {
  std::string text(file.GetLength(), '\0');
  file.SeekToBegin();
  text.resize(file.Read(text.data(), UINT(text.size())));
  return text;
}

TEST(MemFile, WritesGrowTheFileAndSeeksAndReadsWorkAsOnDisk) {
  CMemFile file(4);  // small steps: every write below grows it
  const struct {
    LONG seek;
    UINT from;
    const char *write;
    const char *whole;
  } steps[] = {
      {0, CFile::begin, "Hello", "Hello"},
      {0, CFile::end, ", world", "Hello, world"},
      {-5, CFile::end, "W", "Hello, World"},
      {14, CFile::begin, "!", std::string("Hello, World\0\0!", 15).c_str()},
  };
  for (const auto &step : steps) {
    file.Seek(step.seek, step.from);
    file.Write(step.write, UINT(strlen(step.write)));
  }
  EXPECT_EQ(file.GetLength(), 15u);
  EXPECT_EQ(ReadAll(file), std::string("Hello, World\0\0!", 15));
  file.Seek(7, CFile::begin);
  char part[16] = "";
  EXPECT_EQ(file.Read(part, 100), 8u);  // to the end, no further
  EXPECT_EQ(file.Read(part, 100), 0u);
  file.SetLength(5);
  EXPECT_EQ(ReadAll(file), "Hello");
  EXPECT_THROW(file.Seek(-1, CFile::begin), CFileException);
  EXPECT_THROW(file.Seek(0, 7), CFileException);
  EXPECT_THROW(file.LockRange(0, 1), CNotSupportedException);
}

TEST(MemFile, AFixedBufferIsReadInPlaceAndRefusesToGrow) {
  char buffer[8] = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'};
  CMemFile file(reinterpret_cast<BYTE *>(buffer), sizeof buffer);
  EXPECT_EQ(ReadAll(file), "abcdefgh");
  file.SeekToBegin();
  file.Write("AB", 2);
  EXPECT_EQ(buffer[0], 'A');  // the caller's own bytes
  file.SeekToEnd();
  EXPECT_THROW(file.Write("x", 1), CMemoryException);
  EXPECT_EQ(file.GetLength(), 8u);
  EXPECT_EQ(file.Detach(), reinterpret_cast<BYTE *>(buffer));
  EXPECT_EQ(file.GetLength(), 0u);
}

TEST(MemFile, ASharedFilesBlockIsHandedOnAndTakenIn) {
  CSharedFile writer(GMEM_MOVEABLE, 16);
  for (int k = 0; k < 10; ++k) writer.Write("0123456789", 10);
  EXPECT_EQ(writer.GetLength(), 100u);
  HGLOBAL block = writer.Detach();
  ASSERT_NE(block, nullptr);
  EXPECT_GE(GlobalSize(block), 100u);
  EXPECT_EQ(memcmp(GlobalLock(block), "0123456789012", 13), 0);
  GlobalUnlock(block);
  {
    CSharedFile reader;
    reader.SetHandle(block, FALSE);
    char first[10];
    EXPECT_EQ(reader.Read(first, 10), 10u);
    EXPECT_EQ(memcmp(first, "0123456789", 10), 0);
    reader.SeekToEnd();
    EXPECT_THROW(reader.Write("x", 1), CMemoryException);  // not allowed to grow
  }
  EXPECT_EQ(GlobalSize(block), 0u);  // freed with the reader
}

TEST(MemFile, DraggedDataReadsBackAsAFile) {
  COleDataSource source;
  HGLOBAL text = GlobalAlloc(GMEM_MOVEABLE, 6);
  memcpy(GlobalLock(text), "Table", 6);
  GlobalUnlock(text);
  source.CacheGlobalData(CF_TEXT, text);
  COleDataObject data;
  data.Attach(&source);
  std::unique_ptr<CFile> file(data.GetFileData(CF_TEXT));
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(ReadAll(*file), std::string("Table", 6));
  EXPECT_EQ(data.GetFileData(CF_OEMTEXT), nullptr);  // not offered
}

}  // namespace
