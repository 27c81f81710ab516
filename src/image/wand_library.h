// The loaded image library itself, for the functions that velmora reaches
// by name at run time rather than importing them, so that the module loads
// with an installation that lacks them.
#pragma once

#include "platform/platform.h"

// The library that holds the wand functions.
HMODULE WandLibrary();

// Looks a function up by name in library; false when it has none.
template <typename Function>
bool ResolveFunction(HMODULE library, const char* name, Function* function) {
  if (library == nullptr) return false;
  // Through void*: the generic FARPROC names no real signature.
  *function = reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(library, name)));
  return *function != nullptr;
}
