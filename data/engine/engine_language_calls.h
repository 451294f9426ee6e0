// The engine's language-driver operations as the locale layer below asks
// for them (foundation/engine_language_driver.h).
#pragma once

// Registers them while the engine runs (on), and withdraws them (off).
void RegisterEngineLanguageCalls(bool on);
