// The global functions of the script language that belong to no class:
// escape and unescape (URL-style "%" escapes), eval (an expression text
// evaluated where the script runs), parseInt and parseFloat. Each takes a
// variable number of arguments and fills its result cell; they register
// themselves with the built-in registry.
#pragma once

class CMethodArguments;
struct CVar;

// value [, mode]: mode 0 escapes every byte; modes 1 to 7 escape what is not
// a letter, digit or one of * - . @ _ (mode 2 writes a blank as "+", mode
// bit 4 keeps "+" and "/"). Another mode raises 158 and 4 is used.
void Escape(CVar &result, const CMethodArguments &arguments);
// text: every "%" and two hexadecimal digits become the byte they name.
void Unescape(CVar &result, const CMethodArguments &arguments);
// text: its value; a value that is no text comes back unchanged, no
// argument or a text of 500 characters or more gives null.
void Eval(CVar &result, const CMethodArguments &arguments);
// value [, radix]: an integer.
void ParseInt(CVar &result, const CMethodArguments &arguments);
// text: a float.
void ParseFloat(CVar &result, const CMethodArguments &arguments);
