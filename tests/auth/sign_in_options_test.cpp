// The records read before sign-in: the password reset reply, the single sign-on providers, the
// remembered servers and the managed configuration, each from good and bad values.
#include "app/auth/sign_in_options.h"
#include "app/auth/password_reset.h"
#include "app/core/accounts/key_store.h"
#include "app/core/accounts/secure_store.h"
#include "app/platform/channels/channels.h"
#include "tests/support/qt_test_support.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

#include <QCoro/QCoroTimer>

#include <gtest/gtest.h>

using namespace tarn::auth;
using tarn::test::runTask;

namespace {

QJsonObject json(const char* text) { return QJsonDocument::fromJson(QByteArray(text)).object(); }

}  // namespace

TEST(PasswordResetReply, DefaultsUntilAskedThenTheServersFields) {
  EXPECT_EQ(PasswordResetReply{}, (PasswordResetReply{true, false, 8, 1800}));
  struct Case {
    const char* reply;
    PasswordResetReply expected;
  } cases[] = {
      {R"({"mail_configured": true, "sso_required": false})", {true, false, 8, 1800}},
      {R"({"mail_configured": true, "code_length": 6, "expires_in_secs": 600})", {true, false, 6, 600}},
      {R"({})", {false, false, 8, 1800}},  // mail is configured only when the server says so
      {R"({"mail_configured": false})", {false, false, 8, 1800}},
      {R"({"mail_configured": "true", "sso_required": 1})", {false, false, 8, 1800}},  // only true counts
      {R"({"mail_configured": true, "sso_required": true})", {true, true, 8, 1800}},
      {R"({"mail_configured": true, "code_length": 0})", {true, false, 0, 1800}},
      {R"({"mail_configured": true, "code_length": "6", "expires_in_secs": null})", {true, false, 8, 1800}},
      {R"({"mail_configured": true, "code_length": 6.5, "expires_in_secs": -5})", {true, false, 8, 0}},
      {R"({"mail_configured": true, "code_length": 1000, "expires_in_secs": 1e12})", {true, false, 32, 86400}},
  };
  for (const Case& c : cases) EXPECT_EQ(PasswordResetReply::fromJson(json(c.reply)), c.expected) << c.reply;
}

TEST(SsoProviders, OnlyWellFormedProvidersAndATrueRequirementCount) {
  struct Case {
    const char* reply;
    QList<SsoProvider> providers;
    bool required;
  } cases[] = {
      {R"({"providers": [{"id": "a", "name": "Alpha", "kind": "oidc"}], "sso_required": true})",
       {{"a", "Alpha"}},
       true},
      {R"({"providers": [{"id": "a", "name": "Alpha"}, {"id": 2, "name": "B", "kind": "x"},
                         {"id": "c", "name": "C", "kind": "saml"}, "junk"], "sso_required": "yes"})",
       {{"c", "C"}},
       false},
      {R"({"sso_required": true})", {}, true},
      {R"({"providers": {"id": "a"}})", {}, false},
  };
  for (const Case& c : cases) {
    const SsoProviders read = SsoProviders::fromJson(json(c.reply));
    EXPECT_EQ(read.providers, c.providers) << c.reply;
    EXPECT_EQ(read.ssoRequired, c.required) << c.reply;
  }
}

TEST(RememberServer, NewestFirstOneCopyAtMostEight) {
  const QStringList two{"https://a.example.com", "https://b.example.com"};
  struct Case {
    const char* name;
    QStringList before;
    QString address;
    QStringList after;
  } cases[] = {
      {"a bare host gets https", {}, "pbx.example.com/", {"https://pbx.example.com"}},
      {"another case moves to the front once",
       two,
       "HTTPS://B.example.com",
       {"HTTPS://B.example.com", "https://a.example.com"}},
      {"the same address keeps the list", two, "https://a.example.com", two},
      {"another scheme changes nothing", two, "ftp://c.example.com", two},
      {"an empty address changes nothing", two, "  ", two},
      {"clear text only to this computer", two, "http://c.example.com", two},
      {"http to loopback", {}, "http://127.0.0.1:8080//", {"http://127.0.0.1:8080"}},
  };
  for (const Case& c : cases) EXPECT_EQ(rememberServer(c.before, c.address), c.after) << c.name;
  QStringList eight;
  for (int i = 0; i < 8; ++i) eight.append(QStringLiteral("https://s%1.example.com").arg(i));
  const QStringList nine = rememberServer(eight, "https://new.example.com");
  ASSERT_EQ(nine.size(), 8);
  EXPECT_EQ(nine.first(), "https://new.example.com");
  EXPECT_EQ(nine.last(), "https://s6.example.com");  // the oldest went
}

