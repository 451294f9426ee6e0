#define DEBUG
#ifdef DEBUG
debug = true;
#ifndef RELEASE
release = false;
#else
release = true;
#endif
#else
debug = false;
#endif
#ifdef NOT_DEFINED
#ifdef DEBUG
inner = "never";
#else
inner = "never either";
#endif
#define HIDDEN 1
#undef DEBUG
#endif
#ifdef HIDDEN
hidden = true;
#endif
#  IfDef debug
lower = "macro names keep their case";
#ELSE
upper = "directives do not";
#EndIf
#unknown directive is text
