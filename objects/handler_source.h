// The source text of an event's handler, for pages that run the handler in
// the browser: a method read back from the source file its class was
// compiled from.
#pragma once

#include <string>

class ISupports;

// When the object's handler of the event is a function whose source can be
// read, appends that method's text (an empty line, the method indented,
// an empty line) and a line end to `text`, sets `name` to the function's
// name (the part after "::") and answers true. A code block, no handler, or
// a function whose file or method cannot be found append nothing: a page
// must not call a function it does not carry.
bool GetEventHandlerSource(ISupports *object, int event, std::string &text, std::string &name);
