// The program's tab stops: every 8 columns from 8 to 248. The editors
// measure tabs by them; beyond the last stop a tab moves nothing. The print
// drivers count columns as long doubles and ask in that type.
#pragma once

#include <cstdint>

// The first stop greater than the column, or the column itself when none is.
int32_t NextTabStop(int32_t column);
long double NextTabStop(long double column);
// The last stop smaller than the column, 0 when none is (248 beyond the
// last stop).
int32_t PreviousTabStop(int32_t column);
long double PreviousTabStop(long double column);
