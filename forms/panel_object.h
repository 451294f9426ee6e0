// `COrvikPanelObject`: what every control on a form, pane or report page
// has in common: its place in its container, its kind and name, its
// rectangle in form pixels with the same rectangle in the container's scale
// unit, its page and state flags, and its aggregate with the properties all
// controls share. Controls have no windows yet; a control belongs to its
// script object when it has one, else to its container.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "foundation/var.h"
#include "platform/mfc/supports.h"
#include "platform/win32/gdi/gdi_types.h"
#include "platform/win32/types.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/user_types.h"
#include "script/vm/schedule_koral.h"

class COrvikFont;
class COrvikPanelAg;
class IControlContainer;
class IControlWindowHost;
class IBlobOwner;
class IFieldProps;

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
  kControlStreamFrame = 36,
};

// State flags.
constexpr uint8_t kControlValueChanged = 0x01;
constexpr uint8_t kControlSelected = 0x02;
constexpr uint8_t kControlVisible = 0x04;
constexpr uint8_t kControlEnabled = 0x08;
constexpr uint8_t kControlOldStyle = 0x10;
constexpr uint8_t kControlWidthSet = 0x20;

// Style bits that the control's window is made with.
constexpr uint32_t kControlStyleGroup = 0x00020000;
constexpr uint32_t kControlStyleTabStop = 0x00010000;
constexpr uint32_t kControlExStyleModalFrame = 0x00000001;
constexpr uint32_t kControlExStyleClientEdge = 0x00000200;

// The rowset states in which the values typed into controls are a search
// or a filter condition, never a change of the row.
constexpr int32_t kRowsetFilterState = 4;
constexpr int32_t kRowsetLocateState = 5;

// Interface 128: painting a control into another device context at a zoom
// (printing, reports, page images). A control hands it out itself.
class IControlPaintView {
 public:
  // The paint rectangle (null: none) and the device pixels per form unit.
  virtual void SetPaintInfo(const RECT *rect, long double zoomX, long double zoomY) = 0;
  virtual void ClearPaintInfo() = 0;
  // The control's rectangle and size at the zoom.
  virtual void GetPixelRect(RECT &out) = 0;
  virtual void GetPixelSize(RECT &out) = 0;
  // The paint rectangle when one was given, else the size.
  virtual void GetRect(RECT &out) = 0;

 protected:
  ~IControlPaintView() = default;
};

// Interface 182: the control's class word in the control registry.
class IControlRegister {
 public:
  virtual const char *GetRegistryName() = 0;

 protected:
  ~IControlRegister() = default;
};

class COrvikPanelObject : public CSupports, public IControlPaintView, public IControlRegister {
 public:
  // Enters the control at the end of the container's list.
  COrvikPanelObject(IControlContainer *container, int32_t kind, int16_t nameId);
  ~COrvikPanelObject() override;

  // 24 and 54 the control, 182 its registration, 25 its aggregate's
  // properties; 141 is asked of the aggregate, 34, 59 and 60 of the form
  // window, 58 and 69 of the container's top object. Not 128: a control
  // that paints itself hands out its painting part.
  void *GetInterface(int id) override;

