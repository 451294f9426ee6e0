/*
 * Holds one flag for the whole program, without any locking.
 */
#include "foundation/insert_mode.h"

namespace {

bool programInsertMode = false;

}  // namespace

bool IsInsertMode() { return programInsertMode; }
void SetInsertMode(bool on) { programInsertMode = on; }
