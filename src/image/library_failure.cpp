/*
 * Sorts a failed library call into a host result by the severity left on the wand, which must
 * therefore still be alive and uncleared.
 */
#include "image/library_failure.h"

#include "image/wand_library.h"

ResultCode LibraryFailure(MagickWand* wand, ResultCode otherwise) {
  ExceptionType severity = wandLibrary.MagickGetExceptionType(wand);
  // A ResourceLimitWarning does not match, so it yields the caller's otherwise.
  return severity == ResourceLimitError || severity == ResourceLimitFatalError ? kResultOutOfMemory
                                                                              : otherwise;
}

ResultCode ReadFailure(MagickWand* wand, const PictureBytes& bytes) {
  return bytes.pinged ? LibraryFailure(wand, kResultFileReadError) : kResultFileReadError;
}
