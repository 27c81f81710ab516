#include "plugin/module_state.h"

ModuleState moduleState = {nullptr, {nullptr}, {0}};

const char* const defaultFilter = "*.*";

// Constant-initialised, so slot 2 holds "*.*" before the platform first calls
// DllMain. The name is 48 bytes, well inside the 80 that the wide query reads.
const char* PluginInfoTable[kPluginInfoSlots] = {
    "00IN",
    "ImageMagick DLL Plug-in Version 1.0 2026 velmora",
    defaultFilter,
    "ImageMagick",
};
