// The database layer started for a test in place of whatever services were
// installed, and stopped again with those services put back, so that a
// fixture's set-up and tear-down stay one line each.
#pragma once

#include "foundation/database_layer_services.h"

// Installs the layer's own services, starts the layer and answers the
// services that were installed before.
IDatabaseLayerServices *StartTestDatabaseLayer();
// Stops the layer and installs the services StartTestDatabaseLayer answered.
void StopTestDatabaseLayer(IDatabaseLayerServices *previous);