  // ---- Common properties (panel_properties.cpp) ----
  // The caption; a set stores the value's display text.
  const char *Text(const CVar &value, int set);
  // Two colours joined by "/"; a set checks the text first, then the
  // control shows the new colours.
  const char *Color(const char *value, int set);
  // After a set of the colour text (the control may have no window yet).
  virtual void OnColorChanged() {}
  // After a change of the watched font: a window takes the new font and is
  // painted again.
  virtual void OnFontChanged();
  // The control hears of every change of its font from now on; it stops
  // before it lets go of the font (the font may outlive it).
  void WatchFont(COrvikFont *font);
  void UnwatchFont();
  COrvikFont *WatchedFont() const { return m_watchedFont; }
  // The base has no highlight colour of its own: the colour text.
  virtual const char *ColorHighLight(const char *, int) { return m_color.c_str(); }
  virtual int32_t ScrollBar(const CVar &, int) { return 0; }
  const char *GetRegistryName() override { return m_registryName.c_str(); }
  // ---- The inspector's builders (panel_builders.cpp) ----
  // The colour builder on `color`; 1 when the colour was changed.
  int ColorBuilder(ISupports *inspected);
  // The same for `ColorHighLight`.
  int ColorHighLightBuilder(ISupports *inspected);
  // A linked text goes through the field picker, else a designed form's
  // queries offer their field objects; 1 when the link was changed.
  int DataLinkBuilder(ISupports *inspected);
  // The builder of the `text` row. The base has none: it answers 0, so the
  // inspector marks no change (and no form modified) where nothing
  // changed; the text control edits its text here.
  virtual int TextBuilder(ISupports *) { return 0; }
  void SetRegistryName(const char *name) { m_registryName = name ? name : ""; }

  // ---- Painting at a zoom (panel_geometry.cpp) ----
  void SetPaintInfo(const RECT *rect, long double zoomX, long double zoomY) override;
  void ClearPaintInfo() override { m_paintInfoSet = false; }
  void GetPixelRect(RECT &out) override;
  void GetPixelSize(RECT &out) override;
  void GetRect(RECT &out) override;
  // The paint info's device pixels per form unit.
  long double ZoomX() const { return m_zoomX; }
  long double ZoomY() const { return m_zoomY; }

  // ---- Placement (panel_geometry.cpp) ----
  // A new control's place: a rectangle that is not empty (for a line, one
  // wider than 0), else the current rectangle moved by its left and top,
  // or by the alternative offset when that would put it past the form's
  // right edge; a fixed height then sets the bottom.
  void SetInitialRect(const RECT &rect, int32_t alternativeLeft, int32_t alternativeTop);
  // In twips at 100 twips to 100 units, the rectangle's coordinates are
  // ten times as large.
  void ScaleRectForTwips();
  void SetRect(int32_t left, int32_t top, int32_t right, int32_t bottom);
  void GetStoredRect(RECT &out) const { out = m_rect; }
  // The four unit values from the rectangle.
  void RecomputeUnits();
  long double FixedHeight() const { return m_fixedHeight; }
  void SetFixedHeight(long double height) { m_fixedHeight = height; }
  // Whether the control's window may be touched now: its form has a window
  // and no with block is setting properties.
  bool CanUpdateWindow();
  // A designed control becomes the most recently placed one, also its
  // form's.
  void MarkAsMostRecent();
  // References on the form and the control's script object while script
  // code may run.
  void HoldControl();
  void ReleaseHeldControl();
  // ---- On the design surface (panel_design.cpp) ----
  // A rectangle in the form window's client coordinates, its corners put
  // in order and its height the fixed height when there is one, becomes
  // the control's place; the window follows.
  virtual void NormalizeRect(RECT rect);
  // Moves the control there when the rectangle (form window coordinates)
  // differs from where its window stands.
  void MoveToRect(const RECT &rect);
  // Where the control stands in the form window's client coordinates.
  void GetWindowRectInForm(RECT &out);
  // Frames the control's place on the target window's device context in
  // the window-frame colour.
  void DrawDesignOutline(HWND target, HDC dc);
  static constexpr int kDesignHandleCount = 8;
  // Works out the eight sizing handles around the control's place (5 by 5
  // pixels, the corners reaching 2 outside; a middle handle that would
  // overlap a corner is left empty) and has the form's design surface
  // show them.
  virtual void PaintDesignFrame();
  const RECT *DesignHandles() const { return m_designHandles; }

