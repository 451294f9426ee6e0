// The six run-and-design objects of `_sys` (forms, reports, scripts, images,
// queries, tables), their class descriptors and factories, and the argument
// helpers all ten objects share.
#include "objects/sys_objects.h"

#include <climits>
#include <cstring>
#include <strings.h>
#include <vector>

#include "foundation/current_directory.h"
#include "foundation/file_association.h"
#include "foundation/file_name.h"
#include "foundation/file_name_resolution.h"
#include "foundation/file_types.h"
#include "foundation/recent_file_list.h"
#include "foundation/recent_file_settings.h"
#include "foundation/runtime_host.h"
#include "foundation/scratch_files.h"
#include "foundation/startup_switches.h"
#include "foundation/database_layer_services.h"
#include "objects/class_descriptor.h"
#include "objects/designer_services.h"
#include "objects/dispatch_helpers.h"
#include "objects/extern_function.h"
#include "objects/image_viewer_opener.h"
#include "foundation/interface_ids.h"
#include "objects/property_rows.h"
#include "objects/sys_arguments.h"
#include "script/compiler/compile_command.h"
#include "foundation/compiler_messages.h"
#include "foundation/runtime_error.h"
#include "foundation/var.h"
#include "script/vm/break_check.h"
#include "script/vm/call_in_stub.h"
#include "script/vm/conversions.h"
#include "foundation/interpreter_exceptions.h"
#include "script/vm/procedure_files.h"
#include "script/vm/program_files.h"
#include "script/vm/run_command.h"
#include "script/vm/value_stack.h"

// ---- Arguments ----

bool TextArgument(const CMethodArguments &arguments, int32_t i, std::string &out) {
  // Cleared first, so that a caller's reused string holds no earlier argument when this one is
  // missing or of a wrong type.
  out.clear();
  if (!arguments.Has(i)) return true;
  const CVar &cell = arguments[i];
  if (!(CVar::Flags(cell) & (TF_CHARACTER | TF_MEMO))) {
    // RaiseErrorText can return, so the false result is what tells the caller to stop; the methods
    // here then answer 0.
    RaiseErrorText(163, CompilerMessage(131));  // a string is expected
    return false;
  }
  out = CVar::GetText(cell);
  return true;
}

bool LogicalArgument(const CMethodArguments &arguments, int32_t i) {
  // Has is asked first, so the cell is read only when the argument was given.
  return arguments.Has(i) && ValueToLogical(arguments[i]) != 0;
}

// The throw keeps the [[noreturn]] promise when RaiseErrorText returns. Methods rely on it:
// several end in this call without a return statement, and others use what they have just checked
// without an else.
void RaiseSysError(int number, const std::string &text) {
  RaiseErrorText(number, text.c_str());
  throw CEndIntExecException(kEndExecSkipStatement);
}

namespace {
constexpr int32_t sysObjectsLogicalResult[] = {kTypeLogical};
constexpr int32_t sysObjectsIntegerResult[] = {kTypeInt32};
constexpr int32_t sysObjectsValueResult[] = {kTypeValue};
}  // namespace

// A const at namespace scope would be local to its source file; the extern declarations in
// sys_arguments.h make these tables usable elsewhere, so that header has to be included before
// them.
const NativeSignature kSysLogicalSignature = {1 | kSignatureVarArgs, sysObjectsLogicalResult};
const NativeSignature kSysIntegerSignature = {1 | kSignatureVarArgs, sysObjectsIntegerResult};
const NativeSignature kSysValueSignature = {1 | kSignatureVarArgs, sysObjectsValueResult};
PropertyDescriptor *const kSysClassNameOnly[] = {&ClassNameRow, nullptr};
const int32_t kSysNoEvents[] = {kEndOfEvents};

