// The File class: its methods over the low-level file layer, the queries by
// name, rename, copy, delete and exists, and the class descriptor with the
// constructor "File::File".
#include "objects/file_object.h"

#include "foundation/current_directory.h"
#include "foundation/database_layer_services.h"
#include "foundation/file_name_resolution.h"
#include "foundation/file_types.h"
#include "foundation/find_file.h"
#include "foundation/full_path.h"
#include "foundation/message_format.h"
#include "foundation/runtime_host.h"
#include "foundation/runtime_settings.h"
#include "foundation/scratch_files.h"
#include "foundation/talk.h"
#include "foundation/value_text.h"
#include "foundation/volume_roots.h"
#include "objects/auto_dispatch.h"
#include "objects/builtin_registry.h"
#include "objects/class_descriptor.h"
#include "objects/extern_function.h"
#include "objects/file_entry_times.h"
#include "foundation/interface_ids.h"
#include "objects/ll_io.h"
#include "objects/method_arguments.h"
#include "objects/property_ids.h"
#include "objects/property_rows.h"
#include "platform/win32/kernel/ansi_text.h"
#include "platform/win32/kernel/file_management.h"
#include "foundation/error_mappings.h"
#include "foundation/runtime_error.h"
#include "foundation/var.h"
#include "script/vm/conversions.h"
#include "script/vm/copy_file.h"
#include "script/vm/device_names.h"
#include "foundation/interpreter_exceptions.h"

#include <algorithm>
#include <cstdarg>
#include <limits>
#include <string>

