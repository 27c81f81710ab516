// A whole file read into one block of the process heap, as the configuration
// and the decoder both read theirs.
//
// The block holds the file's bytes and then 256 zero bytes. The zeros end the
// configuration's text whatever the file holds, so it is searched as one
// zero-terminated text and cut in place; and a reader that looks a little
// past the end of a picture's bytes finds zeros rather than other heap data.
#pragma once

#include "platform/platform.h"

const DWORD kZeroTailBytes = 256;

enum WholeFileOutcome {
  kWholeFileRead,        // *block holds the bytes read and the tail
  kWholeFileReadFailed,  // *block holds what the failed read reported, and the tail
  kWholeFileNotOpened,   // no block
  kWholeFileTooLarge,    // no block: the size can't be taken, or it and the tail don't fit in 32 bits
  kWholeFileNoMemory,    // no block
};

// Opens fileName for reading with the caller's sharing and flags, takes its
// size (4 GiB or more is too large), reads it with one read and closes it. Where there
// is a block, the caller frees it with HeapFree, and *bytesRead counts the
// bytes before the tail.
WholeFileOutcome ReadWholeFile(const WCHAR* fileName, DWORD shareMode, DWORD flagsAndAttributes,
                               unsigned char** block, DWORD* bytesRead);
