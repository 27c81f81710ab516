// Another program's CORE_RL_wand_.dll, of another build: a real DLL of the
// same name that has the library's start and nothing else a plug-in needs.
extern "C" __declspec(dllexport) void MagickWandGenesis(void) {}
