// The final close of the application: the document windows are closed,
// every transaction a program left open is rolled back, the files scripts
// left open are closed, and the end of the application is
// thrown into the main loop, which destroys the main frame and returns.
#pragma once

// Without a main frame the tool bars and document templates are freed, the
// database layer is shut down and the process ends with status 1. Never
// returns.
[[noreturn]] void ShutdownApplication();
