/*
 * Keeps the module's handle in one file-local variable, overwritten by each recording.
 */
#include "platform/module_handle.h"

namespace {

HINSTANCE moduleHandle = nullptr;

}  // namespace

void RecordModuleHandle(HINSTANCE instance) { moduleHandle = instance; }

HINSTANCE ModuleHandle() { return moduleHandle; }
