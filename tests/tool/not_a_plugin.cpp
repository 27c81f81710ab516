// A module that loads but exports none of a plug-in's functions.
extern "C" int NotAPlugin() { return 0; }
