// The global functions of the script language that belong to no class:
// escape and unescape (URL-style "%" escapes), eval (an expression text
// evaluated where the script runs), parseInt and parseFloat. Each takes a
// variable number of arguments and fills its result cell; the object model
// declares them with its built-in registry.
#pragma once

#include <span>

struct CVar;

// The argument cells of a call, as the caller passed them: never change them.
using GlobalArguments = std::span<const CVar *const>;

// value [, mode]: mode 0 escapes every byte; modes 1 to 7 escape what is not
// a letter, digit or one of * - . @ _ (mode 2 writes a blank as "+", mode
// bit 4 keeps "+" and "/"). Another mode raises 158 and 4 is used.
void Escape(CVar &result, GlobalArguments arguments);
// text: every "%" and two hexadecimal digits become the byte they name.
void Unescape(CVar &result, GlobalArguments arguments);
// text: its value; a value that is no text comes back unchanged, no
// argument or a text of 500 characters or more gives null.
void Eval(CVar &result, GlobalArguments arguments);
// value [, radix]: an integer.
void ParseInt(CVar &result, GlobalArguments arguments);
// text: a float.
void ParseFloat(CVar &result, GlobalArguments arguments);
