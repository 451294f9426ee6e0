// What the script constructors of every control share: the form a parent
// argument names and the control's name from its arguments.
#pragma once

#include <cstdint>

struct CVar;
class IControlContainer;

// The open form of that name (any case), as the form window floor finds
// it; null for none.
using FormByNameFinder = IControlContainer *(*)(const char *name);
void SetFormByNameFinder(FormByNameFinder finder);

// A text names an open form (at most 33 characters, blanks cut, any case);
// an object must be a control container. Error 293 with the name (empty
// for an object) when nothing is found.
IControlContainer *GetFormFromArgument(const CVar &argument);
// The name id of a new control from the constructor's argument count and
// its name argument: 58 "1" without arguments, 59 "2" with more than two;
// with the parent alone, or a name that is the class word itself, the first
// free default name ("button1").
int16_t ControlNameFromArgs(const char *classWord, int32_t count, IControlContainer &container,
                            const CVar *nameArgument);
