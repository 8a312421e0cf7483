// SPDX-License-Identifier: GPL-3.0-or-later
// The online test on route tables as the kernel writes them.
#include "platform/ui/DefaultRoute.h"

#include <gtest/gtest.h>

namespace {

// Feeds HasDefaultRoute the text of IPv4 and IPv6 route tables and checks whether it finds a
// usable default route. The cases add lines to shared tables that hold no such route, so the added
// line decides the answer. This heading is defined first because the local table is built from it
// during initialisation, which follows the order in the file.
const QByteArray kIpv4Heading =
    "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";
// A local network only, and the unreachable default route the kernel keeps on lo.
const QByteArray kIpv4Local = kIpv4Heading + "eth0\t000200C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n";
const QByteArray kIpv6Local =
    "fe800000000000000000000000000000 40 00000000000000000000000000000000 00 "
    "00000000000000000000000000000000 00000100 00000002 00000000 00000001     eth0\n"
    "00000000000000000000000000000000 00 00000000000000000000000000000000 00 "
    "00000000000000000000000000000000 ffffffff 00000001 00000000 00200200       lo\n";

struct RouteCase {
    const char* title;
    QByteArray ipv4;
    QByteArray ipv6;
    bool online;
};

// The flags field is hexadecimal: 1 is up, 2 is gateway and 200 is reject. So 0003 counts as
// online, 0002 is not up, and 0201 is up but rejects. The truncated case ends before the flags and
// must be passed over, not read beyond its end.
TEST(DefaultRoute, IsADefaultRouteThatIsUpAndLeadsSomewhere) {
    const RouteCase cases[] = {
        {"no route tables", "", "", false},
        {"local networks only", kIpv4Local, kIpv6Local, false},
        {"an IPv4 gateway", kIpv4Local + "wlan0\t00000000\t0101A8C0\t0003\t0\t0\t600\t00000000\t0\t0\t0\n",
         kIpv6Local, true},
        {"an IPv4 default route that is down", kIpv4Heading +
         "wlan0\t00000000\t0101A8C0\t0002\t0\t0\t600\t00000000\t0\t0\t0\n", "", false},
        {"an IPv4 default route that rejects", kIpv4Heading +
         "eth0\t00000000\t00000000\t0201\t0\t0\t0\t00000000\t0\t0\t0\n", "", false},
        {"an IPv6 gateway", kIpv4Local, kIpv6Local +
         "00000000000000000000000000000000 00 00000000000000000000000000000000 00 "
         "fd000000000000000000000000000001 00000400 00000003 00000000 00000003     eth0\n", true},
        {"a truncated line", kIpv4Heading + "eth0\t00000000\t0101A8C0\n", "0000 00\n", false},
    };
    for (const RouteCase& c : cases)
        EXPECT_EQ(platform::HasDefaultRoute(c.ipv4, c.ipv6), c.online) << c.title;
}

}  // namespace
