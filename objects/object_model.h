// The object model's start-up and final clean-up, called by the run time's
// initialisation and by the shell's clean-up, and the built-in functions
// "Release" and "Refcount" that scripts use on any object.
#pragma once

#include <cstdint>

class ISupports;

// Interns the event names, declares the registered built-in functions and
// classes, and interns "Object", the class of every new property bag.
void InitObjectModel();
// Frees the script task queue with its tasks, forgets the events' pending
// and running calls, and frees the class maps, the declared native functions
// and the class manager's records.
void FreeObjectModel();

// "Release" (object): closes the object; answers true.
int32_t ReleaseObject(ISupports *object);
// "Refcount" (object): the object's reference count.
int32_t ObjectRefcount(ISupports *object);
