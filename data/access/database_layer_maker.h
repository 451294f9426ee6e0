// The data-access floor's maker of the database layer's script objects: the
// default session's object, session objects the session table makes, each
// session's standard database as a Database object, and the application's
// database list.
#pragma once

// Installs the maker for the engine floor below (data/engine/database_layer_objects.h).
void InstallDatabaseLayerMaker();
