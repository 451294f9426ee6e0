// Browser data to the texts of request messages. Browsers send UTF-8 in
// percent-encoded form; agents read code page 1252. Posted fields keep their
// order; a name posted again (the choices of a multiple select) gets the
// suffix "_1", "_2", ... that the agent's posted-data matching expects.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/webfront/request_message.h"

// Decodes %XX escapes (and "+" as a blank when plusIsBlank); a "%" without
// two hexadecimal digits stays as it is.
std::string PercentDecode(std::string_view text, bool plusIsBlank);

// The raw (still encoded) value of a query parameter, or nothing.
std::optional<std::string_view> QueryParameter(std::string_view query, std::string_view name);

enum class PostedForm { Ok, TooManyFields, Malformed };

// An application/x-www-form-urlencoded body as posted entries in code page
// 1252. Malformed: a name or value holds a NUL, which would end the agent's
// entry list early.
PostedForm ParsePostedEntries(std::string_view body, size_t maxFields, std::vector<PostedEntry> &entries);

// The value of the submit button the page names "pushbutton": the pressed
// button's caption, empty when the form was sent otherwise.
std::string PressedButtonValue(const std::vector<PostedEntry> &entries);
