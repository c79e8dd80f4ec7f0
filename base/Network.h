#pragma once

#include "base/Edition.h"

#include <QNetworkProxy>

class QNetworkAccessManager;

// Every client of the remote parties (the main window's service calls, the progressive downloader,
// the background downloader) prepares its network access manager here, so that a proxy or an extra
// trusted certificate reaches every request the program makes. Callers keep their own time-outs and
// reply ownership.
namespace Network {

// Applies the edition's network settings to `manager`:
// - proxy: the explicit proxy of the settings, or else the system's configuration (on Linux the
//   http_proxy, https_proxy and no_proxy variables, read again for every request);
// - trust: the extra CA file of the settings joins the process-wide default TLS configuration on
//   top of the system's roots; peers are always verified;
// - redirects are never followed: the delivery network names another host by a 3xx status, and
//   the clients must see that status.
// Returns false when a setting could not be used (a warning says which); the manager is still
// configured with everything else, so requests that depended on it fail rather than bypass it.
bool Configure(QNetworkAccessManager* manager, const Edition& edition = Edition::Current());

// The proxy a "proxy" setting names: "direct" is no proxy; "http://host:port" (scheme optional,
// port 8080 when missing) an HTTP proxy; "socks5://host:port" (port 1080) a SOCKS 5 proxy; user
// and password may be given in the URL. `ok` is false for anything else.
QNetworkProxy ProxyFromSetting(const QString& setting, bool* ok);

// The reading Prefetch began, held by the start-up that began it. Letting go of it waits until the
// reading is done: a process that ends while a thread still reads certificates has its TLS
// library's exit cleanup run under that thread, which crashes or hangs. Whoever began it lets go
// before the process ends, on every way out (a hand-over, a refused start, the window's end).
class Prefetching {
public:
    Prefetching() = default;
    ~Prefetching();
    Prefetching(const Prefetching&) = delete;
    Prefetching& operator=(const Prefetching&) = delete;
};

// Where the edition names an extra CA file, begins reading the system's roots on a thread of its
// own: the trusted set must name them all (below), reading them takes a good part of the window's
// start, and the first client configures itself while the window is being built.
[[nodiscard]] Prefetching Prefetch(const Edition& edition = Edition::Current());

// Adds the PEM certificates of `path` to the default TLS configuration's trusted set, keeping the
// system's roots. Adding the same file again changes nothing. False when the file holds none.
bool TrustCaFile(const QString& path);

} // namespace Network
