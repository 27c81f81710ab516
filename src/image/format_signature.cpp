#include "image/format_signature.h"

#include <string.h>

#include "image/wand_library.h"

namespace {

// The core's functions, reached by name at run time: an installation may
// lack them, or keep them in a core library of its own.
struct SignatureFunctions {
  ExceptionInfo* (*acquireException)(void);
  ExceptionInfo* (*destroyException)(ExceptionInfo*);
  const MagicInfo* (*getMagicInfo)(const unsigned char*, const size_t, ExceptionInfo*);
  const char* (*getMagicName)(const MagicInfo*);
  const MagickInfo* (*getMagickInfo)(const char*, ExceptionInfo*);
  DecodeImageHandler* (*getImageDecoder)(const MagickInfo*);
  MagickBooleanType (*isRightsAuthorized)(const PolicyDomain, const PolicyRights, const char*);
};

SignatureFunctions signatures;
bool signaturesResolved = false;

bool ResolveFrom(HMODULE library) {
  return library != nullptr &&
         ResolveFunction(library, "AcquireExceptionInfo", &signatures.acquireException) &&
         ResolveFunction(library, "DestroyExceptionInfo", &signatures.destroyException) &&
         ResolveFunction(library, "GetMagicInfo", &signatures.getMagicInfo) &&
         ResolveFunction(library, "GetMagicName", &signatures.getMagicName) &&
         ResolveFunction(library, "GetMagickInfo", &signatures.getMagickInfo) &&
         ResolveFunction(library, "GetImageDecoder", &signatures.getImageDecoder) &&
         ResolveFunction(library, "IsRightsAuthorized", &signatures.isRightsAuthorized);
}

// The format that the signature table names for the bytes, or null (also
// where the table can't be asked). The name lives in the library's table.
const char* SignatureName(const void* data, size_t length) {
  if (!signaturesResolved) return nullptr;
  ExceptionInfo* exception = signatures.acquireException();
  if (exception == nullptr) return nullptr;
  const MagicInfo* magic =
      signatures.getMagicInfo(static_cast<const unsigned char*>(data), length, exception);
  signatures.destroyException(exception);
  return magic != nullptr ? signatures.getMagicName(magic) : nullptr;
}

}  // namespace

void ResolveFormatSignatures() {
  // The library that holds the wand functions, then the core libraries of
  // installations that ship the core apart (older and newer names).
  signaturesResolved = ResolveFrom(WandLibraryModule()) ||
                       ResolveFrom(GetModuleHandleW(WIDE("CORE_RL_magick_.dll"))) ||
                       ResolveFrom(GetModuleHandleW(WIDE("CORE_RL_MagickCore_.dll")));
}

bool FormatIsDecodable(const char* name) {
  if (!signaturesResolved) return false;
  ExceptionInfo* exception = signatures.acquireException();
  if (exception == nullptr) return false;
  const MagickInfo* format = signatures.getMagickInfo(name, exception);
  // A format that the security policy refuses is no format we read.
  bool decodable = format != nullptr && signatures.getImageDecoder(format) != nullptr &&
                   signatures.isRightsAuthorized(CoderPolicyDomain, ReadPolicyRights, name) != MagickFalse;
  signatures.destroyException(exception);
  return decodable;
}

bool SignatureNamesDecodableFormat(const void* data, size_t length) {
  const char* name = SignatureName(data, length);
  return name != nullptr && FormatIsDecodable(name);
}

bool SignatureNamesNoFormat(const void* data, size_t length) {
  return signaturesResolved && SignatureName(data, length) == nullptr;
}

bool LookUpSignature(const void* data, size_t length, const char** name) {
  *name = SignatureName(data, length);
  return signaturesResolved;
}

bool ScenesAreImages(const char* signatureName) {
  return signatureName == nullptr ||
         (strcmp(signatureName, "PCD") != 0 && strcmp(signatureName, "PCDS") != 0);
}