namespace {

// Run-time errors of the parts this program does not have yet: design mode
// (the form and table designers), report design, an image that cannot be
// shown; and of a name the objects are given.
constexpr int kSysObjectsDesignModeUnavailable = 197;
constexpr int kReportDesignUnavailable = 347;
constexpr int kImageCannotBeShown = 12;
constexpr int kNotAnImage = 51;
constexpr int kProcedureFileNotOpen = 207;
constexpr int kNoAssociatedProgram = 371;
constexpr UINT kIdChooseFile = 20589;
constexpr UINT kIdDesignQuery = 20595;
constexpr int kQueryFileType = 2;
constexpr int kSqlFileType = 3;
constexpr int kImageFileType = 20;

// A name to be asked for in the file dialog: none, a pattern, or a folder.
bool NeedsDialog(const std::string &name) {
  // The empty test has to come first, since back() on an empty string is undefined. "a?.txt" and
  // "work/" need the dialog, "work/a.txt" does not.
  return name.empty() || name.find_first_of("*?") != std::string::npos || name.back() == '\\' ||
         name.back() == '/';
}

// The file a run method names: asked for in the file dialog (the designer's
// only: a server agent has no one to ask) when the name is missing or a
// pattern, else completed with the type's extension and looked for. False
// when no name results.
bool ResolveRunFile(const std::string &name, int type, CFileName &out) {
  // True does not mean that the file exists: a plain name always gets through, and a missing file
  // shows up only when it is used. False comes from a server agent without a usable name, or from
  // a dialog that gave no file.
  if (!NeedsDialog(name)) {
    // A name not found as given is handed on: the program loader also takes
    // a compiled twin whose source is gone.
    NormalizeFileName(out, type, name.c_str(), kResolveSearch | kResolveQuiet | kResolveQuietKeepsName);
    return true;
  }
  if (IsServerAgent()) return false;
  // No name: the dialog offers the files of the type.
  const std::string pattern = name.empty() ? std::string("*") + GetFileTypeExtension(type) : name;
  return ResolveFileNameWithDialog(out, type, pattern.c_str(), kResolveSearch, kIdChooseFile) != nullptr;
}

// forms.run, reports.run, scripts.run: DO of the file with the further
// arguments as its parameters.
int32_t RunFileWithArguments(const CMethodArguments &arguments, int type) {
  // Argument 0 is the file and the rest are its parameters: run("a", 1, 2) passes two cells. A
  // wrong type or an unresolved name answers 0 before any call is built.
  std::string name;
  if (!TextArgument(arguments, 0, name)) return 0;
  CFileName file;
  if (!ResolveRunFile(name, type, file)) return 0;
  ScopedCell fileCell;
  CVar::SetCString(*fileCell, file);
  // Holds pointers to the caller's argument cells, not copies, so the arguments must stay in place
  // until BuildCallInStub has returned.
  std::vector<const CVar *> parameters;
  for (int32_t i = 1; i < arguments.Count(); ++i) parameters.push_back(&arguments[i]);
  BuildCallInStub(*fileCell, static_cast<int>(parameters.size()), parameters.data());
  return 1;
}

// A name without extension with the type's.
std::string WithDefaultExtension(const std::string &name, int type) {
  // An empty name stays empty instead of becoming a bare extension, so that ResolveQueryFile can
  // still see that no name was given and ask for one.
  if (name.empty() || FindFileExtensionOrNull(name.c_str())) return name;
  return name + GetFileTypeExtension(type);
}

// ---- The six objects ----

template <typename Interface, int Id>
class CSysRunDesign : public CSupports, public ISysRunDesign, public Interface {
 public:
  // Both interfaces are separate bases with addresses of their own, so each id needs its cast. Id
  // differs for each object class, and asking one class for another's interface gives null.
  void *GetInterface(int id) override {
    if (id == Id) return static_cast<Interface *>(this);
    if (id == IID_ISysRunDesign) return static_cast<ISysRunDesign *>(this);
    return nullptr;
  }
};

class CSysForms : public CSysRunDesign<ISysForms, IID_ISysForms> {
 public:
  int32_t Run(const CMethodArguments &arguments) override {
    return RunFileWithArguments(arguments, GetFormFileType());
  }
  // A wrong number of arguments ends the method with 0 before the design error is reached. With a
  // right number the method always ends in RaiseSysError, which does not return.
  int32_t Design(const CMethodArguments &arguments) override {
    if (!arguments.CheckCount(0, 2)) return 0;
    RaiseSysError(kSysObjectsDesignModeUnavailable, "");
  }
  int32_t Expert(const CMethodArguments &arguments) override {
    if (!arguments.CheckCount(0, 3)) return 0;
    RaiseSysError(kSysObjectsDesignModeUnavailable, "");
  }
};

// Built like CSysForms, but design and expert raise the report error, 347, and each takes one
// argument fewer than its counterpart there.
class CSysReports : public CSysRunDesign<ISysReports, IID_ISysReports> {
 public:
  int32_t Run(const CMethodArguments &arguments) override {
    return RunFileWithArguments(arguments, GetReportFileType());
  }
  int32_t Design(const CMethodArguments &arguments) override {
    if (!arguments.CheckCount(0, 1)) return 0;
    RaiseSysError(kReportDesignUnavailable, "");
  }
  int32_t Expert(const CMethodArguments &arguments) override {
    if (!arguments.CheckCount(0, 2)) return 0;
    RaiseSysError(kReportDesignUnavailable, "");
  }
};

class CSysScripts : public CSysRunDesign<ISysScripts, IID_ISysScripts> {
 public:
  // All names are read before the first file is compiled, so a wrong type in the third argument
  // means that the first two are not compiled either. Without arguments there is nothing to do and
  // the answer is still 1.
  int32_t Compile(const CMethodArguments &arguments) override {
    CompileRequest request;
    for (int32_t i = 0; i < arguments.Count(); ++i) {
      std::string name;
      if (!TextArgument(arguments, i, name)) return 0;
      request.files.push_back(name);
    }
    if (request.files.empty()) return 1;
    // Only the exception that skips a statement is absorbed, and the method then answers 1 as
    // after a full compile. Other codes are thrown on, since they are meant to end more than this
    // call.
    try {
      CompileFiles(request);
    } catch (const CEndIntExecException &e) {
      if (e.m_code != kEndExecSkipStatement) throw;  // the user gave the compile up
    }
    return 1;
  }