  // ---- The control's window (control_window.cpp) ----
  // Nothing is made for a control without a form, one that has a window,
  // a form without a window, or a served form that shows none (serverEcho
  // off); a window that cannot be made raises 292.
  virtual void CreateControlWindow();
  virtual void DestroyControlWindow();
  // Makes the window itself (the system's window of the control's class;
  // a control whose window object makes its own window answers that one);
  // null when it cannot be made.
  virtual HWND MakeControlWindow(DWORD style, const RECT &rect, HWND owner);
  // The window made again in the place the old one had, keeping the focus;
  // nothing while a with block sets properties.
  void RecreateWindow();
  // The window rebuilt, or made when it has none.
  void RefreshPlacement();
  // The window goes right after the next control's window, else on top.
  void PlaceInZOrder();
  void SubclassWindow();
  void UnsubclassWindow();
  // A window made by someone else (a hosted control's) becomes the
  // control's, subclassed like its own.
  void AdoptWindow(HWND hwnd);
  // The window moved to the rectangle less the scroll offset.
  virtual void MoveWindowToRect();
  // The stored rectangle, or the window's in form pixels.
  void SyncRectFromWindow(RECT &out);
  HWND Window() const { return m_hwnd; }
  // The window went without the control (its parent was destroyed): the
  // handle is forgotten with its map entry.
  void WindowDestroyed();
  WNDPROC PreviousProcedure() const { return m_previousProcedure; }
  // The control whose window it is (the handle map), null for others.
  static COrvikPanelObject *FromWindow(HWND hwnd);
  // What the control's window is made of; a control without a class of its
  // own has no window.
  virtual const char *WindowClassName() { return nullptr; }
  virtual std::string WindowCaption() { return m_caption; }
  // The form window's side of the control's window; null without one.
  IControlWindowHost *WindowHost();
  // The brush of what lies behind the control: its container's colour
  // when that has one (a pane), else the form's; null without a form
  // window.
  HBRUSH BackgroundBrush();
  // The window's paint handler.
  void PaintWindow();
  // Paints the control into a device context (the window's, or another at
  // the paint info's zoom); the base paints nothing.
  virtual void Paint(HDC, int) {}
  // A focusable control on the current page: not a line, visible, a tab
  // stop and enabled.
  bool CanTakeFocus();
  // A click on this control: the current control lets go, then this one
  // may be entered.
  bool CanLeaveForControl();
  // The focus moves to the next (previous) control that takes it,
  // wrapping at the ends of the list.
  void TabToNextControl(bool backwards);
  void ShowHelp();
  void ShowStatusText();
  void FireGotFocus();
  // The cursor of the control's mouse pointer kind; none: the window's own.
  void SetCursor(HCURSOR cursor) { m_cursor = cursor; }
  // Shows the control's cursor: true when it set one (its own, or the
  // arrow over an image); false leaves the window's default.
  bool SetControlCursor();
  // Gives a control that takes the focus itself (a button group) the
  // chance to; false moves the walk on.
  virtual bool TakeTabFocus() {
    ::SetFocus(m_hwnd);
    return true;
  }
  // Keys and characters: true when handled (the window's own procedure
  // does not see them).
  virtual bool OnKeyDown(WPARAM key);
  virtual bool OnChar(WPARAM character);
  // The Key event: false refuses the character; a number replaces it.
  bool FireKey(WPARAM &character);
  // A notification the window sent its parent, handed back to the control.
  virtual void OnNotification(UINT) {}
  // The message after the control's own handling.
  virtual LRESULT HandleWindowMessage(UINT message, WPARAM wParam, LPARAM lParam);
  // The window's own procedure, the one the control's replaced.
  LRESULT CallPreviousProcedure(UINT message, WPARAM wParam, LPARAM lParam);
  // The script's mouse event of the message, at the position in form units.
  void FireMouseEvent(UINT message, WPARAM keys, LPARAM position);
  // The control's page is shown and it is visible (or designed).
  bool ShouldShow();
  // HTML texts and lines show without taking input.
  virtual bool IsDisplayOnly() const { return m_kind == kControlHtml || m_kind == kControlLine; }
  // A placed control takes the container's current page.
  void AssignCurrentPage();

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
  // The control goes by the member of its container that holds it. The
  // member it was entered under goes with its old name, as a rename takes
  // the old member away; a member a script made stays.
  void TakeMemberName(int16_t memberNameId);