TEST(KnownServers, ThisBuildRemembersNoneBetweenRuns) {
  // Whatever the store holds, a run starts with an empty list, and what a run remembers is
  // not there for the next one.
  tarn::core::SecureStore store{std::make_shared<tarn::core::MemoryKeyStore>()};
  runTask(store.write(QStringLiteral("velk.known_servers"), QStringLiteral("[\"https://old.example.com\"]")));
  EXPECT_TRUE(runTask(loadRecentServers(&store)).isEmpty());
  EXPECT_TRUE(runTask(loadRecentServers(nullptr)).isEmpty());
  {
    KnownServers known;
    known.setStore(&store);
    runTask(known.load());
    EXPECT_TRUE(known.servers().isEmpty());
    known.remember("pbx.example.com");
    EXPECT_EQ(known.servers(), QStringList{"https://pbx.example.com"});
  }
  KnownServers next;
  next.setStore(&store);
  runTask(next.load());
  EXPECT_TRUE(next.servers().isEmpty());
  EXPECT_TRUE(runTask(loadRecentServers(&store)).isEmpty());
}

TEST(KnownServers, WhatIsRememberedWhileLoadingStaysInFront) {
  KnownServers known;
  known.setSource([]() -> QCoro::Task<QStringList> {
    co_await QCoro::sleepFor(std::chrono::milliseconds(20));
    co_return QStringList{"https://old.example.com", "https://mine.example.com"};
  });
  auto loading = known.load();
  known.remember("mine.example.com");
  EXPECT_EQ(known.servers(), QStringList{"https://mine.example.com"});
  runTask(std::move(loading));
  EXPECT_EQ(known.servers(), (QStringList{"https://mine.example.com", "https://old.example.com"}));
  // A source that fails leaves the list as it was.
  KnownServers failing;
  failing.setSource([]() -> QCoro::Task<QStringList> {
    throw std::runtime_error("no list");
    co_return QStringList{};
  });
  failing.remember("a.example.com");
  runTask(failing.load());
  EXPECT_EQ(failing.servers(), QStringList{"https://a.example.com"});
}

TEST(ManagedConfig, DecodedFromTheChannelsValues) {
  struct Case {
    const char* name;
    QVariantMap values;
    ManagedConfig expected;
  } cases[] = {
      {"empty", {}, {}},
      {"a server is locked unless it says otherwise",
       {{"server_url", "pbx.example.com"}},
       {QStringLiteral("https://pbx.example.com"), true, {}, {}, false, false}},
      {"unlocked server",
       {{"server_url", "pbx.example.com"}, {"server_locked", false}},
       {QStringLiteral("https://pbx.example.com"), false, {}, {}, false, false}},
      {"no lock without a server", {{"server_url", "ftp://x"}, {"server_locked", true}}, {}},
      {"a login e-mail",
       {{"login_email", " a@example.com "}, {"email_domain", "example.com"}},
       {{}, false, QStringLiteral("a@example.com"), QStringLiteral("example.com"), false, false}},
      {"placeholders are no address", {{"login_email", "{{user}}@example.com"}}, {}},
      {"a variable is no address", {{"login_email", "$USER@example.com"}}, {}},
      {"no @ is no address", {{"login_email", "someone"}}, {}},
      {"flags", {{"disable_device_contacts", true}, {"require_passkey", true}}, {{}, false, {}, {}, true, true}},
      {"flags of the wrong kind", {{"disable_device_contacts", "true"}, {"require_passkey", 1}}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(ManagedConfig::fromMap(c.values), c.expected) << c.name;
}

TEST(ManagedConfig, NothingIsManagedOnThisHostAndAHandlerIsRead) {
  auto& hub = tarn::platform::ChannelHub::instance();
  const QString channel = QString::fromLatin1(kManagedConfigChannel);
  hub.setMethodHandler(channel, {});
  EXPECT_EQ(runTask(readManagedConfig()), ManagedConfig{});
  hub.setMethodHandler(channel, [](const QString& method, const QVariant&) -> QCoro::Task<QVariant> {
    if (method != u"read") throw tarn::platform::ChannelError(QStringLiteral("notImplemented"), {});
    co_return QVariantMap{{"login_email", "a@example.com"}};
  });
  EXPECT_EQ(runTask(readManagedConfig()).loginEmail, QStringLiteral("a@example.com"));
  hub.setMethodHandler(channel, [](const QString&, const QVariant&) -> QCoro::Task<QVariant> {
    throw tarn::platform::ChannelError(QStringLiteral("error"), QStringLiteral("broken"));
    co_return QVariant();
  });
  EXPECT_EQ(runTask(readManagedConfig()), ManagedConfig{});
  hub.setMethodHandler(channel, {});
}