  int32_t Run(const CMethodArguments &arguments) override {
    return RunFileWithArguments(arguments, GetScriptFileType());
  }

  int32_t Design(const CMethodArguments &arguments) override {
    std::string name;
    if (!arguments.CheckCount(0, 1) || !TextArgument(arguments, 0, name)) return 0;
    // A given name that is not a source file's opens as plain text. Without a name the flags stay
    // 0 and the editor gets a null pointer, not an empty string.
    const int flags = !name.empty() && !IsSourceFileName(name.c_str()) ? kEditorFlagText : 0;
    OpenSourceInEditor(flags, name.empty() ? nullptr : name.c_str(), 0);
    return 1;
  }

  int32_t Delete(const CMethodArguments &arguments) override {
    std::string name;
    if (!arguments.CheckCount(1, 1) || !TextArgument(arguments, 0, name)) return 0;
    // The answer and the navigator's notice depend on this result, that of the named file; the
    // result for the twin is not used.
    const bool deleted = DeleteFileChecked(name.c_str(), true);
    // A source's compiled twin goes with it (a header has none).
    const char *extension = FindFileExtensionOrNull(name.c_str());
    // The null test guards strcasecmp, which must not be given a null pointer. The extension is
    // compared without case, so "A.H" is taken as a header too.
    if (extension && IsSourceFileName(name.c_str()) && strcasecmp(extension, ".h") != 0) {
      // MakeCompiledFileName changes the name it is given, so it works on a copy; the original
      // name is still needed for the notice below.
      CFileName twin(name.c_str());
      MakeCompiledFileName(twin);
      if (FileExists(twin)) DeleteFileChecked(twin, true);
    }
    if (deleted) RuntimeHost().NotifyNavigatorOfFile(name);
    return deleted ? 1 : 0;
  }

  int32_t Load(const CMethodArguments &arguments) override {
    std::string name;
    if (!arguments.CheckCount(1, 1) || !TextArgument(arguments, 0, name)) return 0;
    ScopedCell file;
    CVar::SetCString(*file, WithDefaultExtension(name, GetScriptFileType()).c_str());
    // SetProcedureOp is not handed the name as a parameter: it goes by way of the value stack, so
    // nothing else may be pushed between these two calls.
    PushCopy(*file);
    SetProcedureOp(1);  // added to the procedure files: its classes and functions are callable
    return 1;
  }

