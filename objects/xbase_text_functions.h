// The xBase functions that turn values into texts: upper(), str() and
// dtos(), the functions that key expressions of Koral indexes combine
// (`upper(name) + dtos(born)`, `str(amount, 10, 2)`).
#pragma once

// Installs their handlers; the object model's start-up calls it.
void InstallXbaseTextFunctions();
