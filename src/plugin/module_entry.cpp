// DllMain: records the module's handle; loading starts nothing, and unloading
// gives back what the lazy set-ups took.
#include "config/config_file.h"
#include "image/image_library.h"
#include "platform/module_handle.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  RecordModuleHandle(instance);
  if (reason != DLL_PROCESS_DETACH) return TRUE;
  // The same teardown whether the host unloads the module or the process ends.
  ShutDownImageLibrary();
  ReleaseConfig();
  return TRUE;
}
