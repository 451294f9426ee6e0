// The writer's own files: one class written into a file that may hold other
// classes (custom classes and components), a report's file of its own, and
// the script function STREAM that writes a report from a script. A file is
// replaced only by a complete new copy, so a failure never costs the user
// the class the file held.
#include <cctype>

#include "foundation/current_directory.h"
#include "foundation/file_name.h"
#include "foundation/file_types.h"
#include "foundation/full_path.h"
#include "foundation/interface_ids.h"
#include "foundation/mem_text_file_stream.h"
#include "foundation/message_format.h"
#include "foundation/prompts.h"
#include "foundation/res_string.h"
#include "foundation/safe_write.h"
#include "foundation/scoped_cell.h"
#include "foundation/var.h"
#include "ide/formdesigner/stream_files.h"
#include "ide/formdesigner/stream_object.h"
#include "objects/builtin_registry.h"
#include "objects/class_descriptor.h"
#include "objects/dispatch_helpers.h"
#include "objects/enum_props.h"
#include "objects/extern_function.h"
#include "objects/object_path.h"
#include "objects/procedure_service.h"
#include "script/compiler/identifiers.h"

namespace {

constexpr UINT kReplaceClassQuestionId = 31353;
constexpr UINT kReplaceClassCaptionId = 31354;
constexpr int kReportFileType = 10;
constexpr int kAnswerYes = 2;

// The methods the object's events name ("Class::method"), each once, in
// member order.
std::vector<std::string> LinkedMethodNames(ISupports *object) {
  std::vector<std::string> names;
  IBDispatch *dispatch = GetIBDispatch(object);
  if (!dispatch) return names;
  ISupports *face = dispatch->NewEnumerator();
  auto *members = GetInterfaceAs<IEnumProps>(face, IID_IEnumProps);
  ScopedCell value;
  for (members->GoFirst(); !members->AtEnd(); members->Skip(1)) {
    if (!members->MustStream()) continue;
    members->GetValue(*value);
    if (value->tag != TAG_FUNCTION) continue;
    const std::string function = NameText(CVar::GetFunctionIndex(*value));
    const size_t qualified = function.find("::");
    if (qualified != std::string::npos) names.push_back(function.substr(qualified + 2));
  }
  face->Release();
  return names;
}

uint16_t StreamFunction(char *fileName, ISupports *object) {
  WriteReportFile(object, fileName);
  return 0;
}

constexpr int32_t streamTypes[] = {kTypeUInt16, kTypeText, kTypeObject};
const BuiltinDescriptor streamRecord = {"STREAM", NativeEntryOf(&StreamFunction), 3, streamTypes};

}  // namespace

void CStreamObject::WriteToFile(const char *className, const char *fileName, ISupports *object,
                                ISupports *parentWindow, int linkedOnly, int ask) {
  const bool exists = FileExists(fileName);
  const bool holdsClass = exists && GetProcedureService().FileHasClass(fileName, className);
  if (holdsClass && ask) {
    const std::string question = FormatResourceText(kReplaceClassQuestionId, className);
    if (AskYesNoCancel(LoadResString(kReplaceClassCaptionId), question, nullptr, false, nullptr) != kAnswerYes) return;
  }
  if (m_notify) GetIBDispatch(object)->ResetChanges(1);
  CMemTextFileStream text;
  // The rest of the file stays ahead of the class: without the class when
  // it held it, else with an empty line before the new one.
  if (exists) {
    text.WriteString(FileTextWithoutClass(fileName, holdsClass ? className : "").c_str());
    if (!holdsClass) text.WriteString("\r\n");
  }
  m_anonymous = false;
  m_custom = true;
  m_functionReferences = true;
  m_banner = false;
  m_classParameters = false;
  WriteObject(text, object, className);
  if (auto *design = GetInterfaceAs<IProcedureDesign>(parentWindow, IID_IProcedureDesign)) {
    if (linkedOnly) {
      for (const std::string &method : LinkedMethodNames(object)) design->WriteMethodByName(text, method.c_str());
      text.WriteString("}\r\n");
    } else {
      design->WriteMethods(text, 0);
    }
  } else {
    text.WriteString("}\r\n");
  }
  ReplaceFileContents(fileName, static_cast<const char *>(text.Text()));
}

void WriteReportFile(ISupports *report, const char *fileName) {
  // A script's name is taken from the run time's current directory.
  CFileName full;
  MakeFullPath(full, fileName);
  std::string name = full.Text();
  const size_t slash = name.find_last_of("\\/:");
  std::string base = name.substr(slash == std::string::npos ? 0 : slash + 1);
  const size_t dot = base.rfind('.');
  if (dot == std::string::npos) {
    name += GetFileTypeExtension(kReportFileType);
  } else {
    base.resize(dot);
  }
  for (char &c : base) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (!IsIdentifier(base.c_str())) MakeIdentifier(base);
  CMemTextFileStream text;
  WriteObjectWithNewWriter(report, text, (base + "Report").c_str());
  text.WriteString("}\r\n");
  ReplaceFileContents(name.c_str(), static_cast<const char *>(text.Text()));
}

bool RegisterStreamFunction() {
  static const bool registered = RegisterBuiltinDescriptor(streamRecord);
  return registered;
}
