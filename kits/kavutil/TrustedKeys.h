// The keys whose signatures the library accepts. Which table is linked decides
// it: the shipped library trusts none (a key whose private half were in the
// source tree would let anyone sign files), a test build trusts a test key.
#pragma once

#include <vector>

#include "kits/kavutil/KavSignatureFormat.h"

const std::vector<kavsig::TrustedKey>& TrustedSignatureKeys();
