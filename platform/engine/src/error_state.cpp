// The session error state and the message texts of every result code the
// engine produces. Messages end with a period and fit the callers' 128-byte
// buffers.
#include "platform/engine/src/error_state.h"

#include <cstring>

namespace {

// The texts are string literals, so the pointer MessageText returns stays valid for the life of
// the process.
struct Message {
  ENGResult code;
  const char *text;
};

// Searched from the top by MessageText, so the order carries no meaning as long as each code has
// one row. A code without a row is recorded with an empty text unless the failure brings its own
// detail.
const Message kMessages[] = {
    {kEngCallbackFailed, "A callback of the host failed."},
    {kEngBeginOfCursor, "At beginning of table."},
    {kEngEndOfCursor, "At end of table."},
    {kEngRecordGone, "Record or key deleted."},
    {kEngRecordNotInView, "Record not in view."},
    {kEngNoEqualKey, "Key not found."},
    {kEngBlobOffsetBeyondSize, "Offset is beyond the end of the BLOB."},
    {kEngUnknownAlias, "Unknown database alias."},
    {kEngMemoFileMissing, "Memo or BLOB file is missing."},
    {kEngFileNotFound, "File not found."},
    {kEngRecordChangedOnDisk, "Record changed on disk since it was read."},
    {kEngPathNotFound, "Path not found."},
    {kEngTableReadOnly, "Table is read-only."},
    {kEngOutOfMemory, "Insufficient memory for this operation."},
    {kEngDiskFull, "Disk is full."},
    {kEngTooManyLocks, "Too many locks on table."},
    {kEngKeyViolation, "Key violation."},
    {kEngBelowMinimum, "Value is below the field's minimum."},
    {kEngAboveMaximum, "Value is above the field's maximum."},
    {kEngRequiredField, "Field value required."},
    {kEngNotInLookupTable, "Value is not in the field's lookup table."},
    {kEngMasterRecordMissing, "Master record missing."},
    {kEngDetailRecordsExist, "Dependent records exist."},
    {kEngPasswordRequired, "A password is required to open the table."},
    {kEngWrongPassword, "The password does not open the table."},
    {kEngInvalidName, "Invalid name, or a character the language driver cannot represent."},
    {kEngIndexDamaged, "Index is damaged."},
    {kEngIndexOutOfDate, "Index is out of date; rebuild it."},
    {kEngIndexNotFound, "Index does not exist."},
    {kEngNoRight, "Insufficient rights for this operation."},
    {kEngValueOutOfRange, "Value is out of range for the field."},
    {kEngNotATableOfDriver, "Not a table of this driver."},
    {kEngBadTagName, "Invalid or ambiguous index tag name."},
    {kEngBadKeyExpression, "Invalid index key expression."},
    {kEngTableBusy, "Table is busy."},
    {kEngIndexExists, "Index already exists."},
    {kEngIndexAlreadyOpen, "Index is already open."},
    {kEngReservedName, "Name is a reserved device name."},
    {kEngBadFilterTree, "Invalid or unsupported filter."},
    {kEngBadField, "Invalid field."},
    {kEngBadIndexDescriptor, "Invalid index description."},
    {kEngKeyTypeMismatch, "Key or range bound does not match the index key type."},
    {kEngInvalidDate, "Invalid date."},
    {kEngInvalidTime, "Invalid time."},
    {kEngRecordLocked, "Record locked by another user."},
    {kEngExclusiveImpossible, "Table cannot be opened for exclusive use: others have it open."},
    {kEngLockedByAnother, "Table is locked or opened exclusively by another user."},
    {kEngAlreadyLocked, "Already locked by you."},
    {kEngNotLocked, "Not locked."},
    {kEngFieldReadOnly, "Field is read-only."},
    {kEngProtectedTableNoLogon, "The table is protected: a valid logon is required."},
    {kEngBlobReadOnly, "BLOB opened read-only."},
    {kEngBlobAlreadyOpen, "BLOB already open."},
    {kEngNotApplicable, "Operation not applicable."},
    {kEngCannotOpenForWriting, "File cannot be opened for writing."},
    {kEngMediumReadOnly, "The medium is read-only."},
    {kEngNotAllowedOnObject, "Operation not allowed on this object."},
    {kEngLiveAnswerImpossible, "A live answer is not possible for this statement."},
    {kEngBatchProblem, "A value does not fit its destination field; the move stopped."},
    {kEngCancelled, "Operation cancelled."},
    {kEngBufferTooSmall, "Buffer too small."},
    {kEngReadOnlyProperty, "Property is read-only."},
    {kEngCopyOntoSource, "A table cannot be copied onto itself."},
    {kEngLogonFailed, "Logon failed."},
    {kEngAdminLogonRequired, "The administrator logon is required."},
    {kEngRecordChangedByAnother, "Record changed by another user."},
    {kEngConfigurationUnreadable, "Cannot read the engine configuration file."},
    {kEngRefused, "Not possible now."},
    {kEngTableExists, "Table already exists."},
    {kEngFamilyFileExists, "A file of the table already exists."},
    {kEngSqlError, "SQL error."},
    {kEngStatementCancelled, "Statement cancelled."},
    {kEngUnknownDriver, "Unknown driver."},
    {kEngUnsupportedInterface, "Unsupported interface version."},
    {kEngUnknownLanguageDriver, "Unknown language driver."},
    {kEngDriverUnavailable, "Driver not available."},
};

}  // namespace

