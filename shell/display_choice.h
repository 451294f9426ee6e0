// Whether a person sees this run's windows and can answer its dialogs. A
// server agent never has one, nor does a run without a display (no DISPLAY,
// or --no-display on the command line): there the non-interactive rule is
// switched on, so that every modal run, message box and common dialog
// answers at once and writes its text to standard error instead of waiting
// for somebody who cannot see it.
#pragma once

#include <string>
#include <vector>

// Takes every "--no-display" out of the switches in front of the start-up
// argument (the leading words that begin with "-"); answers whether one was
// there. Later words belong to the argument and stay.
bool TakeNoDisplaySwitch(std::vector<std::string> &words);

// Decides once the switches are parsed (a server agent is known then): a
// run that wants a display connects to the X server DISPLAY names and shows
// its windows there; one that cannot says why on standard error. Sets the
// non-interactive rule accordingly and answers whether the run is
// interactive.
bool ChooseInteraction(bool displayRefused);
// Lets the display go once the application's windows are gone.
void ReleaseDisplay();
