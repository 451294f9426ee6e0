// The procedure manager's dialogs: choosing an object's event (template
// 1115) and choosing the links of a method to take away (template 1116).
#pragma once

#include <string>
#include <vector>

class ISupports;
class IProcedureManager;

// The glyphs of an event's handler in the event list: a code block, a
// method of the form's manager, another function (no handler: none).
constexpr long kGlyphCodeBlock = 663, kGlyphOwnMethod = 664, kGlyphOtherFunction = 665;

// The paths of every object of the tree under `root`, the first chosen, and
// the events of the object chosen. With a caption text the dialog is the
// linking one and shows the text. True on OK (or a double click), with the
// chosen object and event.
bool RunEventEditDialog(ISupports *root, IProcedureManager *manager, ISupports *&object, std::string &event,
                        const char *caption);
// The link paths, several of which may be chosen; on OK `flags` holds 1 for
// each chosen one.
bool RunEventUnlinkDialog(const std::vector<std::string> &paths, std::vector<int> &flags, const char *caption);
