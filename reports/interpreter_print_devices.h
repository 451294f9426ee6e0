// The print drivers' answers to the interpreter's questions: text to the
// active devices, and the devices the xBase commands open and close. The
// run time's initialisation installs them.
#pragma once

class IPrintDevices;

// The print drivers as the interpreter reaches them.
IPrintDevices &InterpreterPrintDevices();
