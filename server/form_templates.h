// The workspace's document templates that form windows take their
// documents, menus and key tables from: the designer's, and the three of
// running forms (a quick form browsing a table, a quick form of the other
// kind, any other form). The shell makes the templates and hands them over
// at start-up; without them a form's document belongs to no template.
#pragma once

class CDocTemplate;

enum class FormTemplateRole { Designer, TableRun, QuickRun, PlainRun };

// The classes the templates name: the form document, the form window and
// the form view.
void RegisterFormTemplateClasses();
void SetFormDocumentTemplate(FormTemplateRole role, CDocTemplate *docTemplate);
// Null until the shell handed one over.
CDocTemplate *FormDocumentTemplate(FormTemplateRole role);
// The running form's role from its quick-form table text (a type
// character and a table's file name; empty for any other form).
FormTemplateRole RunTemplateRole(const char *runTableInfo);
