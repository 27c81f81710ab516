// The kernel services of the plug-in, provided on POSIX systems.
//
// Written from what the plug-in needs and nothing more: each function keeps
// the Win32 behaviour that the plug-in's callers rely on, under the Win32
// name, so the subsystems read the same on every platform. The choices:
// - WCHAR is a UTF-16 unit (char16_t), never the 32-bit wchar_t;
// - a file HANDLE is the file descriptor's number, so a host passes an open
//   descriptor wherever a Windows host passes a handle; the null handle is no
//   file (descriptor 0 cannot be passed);
// - CP_ACP is UTF-8;
// - paths are shown the Windows way: module paths come back with "\" for
//   "/", and every file service takes "\" as "/";
// - heap and local memory come from the C heap, so a host frees the output
//   blocks with free();
// - DllMain is called from the module's load and unload hooks;
// - an HMODULE is one of two kinds: the module's own handle, which DllMain
//   receives, is an address inside the module; a library's handle from
//   GetModuleHandleW or GetModuleHandleExW is its loader handle.
//   GetModuleFileNameW serves both; GetProcAddress serves loader handles and
//   finds a function in the library or in the libraries it depends on.
#pragma once

#include <pthread.h>
#include <stddef.h>
#include <stdint.h>

typedef int32_t BOOL;
typedef uint32_t DWORD;
typedef unsigned int UINT;
typedef char16_t WCHAR;
typedef const char* LPCSTR;
typedef const WCHAR* LPCWSTR;
typedef WCHAR* LPWSTR;
typedef void* LPVOID;
typedef void* HANDLE;
typedef void* HLOCAL;
typedef void* HINSTANCE;
typedef HINSTANCE HMODULE;
typedef size_t SIZE_T;
typedef intptr_t LONG_PTR;
typedef uintptr_t ULONG_PTR;
typedef uintptr_t UINT_PTR;
typedef void (*FARPROC)(void);
typedef long (*LPTOP_LEVEL_EXCEPTION_FILTER)(void* exceptionPointers);

// Calling conventions exist only on 32-bit Windows.
#define WINAPI

#define TRUE 1
#define FALSE 0
#define MAX_PATH 260

#define INVALID_HANDLE_VALUE ((HANDLE)(intptr_t)-1)
#define INVALID_FILE_SIZE ((DWORD)0xFFFFFFFF)
#define INVALID_FILE_ATTRIBUTES ((DWORD)0xFFFFFFFF)
#define GENERIC_READ 0x80000000u
#define FILE_SHARE_READ 0x00000001u
#define FILE_SHARE_WRITE 0x00000002u
#define OPEN_EXISTING 3u
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010u
#define FILE_ATTRIBUTE_NORMAL 0x00000080u
#define FILE_FLAG_SEQUENTIAL_SCAN 0x08000000u

#define HEAP_ZERO_MEMORY 0x00000008u
#define LMEM_FIXED 0x0000u
#define LMEM_ZEROINIT 0x0040u

#define CP_ACP 0u
#define MB_PRECOMPOSED 0x00000001u

#define LOAD_WITH_ALTERED_SEARCH_PATH 0x00000008u

#define GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT 0x00000002u
#define GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS 0x00000004u

#define DLL_PROCESS_DETACH 0u
#define DLL_PROCESS_ATTACH 1u

typedef struct SRWLOCK {
  pthread_mutex_t mutex;
} SRWLOCK;
#define SRWLOCK_INIT {PTHREAD_MUTEX_INITIALIZER}

#ifdef __cplusplus
extern "C" {
#endif

HANDLE CreateFileW(LPCWSTR fileName, DWORD access, DWORD shareMode, void* security,
                   DWORD disposition, DWORD flagsAndAttributes, HANDLE templateFile);
DWORD GetFileSize(HANDLE file, DWORD* fileSizeHigh);
BOOL ReadFile(HANDLE file, void* buffer, DWORD bytesToRead, DWORD* bytesRead, void* overlapped);
BOOL CloseHandle(HANDLE object);
DWORD GetFileAttributesW(LPCWSTR fileName);

HANDLE GetProcessHeap(void);
LPVOID HeapAlloc(HANDLE heap, DWORD flags, SIZE_T bytes);
BOOL HeapFree(HANDLE heap, DWORD flags, LPVOID block);
HLOCAL LocalAlloc(UINT flags, SIZE_T bytes);
HLOCAL LocalFree(HLOCAL block);

int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR text, int textLength, LPWSTR wideText,
                        int wideLength);

DWORD GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size);
HMODULE GetModuleHandleW(LPCWSTR moduleName);
BOOL GetModuleHandleExW(DWORD flags, LPCWSTR moduleNameOrAddress, HMODULE* module);
// A path loads that file, a bare name goes through the loader's search.
HMODULE LoadLibraryExW(LPCWSTR fileName, HANDLE file, DWORD flags);
FARPROC GetProcAddress(HMODULE module, LPCSTR procedureName);
DWORD ExpandEnvironmentStringsW(LPCWSTR source, LPWSTR destination, DWORD size);

// POSIX has no process-wide crash filter; this keeps the value for symmetry.
LPTOP_LEVEL_EXCEPTION_FILTER SetUnhandledExceptionFilter(LPTOP_LEVEL_EXCEPTION_FILTER filter);

void AcquireSRWLockExclusive(SRWLOCK* lock);
void ReleaseSRWLockExclusive(SRWLOCK* lock);

// The module's entry-point callback, which the load and unload hooks call.
BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved);

#ifdef __cplusplus
}
#endif
