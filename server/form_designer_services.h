// What a form window asks of the form designer, the property inspector and
// the schemes' expert, which live on the floors above it: the overlay laid
// over a form in design mode, saving and reopening a form in the designer,
// and the current visual scheme. Those floors install their services at
// start-up; while none is installed, each call fails with the run-time
// error of a missing service, so no mode switch goes on as if it had been
// answered.
#pragma once

#include <memory>
#include <string>

#include "platform/win32/gdi/gdi.h"
#include "platform/win32/user/user_types.h"

class CDefFormWind;
class COrvikPanelObject;
class ISupports;

// A visual scheme: fonts and colours of titles and labels, the form's
// colour and image, each empty when the scheme leaves it alone.
struct CScheme {
  std::string name;
  std::string titleFont;
  std::string labelFont;
  std::string formColor;
  std::string titleColor;
  std::string labelColor;
  std::string formImage;
};

// The designer's overlay on one form window while it is designed.
class IFormDesignOverlay {
 public:
  virtual ~IFormDesignOverlay() = default;
  // Fits the overlay to the form window's client area.
  virtual void FitToForm() = 0;
  // Repaints the area of the selected controls.
  virtual void RepaintSelection() = 0;
  // Draws the selected controls' frames again after a control changed.
  virtual void RedrawSelectionFrames() = 0;
  virtual bool HasSelection() = 0;
  // The object that stands for the selection in the inspector; null for
  // none.
  virtual ISupports *SelectionObject() = 0;
  virtual void ClearSelection() = 0;
  virtual void Select(COrvikPanelObject &control) = 0;
  virtual void SetArrowCursor() = 0;
  // In the form window's client coordinates.
  virtual void InvalidateArea(const RECT &area) = 0;
  virtual void UpdateNow() = 0;
  // The grid's steps in pixels.
  virtual POINT GridSteps() = 0;
  // The mode in which clicks give the controls their tab order.
  virtual void SetControlOrderMode(bool on) = 0;
  virtual bool ControlOrderMode() = 0;
  // The designer's commands on the selection (aligning, sizing, spacing
  // and the others it owns), by command id.
  virtual void RunCommand(UINT id) = 0;
  // Every key pressed on a designed form.
  virtual void KeyDown(UINT key, UINT repeat, UINT flags) = 0;
  // Brings the overlay above the control windows without moving, sizing
  // or redrawing it.
  virtual void BringToTop() = 0;
  // Puts the sizing handles of the one selected control at the eight
  // rectangles (form window coordinates).
  virtual void PositionHandles(const RECT *handles) = 0;
  virtual void HideHandles() = 0;
  // The union of the selected controls' rectangles; empty for none.
  virtual RECT SelectionRectangle() = 0;
  // The undo log: whether it holds an action (and its description), and
  // taking the last one back.
  virtual bool CanUndo(std::string &description) = 0;
  virtual void Undo() = 0;
  // The selection to the clipboard as source, taken off the form with
  // cut.
  virtual void CutSelection() = 0;
  virtual void CopySelection() = 0;
  virtual void DeleteSelection() = 0;
  virtual void SelectAll() = 0;
  // Selects the control made last and records its making in the undo log.
  virtual void SelectLastCreated() = 0;
  // Marks the form's members that hold its child objects.
  virtual void MarkChildProperties() = 0;
};

// The designer's tool windows that show one form.
enum class FormDesignTool { Inspector, CodeEditor };
// The designer's palettes.
enum class FormDesignPalette { Controls, Fields };

// What the save-as-custom-class dialog chose: a form class file, or a
// component file (registered or not) for the selected controls.
struct CCustomClassChoice {
  std::string componentFile;
  std::string formClassFile;
  std::string className;
  bool asFormClass = false;
  bool registerComponent = false;
};

class IFormDesignerServices {
 public:
  virtual ~IFormDesignerServices() = default;
  // The overlay for the window, in design mode.
  virtual std::unique_ptr<IFormDesignOverlay> NewOverlay(CDefFormWind &form) = 0;
  // Writes the form to its file (asking for a name while it has none);
  // false when the user cancelled.
  virtual bool Save(CDefFormWind &form) = 0;
  // Opens a form file in the designer with the designer's open flags.
  virtual void OpenFormDesigner(const std::string &fileName, int flags) = 0;
  // Shows the objects (the selection or the form's script object, null for
  // nothing) in the inspector's open window; false while none is open.
  virtual bool ShowInInspector(ISupports *objects) = 0;
  // Shows the form's script object in the tool (unless the tool already
  // shows it) and brings the tool forward.
  virtual void ShowFormInTool(FormDesignTool tool, ISupports *form) = 0;
  virtual void TogglePalette(FormDesignPalette palette) = 0;
  // False while the palette is hidden or there is none.
  virtual bool PaletteVisible(FormDesignPalette palette) = 0;
  // Runs the form expert on the form.
  virtual void RunFormExpert(CDefFormWind &form) = 0;
  // The workspace's option that allows switching a form between design
  // and run mode; false without a designer, which alone can design.
  virtual bool AllowModeSwitch() = 0;
  // Writes the procedure being edited back into the form; false when that
  // failed (the editor has said why).
  virtual bool FlushProcedureEditor(CDefFormWind &form) = 0;
  // The save-as-custom-class dialog, the files proposed in `choice`; false
  // when cancelled.
  virtual bool ChooseCustomClass(CDefFormWind &form, CCustomClassChoice &choice) = 0;
  // Writes the selected controls as a custom component class into the file.
  virtual void WriteSelectionAsComponent(CDefFormWind &form, const std::string &fileName,
                                         const std::string &className) = 0;
  // The control palettes built again from the classes loaded now.
  virtual void RefreshControlPalettes() = 0;
  // The file joins the custom class files loaded at start-up.
  virtual void AddCustomClassFile(const std::string &fileName) = 0;
  // The dialog that chooses a base form class: its file ("" for the
  // system's own Form) and class name, both given as proposed; false when
  // cancelled.
  virtual bool ChooseBaseFormClass(CDefFormWind &form, std::string &file, std::string &className) = 0;
  // Runs the designer's own clipboard source with the form as its
  // argument, which makes the controls it describes; false when it could
  // not be run.
  virtual bool RunClipSource(CDefFormWind &form, const std::string &source) = 0;
  // The custom component setup dialog, through the procedure service: the
  // component files loaded at start-up, which feed the control palettes.
  virtual void SetupCustomComponents(CDefFormWind &form) = 0;
  // The property dialog of an ActiveX control.
  virtual void ShowActiveXProperties(COrvikPanelObject &control) = 0;
  // The forms inspector dialog for the window.
  virtual void ShowFormsInspector(CDefFormWind &form) = 0;
  // The tool's window while it shows the form's script object, with the
  // rectangle the tool proposes for that form (in the coordinates of the
  // tool window's parent); null while it shows another object or is not
  // open.
  virtual HWND ToolWindowShowing(FormDesignTool tool, ISupports *form, RECT &proposed) = 0;
  virtual CScheme CurrentScheme() = 0;
  // The picture reference a scheme's form image stands for.
  virtual std::string SchemeImage(const std::string &image) = 0;
};

// The installed services, else ones that fail with the missing-service
// error.
IFormDesignerServices &FormDesignerServices();
// Installs until replaced (null: none); the caller keeps them alive.
// Returns the one installed before.
IFormDesignerServices *SetFormDesignerServices(IFormDesignerServices *services);
