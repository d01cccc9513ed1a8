#pragma once
// An HTTP client that carries a fixture account's bearer token to the stand-in server, for the
// tests that drive a REST group without the sign-in flow (the server refuses untokened calls).
#include "app/platform/http/http_client.h"
#include "tests/support/devserver_process.h"

#include <memory>

namespace tarn::test {

// Signs in anew and carries the new token from now on (a reset of the server ends every session).
inline void signInAgain(platform::HttpClient& client, DevServerProcess& server,
                        const QString& login = QStringLiteral("demo@example.com"),
                        const QString& password = QStringLiteral("demo")) {
  client.options()->headers.set(QStringLiteral("Authorization"),
                                QStringLiteral("Bearer ") + QString::fromUtf8(server.signIn(login, password)));
}

inline std::shared_ptr<platform::HttpClient> signedInHttpClient(
    DevServerProcess& server, const QString& login = QStringLiteral("demo@example.com"),
    const QString& password = QStringLiteral("demo")) {
  auto client = std::make_shared<platform::HttpClient>();
  signInAgain(*client, server, login, password);
  return client;
}

}  // namespace tarn::test
