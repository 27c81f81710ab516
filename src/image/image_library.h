// The one start and the one shutdown of the image library in a process.
#pragma once

// Starts the library unless it has been started; any number of threads may
// race to it and the library starts once.
void EnsureImageLibrary();

// At unload: shuts the library down if it was started.
void ShutDownImageLibrary();
