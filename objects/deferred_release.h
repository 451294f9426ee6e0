// The deferred release queue. Releases that may cascade (an object whose
// destruction releases further objects, which release further ones) go
// through it, so that a release started inside another object's destructor is
// queued and done after the current one instead of nesting.
#pragma once

#include "platform/mfc/supports.h"

// Queues one release of `object`; when no drain is under way, drains the queue
// in order until it is empty.
void DeferredRelease(ISupports *object);
