// The COMPILE command's arguments taken off the value stack.
#include "script/vm/compile_command_arguments.h"

#include <string>
#include <utility>
#include <vector>

#include "foundation/file_name.h"
#include "foundation/file_name_dialogs.h"
#include "foundation/file_types.h"
#include "foundation/interpreter_exceptions.h"
#include "foundation/res_string.h"
#include "foundation/text_helpers.h"
#include "foundation/value_text.h"
#include "script/compiler/compile_command.h"
#include "script/vm/conversions.h"
#include "script/vm/registers.h"
#include "script/vm/value_stack.h"

namespace {

// A count among the command's arguments: the compiler pushes raw integers;
// a null cell counts no arguments.
int32_t CountOf(const CVar &cell) {
  if (cell.tag == TAG_RAW) return cell.w0.n;
  if (cell.tag == TAG_NULL) return 0;
  return ValueToInt32(cell);
}

// The title of the log's file dialog.
constexpr UINT kIdLogDialogTitle = 20588;
// The file type of the log's dialog: text.
constexpr int kTextFileType = 38;

}  // namespace

void CompileCommand(int options) {
  InterpreterRegisters &r = Registers();
  CVar *const top = r.sp;
  // The cells of the command, counted from the top down.
  CVar *cell = top - 1;
  CompileRequest request;
  request.followReferences = options & kCompileFollowReferences;
  struct CDropArguments {
    CVar *&sp;
    CVar *to;
    ~CDropArguments() {
      if (sp > to) DropValuesTo(to);
    }
  } drop{r.sp, top};
  const int pairs = CountOf(*cell--);
  std::vector<std::string> definitions;
  for (int i = 0; i < pairs; ++i) {
    const std::string value = TrimBlanks(FormatValueToText(*cell--, false).c_str());
    const std::string name = TrimBlanks(FormatValueToText(*cell--, false).c_str());
    definitions.insert(definitions.begin(), name + " " + value);
  }
  request.definitions = std::move(definitions);
  const int files = CountOf(*cell--);
  for (int i = 0; i < files; ++i) request.files.insert(request.files.begin(), FormatValueToText(*cell--, false));
  drop.to = cell + 1;
  if (options & kCompileAskForLog) {
    CFileName chosen;
    const int types[] = {kTextFileType};
    if (!FileNameDialogs().ShowFileDialog(chosen, "", LoadResourceText(kIdLogDialogTitle, 80).c_str(),
                                          GetFileTypeExtension(kTextFileType), kFileDialogSave, types, 1))
      throw CEndIntExecException(kEndExecSkipStatement);
    request.logFileName = chosen.Text();
  }
  CompileFiles(request);
}
