// Two modal waits for windows that others open and wait for: one message
// through the program's queue, and the loop the code editor runs while the
// window it opened is still open.
#pragma once

// Takes the next message (the program's queue first, then the window
// layer's), waiting for one, and dispatches it: 1, or 0 for WM_QUIT, which
// is posted again so the main loop ends as well.
int PumpOneMessage();

// Sets the flag, then pumps messages with the application's idle processing
// between them until the flag is cleared (the editor clears it when its
// window closes) or WM_QUIT comes.
void RunEditorModalLoop(bool &waiting);
