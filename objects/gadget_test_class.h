// The object-model tests' native class "Gadget": one property of every value
// type, a method, three events and numbered elements, served by two
// interfaces, with every call it receives visible to the test. Test-only.
#pragma once

#include "objects/auto_dispatch.h"
#include "objects/class_descriptor.h"
#include "platform/mfc/supports.h"
#include "objects/wrapper_parts.h"
#include "foundation/var.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Interface 24 of the gadget.
class IGadgetProps {
 public:
  virtual int32_t Count(int32_t value, int set) = 0;
  virtual int32_t Visible(int32_t value, int set) = 0;
  virtual long double Ratio(long double value, int set) = 0;
  virtual ISupports *Partner(ISupports *value, int set) = 0;
  virtual const char *Caption(const char *value, int set) = 0;
  virtual void Datum(CVar &cell, int set) = 0;
  virtual int32_t Align(int32_t value, int set) = 0;
  virtual void Note(PropertyValue &value, int set) = 0;  // read as a cell, written as text
  virtual const char *Summary() = 0;
  virtual int32_t Twice(int32_t n) = 0;
  virtual int32_t CaptionBuilder(ISupports *wrapper) = 0;
  virtual int32_t CaptionNeedsWriting() = 0;

 protected:
  ~IGadgetProps() = default;
};

// Interface 25 of the gadget.
class IGadgetSerial {
 public:
  virtual int32_t Serial() = 0;

 protected:
  ~IGadgetSerial() = default;
};

constexpr int kGadgetPropsId = 24;
constexpr int kGadgetSerialId = 25;
constexpr uint32_t kGadgetAlignList = 1;  // the test resources' enumeration list

class Gadget : public CSupports,
               public IGadgetProps,
               public IGadgetSerial,
               public IIndex,
               public INotifyEventChanged,
               public IGetFormObj {
 public:
  Gadget();
  ~Gadget() override;

  void *GetInterface(int id) override;

  int32_t Count(int32_t value, int set) override;
  int32_t Visible(int32_t value, int set) override;
  long double Ratio(long double value, int set) override;
  ISupports *Partner(ISupports *value, int set) override;
  const char *Caption(const char *value, int set) override;
  void Datum(CVar &cell, int set) override;
  int32_t Align(int32_t value, int set) override;
  void Note(PropertyValue &value, int set) override;
  const char *Summary() override { return "a gadget"; }
  int32_t Twice(int32_t n) override { return 2 * n; }
  int32_t CaptionBuilder(ISupports *wrapper) override;
  int32_t CaptionNeedsWriting() override { return captionNeedsWriting; }
  int32_t Serial() override { return 7; }

  int LinearIndex(int count, const CVar *subscripts, uint32_t *position, uint32_t flags) override;
  void PutElement(uint32_t position, const CVar &value) override;
  void GetElement(uint32_t position, CVar &out) override;

  void EventHandlerChanged(uint32_t handle, int set) override { notices.emplace_back(handle, set); }

  ISupports *GetFormObject() override { return nullptr; }
  int GetFormState() override { return formState; }

  // The gadget's script face, made on first use.
  ISupports *ScriptObject();

  int32_t count = 0;
  int32_t visible = 0;
  long double ratio = 1.5;
  ISupports *partner = nullptr;  // counted
  std::string caption = "Hello";
  CVar datum;
  int32_t align = 0;
  std::string note = "n";
  CVar elements[4];
  std::vector<std::pair<uint32_t, int>> notices;
  int formState = 1;
  bool answersFormParts = false;  // whether it answers IGetFormObj
  int32_t captionNeedsWriting = 0;
  int builderRuns = 0;
  bool frameEnabledDuringBuild = true;
  CAutoDispatch *wrapper = nullptr;  // not counted: the wrapper holds the gadget
};

const ClassDescriptor &GadgetClass();
// A new gadget's script face with a reference for the caller; scripts reach
// it as "Gadget::Gadget".
ISupports *NewGadget();
