#pragma once
// Where credentials may travel: over https, or over plain http only to this computer.

#include <QtCore/QString>
#include <QtCore/QUrl>

namespace tarn::core {

// 127.0.0.0/8 and ::1 (with or without brackets), and "localhost" itself when every address it
// resolves to is one of those; never a name under ".localhost".
bool isLoopbackHost(const QString& host);
// https with a host, or http to a loopback host.
bool isSecureOrLoopback(const QUrl& url);

}  // namespace tarn::core
