// The xBase commands and functions of the work areas: USE with its clauses,
// SELECT, CLOSE ALL and CLOSE DATABASES, and alias(), used(), select() and
// dbf(). The database layer installs their handlers when it starts.
#pragma once

#include <cstdint>
#include <string>

struct CVar;

// The area a command or function argument names (as an area argument of
// the script language: a number from 1, a letter A to J, digits, an alias,
// "_n" or "SQL_n"); the selected area for a blank; 0xFFFF for a name no area
// answers to or a number beyond the areas.
uint16_t ResolveWorkArea(const CVar &argument);
// The area a text names: a letter A to J, "_n", or an alias; 0xFFFF for a
// name no area answers to.
uint16_t AreaOfName(const std::string &name);

// The area of a field name written "alias->name", the name left without
// its alias; the selected area for a plain name. An alias no area answers
// to raises 178.
uint16_t TakeFieldArea(std::string &name);

void InstallTableCommands();
// A command's text argument, without its trailing blanks.
std::string CommandArgumentText(const CVar &argument);
