// The run time's two pseudo-random generators: one behind the Math class's
// random and the language's other random-number function, one behind unique
// file names and the table layer. Each keeps a 32-bit state stepped as
// state x 125 modulo 2,796,203 and answers state / 2,796,203, a float in
// [0, 1).
#pragma once

#include <cstdint>

// A seed request below 0 seeds from the time of day (hundredths of a second
// since midnight), above 0 with request x 125 modulo 2,796,203; 0 keeps the
// state. Then the state steps once and the result is read from it.
long double RandomNext(int32_t seedRequest);
long double RandomNextSecond(int32_t seedRequest);
