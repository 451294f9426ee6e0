// The object model's answers to the interpreter's questions (the classes,
// the arguments object, the Exception object, EXTERN, member walks and array
// literals), which the object model's start-up installs.
#pragma once

class IObjectModelAccess;

// The object model as the interpreter reaches it.
IObjectModelAccess &InterpreterAccess();
