// The object model as the floors below it ask for it.
#pragma once

// Installs the String and Date objects behind script values
// (foundation/value_objects.h), the built-in objects of the variable area
// (script/compiler/builtin_objects.h) and the events windows fire at their
// script objects (the class library's window hooks). The start-up installs them before the
// variable area makes its shared values.
void InstallObjectServices();
