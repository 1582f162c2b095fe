// The test signing key. Its private half lives only here, in the tests: a
// library build that trusts it exists only in the test tree, so files signed
// with it never read as genuine to the shipped library.
#pragma once

#include <cstdint>
#include <vector>

#include "kits/kavutil/KavSignatureFormat.h"

extern const kavsig::TrustedKey kTestSigningKey;

// Fills the 80-byte signature block whose contents start at blockOffset in a
// whole Kav file's bytes: the block's header, then the test key's signature
// over the other bytes. False when the block does not fit or signing fails.
bool SignKavImage(std::vector<uint8_t>& file, size_t blockOffset,
                  const kavsig::TrustedKey& key = kTestSigningKey);
