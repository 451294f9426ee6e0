// The program's answers to data-aware VBX controls (the host's data
// callback): the field names of the current table, a field's value read and
// written by the request's data type (a binary field's image read as a
// picture), the record pointer moved and a blank record appended, on the
// table of the selected work area of the current session.
#pragma once

#include "platform/vbx/vbx_host.h"

// The callback the host calls: the control, an unused word, the request
// code, an unused word, the request block (a list box's window for 1026),
// two unused words.
intptr_t VbxExtensionProc(HCTL control, int32_t, int32_t code, int32_t, void *block, int32_t, int32_t);
// Hands the callback to the host binding (once).
void InstallVbxDataRequests();
