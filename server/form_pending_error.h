// An error kept for later: a form's menu handler that may not raise its
// error where it runs leaves it here, and the form window raises it when
// message 1125 reaches it.
#pragma once

#include <string>

// The message that raises the kept error.
constexpr unsigned kRaisePendingFormError = 1125;

// Keeps the error (number 0: none), replacing one kept before.
void SetPendingFormError(int number, const std::string &text);
// The kept error's number; 0 when none is kept.
int PendingFormErrorNumber();