  // Geometry in the container's unit (the `IControlProps2` accessors); a
  // line holds its own as two ends.
  virtual long double Left(long double value, int set);
  virtual long double Top(long double value, int set);
  virtual long double Width(long double value, int set);
  virtual long double Height(long double value, int set);
  // The four at once, brought in step with the rectangle once (a report
  // asks for them for every element of every row).
  virtual void UnitMeasures(long double &left, long double &top, long double &width, long double &height);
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
  uint32_t Style() const { return m_style; }
  void SetStyle(uint32_t style) { m_style = style; }
  uint32_t ExStyle() const { return m_exStyle; }
  void SetExStyle(uint32_t style) { m_exStyle = style; }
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

  // ---- The value and its data link (panel_link.cpp) ----
  // The `value` accessor: the base has no value of its own; it answers
  // "VALUE" and ignores a set. Controls with a value override it.
  virtual void Value(CVar &value, int set);
  // The `dataLink` accessor. A text links the control to the variable, the
  // table field or the object it names (an empty text unlinks it); an
  // object binds the control to that field object. Reading gives the bound
  // field object, else the text last linked.
  void DataLink(CVar &value, int set);
  // The link as the control holds it (tag 0 when it has none).
  const CVar &LinkCell() const { return m_linkCell; }
  IFieldProps *BoundField() const { return m_boundField; }
  // Linked: bound to a field object, or tied to a variable, a table field
  // or an object. Linked to a table: bound, or tied to a table field.
  bool IsLinked() const;
  bool IsLinkedToTable() const;
  // The work area (from 0) of a table-field link whose area holds a table;
  // -1 otherwise.
  int32_t GetLinkWorkArea() const;
  // The cell that holds the control's value: its own cell (unlinked or
  // bound), else the variable or the table field the link names (167 with
  // the name when it cannot be resolved; Peek answers null instead).
  CVar &GetValueCell();
  CVar *PeekValueCell();
  // A null value as the blank of the current value's type (in `out`, else
  // an empty string); any other value is answered itself.
  const CVar &NullToBlank(const CVar &value, CVar &out);
  // Stores the value where the control keeps it; false when the target
  // refused it (its error was shown) or is a compiled field reference.
  bool StoreValue(const CVar &value);
  // A linked control stores the text as a value of its current type.
  bool StoreText(const char *text);
  // The value cell read again from the bound field object.
  virtual void ReadBoundField();
  // A control in a window shows its link's value again (the row it reads
  // moved or was re-read) and is repainted.
  void ShowLinkedValueAgain();
  // The bound field's rowset has moved past its rows.
  bool BoundRowsetAtEnd() const;
  // The rowset of the bound field as the owner of its BLOBs; null without.
  IBlobOwner *BoundBlobOwner() const;
  bool CanEditBoundField();
  // Whether the linked value may change now (a table-linked record is
  // locked for it); an unlinked control's always may.
  bool CanEditLinkedValue();
  // Before a linked value changes: a table-linked control locks its record
  // through its form.
  virtual bool BeginEditLinked();
  // No value, a blank, null, an empty string or false.
  static bool IsEmptyValue(const CVar &value);
  // onChange of the control, then, unless it is linked to a table, of its
  // form, whose result is answered.
  TaskResult FireChangeEvents();
  // The bytes that the value's display text needs.
  static int32_t ValueTextSize(const CVar &value);
  // The When event decides whether the control takes the focus (no handler
  // or no result: it does).
  virtual bool CanEnter();
  // The Valid event decides whether the control may be left; a refusal
  // shows the validation message.
  bool ValidateOnLeave();
  // Stores the edited value; the base has none.
  virtual bool CommitValue() { return false; }
  // Whether the control's own text may be left as it stands (an entry's
  // impossible date may not); a refusal has shown its message.
  virtual bool CheckBeforeLeave() { return true; }
  // The control shows its new link.
  virtual void OnDataLinkChanged() {}
  std::string &ValidationMessage() { return m_validationMessage; }
  // True when the value is written to the form's source (not linked).
  bool ValueMustStream() const;
  // 0 for a control linked to a table, else -1.
  int32_t ValueAction() const { return IsLinkedToTable() ? 0 : -1; }

