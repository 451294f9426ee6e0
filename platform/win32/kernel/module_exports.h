// The convention by which a library of ours answers GetProcAddress by ordinal:
// it exports, under the C name below, an array of (ordinal, address) pairs
// ended by an entry whose ordinal is 0. Libraries that the system calls only
// by ordinal (the database engine) and those it binds by number (the language
// drivers) publish such a table beside their named exports.
#pragma once

#include "platform/win32/types.h"

struct ModuleOrdinalExport {
  WORD ordinal;
  FARPROC address;
};

#define MODULE_ORDINAL_TABLE_SYMBOL "VelmoraOrdinalExports"

// Turns a function into the untyped address the table holds.
template <typename F>
FARPROC ExportAddress(F *function) {
  return reinterpret_cast<FARPROC>(function);
}
