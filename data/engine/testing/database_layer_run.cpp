// Starting and stopping the database layer around a test.
#include "data/engine/testing/database_layer_run.h"

#include "data/engine/database_layer.h"
#include "data/engine/engine_object.h"

IDatabaseLayerServices *StartTestDatabaseLayer() {
  IDatabaseLayerServices *previous = SetDatabaseLayerServices(nullptr);
  InstallDatabaseLayerServices();
  StartDatabaseLayer();
  return previous;
}

void StopTestDatabaseLayer(IDatabaseLayerServices *previous) {
  StopDatabaseLayer();
  SetDatabaseLayerServices(previous);
}
