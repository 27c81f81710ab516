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

}  // namespace

void ResolveFormatSignatures() {
  // The library that holds the wand functions, then the core libraries of
  // installations that ship the core apart (older and newer names).
  signaturesResolved = ResolveFrom(WandLibraryModule()) ||
                       ResolveFrom(GetModuleHandleW(WIDE("CORE_RL_magick_.dll"))) ||
                       ResolveFrom(GetModuleHandleW(WIDE("CORE_RL_MagickCore_.dll")));
}

bool SignatureNamesDecodableFormat(const void* data, size_t length) {
  if (!signaturesResolved) return false;
  ExceptionInfo* exception = signatures.acquireException();
  if (exception == nullptr) return false;
  bool decodable = false;
  const MagicInfo* magic =
      signatures.getMagicInfo(static_cast<const unsigned char*>(data), length, exception);
  const char* name = magic != nullptr ? signatures.getMagicName(magic) : nullptr;
  if (name != nullptr) {
    const MagickInfo* format = signatures.getMagickInfo(name, exception);
    // A format that the security policy refuses is no format we read.
    decodable = format != nullptr && signatures.getImageDecoder(format) != nullptr &&
                signatures.isRightsAuthorized(CoderPolicyDomain, ReadPolicyRights, name) != MagickFalse;
  }
  signatures.destroyException(exception);
  return decodable;
}

bool FormatIsDecodable(const char* name) {
  if (!signaturesResolved) return false;
  ExceptionInfo* exception = signatures.acquireException();
  if (exception == nullptr) return false;
  const MagickInfo* format = signatures.getMagickInfo(name, exception);
  bool decodable = format != nullptr && signatures.getImageDecoder(format) != nullptr &&
                   signatures.isRightsAuthorized(CoderPolicyDomain, ReadPolicyRights, name) != MagickFalse;
  signatures.destroyException(exception);
  return decodable;
}

bool SignatureNamesNoFormat(const void* data, size_t length) {
  if (!signaturesResolved) return false;
  ExceptionInfo* exception = signatures.acquireException();
  if (exception == nullptr) return false;
  const MagicInfo* magic =
      signatures.getMagicInfo(static_cast<const unsigned char*>(data), length, exception);
  signatures.destroyException(exception);
  return magic == nullptr;
}

bool ScenesAreImages(const void* data, size_t length) {
  if (!signaturesResolved) return true;
  ExceptionInfo* exception = signatures.acquireException();
  if (exception == nullptr) return true;
  const MagicInfo* magic =
      signatures.getMagicInfo(static_cast<const unsigned char*>(data), length, exception);
  const char* name = magic != nullptr ? signatures.getMagicName(magic) : nullptr;
  bool images = name == nullptr || (strcmp(name, "PCD") != 0 && strcmp(name, "PCDS") != 0);
  signatures.destroyException(exception);
  return images;
}
