// The procedure manager's bookkeeping: procedure names and symbols, the
// events of the tree that name them, and the layout written around the
// class. Names are compared as the compiler compares them (without regard
// to case); a symbol is the interned "Class::name".
#include "ide/formdesigner/procedure_manager.h"

#include <strings.h>

#include <cstring>
#include <set>

#include "foundation/dispatch.h"
#include "foundation/error_presenter.h"
#include "foundation/interface_ids.h"
#include "foundation/interpreter_exceptions.h"
#include "foundation/mem_text_file_stream.h"
#include "foundation/name_table.h"
#include "foundation/res_string.h"
#include "foundation/runtime_error.h"
#include "foundation/runtime_mode.h"
#include "foundation/scoped_cell.h"
#include "foundation/stream_koral.h"
#include "foundation/var.h"
#include "objects/class_descriptor.h"
#include "objects/class_source_lines.h"
#include "objects/dispatch_helpers.h"
#include "objects/enum_props.h"
#include "objects/member_helpers.h"
#include "platform/win32/user/message_box.h"
#include "script/compiler/compile_program.h"
#include "script/compiler/identifiers.h"
#include "server/form_design_window.h"

namespace {

// Edits the methods of one class as text while keeping the events of a designed object tree
// pointed at them. Loading fills the layout's list of procedures and gives each method a symbol;
// edits then change that list, and writing puts it back around the class text. No table of links
// is kept: an event's value holds a method's symbol, so links are found by walking the tree from
// the owner. A rename or delete must therefore move or clear those events while the old symbol is
// still known.
constexpr UINT kHeaderNameId = 33127, kTrailerNameId = 33128, kMarkerSuffixId = 33126;
constexpr UINT kNewProcedureNameId = 32208, kExportCommentId = 33137;
constexpr UINT kNameErrorTitleId = 33129, kNotAFunctionLineId = 33130, kBadNameId = 33131, kNameTakenId = 33132;
constexpr UINT kReplaceHandlerId = 33125, kReplaceCodeBlockId = 33134, kReplaceFunctionId = 33135;
constexpr int kResourceTextLength = 255;
constexpr int kErrBlockNotClosed = 74;
constexpr size_t kEventNameSize = 33;
constexpr int32_t kNewMethodCursorLine = 4, kNewHandlerCursorLine = 3;
constexpr char kMethodLineEnd[] = "\r\n";

std::string ResourceText(UINT id) { return LoadResourceText(id, kResourceTextLength); }

// A question with Yes and No; only No declines.
int Ask(const std::string &question) {
  return OrvikMessageBox(nullptr, question, "", MB_YESNO | MB_ICONQUESTION, "", 0);
}

void WriteProcedure(ITextFileStream &stream, const CProcedure &procedure, bool indent, bool pad) {
  std::string text;
  CopyProcedureText(procedure, text, indent, pad);
  stream.WriteString(text.c_str());
}

// The first word after "function" on a function line; empty when the line
// is no function line.
bool ReadFunctionName(const std::string &line, std::string &name) {
  CString found;
  if (!ParseFunctionLine(line.c_str(), found)) return false;
  name = static_cast<const char *>(found);
  return true;
}

}  // namespace

// The caller owns the new manager and gives it up with Release.
CProcedureManager *CreateProcedureManager(ISupports *owner) { return new CProcedureManager(owner); }

// The layout already has the header and trailer entries when it is constructed; they only need
// names here and are given no symbol.
CProcedureManager::CProcedureManager(ISupports *owner) : m_owner(owner) {
  Procedures()[CProcedureLayout::kHeader].name = ResourceText(kHeaderNameId);
  Procedures()[CProcedureLayout::kTrailer].name = ResourceText(kTrailerNameId);
}

// Each cast selects the base that the caller will use; a bare `this` turned into void * could be
// the wrong address under multiple inheritance. No reference is added here.
void *CProcedureManager::GetInterface(int id) {
  switch (id) {
    case IID_IProcedureManager: return static_cast<IProcedureManager *>(this);
    case IID_IProcedureDesign: return static_cast<IProcedureDesign *>(this);
    default: return nullptr;
  }
}

// The symbol depends on the class name, so it can only be made once that name is known. In class
// A, the method Clicked becomes "A::Clicked".
int16_t CProcedureManager::SymbolOf(const std::string &name) { return InternCString(ClassName() + "::" + name); }

