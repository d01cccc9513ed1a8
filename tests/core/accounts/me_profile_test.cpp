// The profile record (strict reader, writer with every key) and the version rules with the
// update decision.
#include "app/core/accounts/me_profile.h"
#include "app/core/accounts/app_update.h"
#include "app/core/records/cursor_page.h"

#include <QtCore/QJsonDocument>

#include <gtest/gtest.h>

using namespace tarn::core;

namespace {

QJsonObject json(const char* text) { return QJsonDocument::fromJson(text).object(); }

const char* kFull = R"({"permissions":[{"key":"users:read","reach":"departments","department_ids":["d1"]}],
  "scope":"user","subject":"demo@example.com","user_id":"u1","api_key_id":"k1","app_min_version":"2.0",
  "app_recommended_version":"2.4.0","copilot_available":true,"display_name":"Demo","email":"d@example.com",
  "msp_partner":false,"own_recordings":true,"region":{"language":"en","country":"GB"},"second_factor":true,
  "system_roles":["support"],"tenant_id":"t1","voice_note_transcripts":false})";

TEST(MeProfile, ReadsEveryKey) {
  const MeProfile p = MeProfile::fromJson(json(kFull));
  EXPECT_EQ(p.userId, QStringLiteral("u1"));
  ASSERT_EQ(p.permissions.size(), 1);
  EXPECT_EQ(p.permissions[0].departmentIds, QList<QString>{"d1"});
  EXPECT_EQ(p.appRecommendedVersion, QStringLiteral("2.4.0"));
  EXPECT_EQ(p.copilotAvailable, true);
  ASSERT_TRUE(p.region);
  EXPECT_EQ(p.region->language, QStringLiteral("en"));
  EXPECT_FALSE(p.region->currency);
  EXPECT_EQ(p.systemRoles, QList<QString>{"support"});
  // Written back, it reads the same.
  EXPECT_EQ(MeProfile::fromJson(p.toJson()), p);
}

TEST(MeProfile, RejectsMissingOrMistypedKeys) {
  const char* bad[] = {
      R"({"permissions":[],"subject":"s","user_id":"u"})",                            // no scope
      R"({"scope":"user","subject":"s","user_id":"u"})",                              // no permissions
      R"({"permissions":[],"scope":"user","subject":"s"})",                           // no user id
      R"({"permissions":{},"scope":"user","subject":"s","user_id":"u"})",             // not a list
      R"({"permissions":[{"key":"a"}],"scope":"user","subject":"s","user_id":"u"})",  // grant without reach
      R"({"permissions":[],"scope":"user","subject":"s","user_id":"u","copilot_available":"yes"})",
      R"({"permissions":[],"scope":"user","subject":"s","user_id":"u","region":{"country":"GB"}})",
      R"({"permissions":[],"scope":7,"subject":"s","user_id":"u"})",
  };
  for (const char* text : bad) EXPECT_THROW(MeProfile::fromJson(json(text)), DecodeError) << text;
  // Without the optional keys (region among them) it is accepted.
  EXPECT_NO_THROW(MeProfile::fromJson(json(R"({"permissions":[],"scope":"user","subject":"s","user_id":"u"})")));
}

TEST(MeProfile, WritesAllKeysAbsentOnesAsNull) {
  const MeProfile p = MeProfile::fromJson(
      json(R"({"permissions":[{"key":"a","reach":"company"}],"scope":"user","subject":"s","user_id":"u"})"));
  const QJsonObject o = p.toJson();
  EXPECT_EQ(o.keys(), (QStringList{"api_key_id", "app_min_version", "app_recommended_version", "copilot_available",
                                   "display_name", "email", "msp_partner", "own_recordings", "permissions", "region",
                                   "scope", "second_factor", "subject", "system_roles", "tenant_id", "user_id",
                                   "voice_note_transcripts"}));
  EXPECT_TRUE(o.value("region").isNull());
  EXPECT_EQ(o.value("permissions").toArray()[0].toObject().keys(), (QStringList{"department_ids", "key", "reach"}));
  EXPECT_TRUE(o.value("permissions").toArray()[0].toObject().value("department_ids").isNull());
}

