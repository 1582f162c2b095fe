// The key table of the test build of the signature library: the test key only.
#include "kits/kavutil/TrustedKeys.h"
#include "support/KavTestKey.h"

const std::vector<kavsig::TrustedKey>& TrustedSignatureKeys()
{
    static const std::vector<kavsig::TrustedKey> keys = {kTestSigningKey};
    return keys;
}
