// The start-up switch values that the run time reads after the command line
// has been parsed. The server-mode value comes from the -PW switch: -1 (no
// switch) is the designer, any other value a server agent, whose modal user
// interface never blocks: its message boxes and error dialogs become pages.
#pragma once

#include <cstdint>

constexpr int32_t kDesignerServerMode = -1;

int32_t GetServerModeValue();
// Set by the command-line parser for -PW<n>.
void SetServerModeValue(int32_t value);
bool IsServerAgent();
