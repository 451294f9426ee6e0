// The program's run from its command line, shared by velmo and by its test
// build, which watches the application's steps.
#pragma once

// Answers the exit status.
int RunVelmo(int argc, char **argv);
