// The program's dialogs that the form controls' property builders open,
// installed for the controls' floor at start-up.
#pragma once

// The font dialog of the controls' font builder.
void InstallBuilderDialogs();
