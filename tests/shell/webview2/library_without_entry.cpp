// A library in the runtime's place that lacks the runtime's entry point, as a damaged or foreign file would.
#include <windows.h>

extern "C" __declspec(dllexport) int stand_in_unrelated() { return 0; }
