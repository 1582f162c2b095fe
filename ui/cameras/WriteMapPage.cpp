#include "ui/cameras/WriteMapPage.h"

#include <QRegularExpression>
#include <QSaveFile>
#include <cstring>

#include "platform/resource/WinResource.h"

namespace {

constexpr size_t kMaxKeyLength = 256;
// The head ends with the key's parameter name and the body begins with the
// separator of the next parameter; both go when there is no key.
constexpr char kKeyParameter[] = "key=";
constexpr char kParameterSeparator = '&';

QByteArray ResourceBytes(int id)
{
    const HINSTANCE module = AfxGetResourceHandle();
    const HRSRC found = FindResourceA(module, uint32_t(id), "BIN");
    if (!found)
        return {};
    const void* data = LockResource(LoadResource(module, found));
    return data ? QByteArray(static_cast<const char*>(data), SizeofResource(module, found))
                : QByteArray();
}

}  // namespace

bool IsAcceptableMapKey(const char* mapKey)
{
    // The key goes into a URL inside a script tag: letters, digits, '_' and '-' only.
    static const QRegularExpression kKey(QStringLiteral("\\A[A-Za-z0-9_-]+\\z"));
    if (!mapKey)
        return false;
    const size_t length = strnlen(mapKey, kMaxKeyLength + 1);
    return length <= kMaxKeyLength && kKey.match(QString::fromLatin1(mapKey, qsizetype(length))).hasMatch();
}

QByteArray ComposeMapPage(const char* mapKey)
{
    QByteArray head = ResourceBytes(kMapPageHeadId);
    QByteArray body = ResourceBytes(kMapPageBodyId);
    if (head.isEmpty() || body.isEmpty())
        return {};
    if (IsAcceptableMapKey(mapKey))
        return head + QByteArray(mapKey) + body;
    if (head.endsWith(kKeyParameter))
        head.chop(int(sizeof(kKeyParameter)) - 1);
    if (body.startsWith(kParameterSeparator))
        body.remove(0, 1);
    return head + body;
}

bool WriteMapPage(const QString& destinationPath, const char* mapKey)
{
    const QByteArray page = ComposeMapPage(mapKey);
    if (page.isEmpty())
        return false;
    // Written beside the destination and renamed over it, so a failed write
    // never leaves half a page.
    QSaveFile file(destinationPath);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(page) != page.size())
        return false;
    return file.commit();
}
