// The SUSPEND state: a program paused inside a nested message loop, so that
// commands can be typed and run while its frames wait; the loop ends when
// the program is resumed or cancelled.
#pragma once

// Enters the SUSPEND state and returns when the program is resumed. A
// cancel of the suspended program (CancelRunningProgram inside the state)
// leaves the state first and then cancels the program as it stands; with
// too little native stack left it raises error 107 ("stack").
void SuspendExecution();
