/*
 * Walks one fixed table and hands its entries to an extractor; the shorter overload plugs in the
 * platform's own.
 */
#include "app/CarriedFiles.h"

#include <array>

#include "platform/resource/ExtractResource.h"

namespace {

// libWarplens.so finds its kit libraries beside itself (RUNPATH $ORIGIN).
constexpr std::array<CarriedFile, 7> kCarried = {{
    {274, "libKavUtil-1.so"},
    {301, "libWarplens.so"},
    {297, "libOrbwarp.so"},
    {298, "libOrbcore.so"},
    {302, "mapv1.html"},
    {307, "libGpuvid.so"},
    {305, "libIMV1.so"},
}};

}  // namespace

std::span<const CarriedFile> CarriedFiles()
{
    return kCarried;
}

bool ExtractCarriedFiles(const std::string& workFolder, const ResourceExtractor& extract)
{
    // An empty folder would turn the destinations into bare names in the current directory.
    if (workFolder.empty())
        return false;
    for (const CarriedFile& file : kCarried) {
        // Files already written stay: a failure at 297 leaves the outputs of 274 and 301 behind.
        if (!extract(file.resourceId, kCarriedResourceType, workFolder + file.fileName))
            return false;
    }
    return true;
}

bool ExtractCarriedFiles(const std::string& workFolder)
{
    return ExtractCarriedFiles(workFolder, ExtractResourceFile);
}
