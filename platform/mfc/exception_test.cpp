/*
 * Tests the exception family: the mapping of Windows and errno numbers to file causes, what a
 * thrown exception carries, its runtime class and its message text. The mapping tests walk tables
 * of number and expected cause. The throwing tests catch through CException as well as through the
 * concrete type, because handlers rely on the dynamic type surviving both the throw and a rethrow.
 * The message test reuses one buffer, so a text left by one call is there for the next to
 * overwrite or clear.
 */
#include "platform/mfc/exception.h"

#include <cerrno>
#include <string>

#include <gtest/gtest.h>

#include "platform/mfc/archive_exception.h"
#include "platform/mfc/file_error_codes.h"
#include "platform/mfc/file_exception.h"

namespace {

// Several Windows numbers fold into one cause, and some without a cause of their own, such as
// ERROR_BROKEN_PIPE, are expected as generic. The last row, -1, is the value a CFileException
// holds when it has no Windows number.
TEST(CFileException, MapsWindowsErrorNumbersToCauses) {
  struct Case {
    LONG error;
    int cause;
  } cases[] = {
      {NO_ERROR, CFileException::none},
      {ERROR_FILE_NOT_FOUND, CFileException::fileNotFound},
      {ERROR_PATH_NOT_FOUND, CFileException::badPath},
      {ERROR_TOO_MANY_OPEN_FILES, CFileException::tooManyOpenFiles},
      {ERROR_ACCESS_DENIED, CFileException::accessDenied},
      {ERROR_INVALID_HANDLE, CFileException::fileNotFound},
      {ERROR_BAD_FORMAT, CFileException::invalidFile},
      {ERROR_CURRENT_DIRECTORY, CFileException::removeCurrentDir},
      {ERROR_DIR_NOT_EMPTY, CFileException::removeCurrentDir},
      {ERROR_NO_SPOOL_SPACE, CFileException::directoryFull},
      {ERROR_SEEK, CFileException::badSeek},
      {ERROR_NEGATIVE_SEEK, CFileException::badSeek},
      {ERROR_NOT_READY, CFileException::hardIO},
      {ERROR_SHARING_VIOLATION, CFileException::sharingViolation},
      {ERROR_LOCK_VIOLATION, CFileException::lockViolation},
      {ERROR_DISK_FULL, CFileException::diskFull},
      {ERROR_HANDLE_DISK_FULL, CFileException::diskFull},
      {ERROR_HANDLE_EOF, CFileException::endOfFile},
      {ERROR_FILE_EXISTS, CFileException::accessDenied},
      {ERROR_ALREADY_EXISTS, CFileException::accessDenied},
      {ERROR_FILENAME_EXCED_RANGE, CFileException::badPath},
      {ERROR_INVALID_NAME, CFileException::badPath},
      {ERROR_WRITE_FAULT, CFileException::accessDenied},
      {ERROR_READ_FAULT, CFileException::badSeek},
      {ERROR_INVALID_PARAMETER, CFileException::generic},
      {ERROR_BROKEN_PIPE, CFileException::generic},
      {-1, CFileException::generic},
  };
  for (const Case &c : cases) EXPECT_EQ(CFileException::OsErrorToException(c.error), c.cause) << c.error;
}

TEST(CFileException, MapsErrnoValuesToCauses) {
  struct Case {
    int err;
    int cause;
  } cases[] = {
      {ENOENT, CFileException::fileNotFound}, {ENOTDIR, CFileException::badPath},
      {EACCES, CFileException::accessDenied}, {EPERM, CFileException::accessDenied},
      {EEXIST, CFileException::accessDenied}, {EBADF, CFileException::invalidFile},
      {EMFILE, CFileException::tooManyOpenFiles}, {ENFILE, CFileException::tooManyOpenFiles},
      {ENOSPC, CFileException::diskFull},     {EDEADLK, CFileException::sharingViolation},
      {EIO, CFileException::hardIO},          {EINVAL, CFileException::hardIO},
      {ESPIPE, CFileException::badSeek},      {EXDEV, CFileException::generic},
  };
  for (const Case &c : cases) EXPECT_EQ(CFileException::ErrnoToException(c.err), c.cause) << c.err;
}

TEST(CFileException, ThrowOsErrorCarriesCauseErrorAndName) {
  try {
    CFileException::ThrowOsError(ERROR_SHARING_VIOLATION, "C:\\DATA\\X.DBF");
    // FAIL returns from the test function, so a missing throw ends the test here rather than going
    // on to the second half.
    FAIL() << "nothing thrown";
  } catch (CException &e) {  // caught through the base, still the file exception
    // This has to be an ASSERT: the static_cast below is undefined if the object is not a
    // CFileException.
    ASSERT_TRUE(e.IsKindOf(RUNTIME_CLASS(CFileException)));
    auto &fe = static_cast<CFileException &>(e);
    EXPECT_EQ(fe.m_cause, CFileException::sharingViolation);
    EXPECT_EQ(fe.m_lOsError, ERROR_SHARING_VIOLATION);
    EXPECT_STREQ(fe.m_strFileName, "C:\\DATA\\X.DBF");
  }
  EXPECT_NO_THROW(CFileException::ThrowOsError(NO_ERROR, "x"));  // no error, nothing to throw

  try {
    CFileException::ThrowErrno(ENOENT, "gone.txt");
    FAIL() << "nothing thrown";
  } catch (CFileException &e) {
    EXPECT_EQ(e.m_cause, CFileException::fileNotFound);
    EXPECT_EQ(e.m_lOsError, ERROR_FILE_NOT_FOUND);
    EXPECT_STREQ(e.m_strFileName, "gone.txt");
  }
}

TEST(CFileException, DefaultsToNoCauseAndNoOsError) {
  CFileException e;
  EXPECT_EQ(e.m_cause, CFileException::none);
  // -1 marks the absence of a Windows number; 0 would be NO_ERROR, which is a number of its own.
  EXPECT_EQ(e.m_lOsError, -1);
  EXPECT_TRUE(e.m_strFileName.IsEmpty());
}

TEST(CException, RethrowKeepsTheDynamicType) {
  try {
    try {
      AfxThrowArchiveException(CArchiveException::badSchema, "FORM.BIN");
    } catch (CException &) {
      // "throw e;" would copy only the CException part, and the handler for CArchiveException
      // outside would not match.
      throw;
    }
  } catch (CArchiveException &e) {
    EXPECT_EQ(e.m_cause, CArchiveException::badSchema);
    EXPECT_STREQ(e.m_strFileName, "FORM.BIN");
  }
}

TEST(CException, TheFamilyIsKnownToTheRuntimeClasses) {
  struct Case {
    // Plain function pointers: a lambda without captures converts to one, which lets a thrower
    // that takes arguments be wrapped in the same table.
    void (*thrower)();
    const CRuntimeClass *cls;
  } cases[] = {
      {AfxThrowMemoryException, RUNTIME_CLASS(CMemoryException)},
      {AfxThrowNotSupportedException, RUNTIME_CLASS(CNotSupportedException)},
      {AfxThrowResourceException, RUNTIME_CLASS(CResourceException)},
      {AfxThrowUserException, RUNTIME_CLASS(CUserException)},
      {AfxThrowInvalidArgException, RUNTIME_CLASS(CInvalidArgException)},
      {[] { AfxThrowFileException(CFileException::diskFull); }, RUNTIME_CLASS(CFileException)},
  };
  for (const Case &c : cases) {
    try {
      c.thrower();
      ADD_FAILURE() << c.cls->m_lpszClassName << " not thrown";
    } catch (CException &e) {
      // Equality demands the exact class, where IsKindOf would also accept a class derived from
      // it.
      EXPECT_EQ(e.GetRuntimeClass(), c.cls);
    }
  }
}

TEST(CException, GetErrorMessage) {
  char buffer[256];
  // Starts at a value other than 0 so that the check below proves the call wrote it.
  UINT help = 99;
  CFileException fe(CFileException::fileNotFound, ERROR_FILE_NOT_FOUND, "REPORT.JRP");
  ASSERT_TRUE(fe.GetErrorMessage(buffer, sizeof buffer, &help));
  EXPECT_NE(std::string(buffer).find("REPORT.JRP"), std::string::npos) << buffer;
  EXPECT_EQ(help, 0u);

  CFileException unnamed(CFileException::diskFull);
  ASSERT_TRUE(unnamed.GetErrorMessage(buffer, sizeof buffer));
  EXPECT_NE(std::string(buffer).find("unnamed"), std::string::npos) << buffer;

  // 99 is no cause the class has a message for. The buffer still holds the text of the call
  // before, so the empty string shows that it was cleared.
  CFileException odd(99);
  EXPECT_FALSE(odd.GetErrorMessage(buffer, sizeof buffer));
  EXPECT_STREQ(buffer, "");

  // The buffer gets at most size - 1 characters and a NUL.
  char small[6];
  ASSERT_TRUE(CMemoryException().GetErrorMessage(small, sizeof small));
  EXPECT_EQ(std::string(small).size(), 5u);

  // A user exception has been reported already: it has no message.
  EXPECT_FALSE(CUserException().GetErrorMessage(buffer, sizeof buffer));
  EXPECT_STREQ(buffer, "");

  // The loop counts through the enumerators, so it covers every cause only while they are
  // consecutive and badSchema is the last.
  for (int cause = CArchiveException::none; cause <= CArchiveException::badSchema; ++cause)
    EXPECT_TRUE(CArchiveException(cause, "A").GetErrorMessage(buffer, sizeof buffer)) << cause;
  for (int cause = CFileException::none; cause <= CFileException::endOfFile; ++cause)
    EXPECT_TRUE(CFileException(cause, -1, "A").GetErrorMessage(buffer, sizeof buffer)) << cause;
}

}  // namespace