  // ---- Values posted by a browser (panel_posted.cpp) ----
  // Before the entries are applied: a check box not among them ends false.
  virtual void ResetForPostedData();
  // One posted entry that names the control: the value changes when the
  // text means another value of the current value's type.
  virtual void ApplyPostedValue(const char *text);
  // After every entry: whether the control fired a server event.
  virtual bool FinishPostedData() { return false; }
  // The message that refuses a posted text before anything is stored: a
  // text that means no value of the value's type, or one that the linked
  // field or the control cannot hold whole; empty when it may be applied
  // (panel_posted_checks.cpp).
  std::string CheckPostedValue(const char *text);
  // A refused post shows the typed text again, with the message when the
  // control's text was the one refused; the next page shows the value.
  void KeepPostedText(const std::string &text, const std::string &message);
  void ClearPostedText();
  const std::optional<std::string> &KeptPostedText() const { return m_postedText; }
  // Files the refusal's message beside the control's fragment and forgets
  // the kept text.
  void RenderPostedMessage(const RECT &rect);

  // ---- The served page ----
  // Files the control's fragment through the page writer's filing
  // interface at the rectangle (form pixels); a control without one files
  // nothing.
  virtual void RenderHtml(const RECT &) {}
  // Appends the source of the control's client-side event handler
  // functions to the page's client script; a control without one appends
  // nothing.
  virtual void GetClientEventScript(std::string &) {}

 private:
  // The link dropped: a bound field is forgotten, the value cell blanked.
  void UnbindField();
  void TakeLinkText(const char *text);
  void BindField(const CVar &value);
  // Error 163 with the type's name.
  static void RaiseLinkTypeError(const CVar &value);

  // The program's and the form's most recently placed control.
  void BecomeMostRecent();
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
  int16_t m_registeredNameId = -1;  // the member `RegisterInForm` entered, while the control goes by it
  RECT m_rect{};
  RECT m_designHandles[kDesignHandleCount] = {};
  long double m_left = 0;
  long double m_top = 0;
  long double m_width = 0;
  long double m_height = 0;
  int32_t m_pageNo = 1;
  int32_t m_windowId = -1;
  uint32_t m_style = 0;
  uint32_t m_exStyle = 0;
  uint8_t m_flags = kControlVisible | kControlEnabled;
  std::string m_statusText;
  ISupports *m_face = nullptr;
  std::unique_ptr<COrvikPanelAg> m_aggregate;
  CVar m_linkCell{};
  CVar m_valueCell{};
  // A table field read through the link, kept while the caller reads it.
  CVar m_resolvedField{};
  ISupports *m_boundFieldBag = nullptr;  // counted
  IFieldProps *m_boundField = nullptr;
  std::string m_dataLinkText;
  std::string m_validationMessage;
  std::optional<std::string> m_postedText;
  std::string m_postedMessage;
  std::string m_caption;
  std::string m_color;
  std::string m_registryName;
  long double m_fixedHeight = 0;
  bool m_paintInfoSet = false;
  bool m_noPaintRect = true;
  RECT m_paintRect{};
  long double m_zoomX = 1;
  long double m_zoomY = 1;
  int32_t m_holds = 0;
  HWND m_hwnd = nullptr;
  WNDPROC m_previousProcedure = nullptr;
  HCURSOR m_cursor = nullptr;
  COrvikFont *m_watchedFont = nullptr;  // not counted: the control's class holds it
  int m_fontAdvice = -1;
};
