/*
 * Serves numbered resources from a table filled on demand. FindResourceA reads a resource on its
 * first request and hands out the address of its table entry; LoadResource passes that address on,
 * and LockResource and SizeofResource read the entry through it without the lock. The module
 * handle is only a yes or no: it is tested for null and does not choose where the bytes come from.
 */
#include "platform/resource/WinResource.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <map>
#include <mutex>
#include <string>
#include <utility>

struct CResourceEntry {
    QByteArray bytes;
};

namespace {

// A distinct address stands for the program's own module.
char g_programModule;

struct ResourceTable {
    std::mutex lock;
    std::map<std::pair<std::string, uint32_t>, CResourceEntry> entries;
    // Kept apart from the handle because nullptr is itself a valid override.
    bool overridden = false;
    HINSTANCE overrideHandle = nullptr;
};

ResourceTable& Table()
{
    static ResourceTable table;
    return table;
}

QString PathOf(const char* type, uint32_t id)
{
    // Type "PNG" with id 7 gives ":/res/PNG/7".
    return QString::fromLatin1(ResourcePrefix()) + QString::fromLatin1(type) + QLatin1Char('/') + QString::number(id);
}

}  // namespace

const char* ResourcePrefix()
{
    return ":/res/";
}

HINSTANCE AfxGetResourceHandle()
{
    ResourceTable& table = Table();
    {
        std::lock_guard<std::mutex> guard(table.lock);
        if (table.overridden)
            return table.overrideHandle;
    }
    const QDir root(QString::fromLatin1(ResourcePrefix()));
    return root.exists() ? &g_programModule : nullptr;
}

void AfxSetResourceHandle(HINSTANCE module)
{
    ResourceTable& table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    table.overridden = true;
    table.overrideHandle = module;
}

void AfxResetResourceHandle()
{
    ResourceTable& table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    table.overridden = false;
    table.overrideHandle = nullptr;
}

HRSRC FindResourceA(HINSTANCE module, uint32_t id, const char* type)
{
    if (!module || !type)
        return nullptr;
    ResourceTable& table = Table();
    // Held through the file read, so two threads asking for the same resource cannot both load it.
    std::lock_guard<std::mutex> guard(table.lock);
    const auto key = std::make_pair(std::string(type), id);
    const auto found = table.entries.find(key);
    if (found != table.entries.end())
        return &found->second;
    QFile file(PathOf(type, id));
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    CResourceEntry entry{file.readAll()};
    // An empty or missing resource is not entered in the table, so the next request looks for it
    // again.
    if (entry.bytes.isEmpty())
        return nullptr;
    // Map nodes stay put when others are added, which keeps this address good as a handle.
    return &table.entries.emplace(key, std::move(entry)).first->second;
}

HGLOBAL LoadResource(HINSTANCE, HRSRC resource)
{
    return resource;
}

const void* LockResource(HGLOBAL data)
{
    return data ? data->bytes.constData() : nullptr;
}

uint32_t SizeofResource(HINSTANCE, HRSRC resource)
{
    return resource ? static_cast<uint32_t>(resource->bytes.size()) : 0;
}
