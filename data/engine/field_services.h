// The table layer's field services for the floors below it (values of field
// references, names that denote fields); installed while the layer runs.
#pragma once

void InstallFieldServices();
void RemoveFieldServices();
