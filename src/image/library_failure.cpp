#include "image/library_failure.h"

#include "image/wand_library.h"

ResultCode LibraryFailure(MagickWand* wand, ResultCode otherwise) {
  ExceptionType severity = wandLibrary.MagickGetExceptionType(wand);
  return severity == ResourceLimitError || severity == ResourceLimitFatalError ? kResultOutOfMemory
                                                                              : otherwise;
}