const char *MessageText(ENGResult code) {
  // Operating-system codes carry the errno in their low byte, so the mask drops it and the whole
  // range shares one text. For errno 2 the code is kEngOsErrorBase | 2, which masks back to
  // kEngOsErrorBase.
  if ((code & 0xFF00) == kEngOsErrorBase) return "Operating system error.";
  for (const auto &m : kMessages)
    if (m.code == code) return m.text;
  return nullptr;
}

// Stack and context go together, so that context entries of an earlier failure are never read
// beside a later one. Afterwards StackEntry(1) is null, which means no failure is recorded.
void ErrorState::Clear() {
  stack_.clear();
  context_.clear();
}

namespace {

// Turns the null of an unknown code into an empty string, because a std::string must not be built
// from a null pointer.
std::string TextOf(ENGResult code) {
  const char *text = MessageText(code);
  return text ? text : "";
}

}  // namespace

// The failure itself is pushed before its causes, which gives the numbering StackEntry relies on:
// causes[0] becomes entry 2. The error is copied, not moved from, as Guarded still reads its code
// afterwards.
void ErrorState::Record(const EngineError &error) {
  Clear();
  stack_.push_back({error.code, 0, error.detail.empty() ? TextOf(error.code) : error.detail});
  stack_.insert(stack_.end(), error.causes.begin(), error.causes.end());
  context_ = error.context;
}

// Builds the single stack entry directly, with no EngineError in between, and moves the detail
// into it. An empty detail falls back to the code's message, as in Record.
void ErrorState::RecordDetail(ENGResult code, std::string detail) {
  Clear();
  stack_.push_back({code, 0, detail.empty() ? TextOf(code) : std::move(detail)});
}

const ErrorCause *ErrorState::StackEntry(int i) const {
  // Entries count from 1, so entry 1 is stack_[0]. The lower bound matters for 0, which would pass
  // the size test and index before the start. The pointer holds only until the next Clear or
  // Record.
  return i >= 1 && size_t(i) <= stack_.size() ? &stack_[i - 1] : nullptr;
}

// Null means the failure has no such entry, which differs from an entry whose text is empty. Using
// find keeps a query from inserting an entry.
const std::string *ErrorState::Context(int entry) const {
  auto found = context_.find(entry);
  return found == context_.end() ? nullptr : &found->second;
}

// With no detail given, the string stays empty and Record puts the code's own message in its
// place.
void Fail(ENGResult code, std::string detail) { throw EngineError{code, {}, std::move(detail), {}}; }

// The context number becomes the key under which ErrorState::Context later finds the text.
void FailWith(ENGResult code, int context, const std::string &text, std::string detail) {
  throw EngineError{code, {{context, text}}, std::move(detail), {}};
}

// The reason becomes the detail, so it replaces the general message in stack entry 1. file must
// not be null, as it is converted to a std::string.
void FailDriverUnavailable(const char *file, const std::string &why) {
  FailWith(kEngDriverUnavailable, kContextFile, file, why);
}

// The error number is a parameter so that a caller can save errno, clean up with calls that may
// change it, and then fail with the saved value.
void FailOs(int error, const std::string &file) {
  // Only the low 8 bits fit in the code, while the cause keeps the full number in native. Errno 13
  // gives kEngOsErrorBase | 13 with 13 as native. Entry 1 reads "Operating system error." and
  // entry 2 holds the strerror text.
  throw EngineError{ENGResult(kEngOsErrorBase | (error & 0xFF)),
                    {{kContextFile, file}},
                    {},
                    {{ENGResult(kEngOsErrorBase | (error & 0xFF)), error, std::strerror(error)}}};
}
