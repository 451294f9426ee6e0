// `COrvikPanelAg`: a control's aggregate, with the properties and methods
// every control shares besides geometry, colour, text and value: its name,
// id, page, visibility, enabling, help and status texts, and the methods
// release and move. It lives inside its control and counts on it.
#pragma once

#include <cstdint>
#include <string>

#include "platform/mfc/supports.h"

class CMethodArguments;
class COrvikPanelObject;
class IControlContainer;

// Interface 25 (the operations of controls without windows; the window
// handle, tab order, styles, cursor and the clipboard methods come with
// control windows).
class IControlAggregateProps {
 public:
  // The container's script object, not counted.
  virtual ISupports *Parent() = 0;
  virtual ISupports *Form() = 0;
  virtual const char *HelpID(const char *value, int set) = 0;
  virtual const char *HelpFile(const char *value, int set) = 0;
  // Kept within -32765..32765.
  virtual int32_t ID(int32_t value, int set) = 0;
  virtual const char *StatusMessage(const char *value, int set) = 0;
  virtual int32_t Enabled(int32_t value, int set) = 0;
  virtual int32_t Visible(int32_t value, int set) = 0;
  // 0 to 255, else 192.
  virtual int32_t PageNo(int32_t value, int set) = 0;
  virtual int32_t CUATab(int32_t value, int set) = 0;
  virtual int32_t SpinOnly(int32_t value, int set) = 0;
  virtual const char *SpeedTip(const char *value, int set) = 0;
  // An identifier of at most 33 characters (else 105) that no other member
  // of the container's object has (else 145).
  virtual const char *Name(const char *value, int set) = 0;
  // 1 when the control's script object closed, 0 without one.
  virtual int32_t ReleaseControl() = 0;
  // left, then optionally top, width and height (58 "1" without any, 59
  // "4" for more).
  virtual int32_t Move(const CMethodArguments &arguments) = 0;

 protected:
  ~IControlAggregateProps() = default;
};

class COrvikPanelAg final : public ISupports, public IControlAggregateProps {
 public:
  explicit COrvikPanelAg(COrvikPanelObject &control) : m_control(control) {}

  void *GetInterface(int id) override;
  int32_t AddRef() override;
  int32_t Release() override;

  ISupports *Parent() override;
  ISupports *Form() override;
  const char *HelpID(const char *value, int set) override { return Stored(m_helpId, value, set); }
  const char *HelpFile(const char *value, int set) override { return Stored(m_helpFile, value, set); }
  int32_t ID(int32_t value, int set) override;
  const char *StatusMessage(const char *value, int set) override;
  int32_t Enabled(int32_t value, int set) override;
  int32_t Visible(int32_t value, int set) override;
  int32_t PageNo(int32_t value, int set) override;
  int32_t CUATab(int32_t value, int set) override;
  int32_t SpinOnly(int32_t value, int set) override;
  const char *SpeedTip(const char *value, int set) override { return Stored(m_speedTip, value, set); }
  const char *Name(const char *value, int set) override;
  int32_t ReleaseControl() override;
  int32_t Move(const CMethodArguments &arguments) override;

 private:
  static const char *Stored(std::string &field, const char *value, int set) {
    if (set) field = value ? value : "";
    return field.c_str();
  }

  COrvikPanelObject &m_control;
  std::string m_helpFile;
  std::string m_helpId;
  std::string m_speedTip;
  int32_t m_cuaTab = 1;
  int32_t m_spinOnly = 0;
};

// The first free default name of a control of the container: the base word
// and a counter from 1 ("button1", "button2" ...), skipping names that any
// member of the container's object or any control of it holds.
int16_t MakeUniqueControlName(const char *baseWord, IControlContainer &container, std::string &name);
bool IsControlNameTaken(const char *name, IControlContainer &container);
