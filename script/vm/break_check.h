// The break check and the user interrupt. Statement ends and loop tests call
// the break check of the program's message queue so that Esc can interrupt
// a running program; it does its work at most every 300 ms: the keys the
// user typed move into the program's queue as type-ahead, and an Esc among
// them (not one the program queued itself) interrupts.
#pragma once

// At most every 300 ms: polls for an Esc key-down. `statementFlag` 1 at a
// statement boundary, 0 from a loop test. Every statement end calls it, so
// the count of calls between two readings of the clock is kept inline.
// Hidden: the program's own code reaches it directly rather than through
// the global offset table, so the dispatch loop keeps no register for its
// address (only the program links the VM).
[[gnu::visibility("hidden")]] inline int breakCheckCountdown = 0;
void CheckForBreakByClock(int statementFlag);
inline bool BreakCheckDue() { return --breakCheckCountdown <= 0; }
inline void CheckForBreak(int statementFlag) {
  if (BreakCheckDue()) CheckForBreakByClock(statementFlag);
}
// The break check of a long operation that asks for it outside the
// statement count: at most every 300 ms it pulls the typed keys and an Esc
// among them interrupts.
void CheckForBreakNow();
// Whether an Esc the user typed waits, the typed keys pulled first; no
// interval and no interrupt.
bool IsBreakPending();
// The reaction to the interrupt key: the listing outputs end and the
// type-ahead is dropped; then at the command level the command ends back at
// the prompt, while compiling the compile goes on, and in a program the
// interrupt dialog decides (Cancel ends the program, Ignore abandons the
// statement). `origin` 1 from the break
// check, 0 from the dialog framework.
void HandleUserInterrupt(int origin);
// Whether the user is at the command level: the run-time mode says so, or no
// frame runs a named procedure or program.
bool IsAtCommandLevel();
