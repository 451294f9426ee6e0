// The output devices as the floors below the print drivers ask for them.
#pragma once

// Installs them for file-name resolution and the start-up
// (foundation/output_device_services.h): the device test and the script
// output of the output commands, and the names of the print drivers in the
// device references.
void InstallOutputDeviceServices();
