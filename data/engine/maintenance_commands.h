// The xBase commands on a table as a whole (ZAP, PACK, REINDEX, the
// structure listing) and lupdate(). Installed with the database layer.
#pragma once

void InstallMaintenanceCommands();