// An index out of range leaves `name` as it was.
void CProcedureManager::GetProcedureName(int32_t index, std::string &name) {
  if (index >= 0 && index < GetProcedureCount()) name = Procedures()[static_cast<size_t>(index)].name;
}

// Hands out the stored lines themselves, so the caller's edits take effect at once. The pointer
// must not be kept across adding or deleting a procedure, which can move the entries. An edited
// function line renames the method only through ApplyProcedureName.
std::vector<std::string> *CProcedureManager::GetProcedureText(int32_t index) {
  return index >= 0 && index < GetProcedureCount() ? &Procedures()[static_cast<size_t>(index)].lines : nullptr;
}

// The search starts at 2 to pass over the header and trailer. Index 0 can then stand for "not
// found", and callers test the result as a truth value.
int32_t CProcedureManager::FindProcedureBySymbol(int16_t symbol) {
  for (int32_t i = 2; i < GetProcedureCount(); ++i)
    if (Procedures()[static_cast<size_t>(i)].symbol == symbol) return i;
  return 0;
}

// For an index out of range the three outputs keep the values the caller gave them.
void CProcedureManager::GetProcedureState(int32_t index, int32_t &positionFlag, int32_t &line, int32_t &column) {
  if (index < 0 || index >= GetProcedureCount()) return;
  const CProcedure &procedure = Procedures()[static_cast<size_t>(index)];
  positionFlag = procedure.positionFlag;
  line = procedure.cursorLine;
  column = procedure.cursorColumn;
}

void CProcedureManager::SetProcedureState(int32_t index, int32_t positionFlag, int32_t line, int32_t column) {
  if (index < 0 || index >= GetProcedureCount()) return;
  CProcedure &procedure = Procedures()[static_cast<size_t>(index)];
  procedure.positionFlag = positionFlag;
  procedure.cursorLine = line;
  procedure.cursorColumn = column;
}

// The bare base is tried first, then numbers from 1: with Method and Method1 present, the result
// is Method2.
std::string CProcedureManager::MakeUniqueProcedureName(const std::string &base) {
  std::string name = base;
  for (int n = 1; FindProcedureBySymbol(SymbolOf(name)); ++n) name = base + std::to_string(n);
  return name;
}

// Does not check the name, which the caller must already have made unique, and does not mark the
// form as changed, which is also left to the caller.
void CProcedureManager::AppendProcedure(const std::string &name, std::vector<std::string> lines, int32_t cursorLine) {
  CProcedure procedure;
  procedure.name = name;
  procedure.symbol = SymbolOf(name);
  procedure.lines = std::move(lines);
  procedure.cursorLine = cursorLine;
  Procedures().push_back(std::move(procedure));
}

void CProcedureManager::NewProcedure() {
  const std::string name = MakeUniqueProcedureName(ResourceText(kNewProcedureNameId));
  AppendProcedure(name, {"function " + name + "()", "{", std::string(kExportMarker) + ResourceText(kExportCommentId), "",
                         "}"},
                  kNewMethodCursorLine);
  TellChanged();
}

int CProcedureManager::LoadClassSource(const char *fileName, const char *className) {
  // Zero is kept for a source the layout could not load. An unclosed body is raised as an error
  // instead, and its methods get no symbols.
  if (!m_layout.LoadClassSource(fileName, className)) return 0;
  if (!m_layout.BodyClosed()) {
    RaiseErrorText(kErrBlockNotClosed, fileName);
    return 1;
  }
  // Symbols are made only now because the load settles the class name they contain. Without them
  // no event could be matched to its method.
  for (size_t i = CProcedureLayout::kFirstMethod; i < Procedures().size(); ++i)
    Procedures()[i].symbol = SymbolOf(Procedures()[i].name);
  return 1;
}

// No line end follows the marker and its suffix, so the next text written to the stream continues
// on that line.
void CProcedureManager::WriteHeader(ITextFileStream &stream) {
  WriteProcedure(stream, Procedures()[CProcedureLayout::kHeader], false, false);
  stream.WriteString((std::string(kEndHeaderMarker) + ResourceText(kMarkerSuffixId)).c_str());
}

// The brace that closes the class is written here, after the last method, so the class text
// written before this call must leave the body open. Without the trailer the output ends at that
// brace.
void CProcedureManager::WriteMethods(ITextFileStream &stream, int withTrailer) {
  stream.WriteString(kMethodLineEnd);
  for (size_t i = CProcedureLayout::kFirstMethod; i < Procedures().size(); ++i)
    WriteProcedure(stream, Procedures()[i], true, true);
  stream.WriteString("}\r\n");
  if (withTrailer) WriteProcedure(stream, Procedures()[CProcedureLayout::kTrailer], false, false);
}