namespace {
// Prompt texts of the file-name arguments.
constexpr UINT kPromptSource = 20589;
constexpr UINT kPromptTarget = 20588;
constexpr UINT kPromptDelete = 20586;
constexpr UINT kRenamedMessage = 20542;
// Reads of unknown length go in blocks of this many bytes.
constexpr int32_t kReadBlock = 65536;
// The largest int32_t. Seek accepts offsets from minus this value up to it; Read and ReadLine cap
// their counts one below it.
constexpr int32_t kMaxOffset = 2147483647;
const char kCrLf[] = "\r\n";

// The bytes of a text argument; false after raising 188 with the type name
// of a value that is no text.
bool ReadText(const CVar &cell, std::string *out) {
  const uint32_t flags = CVar::Flags(cell);
  if (!(flags & (TF_CHARACTER | TF_MEMO))) {
    // RaiseErrorText can return when the error dialog's answer resumes the run, so a false answer
    // has to follow it; callers must then leave without using *out.
    RaiseErrorText(188, GetValueTypeName(cell, false).c_str());
    return false;
  }
  if (flags & TF_SCRIPT) {
    // The record carries its own length, so a text with zero bytes inside arrives whole, which
    // Write needs for binary data. A null pointer or a negative length gives an empty string.
    const TextRecord *text = CVar::TextRecordOf(cell);
    out->assign(text->text ? text->text : "", text->text ? static_cast<size_t>(std::max(text->length, 0)) : 0);
  } else {
    *out = CVar::GetText(cell);
  }
  return true;
}

bool ReadNumber(const CVar &cell, long double *out) {
  if (!(CVar::Flags(cell) & TF_NUMERIC)) {
    RaiseErrorText(188, GetValueTypeName(cell, false).c_str());
    return false;
  }
  *out = ValueToFloat(cell);
  return true;
}

// A count argument: below 0 counts as 0, and at most the limit.
bool ReadCount(const CVar &cell, int32_t limit, int32_t *out) {
  // The limits are applied in long double before the cast, so a huge count is clamped rather than
  // converted out of range. With limit 10, -3 gives 0, 2.7 gives 2 and 50 gives 10.
  long double n;
  if (!ReadNumber(cell, &n)) return false;
  *out = n < 0 ? 0 : n > limit ? limit : static_cast<int32_t>(n);
  return true;
}

// The existing file a query names and its directory entry; false after
// raising 7.
bool FindNamedEntry(const CMethodArguments &arguments, CFileName &full, WIN32_FIND_DATAA &entry) {
  std::string name;
  if (!arguments.CheckCount(1, 1) || !ReadText(arguments[0], &name)) return false;
  // A wildcard would make the search below match a pattern instead of one named file, so it is
  // refused here, together with a name too long for a CFileName.
  if (name.find_first_of("?*") != std::string::npos || name.size() > static_cast<size_t>(CFileName::kMaxLength)) {
    RaiseErrorText(7, name.c_str());
    return false;
  }
  if (!NormalizeFileName(full, kNoFileType, name.c_str(), kResolveSearch) || full.IsEmpty()) return false;
  CFindFile finder;
  // FindFirst answers 0 when it has found an entry. The search takes directories too, so the
  // queries by name also work on them.
  if (finder.FindFirst(full, kFindNormal | kFindDirectories) != 0) {
    RaiseErrorText(7, full);
    return false;
  }
  entry = finder.FindData();
  return true;
}

// A date of the named file's entry, or the blank date when the file system
// keeps no creation time (the creation time decides for the access date
// too); nothing after raising 7.
void SetNamedEntryDate(CVar &result, const CMethodArguments &arguments, FILETIME WIN32_FIND_DATAA::*time,
                       bool needsCreation) {
  CFileName full;
  WIN32_FIND_DATAA entry;
  if (!FindNamedEntry(arguments, full, entry)) return;
  // Date passes needsCreation as false and so uses the write time unconditionally. CreateDate and
  // AccessDate pass true: with a zero creation time both give the blank date, even when the entry
  // has an access time.
  const bool known = !needsCreation || !IsZeroFileTime(entry.ftCreationTime);
  CVar::SetDate(result, known ? LocalDayOfFileTime(entry.*time) : kBlankDay);
}

// Runs a rename or copy whose file-name prompts may be cancelled: the
// interpreter's cancel gives false.
template <typename Action>
int32_t UnlessCancelled(Action action) {
  try {
    return action();
  } catch (const CEndIntExecException &e) {
    // Only the skip-statement code becomes a plain 0. Any other code has to travel on, or the
    // script would continue where its run was meant to end. The try spans the whole action, so a
    // skip thrown during the file operation itself is answered the same way.
    if (e.m_code != kEndExecSkipStatement) throw;
    return 0;
  }
}

// The source and target names of a rename or copy; false when a prompt gave
// none (or after an error that returned).
bool ResolveSourceAndTarget(const CMethodArguments &arguments, DWORD targetFlags, std::string *source,
                            std::string *target) {
  std::string from, to;
  // The order of the tests matters: the count is checked before an argument is indexed, and the
  // source is read before the target, so the first wrong argument is the one reported.
  if (!arguments.CheckCount(2, 2) || !ReadText(arguments[0], &from) || !ReadText(arguments[1], &to)) return false;
  const char *resolved = nullptr;
  if (!ResolveFileNameArgument(from.c_str(), kNoFileType, &resolved, kResolveSearch | kResolveNoReserved,
                               kPromptSource, false))
    return false;
  *source = resolved;  // the resolver keeps one name: copy it before the next
  // The target is resolved with the caller's flags and without kResolveSearch, since it need not
  // exist yet. On failure *source is already filled, so callers must go by the answer and not by
  // the strings.
  if (!ResolveFileNameArgument(to.c_str(), kNoFileType, &resolved, targetFlags, kPromptTarget, false)) return false;
  *target = resolved;
  return true;
}
}  // namespace

// Dropping the object closes its file, so an open handle does not outlive its owner.
CFileObject::~CFileObject() { CloseFile(); }

// The cast gives the address of the IFileObject base, which may differ from that of the whole
// object. An unknown id gives null, and no reference is added here, so the caller only borrows the
// pointer.
void *CFileObject::GetInterface(int id) {
  switch (id) {
    case IID_Self: return this;
    case IID_IFileObject: return static_cast<IFileObject *>(this);
    default: return nullptr;
  }
}

void CFileObject::CloseFile() {
  // A file the end of the run closed is no longer in the table.
  if (m_handle != -1 && LLIsOpen(m_handle)) LLClose(m_handle);
  // Reset even when the table no longer had the handle: -1 is the mark of a closed object, and it
  // makes a second CloseFile do nothing. The path goes with it, so the path property is empty once
  // the file is closed.
  m_handle = -1;
  m_path = "";
}

int32_t CFileObject::Position() { return m_handle == -1 ? 0 : LLPosition(m_handle); }

