// What the image layer answers for the floors below it, installed when the
// program starts.
#pragma once

void InstallImageServices();
