#include "tools/skin/SkinImage.h"

namespace {

std::vector<SkinImage>& Registry()
{
    // Function-local, so tables of other files may register in any order.
    static std::vector<SkinImage> images;
    return images;
}

}  // namespace

CSkinTable::CSkinTable(std::span<const SkinImage> images)
{
    Registry().insert(Registry().end(), images.begin(), images.end());
}

const std::vector<SkinImage>& CSkinTable::All()
{
    return Registry();
}