// ---- Opening and closing ----

int32_t CFileObject::Create(const CMethodArguments &arguments) {
  std::string name, mode;
  if (!arguments.CheckCount(1, 2) || !ReadText(arguments[0], &name)) return 0;
  // An omitted mode stays an empty string, and the low-level layer decides what that means.
  if (arguments.Has(1) && !ReadText(arguments[1], &mode)) return 0;
  CFileName trimmed;
  CopyTrimmedFileName(trimmed, name.c_str());
  // Tested before CloseFile, so a device name raises its error while the file that was already
  // open stays open.
  if (CheckDeviceName(trimmed)) {
    RaiseErrorText(185, GetFileNamePart(trimmed.Text()));
    return 0;
  }
  // From here on the previous file is gone: if the create fails, the object is left closed instead
  // of returning to the old file.
  CloseFile();
  CFileName full;
  MakeFullPath(full, trimmed);
  // The upper-case full path is used for the create and also kept in m_path, so after create the
  // path property reads in capitals. Open keeps the spelling that the resolver gave.
  const std::string upper = AnsiUpper(full.Text());
  bool append = false;
  const int32_t handle = LLCreate(upper.c_str(), mode.c_str(), &append);
  // A refusal ends quietly with 0 and must be told apart from -1, which stands for a failed create
  // and raises the error mapped from LLLastError. Neither value may reach m_handle.
  if (handle == kLLRefused) return 0;
  if (handle == -1) {
    RaiseErrorText(FileErrorToRuntimeError(LLLastError(), append), trimmed);
    return 0;
  }
  m_handle = handle;
  m_path = upper.c_str();
  return 1;
}

int32_t CFileObject::Open(const CMethodArguments &arguments) {
  std::string name, mode;
  if (!arguments.CheckCount(1, 2) || !ReadText(arguments[0], &name)) return 0;
  if (arguments.Has(1) && !ReadText(arguments[1], &mode)) return 0;
  CFileName trimmed, normalized;
  CopyTrimmedFileName(trimmed, name.c_str());
  // The answer is not tested: a name that was not found goes on to LLOpen, and the failure there
  // raises the error with the name in it. The lookup is done before CloseFile, so the old file is
  // still open meanwhile.
  NormalizeFileName(normalized, kNoFileType, trimmed, kResolveSearch | kResolveQuiet | kResolveQuietKeepsName);
  CloseFile();
  bool append = false;
  const int32_t handle = LLOpen(normalized, mode.c_str(), &append);
  if (handle == kLLRefused) return 0;
  if (handle == -1) {
    RaiseErrorText(FileErrorToRuntimeError(LLLastError(), append), normalized);
    return 0;
  }
  m_handle = handle;
  m_path = normalized;
  return 1;
}

int32_t CFileObject::Close(const CMethodArguments &arguments) {
  // Closing an object that has no open file also answers 1; only a wrong argument count gives 0.
  if (!arguments.CheckCount(0, 0)) return 0;
  CloseFile();
  return 1;
}

// ---- Reading and writing ----

void CFileObject::Read(CVar &result, const CMethodArguments &arguments) {
  // Set first, so that each early return below leaves an empty text as the answer.
  CVar::SetCString(result, "");
  int32_t n;
  if (!arguments.CheckCount(1, 1) || !ReadCount(arguments[0], kMaxOffset - 1, &n)) return;
  // In blocks: a large n asks for no more memory than the file has.
  std::string bytes;
  int32_t got, want;
  // Each pass grows the buffer by one block, reads into the new end and cuts off what did not
  // arrive. For n = 100000 the passes want 65536 and then 34464 bytes; a pass that gets less than
  // it wanted ends the loop, as the file has no more to give. For n = 0 one pass wants 0 bytes and
  // the loop ends.
  do {
    const size_t had = bytes.size();
    want = std::min(kReadBlock, n - static_cast<int32_t>(had));
    bytes.resize(had + static_cast<size_t>(want));
    got = LLRead(m_handle, want, &bytes[had]);
    bytes.resize(had + static_cast<size_t>(got));
  } while (got == want && static_cast<int32_t>(bytes.size()) < n);
  // Passed by length and not as a C string, so zero bytes in the file do not end the text.
  CVar::SetString(result, bytes.data(), static_cast<int32_t>(bytes.size()));
}

