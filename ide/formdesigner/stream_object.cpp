// Writing an object tree as a script class. Each object becomes a "with"
// block: its own members as property lines, in the order its member cursor
// gives them, then its child objects as blocks of their own, ordered by
// their keys (sessions, databases, queries with each detail after its
// master, then controls in list order). With the default indent every
// "with" line stands at three blanks and every property line at six, at
// any depth.
#include "ide/formdesigner/stream_object.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "foundation/current_directory.h"
#include "foundation/dates.h"
#include "foundation/dispatch.h"
#include "foundation/interface_ids.h"
#include "foundation/message_format.h"
#include "foundation/name_table.h"
#include "foundation/object_key.h"
#include "foundation/res_string.h"
#include "foundation/scoped_cell.h"
#include "foundation/stream_koral.h"
#include "foundation/var.h"
#include "ide/formdesigner/source_values.h"
#include "objects/associative_array.h"
#include "objects/class_descriptor.h"
#include "objects/class_manager.h"
#include "objects/dispatch_helpers.h"
#include "objects/enum_props.h"
#include "objects/stream_parts.h"
#include "objects/vb_control.h"
#include "script/vm/call_frames.h"

namespace {

constexpr UINT kBannerTextId = 31730;
constexpr UINT kLoadLineFormatId = 35155;
constexpr size_t kFirstPassNameSize = 100;
constexpr size_t kWrittenMemberNameSize = 64;
// Member flags the writer reads: an object value written inline, and an
// object value written as its path.
constexpr uint32_t kMemberInlineObject = 0x10000;
constexpr uint32_t kMemberObjectAsPath = 0x20000;
constexpr char kSourceLineEnd[] = "\r\n";

// A counted member cursor over an object, released with the walk.
class MemberCursor {
 public:
  // m_face holds the counted reference from NewEnumerator; m_members is just another interface of
  // the same object. The destructor therefore releases m_face alone, and copying is deleted
  // because two copies would release the same reference twice.
  explicit MemberCursor(IBDispatch &dispatch)
      : m_face(dispatch.NewEnumerator()), m_members(GetInterfaceAs<IEnumProps>(m_face, IID_IEnumProps)) {}
  ~MemberCursor() { m_face->Release(); }
  MemberCursor(const MemberCursor &) = delete;
  MemberCursor &operator=(const MemberCursor &) = delete;
  IEnumProps &operator*() const { return *m_members; }
  IEnumProps *operator->() const { return m_members; }

 private:
  ISupports *m_face;
  IEnumProps *m_members;
};

// GetName fills a zeroed buffer of the given size, and the string is then cut at the first NUL.
// "caption" read into 64 bytes comes back with length 7; without the cut, the padding would count
// as part of the name in every later concatenation.
std::string MemberName(IEnumProps &members, size_t size) {
  std::string name(size, '\0');
  members.GetName(name.data(), size);
  name.resize(std::strlen(name.c_str()));
  return name;
}

// A child's write filter (interface 63) agrees, or it has none.
bool WriteFilterAgrees(ISupports *child) {
  // An object without the interface counts as agreeing, so only a filter that answers 0 keeps a
  // child out.
  auto *filter = GetInterfaceAs<IQueryStream>(child, IID_IQueryStream);
  return !filter || filter->WrittenInOwner() != 0;
}

// A child without a key interface gets 0. It sorts behind children with negative keys and, among
// other zeros, keeps its member order through the stable sort in WriteObjectTree.
int32_t ChildKey(ISupports *child) {
  int32_t key = 0;
  if (auto *keyed = GetInterfaceAs<IKey>(child, IID_IKey)) keyed->GetKey(key);
  return key;
}

// A file name as the source names it: without the current directory, its
// characters escaped as in a literal.
std::string SourceFileName(const char *fileName) { return EscapeSourceText(SkipCurrentDirectoryPrefix(fileName)); }

// A DLL name needs quotes when it holds a blank or one of , / + = ; [ ],
// unless it starts with a colon or is quoted already.
bool DllNameNeedsQuotes(const std::string &name) {
  // The length test keeps a name that is a single quote character from passing as already quoted,
  // since its first and last characters are the same one. "my lib.dll" gets quotes for its blank,
  // while "grid.dll" and ":libs:my grid.dll" stay as they are.
  if (name.empty() || name.front() == ':' || (name.size() >= 2 && name.front() == '"' && name.back() == '"'))
    return false;
  return name.find_first_of(" ,/+=;[]") != std::string::npos;
}

}  // namespace