void CProcedureManager::WriteMethodByName(ITextFileStream &stream, const char *name) {
  std::string text;
  m_layout.WriteMethodByName(text, name);
  stream.WriteString(text.c_str());
}

void CProcedureManager::Refuse(int32_t index, const std::string &message) {
  OrvikMessageBox(nullptr, message, ResourceText(kNameErrorTitleId), MB_OK | MB_ICONEXCLAMATION, "", 0);
  SetProcedureState(index, 1, 1, 1);
}

// Reads the name from the method's first line and changes nothing until every check has passed.
// Header and trailer have no name to check and are accepted. `nameChanged` is set only on a real
// rename and never reset, so the caller clears it beforehand.
int CProcedureManager::ApplyProcedureName(int32_t index, int &nameChanged) {
  if (!IsMethod(index)) return 1;
  CProcedure &procedure = Procedures()[static_cast<size_t>(index)];
  std::string name;
  if (procedure.lines.empty() || !ReadFunctionName(procedure.lines.front(), name)) {
    Refuse(index, ResourceText(kNotAFunctionLineId));
    return 0;
  }
  if (!IsIdentifier(name.c_str())) {
    Refuse(index, ResourceText(kBadNameId) + name);
    return 0;
  }
  const int16_t symbol = SymbolOf(name);
  // An unchanged name must be accepted before the search below, which would otherwise find this
  // very method and refuse its name as taken.
  if (symbol == procedure.symbol) return 1;
  if (FindProcedureBySymbol(symbol)) {
    Refuse(index, ResourceText(kNameTakenId) + name);
    return 0;
  }
  nameChanged = 1;
  // The events are moved while the entry still holds the old symbol, the only key by which they
  // can be found.
  RelinkEventReferences(procedure.symbol, symbol);
  procedure.symbol = symbol;
  procedure.name = name;
  return 1;
}

void CProcedureManager::DeleteProcedure(int32_t index) {
  if (!IsMethod(index)) return;
  // The events are cleared first, since erasing the entry loses its symbol. Methods after it then
  // move down by one index.
  RelinkEventReferences(Procedures()[static_cast<size_t>(index)].symbol, -1);
  Procedures().erase(Procedures().begin() + index);
  TellChanged();
}

// Uses a stack of its own rather than recursion. The visited set keeps objects that refer to each
// other from looping the walk.
std::vector<CProcedureManager::EventLink> CProcedureManager::CollectEventLinks(int16_t symbol) {
  std::vector<EventLink> links;
  std::set<ISupports *> visited;
  // Depth first through the objects written as children, each once.
  std::vector<ISupports *> pending{m_owner};
  while (!pending.empty()) {
    ISupports *object = pending.back();
    pending.pop_back();
    IBDispatch *dispatch = GetIBDispatch(object);
    if (!dispatch || !visited.insert(object).second) continue;
    ISupports *face = dispatch->NewEnumerator();
    auto *members = GetInterfaceAs<IEnumProps>(face, IID_IEnumProps);
    ScopedCell value;
    std::vector<ISupports *> children;
    for (members->GoFirst(); !members->AtEnd(); members->Skip(1)) {
      members->GetValue(*value);
      // The tag is tested before the index is read, because an event may also hold a code block or
      // no handler.
      if (members->GetType() == kPropTypeEvent && value->tag == TAG_FUNCTION &&
          CVar::GetFunctionIndex(*value) == symbol) {
        char name[kEventNameSize];
        members->GetName(name, sizeof name);
        links.push_back({object, name, BuildObjectPath(object) + "." + name});
      } else if (value->tag == TAG_OBJECT && members->IsInlineChild()) {
        children.push_back(CVar::GetObject(*value));
      }
    }
    face->Release();
    // Pushed in reverse so that the first child is popped first: for children a and b the stack
    // receives b, then a, and links come out in member order.
    pending.insert(pending.end(), children.rbegin(), children.rend());
  }
  return links;
}

void CProcedureManager::SetEvent(ISupports *object, const std::string &member, const CVar &value) {
  PutMemberByName(object, member.c_str(), value);
  TellChanged();
}

