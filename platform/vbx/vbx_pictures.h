// The host's own end of its pictures: they live until the host ends.
#pragma once

// Deletes every picture with its bitmap and palette.
void FreeAllPictures();
