// The Parameter object (script class "Parameter"): one parameter of a
// stored procedure as a StoredProc's `params` holds it, with its kind
// (`type`: 0 input, 1 output, 2 input and output, 3 the result) and its
// value.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/var.h"
#include "objects/object_path.h"
#include "platform/mfc/supports.h"

class CAutoDispatch;

// Interface 200.
class IParameter {
 public:
  virtual int32_t Type(int32_t value, int set) = 0;
  virtual void Value(CVar &cell, int set) = 0;

 protected:
  ~IParameter() = default;
};

class CParameter : public CSupports, public IParameter, public IName {
 public:
  CParameter();
  ~CParameter() override;
  void *GetInterface(int id) override;

  int32_t Type(int32_t value, int set) override;
  void Value(CVar &cell, int set) override;

  const char *GetObjectName() override { return ""; }
  int ListChildren(std::vector<std::string> &, std::vector<ISupports *> &) override { return 0; }

  ISupports *ScriptObject();

 private:
  CAutoDispatch *m_wrapper = nullptr;
  int32_t m_type = 0;
  CVar m_value;
};

// A new Parameter of the kind with the value, as its script object with one
// reference for the caller.
ISupports *CreateParameterObject(int32_t type, const CVar &value);
// The Parameter behind a script object, or null.
IParameter *ParameterOf(ISupports *face);
