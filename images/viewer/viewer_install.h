// Start-up: `_sys.images.run` opens its images in the image viewer window.
#pragma once

void InstallImageViewer();
