// The shell's answers to the text editors: function-key macros typed into
// the program's queue and command strings run as if typed.
#pragma once

void InstallEditorCommands();
