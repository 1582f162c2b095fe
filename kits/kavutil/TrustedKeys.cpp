/*
 * Returns a permanently empty table, so every key lookup finds nothing.
 */
#include "kits/kavutil/TrustedKeys.h"

const std::vector<kavsig::TrustedKey>& TrustedSignatureKeys()
{
    static const std::vector<kavsig::TrustedKey> keys;
    return keys;
}
