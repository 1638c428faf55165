/*
 * Builds each page's address as a plain http URL from a host constant in Hosts.h plus a fixed
 * path, so changing a host there moves every page on it.
 */
#pragma once

#include <QString>

#include "core/Hosts.h"

// The fixed addresses the page commands open.
namespace pages {
inline QString qzoneHome() { return hosts::url(hosts::qzoneHome(), QStringLiteral("/")); }
inline QString farm() { return hosts::url(hosts::qzoneApp(), QStringLiteral("/myhome/happyfarm/")); }
inline QString pasture() { return hosts::url(hosts::qzoneApp(), QStringLiteral("/myhome/pasture/")); }
inline QString pastureLogin() { return hosts::url(hosts::qzoneApp(), QStringLiteral("/myhome/358/")); }
inline QString flowerVine() { return hosts::url(hosts::qzoneApp(), QStringLiteral("/myhome/flower/")); }
inline QString ninjaVillage() { return hosts::url(hosts::qzoneApp(), QStringLiteral("/myhome/11779/")); }
// Unlike the app pages, this one is on the static host and names a single file rather than a
// folder ending in a slash.
inline QString clinic() { return hosts::url(hosts::farmStatic(), QStringLiteral("/happyfarm/html/check.html")); }
inline QString oneClick() { return hosts::url(hosts::qzoneShort(), QStringLiteral("/yj/farm/")); }
inline QString makerSite() { return hosts::url(hosts::makerSite(), QStringLiteral("/")); }
}  // namespace pages
