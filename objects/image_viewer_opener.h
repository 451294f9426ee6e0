// How `_sys.images.run` reaches the image viewer window, which lives floors
// above: the viewer's floor installs the opener at start-up. Without it a
// program has no viewer and the image is reported as one that cannot be
// shown.
#pragma once

struct CVar;

// Opens a viewer on the file (field null) or on the table field; false when
// nothing could be shown (the viewer has told the user why).
using ImageViewerOpener = bool (*)(const char *file, const CVar *field);
void SetImageViewerOpener(ImageViewerOpener opener);
// Null while none is installed.
ImageViewerOpener GetImageViewerOpener();
