// Object paths and handler lists for the designer, the source writer and the
// inspector: the dotted reference of an object built from its "parent"
// links (form.button1), the paths of an object and every object it contains
// inline, and the event handlers an object has.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class ISupports;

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

// Interface 67 of a form object.
class IProcedureManager {
 public:
  // 0 when the form does not define the function.
  virtual int DefinesFunction(int16_t functionNameId) = 0;
  // A procedure under a new unique name, opened in the procedure editor.
  virtual void NewProcedure() = 0;
  // The event dialog over the form's design surface; on OK the chosen
  // procedure is linked to the chosen event.
  virtual void LinkProcedureToEvent(int32_t index) = 0;
  // The unlink dialog for the procedure at the index, titled with its name;
  // each event ticked there is set to false on its object.
  virtual void UnlinkProcedure(int32_t index) = 0;

 protected:
  ~IProcedureManager() = default;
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