  // Files are released one at a time, in argument order. In unload("a", "b", "c") with b not open,
  // a is already released when error 207 is raised for b, and c is not reached. A call without
  // arguments answers 1.
  int32_t Unload(const CMethodArguments &arguments) override {
    for (int32_t i = 0; i < arguments.Count(); ++i) {
      std::string name;
      if (!TextArgument(arguments, i, name)) return 0;
      // Completed in the same way as in Load, so that a file loaded as a bare name can be unloaded
      // by that bare name.
      name = WithDefaultExtension(name, GetScriptFileType());
      if (!ReleaseProcedureFile(name.c_str(), nullptr, kReleaseByName | kReleaseForce))
        RaiseSysError(kProcedureFileNotOpen, name);
    }
    return 1;
  }
};

class CSysImages : public CSysRunDesign<ISysImages, IID_ISysImages> {
 public:
  int32_t Design(const CMethodArguments &arguments) override {
    std::string name;
    if (!arguments.CheckCount(0, 1) || !TextArgument(arguments, 0, name)) return 0;
    if (!name.empty() && !FindFileExtensionOrNull(name.c_str())) name += ".bmp";
    CString command;
    // The command is looked up before the recent-file list is touched: without an associated
    // program RaiseSysError throws, so the file is neither listed nor run.
    if (!GetAssociatedOpenCommand(name.c_str(), command, name.c_str())) RaiseSysError(kNoAssociatedProgram, name);
    AddRecentFile(GetRecentFileList(), name.c_str(), GetFileTypeFromExtension(FindFileExtensionOrNull(name.c_str())),
                  0);
    RunCommand(command, 0);
    return 1;
  }

  // A value that names an image is checked and resolved and shown in the
  // image viewer window; a program without one reports an image that
  // cannot be shown.
  int32_t Run(const CMethodArguments &arguments) override {
    // The kind of the first argument picks the path: a text names a file, a field is handed to the
    // viewer as a cell, and anything else ends in an error. The text test comes first, so a cell
    // flagged both as text and as field is treated as a file name.
    if (!arguments.CheckCount(1, 3)) return 0;
    const CVar &image = arguments[0];
    const uint32_t flags = CVar::Flags(image);
    const ImageViewerOpener opener = GetImageViewerOpener();
    if (flags & (TF_CHARACTER | TF_MEMO)) {
      std::string name;
      if (!TextArgument(arguments, 0, name)) return 0;
      CFileName file;
      if (!ResolveRunFile(name, kImageFileType, file)) return 0;
      // Only a call from the command level adds to the recent files; one made by a running program
      // leaves the list alone.
      if (IsAtCommandLevel()) AddRecentFile(GetRecentFileList(), file, kImageFileType, 0);
      // Checked after the name is resolved, so a cancelled dialog answers 0 without an error even
      // in a program that has no viewer.
      if (!opener) RaiseSysError(kImageCannotBeShown, file.Text());
      return opener(file.Text(), nullptr) ? 1 : 0;
    }
    // The viewer gets either a file name or a cell, with null for the other. The pointer refers to
    // the caller's argument, which this method does not copy.
    if (opener && (flags & TF_FIELD)) return opener(nullptr, &image) ? 1 : 0;
    // Reached by values that could hold an image but were not shown: they give error 12. Values
    // left after this test give 51.
    if (image.tag == TAG_OBJECT || (flags & (TF_TABLE_FIELD | TF_SQL_FIELD))) RaiseSysError(kImageCannotBeShown, "");
    RaiseSysError(kNotAnImage, "");
  }
};

class CSysQueries : public CSysRunDesign<ISysQueries, IID_ISysQueries> {
 public:
  int32_t Run(const CMethodArguments &arguments) override {
    std::string name;
    if (!arguments.CheckCount(1, 1) || !TextArgument(arguments, 0, name)) return 0;
    DesignerServices().CreateQuickForm(name, 0, 0);
    return 1;
  }
  // SQL text opens in the code editor, a query file in the external query
  // designer.
  int32_t Design(const CMethodArguments &arguments) override {
    // Settles first whether the name means SQL text or a query file, then completes the name with
    // that type's extension, finds the file and opens the matching editor.
    std::string name, type;
    if (!arguments.CheckCount(0, 2) || !TextArgument(arguments, 0, name)) return 0;
    // Any type other than the text ".sql" means a query file.
    if (arguments.Has(1) && (CVar::Flags(arguments[1]) & (TF_CHARACTER | TF_MEMO))) type = CVar::GetText(arguments[1]);
    // Looks for the extension in the last five characters of a name of six or more: "orders.sql"
    // leaves "s.sql", which gives ".sql". Where none is found there, the second argument decides.
    const char *extension = name.size() >= 6 ? FindFileExtensionOrNull(name.c_str() + name.size() - 5) : nullptr;
    // An extension found in the name outweighs the type argument: "orders.txt" with the type
    // ".sql" is still not SQL. Both comparisons ignore case.
    const bool sql = extension ? CompareNoCase(extension, ".sql") : CompareNoCase(type.c_str(), ".sql");
    CFileName file;
    // A cancelled dialog is not a failure: the method answers 1 and opens nothing.
    if (!ResolveQueryFile(WithDefaultExtension(name, sql ? kSqlFileType : kQueryFileType), file)) return 1;
    if (sql) {
      OpenSourceInEditor(kEditorFlagSql, file, 0);
    } else {
      // DesignQueryFile takes a named string, so the resolved name is copied out of the CFileName
      // first.
      std::string queryFile = file.Text();
      DesignQueryFile(queryFile);
    }
    return 1;
  }