bool CFileObject::EndOfLineArgument(const CMethodArguments &arguments, int32_t i, std::string *endOfLine,
                                    bool fallBack) {
  *endOfLine = kCrLf;
  if (!arguments.Has(i)) return true;
  std::string given;
  if (!ReadText(arguments[i], &given)) return false;
  // One or two characters are accepted, so "\n" passes while an empty text or three characters
  // raise 192. By then *endOfLine already holds CR LF: ReadLine passes fallBack as true and reads
  // on with it, WriteLine passes false and writes nothing.
  if (given.size() != 1 && given.size() != 2) {
    RaiseError(192);
    return fallBack;  // reading goes on with CR LF
  }
  *endOfLine = given;
  return true;
}

void CFileObject::ReadLine(CVar &result, const CMethodArguments &arguments) {
  CVar::SetCString(result, "");
  if (!arguments.CheckCount(0, 2)) return;
  int32_t n = 0;
  if (arguments.Has(0)) {
    if (!ReadCount(arguments[0], kMaxOffset - 1, &n)) return;
  } else {
    // Without a count the limit is what remains of the file, so the line ends at its terminator or
    // at the end of the file, not at an arbitrary length.
    n = LLRemaining(m_handle);
  }
  std::string endOfLine;
  if (!EndOfLineArgument(arguments, 1, &endOfLine, true)) return;
  std::string line;
  LLReadLine(m_handle, endOfLine.data(), static_cast<int>(endOfLine.size()), line, n);
  CVar::SetString(result, line.data(), static_cast<int32_t>(line.size()));
}

int32_t CFileObject::Write(const CMethodArguments &arguments) {
  std::string text;
  if (!arguments.CheckCount(1, 2) || !ReadText(arguments[0], &text)) return 0;
  int32_t n = static_cast<int32_t>(text.size());
  // The text's own length is the limit, so a count can shorten the output but cannot read past the
  // buffer: for "Hello", 3 writes three bytes and 99 writes five. The limit is passed by value, so
  // n can serve as both limit and result.
  if (arguments.Has(1) && !ReadCount(arguments[1], n, &n)) return 0;
  return LLWrite(m_handle, text.data(), n);
}

int32_t CFileObject::WriteLine(const CMethodArguments &arguments) {
  std::string text, endOfLine;
  if (!arguments.CheckCount(1, 3) || !ReadText(arguments[0], &text)) return 0;
  int32_t n = static_cast<int32_t>(text.size());
  if (arguments.Has(1) && !ReadCount(arguments[1], n, &n)) return 0;
  // Checked before the write, so a bad terminator leaves the file untouched. The count applies to
  // the text alone: "abcdef" with a count of 2 sends "ab" and then the full terminator.
  if (!EndOfLineArgument(arguments, 2, &endOfLine, false)) return 0;
  return LLWriteLine(m_handle, text.data(), n, endOfLine.data(), static_cast<int>(endOfLine.size()));
}

int32_t CFileObject::Seek(const CMethodArguments &arguments) {
  long double offset, origin = 0;
  if (!arguments.CheckCount(1, 2) || !ReadNumber(arguments[0], &offset)) return 0;
  if (arguments.Has(1) && !ReadNumber(arguments[1], &origin)) return 0;
  // Both values are tested as long double, before the casts, because converting one out of range
  // would be undefined. A fraction is cut off by the cast, so an offset of 1.9 becomes 1; an
  // origin of 2.5 is above 2 and raises 192.
  if (offset < -kMaxOffset || offset > kMaxOffset || origin < 0 || origin > 2) {
    RaiseError(192);
    return 0;
  }
  return LLSeek(m_handle, static_cast<int32_t>(offset), static_cast<int>(origin));
}

int32_t CFileObject::Eof(const CMethodArguments &arguments) {
  return arguments.CheckCount(0, 0) ? LLAtEnd(m_handle) : 0;
}

int32_t CFileObject::Flush(const CMethodArguments &arguments) {
  return arguments.CheckCount(0, 0) ? LLFlush(m_handle) : 0;
}

int32_t CFileObject::Error(const CMethodArguments &arguments) {
  // Takes no handle: the answer is the last error of the low-level layer as a whole, not one kept
  // for this object.
  return arguments.CheckCount(0, 0) ? LLLastError() : 0;
}

