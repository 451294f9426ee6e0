// The message pumps of the program's queue: the step the main loop repeats,
// the question whether any work is left, and the nested loop a suspended
// program waits in, which sorts the exceptions of what it runs as the main
// loop does.
#pragma once

#include "platform/win32/user/user_types.h"

class CMessageQue;

// Takes one message into `msg` and dispatches it (the class library's idle
// kick is taken but not dispatched); FALSE for the quit message.
BOOL PumpQueueMessage(CMessageQue &queue, MSG *msg);

// Whether a message waits in the queue or the window layer, or a timer runs.
bool HasPendingWork(CMessageQue &queue);

// The nested loop of the SUSPEND state. Returns when the prompt resumes the
// program (CEndPromptException 1), when the quit message comes (it is
// posted again for the main loop) or, with `resumeWhenIdle` (nobody can
// type into a designer no display shows), when no work is left. Any other
// end of a prompt goes back to the suspended program's prompt, other errors
// are reported there; the end of the SUSPEND state and of the application
// pass on.
void RunSuspendedLoop(CMessageQue &queue, bool resumeWhenIdle);
