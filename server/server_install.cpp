// The form window floor's start-up.
#include "server/server_install.h"

#include <cstdio>

#include "data/engine/table_windows.h"
#include "forms/companion.h"
#include "server/table_list.h"

extern const bool formClassRegistered;

void InstallFormServices() {
  SetTableWindows(&GetTableList());
  InstallCompanionIconMaker();
  // Naming the class's record keeps its module, whose registration made it.
  if (!formClassRegistered) std::fputs("The Form class could not be registered.\n", stderr);
}
