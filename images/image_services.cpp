// The image layer's answers to the floors below it.
#include "images/image_services.h"

#include "foundation/image_formats.h"
#include "images/image_reader.h"

void InstallImageServices() { InstallImageFileTypeOfMemory(GetImageFileTypeOfMemory); }
