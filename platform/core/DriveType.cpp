/*
 * Recognises an optical disc by the magic number that statfs reports for the folder's file system;
 * an empty path or a failed statfs answers false.
 */
#include "platform/core/DriveType.h"

#include <sys/vfs.h>

namespace {

constexpr unsigned long kIso9660Magic = 0x9660;
constexpr unsigned long kUdfMagic = 0x15013346;

}  // namespace

bool IsCdRomFileSystemType(unsigned long type)
{
    return type == kIso9660Magic || type == kUdfMagic;
}

bool IsCdRomFolder(const std::string& folder)
{
    struct statfs info {};
    if (folder.empty() || statfs(folder.c_str(), &info) != 0)
        return false;
    return IsCdRomFileSystemType(static_cast<unsigned long>(info.f_type));
}
