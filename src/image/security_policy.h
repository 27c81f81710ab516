// The security policy that velmora puts on the image library at its start:
// a picture's bytes may not make the library open, write or fetch anything
// else, nor start a program, and a decompression bomb fails with a result
// code instead of exhausting the host.
#pragma once

// Applies the policy once, right after the library's start and before any
// wand reads data. A policy file of the system's stays in force beside it,
// and of two limits the lower holds. False when the library refused it.
bool ApplySecurityPolicy();
