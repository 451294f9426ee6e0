// The start-up switch values that the run time asks about later. Start-up
// sets them from the command line (-PW makes the program a server agent).
#pragma once

// -1 (the default) for the designer, any other value for a server agent.
int GetServerModeValue();
void SetServerModeValue(int value);
bool IsServerAgent();
