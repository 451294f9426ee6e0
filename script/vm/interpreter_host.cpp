// The interpreter's host operations for the error reporting.
#include "script/vm/interpreter_host.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "script/vm/output_devices.h"
#include "script/compiler/compile_error.h"
#include "script/compiler/compile_status.h"
#include "foundation/name_table.h"
#include "script/compiler/opcodes.h"
#include "script/compiler/variable_area.h"
#include "script/vm/break_check.h"
#include "script/vm/call_frames.h"
#include "script/vm/command_strings.h"
#include "script/vm/help_topics.h"
#include "script/vm/interpreter.h"
#include "script/vm/orvik_exception.h"
#include "script/vm/print_devices.h"
#include "script/vm/program_files.h"
#include "script/vm/registers.h"
#include "script/vm/schedule_koral.h"
#include "script/vm/try_blocks.h"
#include "script/vm/work_area_names.h"
#include "foundation/text_helpers.h"

// Answers the error reporting's questions mostly by forwarding to the interpreter's free
// functions, where the leading :: keeps a method from calling itself. The code that works things
// out itself is the search of the call frames for the failing procedure, the scan of p-code for a
// line number, and the test whether an evaluated expression was just a field name. The frame
// search hands the statement it finds to the line scan.
bool CInterpreterHost::IsTryActive() { return ::IsTryActive(); }

bool CInterpreterHost::IsCallActive() { return ::IsCallActive(); }

ISupports *CInterpreterHost::CreateExceptionObject() { return CreateOrvikException(); }

void CInterpreterHost::ThrowIntoScript(CVar &exception) { ::ThrowIntoScript(exception); }

void CInterpreterHost::DropValuesToFrame() { ResetStackToFrame(); }

void CInterpreterHost::ClearTaskQueue() { GetTaskQueue()->Clear(); }

bool CInterpreterHost::IsRunningInMemoryProgram() { return Registers().procCount & kProgramCommandFlag; }

bool CInterpreterHost::GetRunPosition(ErrorPosition *position) {
  // The nearest frame that runs a named procedure; its statement is the
  // current one, or the one its callee's frame saved.
  const InterpreterRegisters &r = Registers();
  const CallFrame *callee = nullptr;
  // The step runs on continue too, so callee is the frame directly below the one examined even
  // when unnamed frames are skipped. It stays null only for the current frame, whose statement is
  // still in the registers.
  for (const CallFrame *frame = r.fp; frame && frame != OutermostFrame(); callee = frame, frame = frame->previous) {
    if (frame->procName < 0) continue;
    const uint16_t *statement = r.statementPointer;
    if (callee) {
      // The statement saved with the call lies in the caller's block, unless
      // the call came from code run aside from it (an event handler's call
      // stub): then no line is known.
      const BlockRecord *block = callee->block;
      // The larger of the two sizes is the bound: with codeSize 300 and capacity 512, offset 400
      // is accepted. When both are 0 the extent is unknown and only a negative offset is refused.
      const int32_t extent = block ? std::max<int32_t>(block->codeSize, block->capacity) : 0;
      const bool inBlock = block && block->loaded && callee->statementOffset >= 0 &&
                           (extent == 0 || callee->statementOffset < extent);
      // The offset becomes a pointer only while the block is loaded; a null statement makes
      // StatementLine return 0, so file and procedure are still reported.
      statement = inBlock ? reinterpret_cast<const uint16_t *>(block->code + callee->statementOffset) : nullptr;
    }
    position->source = frame->programFile;
    position->procedure = NameText(frame->procName);
    position->line = StatementLine(statement);
    return true;
  }
  return false;
}

bool CInterpreterHost::IsAtCommandLevel() { return ::IsAtCommandLevel(); }

void CInterpreterHost::ClearWithObject() { CVar::Clear(WithCell()); }

bool CInterpreterHost::CompileStatusCollectsMessages() { return IsCompileStatusOpen(); }
HWND CInterpreterHost::CompileStatusWindow() { return ::CompileStatusWindow(); }

ErrorPosition CInterpreterHost::GetCompilePosition() { return CurrentCompilePosition(); }

void CInterpreterHost::UnloadProgramFile(const char *fileName) { ::UnloadProgramFile(fileName); }

void CInterpreterHost::OutputText(const std::string &text, int flags, unsigned held) {
  PrintDevices().OutputText(text, flags, held);
}

void CInterpreterHost::EndOutputLine() { PrintDevices().OutputLineBreaks(1); }

void CInterpreterHost::EndStatementOutputs() { EndListingOutput(true); }

namespace {

// The unsigned char conversions matter: the character tests are undefined for negative values,
// which plain char can give for bytes above 127.
bool IsNameText(const std::string &text) {
  if (text.empty() || !(std::isalpha(static_cast<unsigned char>(text[0])) || text[0] == '_')) return false;
  return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isalnum(c) || c == '_'; });
}

std::string UpperText(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
  return text;
}

// Whether the text is a field's name alone: "name" that the work area's
// fields answer to, or "alias->name" with an alias other than M (the
// evaluation has already found that field).
bool TextNamesField(const char *text) {
  std::string name = TrimBlanks(text);
  // The split is at the first arrow, so "a->b->c" leaves "b->c" as the name, which fails the name
  // test. This form is judged by its shape alone, without a lookup.
  if (const size_t arrow = name.find("->"); arrow != std::string::npos) {
    const std::string alias = TrimBlanks(name.substr(0, arrow).c_str());
    name = TrimBlanks(name.substr(arrow + 2).c_str());
    return IsNameText(alias) && IsNameText(name) && UpperText(alias) != "M";
  }
  IWorkAreaNames *tables = InstalledWorkAreaNames();
  if (!tables || !IsNameText(name)) return false;
  // A name missing from the name table gives a negative id and is refused before the work area is
  // asked.
  const int16_t id = LookupName(UpperText(name).c_str());
  if (id < 0) return false;
  CVar field;
  CVar::Init(field);
  return tables->FindField(id, field, false);
}

}  // namespace

void CInterpreterHost::ShowHelp(UINT command, ULONG_PTR data) { ::ShowHelp(command, data); }

bool CInterpreterHost::EvaluateExpression(const char *text, CVar &result, bool &namesField) {
  // On failure namesField keeps the caller's value.
  if (!EvaluateExpressionText(text, result)) return false;
  namesField = TextNamesField(text);
  return true;
}

int32_t StatementLine(const uint16_t *statement) {
  if (!statement) return 0;
  const uint16_t *at = statement;
  // The bound ends the scan after 32768 instructions if no line or end opcode turns up.
  for (int guard = 0; guard < 0x8000; ++guard) {
    const unsigned op = OriginalOpcode(*at);
    const unsigned length = OpcodeLength(op);
    if (op == OP_END || op == OP_RETURN_TO_HOST) return 0;
    // The line is the instruction's last word: at length 3 it is at[2]. A zero there doesn't stop
    // the scan, which goes on to the next instruction.
    if (op < kOpcodeCount && OpcodeInfo[op].statement && at[length - 1] != 0) return at[length - 1];
    at += length;
  }
  return 0;
}
