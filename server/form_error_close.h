// After an error the user chose to end, the form whose code failed goes with
// the program: the error dialog asks the run time's host to close the form
// that `this` refers to, and the shell answers through this.
#pragma once

#include <cstdint>

// When `this` holds a form, closes it as after an error (a form opened once
// stays): the form's answer; 0 when `this` is no form.
int32_t CloseFormOfThisAfterError();