// The links are collected in full before the first event is changed, so the walk never runs over
// members being rewritten. A negative `from` matches no method and does nothing.
void CProcedureManager::RelinkEventReferences(int16_t from, int16_t to) {
  if (from < 0) return;
  for (const EventLink &link : CollectEventLinks(from)) {
    ScopedCell value;
    if (to < 0)
      CVar::SetTag(*value, TAG_BLANK_FUNCTION);
    else
      CVar::SetFunctionRef(*value, to, link.object);
    SetEvent(link.object, link.member, *value);
  }
}

// Paths are added to what the vector already holds; the caller empties it for a fresh list.
void CProcedureManager::GetLinkedEvents(int32_t index, std::vector<std::string> &paths) {
  if (!IsMethod(index)) return;
  for (const EventLink &link : CollectEventLinks(Procedures()[static_cast<size_t>(index)].symbol))
    paths.push_back(link.path);
}

// An owner without this interface has no window to mark, and the change goes unannounced.
void CProcedureManager::TellChanged() {
  if (auto *window = GetInterfaceAs<IMDIMenu>(m_owner, IID_IMDIMenu)) window->SetModified();
}

// Every early return comes before anything is created, so declining a question leaves both the
// event and the method list untouched.
void CProcedureManager::EditEventHandler(ISupports *object, const char *event) {
  ScopedCell value;
  if (!GetMemberByName(object, event, *value)) return;
  const std::string question = ResourceText(kReplaceHandlerId) + BuildObjectPath(object) + "." + event;
  if (value->tag == TAG_CODEBLOCK) {
    if (Ask(question + ResourceText(kReplaceCodeBlockId)) == IDNO) return;
  } else if (value->tag == TAG_FUNCTION) {
    // The event already calls a method of this class, so no second one is made.
    if (FindProcedureBySymbol(CVar::GetFunctionIndex(*value))) return;
    if (Ask(question + ResourceText(kReplaceFunctionId)) == IDNO) return;
  }
  ScopedCell objectName;
  // An object whose name is missing or not a string uses "Form". A button named button1 gives
  // button1_onClick for its onClick event, or button1_onClick1 if that is taken.
  const bool named = GetMemberByName(object, "name", *objectName) && CVar::IsStringTag(objectName->tag);
  const std::string name =
      MakeUniqueProcedureName(std::string(named ? CVar::GetText(*objectName) : "Form") + "_" + event);
  // The event's parameters, as its member cursor gives them.
  std::string parameters;
  if (IBDispatch *dispatch = GetIBDispatch(object)) {
    ISupports *face = dispatch->NewEnumerator();
    auto *members = GetInterfaceAs<IEnumProps>(face, IID_IEnumProps);
    for (members->GoFirst(); !members->AtEnd(); members->Skip(1)) {
      char member[kEventNameSize];
      members->GetName(member, sizeof member);
      if (members->GetType() != kPropTypeEvent || std::strcmp(member, event) != 0) continue;
      char text[256];
      members->GetParameterText(text, sizeof text);
      parameters = text;
      break;
    }
    face->Release();
  }
  // The method is added before the event is set, because the reference below takes its symbol from
  // the last entry.
  AppendProcedure(name, {"function " + name + "(" + parameters + ")", "{", "", "}"}, kNewHandlerCursorLine);
  ScopedCell handler;
  CVar::SetFunctionRef(*handler, Procedures().back().symbol, object);
  SetEvent(object, event, *handler);
}

int CProcedureManager::CheckProcedure(int32_t index) {
  // Header and trailer are not compiled and count as correct.
  if (!IsMethod(index)) return 1;
  // The method compiles as it would inside its class, in memory: nothing
  // is written to disk and nothing is loaded. Its first error ends the
  // compile at once and is shown here.
  std::string text = "class " + ClassName() + " {\r\n";
  CopyProcedureText(Procedures()[static_cast<size_t>(index)], text, true, false);
  text += "}\r\n";
  // The memory stream ends its lines at line feeds alone.
  std::erase(text, '\r');
  CMemTextFileStream source(text.c_str());
  RuntimeModeScope mode;
  // With this flag the first compile error arrives as the exception caught below, which is how a
  // failure is told from success.
  mode.flags()[0] |= kModeEndRunOnError;
  try {
    CompileProgramSource(source, "TEMP", nullptr);
  } catch (const CEndIntExecException &) {
    OrvikMessageBox(nullptr, FormatErrorText(GetErrorWord(), GetErrorText().c_str()),
                    ResourceText(kNameErrorTitleId), MB_OK | MB_ICONEXCLAMATION, "", 0);
    SetProcedureState(index, 1, 1, 1);
    return 0;
  }
  return 1;
}
