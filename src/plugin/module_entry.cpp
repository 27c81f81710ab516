// DllMain: records the module's handle; loading starts nothing, and unloading
// gives back what the lazy set-ups took.
#include "config/config_file.h"
#include "image/image_library.h"
#include "platform/module_handle.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  RecordModuleHandle(instance);
  if (reason != DLL_PROCESS_DETACH) return TRUE;
  // A process that ends (reserved not null) takes everything with it, and
  // the libraries the image library uses may be gone already: only an
  // unload in a running process shuts it down.
  if (reserved != nullptr) return TRUE;
  ShutDownImageLibrary();
  ReleaseConfig();
  return TRUE;
}
