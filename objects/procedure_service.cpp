// The procedure service's file scans, class removal, procedure files and the
// search of the loaded classes, and the script functions Findfirst and
// Findnext over that search. Files are read as text streams, so tabs come
// back as blanks and a line of 1024 characters or more ends the scan with
// error 55.
#include "objects/procedure_service.h"

#include "foundation/current_directory.h"
#include "foundation/file_name.h"
#include "foundation/safe_write.h"
#include "foundation/text_file_stream.h"
#include "objects/builtin_registry.h"
#include "objects/class_manager.h"
#include "objects/class_source_lines.h"
#include "objects/control_registry.h"
#include "objects/extern_function.h"
#include "platform/mfc/exception.h"
#include "platform/mfc/file.h"
#include "platform/mfc/file_exception.h"
#include "platform/win32/kernel/file_management.h"
#include "foundation/error_mappings.h"
#include "script/compiler/little_endian.h"
#include "foundation/memory_services.h"
#include "foundation/name_table.h"
#include "script/compiler/opcodes.h"
#include "foundation/runtime_error.h"
#include "foundation/var.h"
#include "script/compiler/variable_area.h"
#include "script/vm/call_frames.h"
#include "script/vm/procedure_files.h"
#include "script/vm/program.h"
#include "script/vm/program_files.h"
#include "script/vm/value_stack.h"

#include <strings.h>

#include <cstring>
#include <functional>
#include <string>

namespace {

constexpr UINT kMaxLine = 1024;
constexpr int kMaxScanSteps = 100;
// The kind of a custom component that stands on no registered control.
constexpr int32_t kCustomComponentKind = 4;

// Opens the file as a text stream; a failure raises the run-time error of
// its cause with the file's name.
bool OpenTextFile(CTextFileStream &stream, const char *fileName, UINT flags) {
  CFileException failure;
  if (stream.Open(fileName, flags, &failure)) return true;
  RaiseErrorText(FileErrorToRuntimeError(failure.m_cause, flags), fileName);
  return false;
}

// The braces of a source line that open (+1) and close (-1) blocks: those
// inside a string or after a line comment count for nothing.
int ClassBraceBalance(const char *line, bool &opened) {
  int balance = 0;
  char quote = 0;
  for (const char *c = line; *c && *c != '\n'; ++c) {
    if (quote) {
      if (*c == quote) quote = 0;
    } else if (*c == '"' || *c == '\'') {
      quote = *c;
    } else if (c[0] == '/' && c[1] == '/') {
      break;
    } else if (*c == '{') {
      ++balance;
      opened = true;
    } else if (*c == '}') {
      --balance;
    }
  }
  return balance;
}

// Reads the file's lines until `visit` answers true; false when the lines
// ran out first (or the file does not exist).
bool ScanFileLines(const char *fileName, const std::function<bool(const char *)> &visit) {
  if (!FileExists(fileName)) return false;
  CTextFileStream stream;
  if (!OpenTextFile(stream, fileName, CFile::shareDenyNone)) return false;
  char line[kMaxLine + 1];
  bool stopped = false;
  for (stream.ReadLine(line, kMaxLine); !stream.IsEof(); stream.ReadLine(line, kMaxLine)) {
    if (visit(line)) {
      stopped = true;
      break;
    }
  }
  stream.Close();
  return stopped;
}

// Whether the name's text is a constructor name, "X::X"; X's length in
// `length`.
bool IsConstructorName(const char *text, size_t &length) {
  const char *colon = std::strchr(text, ':');
  if (!colon || colon[1] != ':') return false;
  length = static_cast<size_t>(colon - text);
  return std::strlen(colon + 2) == length && std::memcmp(colon + 2, text, length) == 0;
}

// The constructor's code, its block loaded when it was not.
const uint8_t *ConstructorCode(ProcRecord &record) {
  BlockRecord &block = record.blockTable[record.block];
  if (!block.loaded) {
    if (!record.program) return nullptr;
    record.program->LoadBlock(block);
  }
  return block.code + record.offset;
}

// The kind of a custom class whose base is `base`: 4, unless `Form` is on
// its chain of bases (-1); the chain's root decides when it is a registered
// control.
int32_t CustomComponentKind(int16_t base) {
  int32_t result = kCustomComponentKind;
  int16_t last = base;
  // Bases registered in a circle (two files naming each other's class)
  // must not hold the walk: a chain has at most one link per name.
  int32_t links = GetNameTable().Capacity();
  for (int16_t id = base; id != -1 && links-- > 0; id = GetClassBase(id)) {
    if (id == FormClassNameId()) result = -1;
    last = id;
  }
  int32_t kind = 0;
  if (ControlKindOfClass(NameText(last), kind)) result = kind;
  return result;
}

class CProcedureService : public IProcedure {
 public:
  void RemoveFileClass(const char *fileName, const char *className) override;
  int32_t OpenProcedureFile(const char *fileName) override;
  void CloseProcedureFile(const char *fileName) override;
  int32_t FileHasClass(const char *fileName, const char *className) override;
  int32_t FirstLoadedClass(int16_t &nameId) override {
    m_cursor = 0;
    return NextLoadedClass(nameId);
  }
  int32_t NextLoadedClass(int16_t &nameId) override;
  int32_t FirstFileClass(const char *fileName, CString &className, int32_t &custom) override;
  int32_t NthFileClass(const char *fileName, CString &className, int32_t n, const char *filter) override;
  int32_t ControlKindOfClass(const char *className, int32_t &kind) override {
    return ::ControlKindOfClass(className, kind);
  }
  int32_t CountFileClasses(const char *fileName, const char *filter) override;

