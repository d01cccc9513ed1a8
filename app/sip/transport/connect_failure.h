#pragma once
// Why a SIP WebSocket could not be opened, where the socket says something a user can act on.

#include <QtCore/QString>

#include <optional>

namespace tarn::sip {

enum class ConnectFailure { nameNotFound, refused, certificateUntrusted };
// From the socket's error name (QAbstractSocket::SocketError, e.g. "HostNotFoundError").
std::optional<ConnectFailure> connectFailureOf(const QString& socketError);

}  // namespace tarn::sip