 private:
  static bool CompareNoCase(const char *a, const char *b) { return strcasecmp(a, b) == 0; }
  // The name as found, else the one the file dialog gives; false when the
  // dialog is cancelled.
  static bool ResolveQueryFile(const std::string &name, CFileName &out) {
    // Unlike ResolveRunFile, this omits kResolveQuietKeepsName, so a file that is not found leaves
    // an empty name. The dereferenced first character is then NUL, the test fails and the dialog
    // follows.
    if (!name.empty() && !NeedsDialog(name) &&
        *NormalizeFileName(out, kQueryFileType, name.c_str(), kResolveSearch | kResolveQuiet))
      return true;
    // A pattern or folder goes to the dialog as given. A missing name, or a plain one that was not
    // found, is replaced by "*" with the query extension.
    const std::string pattern =
        !name.empty() && NeedsDialog(name) ? name : std::string("*") + GetFileTypeExtension(kQueryFileType);
    return ResolveFileNameWithDialog(out, kQueryFileType, pattern.c_str(), kResolveSearch, kIdDesignQuery) != nullptr;
  }
};

class CSysTables : public CSysRunDesign<ISysTables, IID_ISysTables> {
 public:
  int32_t Run(const CMethodArguments &arguments) override {
    std::string name;
    if (!arguments.CheckCount(1, 1) || !TextArgument(arguments, 0, name)) return 0;
    // The same call as in queries.run except for the last argument, which is 1 here and 0 there.
    DesignerServices().CreateQuickForm(name, 0, 1);
    return 1;
  }
  int32_t Design(const CMethodArguments &arguments) override {
    std::string name, type;
    if (!arguments.CheckCount(0, 2) || !TextArgument(arguments, 0, name) || !TextArgument(arguments, 1, type))
      return 0;
    // Arguments are checked before design mode, so a wrong one is reported first. This call throws
    // when there is no design mode, so OpenTableDesigner is not reached without it.
    RequireDesignMode();
    DesignerServices().OpenTableDesigner(name, TableTypeCode(type), kTableDesignMode, false);
    return 1;
  }
  // Unlike Design it takes no table type: the session's default is used. The second argument is
  // read as a logical and counts as false when it is missing.
  int32_t Expert(const CMethodArguments &arguments) override {
    std::string name;
    if (!arguments.CheckCount(0, 2) || !TextArgument(arguments, 0, name)) return 0;
    RequireDesignMode();
    DesignerServices().OpenTableDesigner(name, DatabaseLayerServices().DefaultTableType(), kTableExpertMode,
                                         LogicalArgument(arguments, 1));
    return 1;
  }