void *CStreamObject::GetInterface(int id) {
  return id == IID_IStreamObject ? static_cast<IStreamObject *>(this) : nullptr;
}

CStreamObject *NewStreamObject() { return new CStreamObject(); }

// Writes one class with a writer that lives for this call only. The reference is given back on the
// throwing path too, and the result is the count that Release reports. The class is left open: the
// caller adds its own text and the closing "}", as WriteReportFile does.
int32_t WriteObjectWithNewWriter(ISupports *object, ITextFileStream &stream, const char *className) {
  CStreamObject *writer = NewStreamObject();
  try {
    writer->WriteObject(stream, object, className);
  } catch (...) {
    writer->Release();
    throw;
  }
  return writer->Release();
}

void CStreamObject::WriteText(const std::string &text) { m_stream->WriteString(text.c_str()); }

void CStreamObject::WriteLine(const std::string &text) { WriteText(text + kSourceLineEnd); }

// The null path is what makes WriteObjectTree treat the object as the class itself rather than as
// a member. The class's closing "}" is not written, so that methods can still follow. The stream
// is kept by pointer and must outlive the call's writing.
void CStreamObject::WriteObject(ITextFileStream &stream, ISupports *object, const char *className) {
  m_stream = &stream;
  WriteObjectTree(object, className, 0, nullptr, false);
}

void CStreamObject::WriteObjectAndClose(ITextFileStream &stream, ISupports *object, const char *className) {
  WriteObject(stream, object, className);
  WriteLine("}");
}

// Writes the object as a member's block without a class around it. A null path becomes an empty
// string, but its address is still passed, because a null pointer would make WriteObjectTree write
// a class header.
void CStreamObject::WriteObjectAs(ITextFileStream &stream, ISupports *object, const char *member, const char *path) {
  m_stream = &stream;
  const std::string base = path ? path : "";
  WriteObjectTree(object, member ? member : "", 0, &base, false);
}

// An explicitly set base class wins. Otherwise an object of class MyForm written as "NewForm"
// extends MyForm, while the same object written as "myform" extends the base of MyForm, since a
// class can't extend itself. The comparison ignores case, and an object's own class name is the
// fallback when its class has no base.
std::string CStreamObject::BaseClassName(ISupports *object, IBDispatch &dispatch, const std::string &className) const {
  if (!m_baseClass.empty()) return m_baseClass;
  const char *own = dispatch.GetClassName();
  if (strcasecmp(className.c_str(), own) != 0) return own;
  const int16_t base = GetClassBase(dispatch.GetClassId());
  return base >= 0 ? NameText(base) : own;
}

// The command lines of the instance go out ahead of the header, and only when m_classParameters is
// set. The arguments are repeated for the superclass: "a, b" gives "class X(a, b) extends Y(a, b)
// {". Without arguments both pairs of parentheses are dropped.
void CStreamObject::WriteClassHeader(ISupports *object, IBDispatch &dispatch, const std::string &className) {
  std::string parameters;
  if (auto *instance = GetInterfaceAs<IStreamInstance>(object, IID_IStreamInstance)) {
    if (const char *arguments = instance->GetCommandArguments()) parameters = arguments;
    if (m_classParameters) {
      for (int32_t i = 0; i < instance->GetCommandCount(); ++i) {
        std::string line;
        instance->GetCommandText(line, i, className.c_str());
        WriteLine(line);
      }
    }
  }
  const std::string parameterPart = parameters.empty() ? "" : "(" + parameters + ")";
  std::string header = "class " + className + parameterPart + " extends " +
                       BaseClassName(object, dispatch, className) + parameterPart;
  if (m_custom) header += " custom";
  if (const char *classFile = dispatch.GetClassFile()) header += " from \"" + SourceFileName(classFile) + "\"";
  WriteLine(header + " {");
}

// Climbs the base classes until GetClassBase answers a negative index and takes the name of the
// last class reached, with its first letter in lower case. An object whose class id is itself
// negative uses its class name instead.
std::string CStreamObject::AnonymousMemberName(IBDispatch &dispatch) {
  int16_t root = dispatch.GetClassId();
  for (int16_t base = GetClassBase(root); base >= 0; base = GetClassBase(base)) root = base;
  std::string name = root >= 0 ? NameText(root) : dispatch.GetClassName();
  if (!name.empty()) name[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[0])));
  return name;
}

