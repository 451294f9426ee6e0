// `CDateObject`: the storage behind every owned date, time and date-time
// value. A date cell holds the object's script wrapper and points at the
// object's value pair (Julian day, milliseconds since midnight). Its script
// members (components, get and set methods, texts) come with the Date class.
#pragma once

#include "objects/supports.h"
#include "script/compiler/var.h"

class CAutoDispatch;

class IDateObject {
 public:
  virtual DatePair *GetDatePair() = 0;
  // Makes the cell a date-time value of the pair.
  virtual void ToDateTimeCell(CVar &cell) = 0;

 protected:
  ~IDateObject() = default;
};

class CDateObject : public CSupports, public IDateObject {
 public:
  explicit CDateObject(DatePair pair) : m_pair(pair) {}
  ~CDateObject() override = default;

  void *GetInterface(int id) override;
  DatePair *GetDatePair() override { return &m_pair; }
  void ToDateTimeCell(CVar &cell) override;

  // The object's script wrapper with a reference for the caller; made on the
  // first request and kept while it lives.
  ISupports *GetScriptObject();

 private:
  DatePair m_pair;
  CAutoDispatch *m_wrapper = nullptr;  // not counted: the wrapper holds this object
};
