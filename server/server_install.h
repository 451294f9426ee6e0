// What the form window floor installs when the program starts.
#pragma once

// Installs the table-window list as the data layer's answerer and keeps
// the "Form" class in the program.
void InstallFormServices();