std::string CStreamObject::BlockLine(ISupports *object, IBDispatch &dispatch, const std::string &member,
                                     const std::string &path, bool inlineChild, const std::string &indent) const {
  // An inline child already exists in its owner, so its block only addresses it: "with
  // (this.rowset) {". Other children are created in the same line: "with (this.a = new C(this)){",
  // or "with (new C(this)){" when anonymous. The path is passed to the constructor only for an
  // object that lacks IID_ISetParent.
  if (inlineChild) return indent + "with (" + path + (member.empty() ? "" : "." + member) + ") {";
  std::string line = indent + "with (";
  if (!m_anonymous) line += path + "." + member + " = ";
  line += "new " + std::string(dispatch.GetClassName()) + "(";
  if (!object->GetInterface(IID_ISetParent)) line += path;
  return line + ")){";
}

// Both member walks of WriteObjectTree ask this, the first to collect children and the second to
// skip them, so the two must use the same test or a member could be written twice. Object arrays
// are excluded because PropertyText writes them as lines of their owner.
bool CStreamObject::IsChildMember(IEnumProps &members, const CVar &value) {
  if (value.tag != TAG_OBJECT || !members.IsInlineChild() || !members.MustStream()) return false;
  ISupports *child = CVar::GetObject(value);
  return !child->GetInterface(IID_IObjectArray) && WriteFilterAgrees(child);
}

void CStreamObject::WriteDllLoadLine(ISupports *object, const std::string &indent) {
  auto *control = GetInterfaceAs<IVBControl>(object, IID_IVBControl);
  const std::string library = control ? control->LibraryFileName() : "";
  // A library gets one load line per writer, however many controls use it. The list holds the
  // names unquoted and compares them exactly, so two spellings of one file count as two libraries.
  if (library.empty() || std::find(m_dllList.begin(), m_dllList.end(), library) != m_dllList.end()) return;
  m_dllList.push_back(library);
  const std::string name = DllNameNeedsQuotes(library) ? "\"" + library + "\"" : library;
  WriteLine(indent + " load dll " + name);
}

void CStreamObject::RecordClassFile(ISupports *child) {
  IBDispatch *dispatch = GetIBDispatch(child);
  if (!dispatch) return;
  const std::string className = dispatch->GetClassName();
  // A class's constructor is registered under the doubled name, "MyButton::MyButton" for MyButton,
  // and its procedure record tells which file defines the class. A name that isn't found, or a
  // record without a program, contributes no file.
  const int16_t constructor = LookupName((className + "::" + className).c_str());
  if (constructor < 0) return;
  const auto *definition = static_cast<const ProcRecord *>(GetNameEntry(constructor).function);
  if (!definition || !definition->program || (definition->kind != kProcFunction && definition->kind != kProcClass))
    return;
  const std::string file = definition->fileName;
  if (!file.empty() && std::find(m_classFiles.begin(), m_classFiles.end(), file) == m_classFiles.end())
    m_classFiles.push_back(file);
}

// Depends on RecordClassFile having run for the children, so WriteObjectTree calls it after its
// first member walk. The files appear in the order in which they were first recorded.
void CStreamObject::WriteLoadLines(const std::string &indent) {
  for (const std::string &file : m_classFiles)
    WriteLine(indent + FormatResourceText(kLoadLineFormatId, SourceFileName(file.c_str()).c_str()));
}

// The cursor must still stand on the member whose value is passed, because the path flag is read
// from it. A plain property comes back without a line end, which the caller adds; the array forms
// return lines that already carry theirs.
std::string CStreamObject::PropertyText(IEnumProps &members, const std::string &name, const CVar &value,
                                        ISupports *current, const std::string &indent) {
  if (value.tag == TAG_OBJECT) {
    ISupports *object = CVar::GetObject(value);
    if (object->GetInterface(IID_IAssociativeArray)) return AssociativeArrayLines(object, name, indent);
    if (object->GetInterface(IID_IObjectArray)) return ObjectArrayLines(object, name, indent);
  }
  return indent + name + " = " + ValueSource(value, current, (members.GetFlags() & kMemberObjectAsPath) != 0) + ";";
}