 private:
  static constexpr int kTableDesignMode = 0;
  static constexpr int kTableExpertMode = 1;
  static void RequireDesignMode() {
    if (!DesignerServices().DesignModeAvailable()) RaiseSysError(kSysObjectsDesignModeUnavailable, "");
  }
  // The table type a design names: "PARADOX" or "KORAL", else the
  // session's default.
  static int TableTypeCode(const std::string &type) {
    // Names are compared without case. A missing type arrives as an empty string, matches neither
    // name and so takes the default, as does an unknown one.
    if (strcasecmp(type.c_str(), "PARADOX") == 0) return kParadoxTableType;
    if (strcasecmp(type.c_str(), "KORAL") == 0) return kKoralTableType;
    return DatabaseLayerServices().DefaultTableType();
  }
};

// ---- Class descriptors ----

MethodDescriptor formsMethods[] = {
    SysLogicalMethod<ISysForms, IID_ISysForms, &ISysForms::Run>("run"),
    SysLogicalMethod<ISysForms, IID_ISysForms, &ISysForms::Design>("design"),
    SysLogicalMethod<ISysForms, IID_ISysForms, &ISysForms::Expert>("expert"),
    kSysEndOfMethods,
};
// Each row ties a script name to a method of the interface, not of the class, so the call goes
// through the virtual method to the object's override. The end row closes the list, which carries
// no count, and must stay last.
MethodDescriptor reportsMethods[] = {
    SysLogicalMethod<ISysReports, IID_ISysReports, &ISysReports::Run>("run"),
    SysLogicalMethod<ISysReports, IID_ISysReports, &ISysReports::Design>("design"),
    SysLogicalMethod<ISysReports, IID_ISysReports, &ISysReports::Expert>("expert"),
    kSysEndOfMethods,
};
MethodDescriptor scriptsMethods[] = {
    SysLogicalMethod<ISysScripts, IID_ISysScripts, &ISysScripts::Compile>("compile"),
    SysLogicalMethod<ISysScripts, IID_ISysScripts, &ISysScripts::Run>("run"),
    SysLogicalMethod<ISysScripts, IID_ISysScripts, &ISysScripts::Design>("design"),
    SysLogicalMethod<ISysScripts, IID_ISysScripts, &ISysScripts::Delete>("delete"),
    SysLogicalMethod<ISysScripts, IID_ISysScripts, &ISysScripts::Load>("load"),
    SysLogicalMethod<ISysScripts, IID_ISysScripts, &ISysScripts::Unload>("unload"),
    kSysEndOfMethods,
};
// Images and queries have no expert row, so their interfaces offer that member to no script. A new
// method needs its row here as well as its override.
MethodDescriptor imagesMethods[] = {
    SysLogicalMethod<ISysImages, IID_ISysImages, &ISysImages::Design>("design"),
    SysLogicalMethod<ISysImages, IID_ISysImages, &ISysImages::Run>("run"),
    kSysEndOfMethods,
};
MethodDescriptor queriesMethods[] = {
    SysLogicalMethod<ISysQueries, IID_ISysQueries, &ISysQueries::Run>("run"),
    SysLogicalMethod<ISysQueries, IID_ISysQueries, &ISysQueries::Design>("design"),
    kSysEndOfMethods,
};
MethodDescriptor tablesMethods[] = {
    SysLogicalMethod<ISysTables, IID_ISysTables, &ISysTables::Run>("run"),
    SysLogicalMethod<ISysTables, IID_ISysTables, &ISysTables::Design>("design"),
    SysLogicalMethod<ISysTables, IID_ISysTables, &ISysTables::Expert>("expert"),
    kSysEndOfMethods,
};

// Each descriptor pairs the script class name with the method table above. The six share the same
// property and event lists, so className is their only property and they have no events.
const ClassDescriptor formsClass = {"forms", kSysClassNameOnly, formsMethods, kSysNoEvents};
const ClassDescriptor reportsClass = {"reports", kSysClassNameOnly, reportsMethods, kSysNoEvents};
const ClassDescriptor scriptsClass = {"scripts", kSysClassNameOnly, scriptsMethods, kSysNoEvents};
const ClassDescriptor imagesClass = {"images", kSysClassNameOnly, imagesMethods, kSysNoEvents};
const ClassDescriptor queriesClass = {"queries", kSysClassNameOnly, queriesMethods, kSysNoEvents};
const ClassDescriptor tablesClass = {"tables", kSysClassNameOnly, tablesMethods, kSysNoEvents};
// One map for each class, not for each object. NewSysObject passes the pointer on by reference, so
// it has to be a lasting variable and must not be shared between two classes.
CDispatchMap *formsMap = nullptr;
CDispatchMap *reportsMap = nullptr;
CDispatchMap *scriptsMap = nullptr;
CDispatchMap *imagesMap = nullptr;
CDispatchMap *queriesMap = nullptr;
CDispatchMap *tablesMap = nullptr;

}  // namespace

// Every call makes a new object and gives the caller one reference to its face. NewSysObject drops
// its own reference to the object, so the object lives as long as the face holds it.
ISupports *NewSysForms() { return NewSysObject<CSysForms>(formsClass, formsMap); }
ISupports *NewSysReports() { return NewSysObject<CSysReports>(reportsClass, reportsMap); }
ISupports *NewSysScripts() { return NewSysObject<CSysScripts>(scriptsClass, scriptsMap); }
ISupports *NewSysImages() { return NewSysObject<CSysImages>(imagesClass, imagesMap); }
ISupports *NewSysQueries() { return NewSysObject<CSysQueries>(queriesClass, queriesMap); }
ISupports *NewSysTables() { return NewSysObject<CSysTables>(tablesClass, tablesMap); }
