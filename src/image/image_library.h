// The one start and the one shutdown of the image library in a process.
#pragma once

// Loads and starts the library unless that has been done; any number of
// threads may race to it and the library starts once. Where no library can be
// loaded, the first call finds that out, the wand table makes no wand, and no
// later call tries again.
void EnsureImageLibrary();

// At an unload in a running process: shuts the library down if it was
// started.
void ShutDownImageLibrary();
