// What file-name resolution and the start-up ask of the output devices,
// which the virtual machine's output commands and the print drivers keep:
// whether a name names a device rather than a file, and the opening of the
// log file as the script output. The print drivers' floor installs them at
// start-up; until then each call fails with a run-time error.
#pragma once

class IOutputDeviceServices {
 public:
  virtual ~IOutputDeviceServices() = default;
  // The output commands' device test: 1 when the name names a port or an
  // installed printer, else 0; "AUX" and "CON" raise run-time error 185.
  virtual int CheckDeviceName(const char *name) = 0;
  // Whether the print driver in one of the device references has the name.
  virtual bool IsPrintDriverName(const char *name) = 0;
  // Makes the file the script output (SET ALTERNATE TO), appended to when
  // `append`.
  virtual void OpenScriptOutput(const char *fileName, bool append) = 0;
};

// The devices in force: the ones installed, else ones whose calls fail.
IOutputDeviceServices &OutputDeviceServices();
// Installs the devices until they are replaced (null: none); the caller
// keeps them alive while they are installed. Returns the ones installed
// before.
IOutputDeviceServices *SetOutputDeviceServices(IOutputDeviceServices *services);
