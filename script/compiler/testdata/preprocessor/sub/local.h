/* Defines LOCAL before including nested.h, whose #ifdef depends on it. */
#define LOCAL 42
local = "from local.h";
#include "sub/nested.h"
