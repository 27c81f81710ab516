#include "image/picture_bytes.h"

#include "image/format_by_extension.h"
#include "image/format_signature.h"

PictureBytes DescribePictureBytes(const void* data, size_t size,
                                  const ExtensionFormat* extensionFormat) {
  PictureBytes bytes = {data, size, nullptr, nullptr, true, false, 0, 0};
  bool tableAsked = LookUpSignature(data, size, &bytes.signatureFormat);
  // The name may pick a format only where the table could be asked.
  if (tableAsked) bytes.readFormat = FormatToReadAs(extensionFormat, bytes.signatureFormat);
  bytes.scenesAreImages = ScenesAreImages(bytes.signatureFormat);
  return bytes;
}
