// Fatal errors: a processor fault (a memory fault, an illegal instruction,
// a fault in native arithmetic) cannot be resumed on Linux, so the program
// reports it and ends. A server agent also writes it to the system log and
// starts its replacement from an argument vector (never a shell line), so
// that the web front keeps its agent. The interpreter checks its own
// divisors and overflows, so script arithmetic never gets here.
#pragma once

#include <string>
#include <vector>

// Loads the report's caption and text (only while trapping is on); the
// handler installed next writes them.
void PrepareFatalErrorTexts();
// Traps the processor faults while trapping is on (-X turns it off).
// `program` is the file a server agent restarts; `settingsDirectory` its
// -C folder (empty: none).
void InstallFatalErrorHandler(const std::string &program, const std::string &settingsDirectory);
// The replacement's arguments: the program, the settings folder when there
// is one, " -pn<n>" unless the pipe number is 0, then -pr0 and -pw0.
std::vector<std::string> RestartArguments(const std::string &program, const std::string &settingsDirectory,
                                          int pipeNumber);
