// Object paths and handler lists for the designer, the source writer and the
// inspector: the dotted reference of an object built from its "parent"
// links (form.button1), the paths of an object and every object it contains
// inline, and the event handlers an object has.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class ISupports;
class ITextFileStream;

// Interface 111: an object that names itself (database objects and the like).
class IName {
 public:
  virtual const char *GetObjectName() = 0;
  // Lists the object's own children with their paths; 0 when it leaves that
  // to the member walk.
  virtual int ListChildren(std::vector<std::string> &texts, std::vector<ISupports *> &objects) = 0;

 protected:
  ~IName() = default;
};

// Interface 67 of a designed object: its procedures (0 the header before
// the class, 1 the trailer after it, the methods from 2 on).
class IProcedureManager {
 public:
  virtual int32_t GetProcedureCount() = 0;
  virtual void GetProcedureName(int32_t index, std::string &name) = 0;
  // The procedure's lines, which the procedure editor edits in place.
  virtual std::vector<std::string> *GetProcedureText(int32_t index) = 0;
  // Every event that names the method is cleared, then the method goes.
  virtual void DeleteProcedure(int32_t index) = 0;
  // A method under a new unique name.
  virtual void NewProcedure() = 0;
  // Takes the name from the method's function line: 1 accepted (with
  // `nameChanged` set when the events were re-pointed to the new name), 0
  // refused with a message and the cursor on line 1.
  virtual int ApplyProcedureName(int32_t index, int &nameChanged) = 0;
  // 1 when the method compiles; else the compiler's message was shown.
  virtual int CheckProcedure(int32_t index) = 0;
  // The paths ("form.button1.onClick") of the events that name the method.
  virtual void GetLinkedEvents(int32_t index, std::vector<std::string> &paths) = 0;
  virtual void GetProcedureState(int32_t index, int32_t &positionFlag, int32_t &line, int32_t &column) = 0;
  virtual void SetProcedureState(int32_t index, int32_t positionFlag, int32_t line, int32_t column) = 0;
  // The event dialog; on OK the chosen event's handler is edited.
  virtual void ChooseEventToEdit(int32_t index) = 0;
  // The event dialog over the form's design surface; on OK the chosen
  // procedure is linked to the chosen event.
  virtual void LinkProcedureToEvent(int32_t index) = 0;
  // The unlink dialog for the procedure at the index, titled with its name;
  // each event ticked there is set to false on its object.
  virtual void UnlinkProcedure(int32_t index) = 0;
  virtual int IsUserProcedure(int32_t index) = 0;
  // The first method whose symbol ("Class::name") is the name id; 0 when
  // the form does not define that function.
  virtual int32_t FindProcedureBySymbol(int16_t symbol) = 0;

 protected:
  ~IProcedureManager() = default;
};

// Interface 68 of a designed object's procedure manager: the procedure
// layout around the class that the source writer writes.
class IProcedureDesign {
 public:
  // 0 when the file does not exist.
  virtual int LoadClassSource(const char *fileName, const char *className) = 0;
  // The header and the marker line, which the writer's banner completes.
  virtual void WriteHeader(ITextFileStream &stream) = 0;
  // The methods, the class's closing brace and, with `withTrailer`, the
  // lines after the class.
  virtual void WriteMethods(ITextFileStream &stream, int withTrailer) = 0;
  virtual void WriteMethodByName(ITextFileStream &stream, const char *name) = 0;
  // Opens the handler of the object's event in the procedure editor, made
  // first when the event has none of the form's.
  virtual void EditEventHandler(ISupports *object, const char *event) = 0;
  virtual void CollectExportedMethods(std::string &out) = 0;

 protected:
  ~IProcedureDesign() = default;
};

// Handler kinds that `ListEventHandlers` reports.
constexpr int16_t kHandlerNone = 0;
constexpr int16_t kHandlerCodeBlock = 1;
constexpr int16_t kHandlerFunction = 2;
constexpr int16_t kHandlerForeignFunction = 3;  // a function the object's form does not define

std::string BuildObjectPath(ISupports *object);
// Appends the object and every contained object below it with their paths.
void CollectObjectPaths(ISupports *object, std::vector<std::string> &texts, std::vector<ISupports *> &objects);
// The names of the object's events (at most 33 characters each) and, when
// `kinds` is given, the kind of handler each has.
void ListEventHandlers(ISupports *object, std::vector<std::string> &names, std::vector<int16_t> *kinds);
