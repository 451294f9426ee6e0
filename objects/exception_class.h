// The class "Exception" of the Exception object: its two properties and its
// constructor, declared with the built-in registry.
#pragma once

class ISupports;

// A new Exception object (code 0, empty message) as its automation wrapper,
// with one reference for the caller; also `new Exception()`.
ISupports *NewExceptionObject();
