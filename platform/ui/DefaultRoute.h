// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Whether the system is online, told as a desktop's network indicator tells it: a default route
// that is up and leads somewhere, over IPv4 (/proc/net/route) or IPv6 (/proc/net/ipv6_route).
// Nothing is sent and no service is asked.

#include <QByteArray>

namespace platform {

bool HasDefaultRoute();
// The same, from the text of those two files.
bool HasDefaultRoute(const QByteArray& ipv4Routes, const QByteArray& ipv6Routes);

}  // namespace platform
