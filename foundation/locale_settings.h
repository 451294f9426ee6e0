// The run-time settings that start from the user's locale: the currency
// symbol and its place, the number of decimals, the date separator, format
// and century, the decimal point and thousands separator, the time
// separator, the AM and PM texts, the clock and the hours' leading zero.
// The SET commands change them afterwards.
#pragma once

// Reads each of them for the user's default locale into the run-time
// settings record; a value the locale does not give keeps the record's.
// The AM and PM texts start as the compiler's message texts 68 and 69.
void ReadLocaleSettings();
