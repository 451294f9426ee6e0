// Start-up of the locale layer: starts the language-driver client and makes
// the system locale the current locale.
#pragma once

// Ends the process with a fatal start-up error when the language-driver
// client or the system locale cannot be started. The character-set names
// stay "WIN1252" and "DOS437" until the registry's code-page values are read
// (the registry comes with the kernel layer).
void OpenSystemLocale();
