// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ui/DefaultRoute.h"

#include <QFile>
#include <QList>

namespace platform {

namespace {
constexpr unsigned kRouteUp = 0x0001;      // RTF_UP
constexpr unsigned kRouteReject = 0x0200;  // RTF_REJECT: "unreachable"

QByteArray ReadAll(const char* path) {
    QFile file(QString::fromLatin1(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool AllZeros(const QByteArray& hex) {
    return !hex.isEmpty() && hex.count('0') == hex.size();
}

bool Usable(const QByteArray& flagsHex, const QByteArray& device) {
    bool ok = false;
    const unsigned flags = flagsHex.toUInt(&ok, 16);
    return ok && (flags & kRouteUp) != 0 && (flags & kRouteReject) == 0 && device != "lo";
}
}  // namespace

bool HasDefaultRoute(const QByteArray& ipv4Routes, const QByteArray& ipv6Routes) {
    // Iface Destination Gateway Flags RefCnt Use Metric Mask MTU Window IRTT, after a heading.
    const QList<QByteArray> ipv4 = ipv4Routes.split('\n');
    for (qsizetype i = 1; i < ipv4.size(); ++i) {
        const QList<QByteArray> f = ipv4[i].simplified().split(' ');
        if (f.size() >= 8 && AllZeros(f[1]) && AllZeros(f[7]) && Usable(f[3], f[0])) return true;
    }
    // Destination, prefix length, source, its prefix length, next hop, metric, references, use,
    // flags, device.
    for (const QByteArray& line : ipv6Routes.split('\n')) {
        const QList<QByteArray> f = line.simplified().split(' ');
        if (f.size() >= 10 && AllZeros(f[0]) && AllZeros(f[1]) && Usable(f[8], f[9])) return true;
    }
    return false;
}

bool HasDefaultRoute() {
    return HasDefaultRoute(ReadAll("/proc/net/route"), ReadAll("/proc/net/ipv6_route"));
}

}  // namespace platform
