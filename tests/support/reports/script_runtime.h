// The script run time of tests/support/objects/script_runtime.h with the
// real floors up to the print drivers in place of the stand-ins: the
// database layer's services and the print drivers' device references as the
// interpreter's print devices and as the output devices the floors below
// ask for. Tests of what scripts do with the output devices (SET ALTERNATE,
// SET PRINTER, TO FILE and TO PRINTER) or with the database layer run on
// it.
#pragma once

#include "data/engine/database_layer.h"
#include "foundation/database_layer_services.h"
#include "reports/interpreter_print_devices.h"
#include "reports/output_device_services.h"
#include "script/vm/print_devices.h"
#include "tests/support/objects/script_runtime.h"

class PrintDriverRuntimeTest : public ScriptRuntimeTest {
 protected:
  void SetUp() override {
    previousDatabaseLayer_ = SetDatabaseLayerServices(nullptr);
    InstallDatabaseLayerServices();
    previousOutputDevices_ = SetOutputDeviceServices(nullptr);
    InstallOutputDeviceServices();
    previousPrintDevices_ = SetPrintDevices(&InterpreterPrintDevices());
    ScriptRuntimeTest::SetUp();
  }

  void TearDown() override {
    ScriptRuntimeTest::TearDown();
    SetPrintDevices(previousPrintDevices_);
    SetOutputDeviceServices(previousOutputDevices_);
    SetDatabaseLayerServices(previousDatabaseLayer_);
  }

 private:
  IDatabaseLayerServices *previousDatabaseLayer_ = nullptr;
  IOutputDeviceServices *previousOutputDevices_ = nullptr;
  IPrintDevices *previousPrintDevices_ = nullptr;
};
