// velmo: the program. It starts as the application does (switches, settings
// file, resource library, locale, run time, `_sys` objects, custom classes)
// and runs its start-up argument: a file to open (in double quotes, or one
// word with a dot), a program with arguments, or without one the
// "CommandSettings"/"COMMAND" setting. The exit status is 0 when all of it
// ran to its end and 1 when something failed. "?" output goes to standard
// output; messages go to standard error.
//
//   velmo -C/etc/velmora          (runs the COMMAND setting of /etc/velmora/VELMO.INI)
//   velmo samples/tour.js
//   velmo report a 'b c'
#include "shell/velmo_main.h"

int main(int argc, char **argv) { return RunVelmo(argc, argv); }
