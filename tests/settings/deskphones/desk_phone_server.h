/*
 * The fixture signs in, sets the account's permissions in the server's state and only then builds
 * the service, so a test starts with the five grants given in SetUp. Calls leave through the API
 * client read from the container, and tests check them by filtering the server's request log. The
 * service and the claim contexts share one fake clock, so advancing it moves both.
 */
#pragma once
// The stand-in server signed in with the grants of a desk-phone administrator, and what the
// provisioning and claim panel tests ask of it.
#include "app/core/accounts/account_providers.h"
#include "app/platform/async/fake_clock.h"
#include "app/settings/deskphones/desk_phone_service.h"
#include "app/settings/deskphones/lan_phones_page.h"
#include "tests/support/signed_in_account.h"

#include <QtCore/QJsonArray>

#include <memory>

namespace tarn::settings {

class DeskPhoneServer : public tarn::test::SignedInServerTest {
 protected:
  void SetUp() override {
    SignedInServerTest::SetUp();
    grants({"devices:read", "devices:write", "extensions:read", "extensions:write", "users:read"});
    service = std::make_unique<DeskPhoneService>(container.read(tarn::core::apiClientProvider), clock);
  }
  // The permissions go out as one list under one key: after grants({"users:read"}) the
  // devices:write from SetUp no longer holds. An entry of the same key in `more` is overwritten.
  void grants(std::initializer_list<const char*> keys, QJsonObject more = {}) {
    QJsonArray permissions;
    for (const char* k : keys) permissions.append(QJsonObject{{"key", k}, {"reach", "company"}});
    more.insert("me.profile.u-demo", QJsonObject{{"permissions", permissions}});
    server.setState(more);
  }
  QJsonArray requestsTo(const QString& method, const QString& path) {
    QJsonArray out;
    for (const QJsonValue& v : server.requests())
      if (v.toObject().value("method").toString() == method && v.toObject().value("path").toString() == path)
        out.append(v);
    return out;
  }
  int countOf(const char* path, const char* method = "POST") { return requestsTo(method, QLatin1String(path)).size(); }
  static FoundPhone labelPhone(const char* mac = "805ec0a1b2c3") {
    FoundPhone p;
    p.mac = QString::fromLatin1(mac);
    p.addr = QStringLiteral("192.168.77.20");
    p.sources = {DiscoverySource::label};
    p.model = QStringLiteral("T46U");
    return p;
  }
  // With no new extension the intent names the existing e-204; with one, extensionId stays unset.
  static ProvisionIntent intentFor(FoundPhone phone, std::optional<NewExtension> ext) {
    ProvisionIntent i;
    i.phone = std::move(phone);
    i.vendor = tarn::types::PhoneVendor::yealink;
    i.name = QStringLiteral("Yealink T46U");
    if (!ext) i.extensionId = QStringLiteral("e-204");
    i.newExtension = std::move(ext);
    return i;
  }

  // A claim panel's context on this account and clock, without grants.
  DeskPhoneClaimState::Context claimContext() {
    DeskPhoneClaimState::Context ctx;
    ctx.service = std::make_shared<DeskPhoneService>(container.read(tarn::core::apiClientProvider), clock);
    ctx.api = container.read(tarn::core::apiClientProvider);
    // Timers and time come from the same object, so clock.advance() also makes the panel's timers
    // due.
    ctx.timers = &clock;
    ctx.clock = &clock;
    return ctx;
  }

  // Declared before `service`, which is built with it, so it is destroyed after it.
  tarn::platform::FakeClock clock{QDateTime::currentDateTimeUtc()};
  std::unique_ptr<DeskPhoneService> service;
};

}  // namespace tarn::settings
