// The String and Date objects behind script values: every owned string value
// and every date value that is not a constant is held by one, and the value
// cells keep a pointer at the object's own record (text and length, or day
// and time). The object model makes them and installs itself at start-up;
// until then making or reading one fails with a run-time error.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/dates.h"
#include "foundation/var.h"

class ISupports;

class IValueObjects {
 public:
  virtual ~IValueObjects() = default;
  // A new String object that takes over the record's text block and length.
  // Answers its script object, with the one reference for the caller, and
  // in *record the record the object keeps.
  virtual ISupports *NewStringObject(TextRecord pair, TextRecord **record) = 0;
  // A new Date object holding the pair, answered as NewStringObject does.
  virtual ISupports *NewDateObject(DatePair pair, DatePair **record) = 0;
  // The record of a String object; null for any other object.
  virtual TextRecord *StringRecordOf(ISupports *object) = 0;
  // When n differs from the String object's length, gives it a new text
  // block of n + 1 bytes (contents undefined); the length becomes n.
  virtual void SetStringLength(ISupports *object, int32_t n) = 0;
  // Whether the String object a cell holds may have its text replaced in
  // place with the same outcome as the cell being given a new String object
  // of the same text: `holders` references alone hold it, and it shows
  // nothing of its own beyond its text (no member, code, protection, flag or
  // class but the String class's, not released).
  virtual bool TextReplaceableInPlace(ISupports *object, int32_t holders) = 0;
  // The record of a Date object; null for any other object.
  virtual DatePair *DateRecordOf(ISupports *object) = 0;
  // The object's dotted path from the form it belongs to (its own name
  // when it belongs to none); empty for an object without a name.
  virtual std::string ObjectPathOf(ISupports *object) = 0;
};

// The objects in force: the ones installed, else ones whose calls fail.
IValueObjects &ValueObjects();
// Installs them until they are replaced (null: none); the caller keeps them
// alive while they are installed. Returns the ones installed before.
IValueObjects *SetValueObjects(IValueObjects *objects);