std::string CStreamObject::AssociativeArrayLines(ISupports *array, const std::string &member,
                                                 const std::string &indent) {
  auto *keys = GetInterfaceAs<IAssociativeArray>(array, IID_IAssociativeArray);
  IBDispatch *dispatch = GetIBDispatch(array);
  std::string lines;
  ScopedCell key;
  keys->FirstKey(*key, 0);
  // A key that is no string marks the end of the walk. The key's text is copied first, because
  // NextKey finds the following key from it and the cell is released before it takes that key.
  while (CVar::IsStringTag(key->tag)) {
    std::string text = CVar::GetText(*key);
    ScopedCell value;
    uint32_t handle = 0;
    if (dispatch->FindElement(1, &*key, &handle, 0)) dispatch->GetValue(handle, *value);
    const std::string element = member + "[\"" + text + "\"]";
    if (value->tag == TAG_OBJECT) {
      // The element's object goes out at once, its own children addressed
      // through the element.
      WriteObjectTree(CVar::GetObject(*value), "", static_cast<int32_t>(indent.size()), &element, true);
    } else {
      // These lines are collected and written by the caller, while object elements go straight to
      // the stream. Object elements therefore stand ahead of the plain ones, whatever the key
      // order.
      lines += indent + element + " = " + ValueSource(*value, array, false) + ";" + kSourceLineEnd;
    }
    ScopedCell next;
    keys->NextKey(&*next, text.data());
    CVar::Release(*key);
    CVar::Assign(*next, *key);
  }
  return lines;
}

std::string CStreamObject::ObjectArrayLines(ISupports *array, const std::string &member, const std::string &indent) {
  IBDispatch *dispatch = GetIBDispatch(array);
  if (!dispatch) return "";
  std::string lines;
  MemberCursor elements(*dispatch);
  ScopedCell cell;
  for (elements->GoFirst(); !elements->AtEnd(); elements->Skip(1)) {
    elements->GetValue(*cell);
    IBDispatch *elementDispatch = cell->tag == TAG_OBJECT ? GetIBDispatch(CVar::GetObject(*cell)) : nullptr;
    if (!elementDispatch) continue;
    const std::string element = MemberName(*elements, kWrittenMemberNameSize);
    MemberCursor members(*elementDispatch);
    ScopedCell value;
    for (members->GoFirst(); !members->AtEnd(); members->Skip(1)) {
      if (!members->MustStream()) continue;
      members->GetValue(*value);
      // Of an element's members only code blocks and, with m_functionReferences, function
      // references are written, for example buttons["1"].onClick = class::Go; with the element's
      // name in the brackets. Neither kind is an object, so no current object is needed for
      // relative paths.
      if (value->tag != TAG_CODEBLOCK && !(value->tag == TAG_FUNCTION && m_functionReferences)) continue;
      lines += indent + member + "[\"" + element + "\"]." + MemberName(*members, kWrittenMemberNameSize) + " = " +
               ValueSource(*value, nullptr, false) + ";" + kSourceLineEnd;
    }
  }
  return lines;
}

