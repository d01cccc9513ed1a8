#pragma once
// Where credentials may travel: over https, or over plain http only to this computer.

#include <QtCore/QString>
#include <QtCore/QUrl>

namespace tarn::core {

// "localhost" (and names under ".localhost"), 127.0.0.0/8 and ::1, with or without brackets.
bool isLoopbackHost(const QString& host);
// https with a host, or http to a loopback host.
bool isSecureOrLoopback(const QUrl& url);

}  // namespace tarn::core
