// The output-device test of the xBase output commands: whether a name names a
// device (a port or an installed printer) rather than a file. File-name
// resolution and the compile driver use it to keep device names from being
// taken as files.
#pragma once

// The name is trimmed (at most 255 characters), its extension cut and
// upper-cased. "AUX" and "CON" raise run-time error 185 with the name;
// "LPT1" to "LPT3", "PRN", "NUL", "COM1" to "COM4", and "FILE" without an
// extension give 1; any other name 1 when it is an installed printer or port,
// else 0.
int CheckDeviceName(const char *name);