// Writes one object and then recurses into its children. A null path means the class itself,
// addressed as "this"; otherwise path is the owner's path. Members are walked twice: first to
// collect children, then to write properties. The object's own block is closed before any child's
// begins, so blocks follow one another instead of nesting, and each child is found by its full
// path.
void CStreamObject::WriteObjectTree(ISupports *object, const std::string &name, int32_t indent,
                                    const std::string *path, bool inlineChild) {
  IBDispatch *dispatch = GetIBDispatch(object);
  if (!dispatch) return;
  const bool top = path == nullptr;
  std::string currentPath = top ? "this" : *path;
  std::string blockLine;
  // 2. and 3.: the class header, or the child's block line kept until its
  // first member.
  if (top) {
    if (m_banner) {
      WriteLine("//");
      WriteLine(LoadResString(kBannerTextId) + FormatToday());
      WriteLine("//");
    }
    WriteClassHeader(object, *dispatch, name);
  } else {
    const std::string indentText(static_cast<size_t>(indent), ' ');
    WriteLine("");
    if (object->GetInterface(IID_IVBControl)) WriteDllLoadLine(object, indentText);
    const std::string member = m_anonymous && !inlineChild ? AnonymousMemberName(*dispatch) : name;
    // The block line needs the owner's path, so it is built before the member is appended. For
    // member "a" in "this" it names this.a, and only then does currentPath become "this.a" for the
    // children.
    blockLine = BlockLine(object, *dispatch, member, currentPath, inlineChild, indentText);
    if (!member.empty()) currentPath += "." + member;
  }
  // With a step of 3 the class goes from 0 to 3 for "with (this)" and to 6 for its properties,
  // then back to 3, where its children start. A child starts at 3, writes properties at 6 and
  // returns to 3, which keeps every depth at the same columns.
  indent += m_indentStep;  // 4.

  MemberCursor members(*dispatch);
  ScopedCell value;
  // 5. The children, and the files that define their classes.
  std::vector<ChildRecord> children;
  // The children's references go however the writing ends.
  struct ChildReferences {
    // Each collected child is counted because it is written long after the cell that delivered it
    // has moved on. This guard is declared after the vector and so is destroyed first, while the
    // records still exist.
    std::vector<ChildRecord> &records;
    ~ChildReferences() {
      for (ChildRecord &record : records) record.child->Release();
    }
  } references{children};
  for (members->GoFirst(); !members->AtEnd(); members->Skip(1)) {
    members->GetValue(*value);
    if (!IsChildMember(*members, *value)) continue;
    ChildRecord child;
    child.child = CVar::GetObject(*value);
    child.child->AddRef();
    child.key = ChildKey(child.child);
    child.member = MemberName(*members, kWrittenMemberNameSize);
    child.flags = members->GetFlags();
    children.push_back(std::move(child));
    // The record is read back from the vector because child has just been moved from.
    RecordClassFile(children.back().child);
  }
  // 6.
  if (top && m_loadLines && (object->GetInterface(IID_IFormProps) || object->GetInterface(IID_IReport)))
    WriteLoadLines(std::string(static_cast<size_t>(indent), ' '));

  // 8. The property lines, each ended by the line end written before the
  // next one.
  bool written = false;
  for (members->GoFirst(); !members->AtEnd(); members->Skip(1)) {
    members->GetValue(*value);
    if (IsChildMember(*members, *value) || !members->MustStream()) continue;
    if (value->tag == TAG_FUNCTION && !m_functionReferences) continue;
    // The opening line waits for the first member that is really written, so a class without such
    // members gets no empty "with (this)" block. A child's block line is written after the loop in
    // that case, because it also creates the object.
    if (!written) {
      if (top) {
        WriteLine(std::string(static_cast<size_t>(indent), ' ') + "with (this) {");
        indent += m_indentStep;
      } else {
        WriteLine(blockLine);
      }
      written = true;
    } else {
      WriteLine("");
    }
    WriteText(PropertyText(*members, MemberName(*members, kWrittenMemberNameSize), *value, object,
                           std::string(static_cast<size_t>(indent), ' ')));
  }
  // 9. and 10.
  if (!written && !top) WriteLine(blockLine);
  if (written || !top) {
    // Ends the last property line, which was left open; in a child's block without properties it
    // leaves an empty line instead.
    WriteLine("");
    indent -= m_indentStep;
    WriteLine(std::string(static_cast<size_t>(indent), ' ') + "}");
  }
  WriteLine("");

  // 11. Children in key order; equal keys keep their member order.
  std::stable_sort(children.begin(), children.end(),
                   [](const ChildRecord &a, const ChildRecord &b) { return a.key < b.key; });
  for (const ChildRecord &child : children) {
    // The filter was already asked when the child was collected. It is asked again here, after
    // earlier siblings have been written, so a child whose answer has changed by then is left out.
    if (!WriteFilterAgrees(child.child)) continue;
    WriteObjectTree(child.child, child.member, indent, &currentPath, (child.flags & kMemberInlineObject) != 0);
  }
  // 12.
  if (top) {
    // Only the class itself gets final lines, after all its children and before the "}" that the
    // caller adds.
    if (auto *final = GetInterfaceAs<IFinalStream>(object, IID_IFinalStream)) {
      for (int32_t i = 0; i < final->FinalLineCount(); ++i) {
        std::string line;
        final->FinalLine(i, line);
        WriteLine(std::string(static_cast<size_t>(indent), ' ') + line);
      }
    }
  }
}
