// What the form window floor installs when the program starts.
#pragma once

// Installs the table-window list as the data layer's answerer and the
// maker of the data objects' companion icons, and keeps the "Form" class
// in the program.
void InstallFormServices();
