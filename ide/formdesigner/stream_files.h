// The files the object-to-source writer writes on its own: a report's
// source file and the script function STREAM that writes one.
#pragma once

class ISupports;

// Writes the report's class into the file (the report extension added when
// the name has none): the class is the file's base name in upper case, made
// an identifier, followed by "Report". The file is replaced only when the
// whole class was written.
void WriteReportFile(ISupports *report, const char *fileName);

// Registers STREAM(fileName, object) with the built-in registry; true once
// registered.
bool RegisterStreamFunction();