// ---- Queries by name ----

void CFileObject::Date(CVar &result, const CMethodArguments &arguments) {
  SetNamedEntryDate(result, arguments, &WIN32_FIND_DATAA::ftLastWriteTime, false);
}

void CFileObject::CreateDate(CVar &result, const CMethodArguments &arguments) {
  SetNamedEntryDate(result, arguments, &WIN32_FIND_DATAA::ftCreationTime, true);
}

void CFileObject::AccessDate(CVar &result, const CMethodArguments &arguments) {
  SetNamedEntryDate(result, arguments, &WIN32_FIND_DATAA::ftLastAccessTime, true);
}

void CFileObject::Time(CVar &result, const CMethodArguments &arguments) {
  CFileName full;
  WIN32_FIND_DATAA entry;
  if (FindNamedEntry(arguments, full, entry))
    CVar::SetCString(result, LocalTimeTextOfFileTime(entry.ftLastWriteTime).c_str());
}

void CFileObject::CreateTime(CVar &result, const CMethodArguments &arguments) {
  CFileName full;
  WIN32_FIND_DATAA entry;
  if (!FindNamedEntry(arguments, full, entry)) return;
  // Without this test a zero time could be converted like any other and shown as the clock time of
  // the FILETIME epoch, midnight UTC on 1 January 1601.
  const bool known = !IsZeroFileTime(entry.ftCreationTime);
  CVar::SetCString(result, known ? LocalTimeTextOfFileTime(entry.ftCreationTime).c_str() : "");
}

void CFileObject::ShortName(CVar &result, const CMethodArguments &arguments) {
  CFileName full;
  WIN32_FIND_DATAA entry;
  if (!FindNamedEntry(arguments, full, entry)) return;
  // An entry without a separate short name has this field empty, and its ordinary name is used.
  const char *name = entry.cAlternateFileName[0] ? entry.cAlternateFileName : entry.cFileName;
  CFileName shown;
  if (GetRuntimeSettings().fullPath) {
    shown = full;
    shown.Truncate(static_cast<int>(GetFileNamePart(full.Text()) - full.Text()));
  } else {
    CopyVolumeRoot(shown, full);
  }
  shown.Append(name);
  CVar::SetCString(result, shown);
}

void CFileObject::Size(CVar &result, const CMethodArguments &arguments) {
  CFileName full;
  WIN32_FIND_DATAA entry;
  if (!FindNamedEntry(arguments, full, entry)) return;
  // A size up to 2147483647 is given as an integer. A larger one, such as 3000000000, would turn
  // negative in int32_t and is therefore given as a float.
  if (entry.nFileSizeLow <= static_cast<DWORD>(std::numeric_limits<int32_t>::max()))
    CVar::SetInt(result, static_cast<int32_t>(entry.nFileSizeLow));
  else
    CVar::SetFloat(result, entry.nFileSizeLow);
}

// ---- Files by name ----

int32_t CFileObject::Rename(const CMethodArguments &arguments) {
  return UnlessCancelled([&]() -> int32_t {
    std::string source, target;
    if (!ResolveSourceAndTarget(arguments, kResolveNoReserved, &source, &target)) return 0;
    // An existing target is refused with error 8 before anything is moved, so rename does not
    // replace a file.
    if (FileExists(target.c_str())) {
      RaiseErrorText(8, target.c_str());
      return 0;
    }
    if (!MoveFileA(source.c_str(), target.c_str())) {
      RaiseErrorText(10, source.c_str());
      return 0;
    }
    // The message and the navigator refresh come only after the move has succeeded, so neither
    // reports a change that did not happen.
    ShowTalkMessage(FormatResourceText(kRenamedMessage, source.c_str()), false);
    RuntimeHost().RefreshNavigator();
    return 1;
  });
}

int32_t CFileObject::Copy(const CMethodArguments &arguments) {
  return UnlessCancelled([&]() -> int32_t {
    std::string source, target;
    // Unlike Rename, there is no test for an existing target here; the target is resolved with
    // kResolveWrite added, and the rest is left to CopyFile.
    if (!ResolveSourceAndTarget(arguments, kResolveNoReserved | kResolveWrite, &source, &target)) return 0;
    CopyFile(source.c_str(), target.c_str(), GetRuntimeSettings().talk);
    RuntimeHost().RefreshNavigator();
    return 1;
  });
}

