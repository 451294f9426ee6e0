// The procedure manager (`CProcedureManager`, interfaces 67 and 68): for one
// designed form or report, everything of its source file that the source
// writer does not make, read through the procedure layout: the header
// before the class, the methods after the constructor body and the trailer
// after the class. It names, renames and deletes methods, links them to
// the events of the objects in the tree and writes them back around the
// writer's output.
#pragma once

#include <string>
#include <vector>

#include "foundation/var.h"
#include "objects/object_path.h"
#include "objects/procedure_layout.h"
#include "platform/mfc/supports.h"

class CProcedureManager final : public CSupports, public IProcedureManager, public IProcedureDesign {
 public:
  // `owner` is the designed object's script object, the root of the tree
  // whose events the methods serve; not counted (the owner outlives it).
  explicit CProcedureManager(ISupports *owner);

  void *GetInterface(int id) override;

  // ---- IProcedureManager ----
  int32_t GetProcedureCount() override { return static_cast<int32_t>(Procedures().size()); }
  void GetProcedureName(int32_t index, std::string &name) override;
  std::vector<std::string> *GetProcedureText(int32_t index) override;
  void DeleteProcedure(int32_t index) override;
  // Named by resource text 32208, then with 1, 2, ... until no method of
  // the class has the name; the five lines of a new exported method.
  void NewProcedure() override;
  int ApplyProcedureName(int32_t index, int &nameChanged) override;
  int CheckProcedure(int32_t index) override;
  void GetLinkedEvents(int32_t index, std::vector<std::string> &paths) override;
  void GetProcedureState(int32_t index, int32_t &positionFlag, int32_t &line, int32_t &column) override;
  void SetProcedureState(int32_t index, int32_t positionFlag, int32_t line, int32_t column) override;
  void ChooseEventToEdit(int32_t index) override;
  void LinkProcedureToEvent(int32_t index) override;
  void UnlinkProcedure(int32_t index) override;
  int IsUserProcedure(int32_t index) override { return index > 1; }
  int32_t FindProcedureBySymbol(int16_t symbol) override;

  // ---- IProcedureDesign ----
  // A file whose class body never closes is refused with error 74 naming
  // the file: written again, it would lose what follows the open method.
  int LoadClassSource(const char *fileName, const char *className) override;
  void WriteHeader(ITextFileStream &stream) override;
  void WriteMethods(ITextFileStream &stream, int withTrailer) override;
  void WriteMethodByName(ITextFileStream &stream, const char *name) override;
  // A code block or a function of another form is replaced only when the
  // user agrees; the new handler is named after the object and the event.
  void EditEventHandler(ISupports *object, const char *event) override;
  void CollectExportedMethods(std::string &out) override { m_layout.CollectExportedMethods(out); }

  const std::string &ClassName() const { return m_layout.ClassName(); }

 private:
  // An event member that names a method: its object, its name and its path.
  struct EventLink {
    ISupports *object;
    std::string member;
    std::string path;
  };

  std::vector<CProcedure> &Procedures() { return m_layout.Procedures(); }
  bool IsMethod(int32_t index) { return index >= 2 && index < GetProcedureCount(); }
  int16_t SymbolOf(const std::string &name);
  std::string MakeUniqueProcedureName(const std::string &base);
  void AppendProcedure(const std::string &name, std::vector<std::string> lines, int32_t cursorLine);
  // Every event member of the tree that names `symbol`.
  std::vector<EventLink> CollectEventLinks(int16_t symbol);
  // Each event that names `from` names `to` (bound to its object), or is
  // cleared when `to` is -1.
  void RelinkEventReferences(int16_t from, int16_t to);
  void SetEvent(ISupports *object, const std::string &member, const CVar &value);
  void Refuse(int32_t index, const std::string &message);
  void TellChanged();

  ISupports *m_owner;
  CProcedureLayout m_layout;
};

// A manager with one reference, holding only the header and the trailer.
CProcedureManager *CreateProcedureManager(ISupports *owner);
