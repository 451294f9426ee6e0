// Names given by an alias or by their id on the stack: the alias prefix of
// an xBase name ("M->name" for a memory variable, a work area's alias for a
// field of that area) and the value of a variable whose name id was
// computed.
#pragma once

// OP_ALIAS_PREFIX: the name id on top, the alias text under it; the alias is
// replaced by what the name denotes under it. "M" (or "M" and blanks) is the
// memory variable (error 167 without one). Any other alias names a work
// area, and the value of that area's field of the name takes its place
// (the table layer's answer; errors 34, 178 and 25 as it gives them).
void AliasPrefixOp();
// OP_PUSH_VAR_BY_INDEX: pops a name id and pushes a copy of its variable's
// value (a member read through its object); error 167 without a variable.
void PushVariableByIndexOp();