 private:
  int16_t m_cursor = 0;  // the name id the next search starts at
};

CProcedureService theProcedureService;

}  // namespace

std::string FileTextWithoutClass(const char *fileName, const char *className) {
  // A declaration of the class goes from its line through the brace that
  // closes its body, its methods' bodies and all; so does any later one of
  // the same name, which the class about to be written would clash with.
  std::string text;
  bool removing = false;
  bool opened = false;  // the body's first brace was met
  int depth = 0;
  CString name;
  int32_t custom = 0;
  for (const std::string &line : ReadSourceFileLines(fileName)) {
    if (!removing && ParseClassLine(line.c_str(), name, custom, nullptr) && name.CompareNoCase(className) == 0) {
      removing = true;
      opened = false;
      depth = 0;
    }
    if (!removing) {
      text += line;
      text += "\r\n";
    } else {
      depth += ClassBraceBalance(line.c_str(), opened);
      if (opened && depth <= 0) removing = false;
    }
  }
  return text;
}

namespace {


int32_t CProcedureService::CountFileClasses(const char *fileName, const char *filter) {
  int32_t count = 0;
  CString name;
  int32_t custom = 0;
  ScanFileLines(fileName, [&](const char *line) {
    if (ParseClassLine(line, name, custom, filter)) ++count;
    return false;
  });
  return count;
}

int32_t CProcedureService::NthFileClass(const char *fileName, CString &className, int32_t n, const char *filter) {
  int32_t custom = 0;
  int32_t seen = 0;
  return ScanFileLines(fileName,
                       [&](const char *line) { return ParseClassLine(line, className, custom, filter) && seen++ == n; });
}

int32_t CProcedureService::FirstFileClass(const char *fileName, CString &className, int32_t &custom) {
  custom = 0;
  return ScanFileLines(fileName, [&](const char *line) { return ParseClassLine(line, className, custom, nullptr); });
}

int32_t CProcedureService::FileHasClass(const char *fileName, const char *className) {
  CString found;
  for (int32_t n = 0; NthFileClass(fileName, found, n, nullptr); ++n)
    if (found.CompareNoCase(className) == 0) return 1;
  return 0;
}

void CProcedureService::RemoveFileClass(const char *fileName, const char *className) {
  ReplaceFileContents(fileName, FileTextWithoutClass(fileName, className));
}

int32_t CProcedureService::OpenProcedureFile(const char *fileName) {
  if (FileExists(fileName)) {
    CVar::SetCString(*PushValueSlot(), fileName);
    SetProcedureOp(1);
  }
  return 1;
}

void CProcedureService::CloseProcedureFile(const char *fileName) {
  if (ProcedureFiles().empty()) return;
  ReleaseProcedureFile(fileName, nullptr, kReleaseByName);
  FreeLoadedProgram(fileName);
}

int32_t CProcedureService::NextLoadedClass(int16_t &nameId) {
  int32_t result = -1;
  const int32_t capacity = GetNameTable().Capacity();
  for (int32_t c = m_cursor; c < capacity && result == -1; ++c) {
    NameEntry &entry = GetNameEntry(static_cast<int16_t>(c));
    auto *record = static_cast<ProcRecord *>(entry.function);
    size_t length = 0;
    if (!entry.text || !record || (record->kind != kProcFunction && record->kind != kProcClass) ||
        !IsConstructorName(entry.text, length))
      continue;
    const std::string className(entry.text, length);
    const int16_t classId = InternName(className.c_str(), length);
    const uint8_t *code = ConstructorCode(*record);
    if (!code) continue;
    int32_t custom = 0;
    const int16_t base = ScanClassBase(code, custom);
    DebugPrint("class  (%s)", NameText(classId));
    if (base >= 0) DebugPrint("s (%s)", NameText(base));
    if (base == -1 || base == -2) continue;
    RegisterClassBase(classId, base);
    int32_t kind = 0;
    if (::ControlKindOfClass(NameText(base), kind))
      result = kind;
    else if (custom)
      result = CustomComponentKind(base);
    if (result != -1) {
      nameId = static_cast<int16_t>(c);
      m_cursor = static_cast<int16_t>(c + 1);
    }
  }
  return result;
}

// ---- Findfirst and Findnext ----

char foundClassText[68];

char *FoundClassText(int32_t kind, int16_t nameId) {
  DebugPrint("type (%d)\n", kind);
  foundClassText[0] = 0;
  if (kind != -1) {
    std::strncpy(foundClassText, NameText(nameId), sizeof foundClassText - 1);
    foundClassText[sizeof foundClassText - 1] = 0;
  }
  return foundClassText;
}

char *Findfirst() {
  int16_t nameId = -1;
  const int32_t kind = theProcedureService.FirstLoadedClass(nameId);
  return FoundClassText(kind, nameId);
}

char *Findnext() {
  int16_t nameId = -1;
  const int32_t kind = theProcedureService.NextLoadedClass(nameId);
  return FoundClassText(kind, nameId);
}

constexpr int32_t findTypes[] = {kTypeText};
const BuiltinDescriptor findfirstRecord = {"Findfirst", NativeEntryOf(&Findfirst), 1, findTypes};
const BuiltinDescriptor findnextRecord = {"Findnext", NativeEntryOf(&Findnext), 1, findTypes};
[[maybe_unused]] const bool findfirstRegistered = RegisterBuiltinDescriptor(findfirstRecord);
[[maybe_unused]] const bool findnextRegistered = RegisterBuiltinDescriptor(findnextRecord);

}  // namespace

IProcedure &GetProcedureService() { return theProcedureService; }

int16_t ScanClassBase(const uint8_t *code, int32_t &custom) {
  const uint8_t *at = code;
  for (int step = 0;; ++step) {
    const unsigned opcode = OriginalOpcode(GetU16(at));
    if (opcode == OP_RETURN || opcode == OP_RETURN_VALUE) return -1;
    if (step == kMaxScanSteps) return -2;
    const uint8_t *next = at + 2 * OpcodeLength(opcode);
    if (OriginalOpcode(GetU16(next)) == OP_CLASS_PROLOGUE) {
      if (opcode != OP_PUSH_NAME_INDEX) return -1;
      custom = static_cast<int16_t>(GetU16(next + 4));
      return static_cast<int16_t>(GetU16(at + 2));
    }
    at = next;
  }
}
