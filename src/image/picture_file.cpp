/*
 * Maps the outcome of a whole-file read to the plugin's result codes, and widens ANSI names so
 * that both kinds of export share that read.
 */
#include "image/picture_file.h"

#include "platform/whole_file.h"

ResultCode ReadPictureFile(const WCHAR* fileName, unsigned char** buffer, DWORD* bytesRead) {
  switch (ReadWholeFile(fileName, FILE_SHARE_READ | FILE_SHARE_WRITE, FILE_FLAG_SEQUENTIAL_SCAN,
                        buffer, bytesRead)) {
    case kWholeFileRead:
      return kResultSuccess;
    case kWholeFileReadFailed:
      // A failed read, unlike a failed open, leaves a buffer to free here.
      HeapFree(GetProcessHeap(), 0, *buffer);
      *buffer = nullptr;
      return kResultFileReadError;
    case kWholeFileNotOpened:
      return kResultFileReadError;
    case kWholeFileTooLarge:  // a file of 4 GiB or more, or one whose size can't be taken
    case kWholeFileNoMemory:
      break;
  }
  return kResultOutOfMemory;
}

void WidePictureFileName(const char* ansiName, WCHAR (&wideName)[MAX_PATH]) {
  // Stays an empty string if the conversion writes nothing.
  wideName[0] = 0;
  MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, ansiName, -1, wideName, MAX_PATH);
  // A conversion that runs out of room adds no terminator: a 300-character name ends after at most
  // 259.
  wideName[MAX_PATH - 1] = 0;
}
