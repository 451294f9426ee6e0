// Query files read whole and searched for the statement the designer wrote
// between its separators; written whole, with no half-written file left
// behind by a failure that is not the file's own.
#include "data/access/query_files.h"

#include <algorithm>
#include <memory>

#include "foundation/current_directory.h"
#include "foundation/error_mappings.h"
#include "foundation/runtime_error.h"
#include "objects/designer_services.h"
#include "platform/mfc/file.h"
#include "platform/mfc/file_exception.h"
#include "platform/win32/kernel/file_management.h"

namespace {

// Reads and writes whole files through CFile and cuts the SQL statement out of a query file's
// text. ReadQueryFileSql goes through ReadTextFile and then FindStatement, and RunQueryDesigner
// uses it to check the named file before reporting the missing library. CFile failures are caught
// here and raised as runtime errors that carry the file name.
constexpr char kStatementMarker[] = "SELECT Statement";
constexpr char kSeparator[] = ",,,,,,,";
// sizeof counts the closing zero, so one is taken off to give 7.
constexpr size_t kSeparatorLength = sizeof kSeparator - 1;
constexpr UINT kReadFlags = CFile::modeRead | CFile::shareDenyNone;
constexpr UINT kWriteFlags = CFile::modeCreate | CFile::shareExclusive | CFile::modeReadWrite;
constexpr char kDesignerLibrary[] = "ZQBLIB32.DLL";

void RaiseFileError(const CFileException &failure, UINT flags, const char *fileName) {
  RaiseErrorText(FileErrorToRuntimeError(failure.m_cause, flags), fileName);
}

// The statement between the separators after the marker, or empty.
std::string FindStatement(const std::string &text) {
  const size_t marker = text.find(kStatementMarker);
  // At least 32 characters are needed from the start of the marker on.
  if (marker == std::string::npos || text.size() - marker <= 31) return {};
  const std::string after = text.substr(marker + sizeof kStatementMarker - 1);
  const size_t first = after.find(kSeparator);
  // At least 15 characters must follow the first separator. The subtraction cannot wrap, as the
  // whole separator was found inside the text.
  if (first == std::string::npos || after.size() - (first + kSeparatorLength) <= 14) return {};
  const std::string rest = after.substr(first + kSeparatorLength);
  const size_t second = rest.find(kSeparator);
  // At least one character must follow the second separator; a text that ends with it gives no
  // statement.
  if (second == std::string::npos || rest.size() - second <= 7) return {};
  std::string statement = rest.substr(0, second);
  const std::string tail = rest.substr(second + kSeparatorLength);
  const size_t third = tail.find(kSeparator);
  // The second piece counts only when a third separator closes it: "SELECT A FROM T,,,,,,, WHERE
  // A>1,,,,,,," gives "SELECT A FROM T WHERE A>1", and without the last separator just "SELECT A
  // FROM T".
  if (third != std::string::npos) statement += tail.substr(0, third);
  std::replace(statement.begin(), statement.end(), '\t', ' ');
  return statement;
}

}  // namespace

void ReadTextFile(const char *fileName, std::string &text) {
  text.clear();
  if (!FileExists(fileName)) return RaiseErrorText(7, fileName);
  CFile file;
  CFileException failure;
  if (!file.Open(fileName, kReadFlags, &failure)) return RaiseFileError(failure, kReadFlags, fileName);
  try {
    const DWORD length = file.GetLength();
    if (length > kMaxTextFileLength) return RaiseErrorText(107, fileName);
    text.resize(length);
    // Cuts the text to the bytes really read: a length of 100 with 60 read leaves 60.
    text.resize(length != 0 ? file.Read(text.data(), length) : 0);
  } catch (CFileException &e) {
    text.clear();
    RaiseFileError(e, kReadFlags, fileName);
  }
}

void WriteTextFile(const char *fileName, const std::string &text) {
  CFile file;
  CFileException failure;
  if (!file.Open(fileName, kWriteFlags, &failure)) return RaiseFileError(failure, kWriteFlags, fileName);
  try {
    file.Write(text.data(), static_cast<UINT>(text.size()));
    // Closed inside the try, so that a failure while closing is converted too.
    file.Close();
  } catch (CFileException &e) {
    file.Abort();
    RaiseFileError(e, kWriteFlags, fileName);
  } catch (...) {
    // The file is open for exclusive use, so it has to be closed before it can be deleted.
    file.Abort();
    DeleteFileA(fileName);
    throw;
  }
}

void ReadQueryFileSql(const char *fileName, std::string &text, std::string &sql) {
  sql.clear();
  ReadTextFile(fileName, text);
  // Returns before the search, so an empty file does not raise 18.
  if (text.empty()) return;
  sql = FindStatement(text);
  if (sql.empty()) RaiseErrorText(18, fileName);
}

void RunQueryDesigner(std::string &fileName, CDatabase *) {
  if (!fileName.empty()) {
    // Both results are dropped; the read is made for its errors.
    std::string text, sql;
    ReadQueryFileSql(fileName.c_str(), text, sql);
  }
  RaiseErrorText(305, kDesignerLibrary);
}

void InstallQueryDesigner() {
  // No designer library exists to be handed a database, so the current
  // one is not looked up.
  SetQueryDesignerRunner([](std::string &fileName) { RunQueryDesigner(fileName, nullptr); });
}
