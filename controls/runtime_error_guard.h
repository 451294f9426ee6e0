// Native steps of the dialogs that may raise run-time errors (the database
// layer's checks when a database opens or a query runs): a raise ends the
// step, its message is shown in the error box over the dialog, and the
// caller learns that the step failed.
#pragma once

#include <functional>

#include "platform/win32/user/user_types.h"

bool RunShowingRuntimeError(const std::function<void()> &step, HWND owner);
