// `COrvikPanelObject`: what every control on a form, pane or report page
// has in common: its place in its container, its kind and name, its
// rectangle in form pixels with the same rectangle in the container's scale
// unit, its page and state flags, and its aggregate with the properties all
// controls share. Controls have no windows yet; a control belongs to its
// script object when it has one, else to its container.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/mfc/supports.h"
#include "platform/win32/types.h"

class COrvikPanelAg;
class IControlContainer;

// Control kinds.
enum ControlKind : int32_t {
  kControlHidden = 0,
  kControlListBox = 1,
  kControlCheckBox = 2,
  kControlRadio = 3,
  kControlButton = 5,
  kControlEntry = 6,
  kControlTextArea = 7,
  kControlImage = 10,
  kControlSelect = 17,
  kControlHtml = 19,
  kControlLine = 23,
  kControlShape = 26,
  kControlVbx = 27,
  kControlPane = 33,
  kControlActiveX = 34,
  kControlCompanion = 35,
};

// State flags.
constexpr uint8_t kControlValueChanged = 0x01;
constexpr uint8_t kControlSelected = 0x02;
constexpr uint8_t kControlVisible = 0x04;
constexpr uint8_t kControlEnabled = 0x08;
constexpr uint8_t kControlOldStyle = 0x10;
constexpr uint8_t kControlWidthSet = 0x20;

class COrvikPanelObject : public CSupports {
 public:
  // Enters the control at the end of the container's list.
  COrvikPanelObject(IControlContainer *container, int32_t kind, int16_t nameId);
  ~COrvikPanelObject() override;

  // 54 the control, 25 its aggregate's properties.
  void *GetInterface(int id) override;

  // The control's script object (not counted: it holds the control), null
  // while it has none. The control's class sets it when it makes it.
  ISupports *ScriptFace() const { return m_face; }
  void SetScriptFace(ISupports *face) { m_face = face; }
  // Ends the control: its script object lets go of it, or, without one,
  // its container's reference goes.
  virtual void DestroyControl();
  // The script method release: 1 when the control's script object closed,
  // 0 without one.
  virtual int32_t ReleaseByScript();
  // Enters the script object into the form's property bag under the
  // control's name (a name id of at least 1).
  void RegisterInForm();

  // Geometry in the container's unit (the `IControlProps2` accessors).
  long double Left(long double value, int set);
  long double Top(long double value, int set);
  long double Width(long double value, int set);
  long double Height(long double value, int set);
  const RECT &PixelRect() const { return m_rect; }

  int32_t Kind() const { return m_kind; }
  int16_t NameId() const { return m_nameId; }
  void SetNameId(int16_t nameId) { m_nameId = nameId; }
  IControlContainer *Container() const { return m_container; }
  // The container is going: the control no longer reaches it.
  void DetachFromContainer() { m_container = nullptr; }
  COrvikPanelAg &Aggregate() { return *m_aggregate; }
  int32_t PageNo() const { return m_pageNo; }
  void SetPageNo(int32_t page) { m_pageNo = page; }
  int32_t WindowId() const { return m_windowId; }
  void SetWindowId(int32_t id) { m_windowId = id; }
  bool HasFlag(uint8_t flag) const { return (m_flags & flag) != 0; }
  void SetFlag(uint8_t flag, bool on) { m_flags = static_cast<uint8_t>(on ? m_flags | flag : m_flags & ~flag); }
  std::string &StatusText() { return m_statusText; }
  // The page rule: the control's page is the container's, or 0 on any page
  // but 255; on page 0 every control shows.
  bool IsOnCurrentPage();

  // The program's most recently placed control, null when it went.
  static COrvikPanelObject *MostRecent();

 private:
  // The rectangle is the truth: when a cached unit value no longer gives
  // the rectangle's pixels (the metric or the cell changed), all four are
  // taken from the rectangle again.
  void SyncUnits();
  bool Running();
  // Pixels beyond 32767 either way raise 192 while the form runs; a
  // designed control is clamped.
  int32_t CheckedPixels(int32_t pixels);

  IControlContainer *m_container;
  int32_t m_kind;
  int16_t m_nameId;
  RECT m_rect{};
  long double m_left = 0;
  long double m_top = 0;
  long double m_width = 0;
  long double m_height = 0;
  int32_t m_pageNo = 1;
  int32_t m_windowId = -1;
  uint8_t m_flags = kControlVisible | kControlEnabled;
  std::string m_statusText;
  ISupports *m_face = nullptr;
  std::unique_ptr<COrvikPanelAg> m_aggregate;
};
