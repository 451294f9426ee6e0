// Default names for the objects a report file makes without naming them:
// the base name and the first number from 1 up that the owner does not yet
// have as a member, so a designer writing the file back gets distinct names.
#pragma once

#include <string>

#include "platform/mfc/supports.h"

// `base` followed by the first number from 1 that is no member name of
// `owner`; `base` + "1" when the owner has no member table.
std::string MakeUniqueMemberName(ISupports *owner, const std::string &base);
