/*
 * Checks, table by table, which run-time error number each kind of failure is turned into. File
 * causes are tried twice, with and without the create flag, because the flag changes the result
 * for some of them; archive, OLE and load codes map from the code alone. The rows are independent,
 * and a failed one prints its cause or code and lets the rest run.
 */
#include "foundation/error_mappings.h"

#include <gtest/gtest.h>

#include "platform/mfc/archive_exception.h"
#include "platform/mfc/file_exception.h"

namespace {

// A missing file shows why the flag matters: it gives 7 when opening but 1 when creating. The last
// row, 15, lies past MFC's endOfFile and expects the same pair as `none`.
TEST(ErrorMappings, FileExceptionsByCauseOpeningAndCreating) {
  struct {
    int cause;
    int opening;
    int creating;
  } cases[] = {
      {CFileException::none, 2, 1},          {CFileException::generic, 2, 1},
      {CFileException::fileNotFound, 7, 1},  {CFileException::badPath, 138, 1},
      {CFileException::tooManyOpenFiles, 209, 209}, {CFileException::accessDenied, 248, 248},
      {CFileException::invalidFile, 185, 185}, {CFileException::removeCurrentDir, 2, 1},
      {CFileException::directoryFull, 29, 1}, {CFileException::badSeek, 6, 6},
      {CFileException::hardIO, 2, 1},         {CFileException::sharingViolation, 108, 108},
      {CFileException::lockViolation, 108, 108}, {CFileException::diskFull, 29, 29},
      {CFileException::endOfFile, 29, 29},    {15, 2, 1},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(FileErrorToRuntimeError(c.cause, 2), c.opening) << c.cause;
    EXPECT_EQ(FileErrorToRuntimeError(c.cause, kOpenFlagCreate | 2), c.creating) << c.cause;
  }
}

TEST(ErrorMappings, ArchiveOleAndLoadErrors) {
  struct {
    int cause;
    int error;
  } archive[] = {
      {CArchiveException::none, 278},     {CArchiveException::generic, 278}, {CArchiveException::readOnly, 24},
      {CArchiveException::endOfFile, 279}, {CArchiveException::writeOnly, 248}, {CArchiveException::badIndex, 279},
      {CArchiveException::badClass, 279},  {CArchiveException::badSchema, 280},
  };
  for (const auto &c : archive) EXPECT_EQ(ArchiveErrorToRuntimeError(c.cause), c.error) << c.cause;
  // Failure codes of OLE have the top bit set, hence the cast to a signed type.
  EXPECT_EQ(OleErrorToRuntimeError(static_cast<int32_t>(0x80004005)), 278);
  struct {
    uint32_t code;
    int error;
  } load[] = {{0, 107}, {8, 107}, {2, 7}, {3, 7}, {16, 304}, {5, 305}, {193, 305}};
  for (const auto &c : load) EXPECT_EQ(LoadErrorToRuntimeError(c.code), c.error) << c.code;
}

}  // namespace
