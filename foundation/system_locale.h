// Start-up of the locale layer: the names of the ANSI and OEM character sets
// from the registry, then the language-driver client and the system locale
// as the current locale.
#pragma once

// Sets the character-set names from the string values "ACP" and "OEMCP" of
// HKLM "System\CurrentControlSet\Control\Nls\Codepage": "WIN" followed by the
// ANSI value, and "DOS" followed by the OEM value ("WIN" when its second
// character is "9"). A missing key or value keeps that name's default,
// "WIN1252" and "DOS437".
void ReadCodePageNames();

// Reads the code-page names, starts the language-driver client and opens the
// system locale; ends the process with a fatal start-up error when the
// client or the locale cannot be started.
void OpenSystemLocale();
// The end of the locale layer at program end: the current locale goes back to
// the default one (its handles closed) and the language-driver library's exit
// entry runs, which frees the library.
void CloseSystemLocale();
