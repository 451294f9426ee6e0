// The script classes "String" and "StringEx". String's members are those of
// `CStringObject` (the storage of every string value); `CStringExObject`
// adds the xBase-style members of StringEx: character classes, left and
// right parts, trimming, proper case, stuff, replicate, space and character
// codes. Positions count from 0, characters are bytes and case goes through
// the system's ANSI case mapping. "String::String" and "StringEx::StringEx"
// make new objects from at most one value.
#pragma once

#include "objects/string_object.h"

#include <string_view>

struct ClassDescriptor;

// Interface 185, in slot order.
class IStringExObject {
 public:
  virtual int32_t IsAlpha() = 0;
  virtual int32_t IsLower() = 0;
  virtual int32_t IsUpper() = 0;
  virtual void Left(CVar *result, int32_t n) = 0;
  virtual void LeftTrim(CVar *result) = 0;
  virtual void ToProperCase(CVar *result) = 0;
  virtual void Right(CVar *result, int32_t n) = 0;
  virtual void RightTrim(CVar *result) = 0;
  // start, count [, text]
  virtual void Stuff(CVar &result, const CMethodArguments &arguments) = 0;
  virtual void Chr(CVar *result, int32_t code) = 0;
  virtual int32_t Asc(CVar *text) = 0;
  // text [, count]
  virtual void Replicate(CVar &result, const CMethodArguments &arguments) = 0;
  virtual void Space(CVar *result, int32_t n) = 0;

 protected:
  ~IStringExObject() = default;
};

class CStringExObject : public CStringObject, public IStringExObject {
 public:
  CStringExObject(const char *text, int32_t length) : CStringObject(text, length) {}

  void *GetInterface(int id) override;
  ISupports *GetScriptObject() override;

  int32_t IsAlpha() override;
  int32_t IsLower() override;
  int32_t IsUpper() override;
  void Left(CVar *result, int32_t n) override;
  void LeftTrim(CVar *result) override;
  void ToProperCase(CVar *result) override;
  void Right(CVar *result, int32_t n) override;
  void RightTrim(CVar *result) override;
  void Stuff(CVar &result, const CMethodArguments &arguments) override;
  void Chr(CVar *result, int32_t code) override;
  int32_t Asc(CVar *text) override;
  void Replicate(CVar &result, const CMethodArguments &arguments) override;
  void Space(CVar *result, int32_t n) override;
};

const ClassDescriptor &StringClass();
const ClassDescriptor &StringExClass();