TEST(Versions, ParseAndCompare) {
  struct Case {
    const char* text;
    QList<int> parts;  // empty: none
  } cases[] = {
      {"v1.2.3-beta", {1, 2, 3}},
      {"V2.4.0+build7", {2, 4, 0}},
      {" 3.1 ", {3, 1}},
      {"7", {7}},
      {"1.2 rc", {1, 2}},
      {"1..2", {}},
      {"2.x", {}},
      {"", {}},
      {"v", {}},
      {"-1.2", {}},
      {"1.-2", {}},
      {"vv1", {}},
  };
  for (const Case& c : cases) {
    const auto parsed = parseVersion(QString::fromUtf8(c.text));
    if (c.parts.isEmpty())
      EXPECT_FALSE(parsed) << c.text;
    else
      EXPECT_EQ(parsed, c.parts) << c.text;
  }
  EXPECT_FALSE(parseVersion(std::nullopt));
  EXPECT_EQ(compareVersions({1, 2}, {1, 2, 0}), 0);
  EXPECT_EQ(compareVersions({1, 2}, {1, 10}), -1);
  EXPECT_EQ(compareVersions({2}, {1, 99}), 1);
  EXPECT_TRUE(isNewerVersion(QStringLiteral("2.4"), QStringLiteral("2.3.9")));
  EXPECT_FALSE(isNewerVersion(QStringLiteral("2.3"), QStringLiteral("2.3.0")));
  EXPECT_FALSE(isNewerVersion(QStringLiteral("2.x"), QStringLiteral("1.0")));
  EXPECT_FALSE(isNewerVersion(QStringLiteral("9.0"), QStringLiteral("garbage")));
}

TEST(DecideUpdate, OffersAndTheirMandate) {
  const QDateTime now = QDateTime::fromString(QStringLiteral("2025-03-01T12:00:00Z"), Qt::ISODate);
  const QUrl storeUrl(QStringLiteral("https://store.example.com/app"));
  const StoreRelease release{QStringLiteral("2.4"), QStringLiteral("Fixes"), storeUrl};
  const UpdateSnooze snooze24{QStringLiteral("2.4.0"), now.addDays(1)};
  const UpdateSnooze snooze25{QStringLiteral("2.5.0"), now.addDays(1)};
  struct Case {
    const char* name;
    ServerVersions server;
    std::optional<UpdateSnooze> snooze;
    InstallSource source;
    std::optional<StoreRelease> release;
    QDateTime at;
    std::optional<AppUpdate> expected;
  } cases[] = {
      {"minimum equal to installed", {QStringLiteral("2.3"), {}}, {}, InstallSource::other, {}, now, std::nullopt},
      {"recommended newer",
       {{}, QStringLiteral("2.4.0")},
       {},
       InstallSource::other,
       {},
       now,
       AppUpdate{false, QStringLiteral("2.4.0"), {}, {}, false}},
      {"store tie: the store release wins",
       {{}, QStringLiteral("2.4.0")},
       {},
       InstallSource::store,
       release,
       now,
       AppUpdate{false, QStringLiteral("2.4"), QStringLiteral("Fixes"), storeUrl, false}},
      {"not a store build: store release ignored", {}, {}, InstallSource::other, release, now, std::nullopt},
      {"mandatory despite a snooze",
       {QStringLiteral("2.5.0"), {}},
       snooze25,
       InstallSource::other,
       {},
       now,
       AppUpdate{true, QStringLiteral("2.5.0"), {}, {}, false}},
      {"snoozed optional offer", {{}, QStringLiteral("2.4.0")}, snooze24, InstallSource::other, {}, now, std::nullopt},
      {"snooze over",
       {{}, QStringLiteral("2.4.0")},
       snooze24,
       InstallSource::other,
       {},
       now.addDays(2),
       AppUpdate{false, QStringLiteral("2.4.0"), {}, {}, false}},
      {"highest of the three",
       {QStringLiteral("2.5"), QStringLiteral("2.6")},
       {},
       InstallSource::store,
       release,
       now,
       AppUpdate{true, QStringLiteral("2.6"), {}, storeUrl, false}},
      {"unparsable server versions",
       {QStringLiteral("x"), QStringLiteral("2.y")},
       {},
       InstallSource::other,
       {},
       now,
       std::nullopt},
  };
  for (const Case& c : cases) {
    const auto got = decideUpdate(QStringLiteral("2.3.0"), std::nullopt, c.at, std::nullopt, c.server, c.snooze,
                                  c.source, c.release);
    EXPECT_EQ(got, c.expected) << c.name;
  }
  // In-app information only counts for store builds and keeps "play" as the snooze key.
  const auto inApp = decideUpdate(QStringLiteral("2.3.0"), storeUrl, now, InAppUpdateInfo{true}, {}, std::nullopt,
                                  InstallSource::store, std::nullopt);
  EXPECT_EQ(inApp, (AppUpdate{false, {}, {}, storeUrl, true}));
  EXPECT_FALSE(decideUpdate(QStringLiteral("2.3.0"), storeUrl, now, InAppUpdateInfo{true}, {},
                            UpdateSnooze{QStringLiteral("play"), now.addSecs(60)}, InstallSource::store, std::nullopt));
  EXPECT_FALSE(decideUpdate(QStringLiteral("2.3.0"), storeUrl, now, InAppUpdateInfo{true}, {}, std::nullopt,
                            InstallSource::other, std::nullopt));
}

}  // namespace