int32_t CFileObject::Delete(const CMethodArguments &arguments) {
  std::string name;
  if (!arguments.CheckCount(1, 1) || !ReadText(arguments[0], &name)) return 0;
  CFileName resolved;
  const DWORD flags = kResolveSearch | kResolveNoReserved | kResolveQuiet | kResolveQuietKeepsName;
  if (!ResolveFileNameWithDialog(resolved, kNoFileType, name.c_str(), flags, kPromptDelete)) return 0;
  if (!DeleteFileChecked(resolved, true)) return 0;
  // The catalog entry is removed only once the file has been deleted; a failed delete returns
  // above and leaves the entry in place.
  DatabaseLayerServices().RemoveFromCatalog(resolved);
  RuntimeHost().RefreshNavigator();
  return 1;
}

int32_t CFileObject::Exists(const CMethodArguments &arguments) {
  std::string name;
  if (!arguments.CheckCount(1, 1) || !ReadText(arguments[0], &name)) return 0;
  // For a name of blanks only, find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole
  // name is erased and the test for an empty name below answers 0.
  name.erase(name.find_last_not_of(' ') + 1);
  if (name.size() > static_cast<size_t>(CFileName::kMaxLength)) name.resize(CFileName::kMaxLength);
  // A wildcard simply answers 0, where the queries through FindNamedEntry raise error 7.
  if (name.empty() || name.find_first_of("*?") != std::string::npos) return 0;
  CFileName found;
  // kResolveQuietKeepsName is left out, unlike in Open and Delete, because the answer rests on the
  // name coming back empty when nothing was found.
  NormalizeFileName(found, kNoFileType, name.c_str(), kResolveSearch | kResolveQuiet);
  return !found.IsEmpty();
}

