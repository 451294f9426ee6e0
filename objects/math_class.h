// The script class "Math": the mathematical constants and functions. A Math
// object holds no state of its own; the run time provides one as the
// built-in variable `Math`, and "Math::Math" makes others. Arguments are
// read as numbers (a few methods look at the value's kind first), results
// are 80-bit floats unless a method keeps an integer, and the C library's
// math errors give the math-error value as everywhere in the run time.
#pragma once

#include "platform/mfc/supports.h"

#include <cstdint>

class CAutoDispatch;
class CMethodArguments;
struct CVar;
struct ClassDescriptor;

// Interface 189, in slot order. Each method fills the caller's result cell.
class IMathClass {
 public:
  virtual void Abs(CVar *result, CVar *x) = 0;
  virtual void Acos(CVar *result, CVar *x) = 0;
  virtual void Asin(CVar *result, CVar *x) = 0;
  virtual void Atan(CVar *result, CVar *x) = 0;
  virtual void Atn2(CVar *result, CVar *y, CVar *x) = 0;
  virtual void Ceil(CVar *result, CVar *x) = 0;
  virtual void Cos(CVar *result, CVar *x) = 0;
  virtual void Dtor(CVar *result, CVar *x) = 0;
  virtual void Exp(CVar *result, CVar *x) = 0;
  virtual void Floor(CVar *result, CVar *x) = 0;
  virtual void Int(CVar *result, CVar *x) = 0;
  virtual void Log(CVar *result, CVar *x) = 0;
  virtual void Max(CVar *result, CVar *a, CVar *b) = 0;
  virtual void Min(CVar *result, CVar *a, CVar *b) = 0;
  virtual void Pow(CVar *result, CVar *x, CVar *y) = 0;
  // [seed]
  virtual void Random(CVar &result, const CMethodArguments &arguments) = 0;
  virtual void Round(CVar *result, CVar *x) = 0;
  virtual void Rtod(CVar *result, CVar *x) = 0;
  virtual void Sin(CVar *result, CVar *x) = 0;
  virtual void Sqrt(CVar *result, CVar *x) = 0;
  virtual void Tan(CVar *result, CVar *x) = 0;
  virtual long double Ln10() = 0;
  virtual long double Ln2() = 0;
  virtual long double Sqrt1_2() = 0;
  virtual long double Sqrt2() = 0;
  virtual long double E() = 0;
  virtual long double Pi() = 0;
  virtual long double Log2e() = 0;
  virtual long double Log10e() = 0;

 protected:
  ~IMathClass() = default;
};

class CMathClass : public CSupports, public IMathClass {
 public:
  void *GetInterface(int id) override;

  void Abs(CVar *result, CVar *x) override;
  void Acos(CVar *result, CVar *x) override;
  void Asin(CVar *result, CVar *x) override;
  void Atan(CVar *result, CVar *x) override;
  void Atn2(CVar *result, CVar *y, CVar *x) override;
  void Ceil(CVar *result, CVar *x) override;
  void Cos(CVar *result, CVar *x) override;
  void Dtor(CVar *result, CVar *x) override;
  void Exp(CVar *result, CVar *x) override;
  void Floor(CVar *result, CVar *x) override;
  void Int(CVar *result, CVar *x) override;
  void Log(CVar *result, CVar *x) override;
  void Max(CVar *result, CVar *a, CVar *b) override;
  void Min(CVar *result, CVar *a, CVar *b) override;
  void Pow(CVar *result, CVar *x, CVar *y) override;
  void Random(CVar &result, const CMethodArguments &arguments) override;
  void Round(CVar *result, CVar *x) override;
  void Rtod(CVar *result, CVar *x) override;
  void Sin(CVar *result, CVar *x) override;
  void Sqrt(CVar *result, CVar *x) override;
  void Tan(CVar *result, CVar *x) override;
  long double Ln10() override;
  long double Ln2() override;
  long double Sqrt1_2() override;
  long double Sqrt2() override;
  long double E() override;
  long double Pi() override;
  long double Log2e() override;
  long double Log10e() override;

  // The object's script wrapper with a reference for the caller; made on the
  // first request and kept while it lives.
  ISupports *GetScriptObject();

 private:
  CAutoDispatch *m_wrapper = nullptr;  // not counted: the wrapper holds this object
};

const ClassDescriptor &MathClass();
// A new Math object's wrapper, with one reference for the caller (the
// built-in variable `Math` and "Math::Math").
ISupports *NewMathObject();
