// A library planted where a program might look for one by name. Beside the test programs it is
// named dbghelp.dll and offers the one function the crash handler asks of Windows' own: a
// handler that took it would write no minidump.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

extern "C" __declspec(dllexport) BOOL
    MiniDumpWriteDump(void*, DWORD, void*, int, void*, void*, void*) {
    return FALSE;
}