// ---- The script class ----
namespace {
// Builds a read-only row whose accessor is bound to the getter at compile time; the getter is
// reached through the IFileObject interface.
template <auto Op>
constexpr PropertyDescriptor FileRow(uint32_t id, const char *name, int32_t type) {
  return PlainPropertyRow(id, name, type, kPropReadOnly, IID_IFileObject, Accessor<Op>);
}
PropertyDescriptor handleRow = FileRow<&IFileObject::Handle>(kPropIdFileHandle, "handle", kPropTypeInteger);
PropertyDescriptor fileObjectPositionRow = FileRow<&IFileObject::Position>(kPropIdFilePosition, "position", kPropTypeInteger);
PropertyDescriptor pathRow = FileRow<&IFileObject::Path>(kPropIdFilePath, "path", kPropTypeText);
// The null pointer ends the list, so a new row has to go before it.
PropertyDescriptor *const fileProperties[] = {&ClassNameRow, &handleRow, &fileObjectPositionRow, &pathRow, nullptr};

// Turns a member function into a plain function, the form that VarArgsMethod takes as its template
// argument; CallValue does the same for methods that fill a result cell.
template <int32_t (IFileObject::*Op)(const CMethodArguments &)>
int32_t Call(IFileObject &file, const CMethodArguments &arguments) {
  return (file.*Op)(arguments);
}
template <void (IFileObject::*Op)(CVar &, const CMethodArguments &)>
void CallValue(IFileObject &file, CVar &result, const CMethodArguments &arguments) {
  (file.*Op)(result, arguments);
}

constexpr int32_t fileObjectIntegerResult[] = {kTypeInt32};
constexpr int32_t fileObjectLogicalResult[] = {kTypeLogical};
constexpr int32_t valueResult[] = {kTypeValue};
// The 1 counts the single entry of the type array, which is the result; the arguments have no
// declared types, so each method checks their number and kinds itself.
constexpr NativeSignature fileObjectIntegerVarArgs = {1 | kSignatureVarArgs, fileObjectIntegerResult};
constexpr NativeSignature logicalVarArgs = {1 | kSignatureVarArgs, fileObjectLogicalResult};
constexpr NativeSignature fileObjectValueVarArgs = {1 | kSignatureVarArgs, valueResult};

template <int32_t (IFileObject::*Op)(const CMethodArguments &)>
MethodDescriptor IntegerMethod(const char *name) {
  return {-1, name, IID_IFileObject, VarArgsMethod<IFileObject, int32_t, Call<Op>>(), &fileObjectIntegerVarArgs};
}
// Makes the same native entry as IntegerMethod; only the signature differs, so the script gets the
// int32_t as a logical value and not as a number.
template <int32_t (IFileObject::*Op)(const CMethodArguments &)>
MethodDescriptor LogicalMethod(const char *name) {
  return {-1, name, IID_IFileObject, VarArgsMethod<IFileObject, int32_t, Call<Op>>(), &logicalVarArgs};
}
template <void (IFileObject::*Op)(CVar &, const CMethodArguments &)>
MethodDescriptor ValueMethod(const char *name) {
  return {-1, name, IID_IFileObject, VarArgsValueMethod<IFileObject, CallValue<Op>>(), &fileObjectValueVarArgs};
}

// One method may stand under two names: readln and gets share ReadLine, writeln and puts share
// WriteLine. The row with the null name ends the table and has to stay last.
MethodDescriptor fileMethods[] = {
    LogicalMethod<&IFileObject::Create>("create"),
    LogicalMethod<&IFileObject::Open>("open"),
    LogicalMethod<&IFileObject::Close>("close"),
    ValueMethod<&IFileObject::Read>("read"),
    ValueMethod<&IFileObject::ReadLine>("readln"),
    ValueMethod<&IFileObject::ReadLine>("gets"),
    IntegerMethod<&IFileObject::WriteLine>("writeln"),
    IntegerMethod<&IFileObject::WriteLine>("puts"),
    IntegerMethod<&IFileObject::Write>("write"),
    IntegerMethod<&IFileObject::Seek>("seek"),
    LogicalMethod<&IFileObject::Eof>("eof"),
    LogicalMethod<&IFileObject::Flush>("flush"),
    ValueMethod<&IFileObject::Date>("date"),
    ValueMethod<&IFileObject::CreateDate>("createDate"),
    ValueMethod<&IFileObject::AccessDate>("accessDate"),
    ValueMethod<&IFileObject::Time>("time"),
    ValueMethod<&IFileObject::CreateTime>("createTime"),
    ValueMethod<&IFileObject::ShortName>("shortName"),
    ValueMethod<&IFileObject::Size>("size"),
    LogicalMethod<&IFileObject::Rename>("rename"),
    LogicalMethod<&IFileObject::Copy>("copy"),
    LogicalMethod<&IFileObject::Delete>("delete"),
    LogicalMethod<&IFileObject::Exists>("exists"),
    IntegerMethod<&IFileObject::Error>("error"),
    {0, nullptr, 0, nullptr, nullptr},
};

constexpr int32_t fileObjectNoEvents[] = {kEndOfEvents};
const ClassDescriptor fileClass = {"File", fileProperties, fileMethods, fileObjectNoEvents};
// One variable for the class, not one per object: ScriptObject hands it to WrapperOf for whichever
// File object is asked.
CDispatchMap *fileClassMap = nullptr;

// "File::File": no arguments.
ISupports *NewFile(int32_t count, ...) {
  // The error text "0" is the number of arguments accepted. The null answer is for a run that
  // resumes after the error.
  if (count > 0) {
    RaiseErrorText(59, "0");
    return nullptr;
  }
  // No file is opened here; that is left to a later create or open.
  auto *file = new CFileObject;
  return HandOverToFace(*file, file->ScriptObject());
}

constexpr int32_t fileObjectConstructorTypes[] = {kTypeObject};
const BuiltinDescriptor fileObjectConstructorRecord = {"File::File", NativeEntryOf(&NewFile), 1 | kBuiltinVarArgs,
                                             fileObjectConstructorTypes};
}  // namespace

// Named by the object model's start-up, so that programs keep this module.
extern const bool fileClassRegistered = RegisterBuiltinDescriptor(fileObjectConstructorRecord);

// The wrapper is kept in the object's own m_wrapper, while the class descriptor and the map are
// shared between File objects.
ISupports *CFileObject::ScriptObject() { return WrapperOf(this, m_wrapper, fileClass, fileClassMap); }
