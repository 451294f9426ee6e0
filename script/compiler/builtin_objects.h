// What the variable area asks of the object model for the built-in
// variables it binds: the "Math" object. The object model installs it at
// start-up; until then the request fails with a run-time error.
#pragma once

class ISupports;

class IBuiltinObjects {
 public:
  virtual ~IBuiltinObjects() = default;
  // A new Math object, as its script object with one reference for the
  // caller.
  virtual ISupports *NewMathObject() = 0;
};

// The objects in force: the ones installed, else ones whose calls fail.
IBuiltinObjects &BuiltinObjects();
// Installs them until they are replaced (null: none); the caller keeps them
// alive while they are installed. Returns the ones installed before.
IBuiltinObjects *SetBuiltinObjects(IBuiltinObjects *objects);
