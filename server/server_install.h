// What the form window floor installs when the program starts.
#pragma once

// Installs the table-window list as the data layer's answerer, the maker
// of the data objects' companion icons and the page writer's filing of
// control fragments, and keeps the "Form" class in the program.
void InstallFormServices();
