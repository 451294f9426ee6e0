// Designer-written source run against a live form: the paste of copied
// controls and the undo of a deletion.
#pragma once

#include <string>

#include "platform/win32/user/user_types.h"

class ISupports;

// Runs the program text with the form's script object as its argument, then
// marks the form's members that hold its new children. A program that does
// not compile or run is reported with `owner` as the message's owner;
// false then. The program's file is made, used and deleted within the call.
bool RunClipSource(const std::string &sourceText, ISupports *formObject, HWND owner);
