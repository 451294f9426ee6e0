// The current session's table settings.
#include "data/engine/data_settings.h"

DataSettings &CurrentDataSettings() {
  static DataSettings settings;
  return settings;
}
