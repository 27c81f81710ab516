// The module's own handle, as the platform passed it to DllMain. Every layer
// above may ask for it (the configuration looks for its file beside the
// module); only DllMain records it.
#pragma once

#include "platform/platform.h"

// DllMain, on every call and whatever the reason.
void RecordModuleHandle(HINSTANCE instance);

// Null until the platform's first call of DllMain.
HINSTANCE ModuleHandle();
