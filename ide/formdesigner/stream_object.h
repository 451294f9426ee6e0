// The object-to-source writer (`CStreamObject`, interface 70): turns a live
// object tree (a form with its controls, queries, sessions and menus, a
// report with its templates) back into the script class whose constructor
// makes it again. Forms, custom classes, components, reports, the clipboard
// and undo all write through it; the procedure layout around the class is
// the procedure manager's.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/mfc/supports.h"

class ITextFileStream;
class IEnumProps;
class IBDispatch;
struct CVar;

// Interface 70, in slot order.
class IStreamObject {
 public:
  // Writes or replaces one class in a file (see CStreamObject).
  virtual void WriteToFile(const char *className, const char *fileName, ISupports *object, ISupports *parentWindow,
                           int linkedOnly, int ask) = 0;
  // The object as a class definition, without the class's closing brace.
  virtual void WriteObject(ITextFileStream &stream, ISupports *object, const char *className) = 0;
  virtual void SetIndentStep(int32_t step) = 0;
  // The object as a child block assigned to path.member.
  virtual void WriteObjectAs(ITextFileStream &stream, ISupports *object, const char *member, const char *path) = 0;
  virtual void WriteObjectAndClose(ITextFileStream &stream, ISupports *object, const char *className) = 0;
  virtual void SetAnonymousMembers(int flag) = 0;
  virtual void SetCustom(int flag) = 0;
  virtual void SetBanner(int flag) = 0;
  virtual void SetLoadLines(int flag) = 0;
  virtual void SetFunctionReferences(int flag) = 0;
  virtual void SetClassParameters(int flag) = 0;
  virtual void SetBaseClassName(const char *name) = 0;
  virtual int32_t Release() = 0;
  virtual void SetNotify() = 0;

 protected:
  ~IStreamObject() = default;
};

class CStreamObject final : public CSupports, public IStreamObject {
 public:
  CStreamObject() = default;

  // Answers 70 only.
  void *GetInterface(int id) override;
  int32_t Release() override { return CSupports::Release(); }

  // Asks the procedure service whether the file holds the class; with
  // `ask` a question decides whether it is replaced. The new file (the old
  // one without that class, then the class, its methods and its closing
  // brace) is written to a twin that replaces the file only when complete,
  // so a failure leaves the file and its class as they were. The methods
  // come from `parentWindow`'s procedure design part (interface 68): with
  // `linkedOnly` those the object's events name, else all.
  void WriteToFile(const char *className, const char *fileName, ISupports *object, ISupports *parentWindow,
                   int linkedOnly, int ask) override;
  void WriteObject(ITextFileStream &stream, ISupports *object, const char *className) override;
  void SetIndentStep(int32_t step) override { m_indentStep = step; }
  void WriteObjectAs(ITextFileStream &stream, ISupports *object, const char *member, const char *path) override;
  void WriteObjectAndClose(ITextFileStream &stream, ISupports *object, const char *className) override;
  void SetAnonymousMembers(int flag) override { m_anonymous = flag != 0; }
  void SetCustom(int flag) override { m_custom = flag != 0; }
  void SetBanner(int flag) override { m_banner = flag != 0; }
  void SetLoadLines(int flag) override { m_loadLines = flag != 0; }
  void SetFunctionReferences(int flag) override { m_functionReferences = flag != 0; }
  void SetClassParameters(int flag) override { m_classParameters = flag != 0; }
  void SetBaseClassName(const char *name) override { m_baseClass = name ? name : ""; }
  void SetNotify() override { m_notify = true; }

 private:
  // A child block found in the first pass: its key, its member's name and
  // flags, and the child, held until it is written.
  struct ChildRecord {
    int32_t key = 0;
    std::string member;
    uint32_t flags = 0;
    ISupports *child = nullptr;
  };

  // The one routine behind every write: the object's block at `indent`
  // blanks; top level when `path` is null.
  void WriteObjectTree(ISupports *object, const std::string &name, int32_t indent, const std::string *path,
                       bool inlineChild);
  void WriteClassHeader(ISupports *object, IBDispatch &dispatch, const std::string &className);
  std::string BaseClassName(ISupports *object, IBDispatch &dispatch, const std::string &className) const;
  std::string BlockLine(ISupports *object, IBDispatch &dispatch, const std::string &member, const std::string &path,
                        bool inlineChild, const std::string &indent) const;
  // The member name an anonymous child goes by: its root class, the first
  // character in lower case.
  static std::string AnonymousMemberName(IBDispatch &dispatch);
  // Whether the current member is written as a child block of its own.
  static bool IsChildMember(IEnumProps &members, const CVar &value);
  void WriteDllLoadLine(ISupports *object, const std::string &indent);
  void RecordClassFile(ISupports *child);
  void WriteLoadLines(const std::string &indent);
  std::string AssociativeArrayLines(ISupports *array, const std::string &member, const std::string &indent);
  std::string ObjectArrayLines(ISupports *array, const std::string &member, const std::string &indent);
  std::string PropertyText(IEnumProps &members, const std::string &name, const CVar &value, ISupports *current,
                           const std::string &indent);
  void WriteText(const std::string &text);
  void WriteLine(const std::string &text);

  std::vector<std::string> m_dllList;  // DLL files that already got a load line
  std::string m_baseClass;
  ITextFileStream *m_stream = nullptr;
  int32_t m_indentStep = 3;
  bool m_anonymous = false;
  bool m_functionReferences = true;
  bool m_loadLines = true;
  bool m_banner = true;
  bool m_classParameters = true;
  bool m_custom = false;
  bool m_notify = false;
  // The program files that define the classes of written children, in the
  // order met; both lists only grow over the writer's life.
  std::vector<std::string> m_classFiles;
};

// A new writer with one reference and the default options.
CStreamObject *NewStreamObject();

// Writes the object as the class through a writer of its own; what the
// writer's Release answers.
int32_t WriteObjectWithNewWriter(ISupports *object, ITextFileStream &stream, const char *className);
