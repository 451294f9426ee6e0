// Whether a server agent may take another session: each session holds the
// files its forms and tables keep open, and an agent whose descriptors run
// out fails every request it gets, its own sessions' too. An agent keeps an
// eighth of its descriptors (at least 16) for the sessions it has.
#pragma once

#include <sys/types.h>

// True while the process has more descriptors free than it keeps in hand,
// and when that cannot be told (no such process, no /proc); false when the
// front itself has none left to look with.
bool HasDescriptorsToSpare(pid_t pid);
