// `CDateObject`: the storage behind every owned date, time and date-time
// value, and the native object of the script class "Date". A date cell holds
// the object's script wrapper and points at the object's value pair (Julian
// day, milliseconds since midnight), which is the local date and time of
// the moment it stands for. The script members (components, get and set
// methods, the three texts, parse and UTC) are in date_class.cpp.
#pragma once

#include "platform/mfc/supports.h"
#include "foundation/var.h"

class CAutoDispatch;
class CMethodArguments;

// Interface 179, in slot order.
class IDateObject {
 public:
  virtual DatePair *GetDatePair() = 0;
  // Makes the cell a date-time value of the pair.
  virtual void ToDateTimeCell(CVar &cell) = 0;

  // ---- Properties: each answers the component after an optional set ----
  virtual int32_t Year(int32_t value, int set) = 0;
  virtual int32_t Month(int32_t value, int set) = 0;
  virtual int32_t Date(int32_t value, int set) = 0;
  virtual int32_t Day() = 0;  // the weekday, read-only
  virtual int32_t Hour(int32_t value, int set) = 0;
  virtual int32_t Minute(int32_t value, int set) = 0;
  virtual int32_t Second(int32_t value, int set) = 0;

  // ---- Methods ----
  virtual int32_t GetDate() = 0;
  virtual int32_t GetDay() = 0;
  virtual int32_t GetHours() = 0;
  virtual int32_t GetMinutes() = 0;
  virtual int32_t GetMonth() = 0;
  virtual int32_t GetSeconds() = 0;
  virtual long double GetTime() = 0;
  virtual int32_t GetYear() = 0;
  virtual int32_t GetTimezoneOffset() = 0;
  // Each setter answers the new date as its toString text.
  virtual void SetDate(CVar *result, int32_t value) = 0;
  virtual void SetHours(CVar *result, int32_t value) = 0;
  virtual void SetMinutes(CVar *result, int32_t value) = 0;
  virtual void SetMonth(CVar *result, int32_t value) = 0;
  virtual void SetSeconds(CVar *result, int32_t value) = 0;
  virtual void SetTime(CVar *result, long double ms) = 0;
  virtual void SetYear(CVar *result, int32_t value) = 0;
  virtual void ToGMTString(CVar *result) = 0;
  virtual void ToLocaleString(CVar *result) = 0;
  virtual void ToString(CVar *result) = 0;
  virtual long double Parse(CVar *text) = 0;
  // year, month [, day [, hours [, minutes [, seconds [, milliseconds]]]]]
  virtual void UTC(CVar &result, const CMethodArguments &arguments) = 0;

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

  int32_t Year(int32_t value, int set) override;
  int32_t Month(int32_t value, int set) override;
  int32_t Date(int32_t value, int set) override;
  int32_t Day() override;
  int32_t Hour(int32_t value, int set) override;
  int32_t Minute(int32_t value, int set) override;
  int32_t Second(int32_t value, int set) override;
  int32_t GetDate() override;
  int32_t GetDay() override;
  int32_t GetHours() override;
  int32_t GetMinutes() override;
  int32_t GetMonth() override;
  int32_t GetSeconds() override;
  long double GetTime() override;
  int32_t GetYear() override;
  int32_t GetTimezoneOffset() override;
  void SetDate(CVar *result, int32_t value) override;
  void SetHours(CVar *result, int32_t value) override;
  void SetMinutes(CVar *result, int32_t value) override;
  void SetMonth(CVar *result, int32_t value) override;
  void SetSeconds(CVar *result, int32_t value) override;
  void SetTime(CVar *result, long double ms) override;
  void SetYear(CVar *result, int32_t value) override;
  void ToGMTString(CVar *result) override;
  void ToLocaleString(CVar *result) override;
  void ToString(CVar *result) override;
  long double Parse(CVar *text) override;
  void UTC(CVar &result, const CMethodArguments &arguments) override;

  // The object's script wrapper with a reference for the caller; made on the
  // first request and kept while it lives.
  ISupports *GetScriptObject();

 private:
  DatePair m_pair;
  CAutoDispatch *m_wrapper = nullptr;  // not counted: the wrapper holds this object
};
