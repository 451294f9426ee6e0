// Switching the tool bars, palettes and status panes with the active
// document window's template: the bars of the window going are saved and
// those of the window coming shown, set up again only when their buttons
// change; with no window left the generic template's take over.
#pragma once

#include "shell/doc_templates.h"

class CSystemToolBar;

// Shows (setting it up: window, buttons, title, sizes, bitmap, tips) or hides
// bar i of the template; false when its set-up failed.
bool ShowTemplateToolBar(CSystemToolBar *bar, bool show, CSystemDocTemplate *docTemplate, int i);
// On activation the bars are compared with the previous template's; else
// each is shown or hidden by its visible setting.
void ShowTemplateBars(CSystemDocTemplate *docTemplate, bool onActivation);
void ShowTemplatePalettes(CSystemDocTemplate *docTemplate, bool onActivation);
void ApplyTemplatePanes(CSystemDocTemplate *docTemplate);
void ApplyActiveTemplatePanes();
void SaveTemplateBarsVisible(CSystemDocTemplate *docTemplate);
void SaveTemplateBarsPlace(CSystemDocTemplate *docTemplate);

// The template whose bars are shown.
CSystemDocTemplate *PreviousDocTemplate();
void SetPreviousDocTemplate(CSystemDocTemplate *docTemplate);

// Shows the first submenu of menu resource `menuId` at the screen point,
// owned by the main frame, after the template (if any) adjusted it; false
// when there is no such menu. A tool bar's is 2301, a document window's its
// template id + 1150.
bool TrackTemplatePopup(UINT menuId, CPoint point, CSystemDocTemplate *docTemplate);

// Installs the switching into the document windows' activation.
void InstallTemplateActivation();
// Deletes the tool bars and the templates (at exit).
void DestroyToolBars();
