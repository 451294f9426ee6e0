// The print drivers' answers to the interpreter's questions: text to the
// active devices, and the devices the xBase commands open and close. The
// device references install them when the program starts.
#pragma once

class IPrintDevices;

// The print drivers as the interpreter reaches them.
IPrintDevices &InterpreterPrintDevices();
