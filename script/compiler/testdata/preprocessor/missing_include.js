a = 1;
#include "none.h"
