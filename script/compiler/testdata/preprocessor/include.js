first = 1;
#include "sub/local.h"
after = LOCAL;
#include <shared>
shared = SHARED;
last = 2;
