#pragma once
// A private LAN for the discovery tests: the test process moves into its own user and network
// namespaces before anything else starts (each test case runs in a process of its own), then
// builds a veth pair: v0 holds the machine's own address 192.168.77.10/24, v1 the addresses of
// the phones the test puts up. The host's network is never touched. Where the machine allows
// no namespaces, lanUnavailable() says why and the tests skip.

#include <QtCore/QString>
#include <QtCore/QStringList>

namespace tarn::test {

inline const QString kLanPrefix = QStringLiteral("192.168.77");
inline const QString kOwnAddress = QStringLiteral("192.168.77.10");

// Empty when the private LAN is up.
QString lanUnavailable();
// Runs `ip` with the arguments inside the namespace; false when it fails.
bool ip(const QStringList& args);
// Puts `address` on v1 (a phone's own address).
bool addPhoneAddress(const QString& address);

}  // namespace tarn::test
