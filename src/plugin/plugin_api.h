// velmora's contract with its hosts: the ten exports of a Susie image-input
// plug-in (API version "00IN"), the records they exchange and their results.
//
// velmora.spi is the 32-bit build, velmora.sph the 64-bit one; the native
// module velmora.so has the 64-bit layouts. In the 32-bit build every export
// and the progress callback are stdcall. Hosts find the exports by name (or
// by ordinal, 1 to 5 the wide ones, 6 to 10 the ANSI ones).
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "platform/platform.h"

#ifdef __cplusplus
extern "C" {
#endif

// The result of the picture exports. No other values are returned.
typedef int32_t ResultCode;
enum {
  kResultSuccess = 0,
  kResultNotProvided = -1,   // also an InputKind other than 0 or 1
  kResultUnknownFormat = 2,  // GetPictureInfo: no reader for the bytes, or one velmora denies
  kResultBrokenData = 3,     // the library gave no usable picture after reading the data
  kResultOutOfMemory = 4,    // no room for a file's contents, the picture or the blocks
  kResultFileReadError = 6,  // open or read failed, or the library could not read the data
  kResultInternalError = 8,  // the library gave no wand
};

// The low three bits of the picture exports' flags; higher bits are ignored
// by GetPicture.
enum {
  kInputKindMask = 7,
  kInputFile = 0,    // source: a zero-terminated file name
  kInputMemory = 1,  // source: an image file of length bytes in memory
};

// The host's progress function: called with 0 of 100 before decoding and 100
// of 100 after it, whatever the outcome; its result is ignored.
typedef int32_t(WINAPI* ProgressCallback)(int32_t done, int32_t total, LONG_PTR userData);

// Filled by GetPictureInfo. Shared between separately built modules, so its
// layout is fixed: 26 packed bytes in the 32-bit build, 32 bytes with a gap at
// 22 and 23 that the plug-in never writes in the 64-bit build.
#if UINTPTR_MAX == 0xFFFFFFFFu
#  pragma pack(push, 1)
#endif
typedef struct PictureInfo {
  int32_t left;
  int32_t top;
  int32_t width;
  int32_t height;
  uint16_t xDensity;
  uint16_t yDensity;
  int16_t bitDepth;
  HLOCAL textInfo;  // always null from velmora: nothing for the host to free
} PictureInfo;
#if UINTPTR_MAX == 0xFFFFFFFFu
#  pragma pack(pop)
#endif

#ifdef __cplusplus
static_assert(sizeof(void*) == 4 ? sizeof(PictureInfo) == 26 && offsetof(PictureInfo, textInfo) == 22
                                 : sizeof(PictureInfo) == 32 && offsetof(PictureInfo, textInfo) == 24,
              "PictureInfo has the host interface's layout");
#endif

// Slot 0 "00IN", 1 the plug-in's name, 2 the extension filter ("*.*" unless
// velmora.cfg gives one), 3 the format name; the result counts the bytes
// written before the terminator.
int32_t WINAPI GetPluginInfo(int32_t index, char* buffer, int32_t bufferLength);
// The same in UTF-16 units; at most 79 units of text come back.
int32_t WINAPI GetPluginInfoW(int32_t index, WCHAR* buffer, int32_t bufferLength);

// 1 when velmora reads the file, 0 when not. A headerSource below 0x10000
// (over its full width) is an open file handle, read from its current
// position; anything else is the address of the file's first 2048 bytes.
// A null fileName skips the extension filter.
int32_t WINAPI IsSupported(const char* fileName, UINT_PTR headerSource);
int32_t WINAPI IsSupportedW(const WCHAR* fileName, UINT_PTR headerSource);

// Fills the record with what GetPicture would hand over of the file or the
// memory image (the size, the DIB's bit depth, the density in dots per inch,
// 0 where the picture names none), told by the library's ping; the input
// kinds and codes are GetPicture's, with 2 for bytes of no format it reads.
// On any result but 0 the record is as the host left it. GetPictureInfo
// converts its file name for GetPictureInfoW, as GetPicture does.
ResultCode WINAPI GetPictureInfo(const void* source, LONG_PTR length, uint32_t flags,
                                 PictureInfo* info);
ResultCode WINAPI GetPictureInfoW(const void* source, LONG_PTR length, uint32_t flags,
                                  PictureInfo* info);

// Decodes a file (source a file name) or a memory image (source its bytes,
// length their count) into a DIB. On 0 the host owns two blocks of local
// memory: *bitmapInfoOut the BITMAPINFO with its colour table or masks,
// *bitsOut the pixels. Windows hosts free them with LocalFree, native hosts
// with free(). On any other result the host must neither use nor free what
// the two variables hold.
ResultCode WINAPI GetPicture(const void* source, LONG_PTR length, uint32_t flags,
                             HLOCAL* bitmapInfoOut, HLOCAL* bitsOut, ProgressCallback progress,
                             LONG_PTR userData);
ResultCode WINAPI GetPictureW(const void* source, LONG_PTR length, uint32_t flags,
                              HLOCAL* bitmapInfoOut, HLOCAL* bitsOut, ProgressCallback progress,
                              LONG_PTR userData);

// Never provided: always -1, no argument read. One function under two names.
ResultCode WINAPI GetPreview(const void* source, LONG_PTR length, uint32_t flags,
                             HLOCAL* bitmapInfoOut, HLOCAL* bitsOut, ProgressCallback progress,
                             LONG_PTR userData);
ResultCode WINAPI GetPreviewW(const void* source, LONG_PTR length, uint32_t flags,
                              HLOCAL* bitmapInfoOut, HLOCAL* bitsOut, ProgressCallback progress,
                              LONG_PTR userData);

// The same exports as a host sees them when it looks them up by name.
typedef int32_t(WINAPI* GetPluginInfoFunction)(int32_t, char*, int32_t);
typedef int32_t(WINAPI* GetPluginInfoWFunction)(int32_t, WCHAR*, int32_t);
typedef int32_t(WINAPI* IsSupportedFunction)(const char*, UINT_PTR);
typedef int32_t(WINAPI* IsSupportedWFunction)(const WCHAR*, UINT_PTR);
typedef ResultCode(WINAPI* GetPictureInfoFunction)(const void*, LONG_PTR, uint32_t, PictureInfo*);
typedef ResultCode(WINAPI* GetPictureFunction)(const void*, LONG_PTR, uint32_t, HLOCAL*, HLOCAL*,
                                               ProgressCallback, LONG_PTR);

#ifdef __cplusplus
}
#endif
