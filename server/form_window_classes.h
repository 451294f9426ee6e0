// The window classes of the controls of forms, registered when the program
// starts.
#pragma once

// Gives the main frame the focus, then registers "JSEntry", "JSSpinBox",
// "JSEditor", "JSText", "JSPaintBox", "JSFormDesigner", "JSImage", "JSGrid"
// and "JSNib"; false when one of them is not there afterwards.
bool RegisterFormWindowClasses();
