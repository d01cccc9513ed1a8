// The update check holder: a run at creation, at every sign-in and on return to the front,
// shared runs, offers from the profile's versions and a store build's release, the snooze and
// what the check remembers.
#include "app/core/accounts/update_check.h"
#include "tests/types/state/signed_in_session.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

using namespace tarn;
using namespace tarn::core;
using test::runTask;
using test::waitUntil;

namespace {

TEST(UpdateCheck, OffersFollowTheServersVersionsAtEachSignIn) {
  test::SignedInSession session{{appVersionProvider.overrideWithValue(QStringLiteral("2.3.0"))}};
  auto& c = *session.container;
  platform::Subscription watch = c.listen(updateCheckProvider, [](const UpdateCheckState&) {});
  // Signed out: no versions, no offer.
  EXPECT_EQ(runTask(c.readNotifier(updateCheckProvider).run()), UpdateCheckOutcome::notStoreBuild);
  EXPECT_FALSE(c.read(updateCheckProvider).offer);

  session.setProfile(QJsonObject{{"app_min_version", "2.5.0"}, {"app_recommended_version", "2.4"}});
  session.signIn();
  ASSERT_TRUE(waitUntil([&] { return c.read(updateCheckProvider).offer.has_value(); }));
  EXPECT_TRUE(c.read(updateCheckProvider).hasMandatoryOffer());
  EXPECT_EQ(c.read(updateCheckProvider).offer->version, QStringLiteral("2.5.0"));
  EXPECT_FALSE(c.read(updateCheckProvider).checking);

  // Only a recommendation: an optional offer; equal versions: none.
  session.setProfile(QJsonObject{{"app_recommended_version", "2.4"}});
  EXPECT_EQ(runTask(c.readNotifier(updateCheckProvider).run(false, true)), UpdateCheckOutcome::available);
  EXPECT_FALSE(c.read(updateCheckProvider).hasMandatoryOffer());
  session.setProfile(QJsonObject{{"app_min_version", "2.3"}});
  EXPECT_EQ(runTask(c.readNotifier(updateCheckProvider).run(false, true)), UpdateCheckOutcome::notStoreBuild);
  EXPECT_FALSE(c.read(updateCheckProvider).offer);

  // Two runs asked while one runs share it; a forced one runs again after it.
  const int before = session.server.state().value("auth.me_count").toInt();
  auto& check = c.readNotifier(updateCheckProvider);
  int done = 0;
  platform::detach([](AppUpdateCheck& u, int& d) -> QCoro::Task<void> {
    co_await u.run();
    ++d;
  }(check, done));
  platform::detach([](AppUpdateCheck& u, int& d) -> QCoro::Task<void> {
    co_await u.run();
    ++d;
  }(check, done));
  platform::detach([](AppUpdateCheck& u, int& d) -> QCoro::Task<void> {
    co_await u.run(false, true);
    ++d;
  }(check, done));
  ASSERT_TRUE(waitUntil([&] { return done == 3; }));
  EXPECT_EQ(session.server.state().value("auth.me_count").toInt(), before + 2);
}

UpdateState storedState(test::SignedInSession& session) {
  return updateStateFromText(runTask(session.store.read(QString::fromLatin1(kUpdateStateKey))));
}

TEST(UpdateCheck, LaterHidesAnOptionalOfferForThreeDaysButNeverAMandatoryOne) {
  test::SignedInSession session{{appVersionProvider.overrideWithValue(QStringLiteral("2.3.0"))}};
  auto& c = *session.container;
  platform::Subscription watch = c.listen(updateCheckProvider, [](const UpdateCheckState&) {});
  auto& check = c.readNotifier(updateCheckProvider);
  session.setProfile(QJsonObject{{"app_recommended_version", "2.4.0"}});
  session.signIn();
  ASSERT_EQ(runTask(check.run(false, true)), UpdateCheckOutcome::available);

  const QDateTime snoozedAt = session.clock.now();
  runTask(check.snooze());
  EXPECT_FALSE(c.read(updateCheckProvider).offer);
  const UpdateState remembered = storedState(session);
  ASSERT_TRUE(remembered.snooze);
  EXPECT_EQ(remembered.snooze->key, QStringLiteral("2.4.0"));
  EXPECT_EQ(remembered.snooze->until, snoozedAt.addDays(3));

  // Later checks keep it hidden until the snooze ends; a newer version is offered at once.
  session.clock.advance(platform::Millis(qint64(3 * 24 * 3600 - 1) * 1000));
  EXPECT_EQ(runTask(check.run(false, true)), UpdateCheckOutcome::notStoreBuild);
  EXPECT_FALSE(c.read(updateCheckProvider).offer);
  session.setProfile(QJsonObject{{"app_recommended_version", "2.4.1"}});
  EXPECT_EQ(runTask(check.run(false, true)), UpdateCheckOutcome::available);
  session.setProfile(QJsonObject{{"app_recommended_version", "2.4.0"}});
  EXPECT_EQ(runTask(check.run(false, true)), UpdateCheckOutcome::notStoreBuild);
  session.clock.advance(platform::Millis(1000));
  EXPECT_EQ(runTask(check.run(false, true)), UpdateCheckOutcome::available);

  // A required version: "later" changes nothing and a snooze of that version does not hide it.
  session.setProfile(QJsonObject{{"app_min_version", "2.5.0"}});
  ASSERT_EQ(runTask(check.run(false, true)), UpdateCheckOutcome::available);
  runTask(check.snooze());
  EXPECT_TRUE(c.read(updateCheckProvider).hasMandatoryOffer());
  UpdateState forced = storedState(session);
  forced.snooze = UpdateSnooze{QStringLiteral("2.5.0"), session.clock.now().addDays(1)};
  runTask(session.store.write(QString::fromLatin1(kUpdateStateKey), updateStateText(forced)));
  EXPECT_EQ(runTask(check.run(false, true)), UpdateCheckOutcome::available);
  EXPECT_TRUE(c.read(updateCheckProvider).hasMandatoryOffer());
}

TEST(UpdateCheck, AStoreBuildAsksTheStoreWhenDueAndKeepsWhatItLearnt) {
  int asked = 0;
  bool storeDown = false;
  const StoreLookup lookup = [&]() -> QCoro::Task<std::optional<StoreRelease>> {
    ++asked;
    if (storeDown) throw std::runtime_error("store unreachable");
    co_return StoreRelease{QStringLiteral("2.4"), QStringLiteral("Faster calls"),
                           QUrl(QStringLiteral("https://store.example/app"))};
  };
  test::SignedInSession session{{appVersionProvider.overrideWithValue(QStringLiteral("2.3.0")),
                                 installSourceProvider.overrideWithValue(InstallSource::store),
                                 storeLookupProvider.overrideWithValue(lookup)}};
  auto& c = *session.container;
  platform::Subscription watch = c.listen(updateCheckProvider, [](const UpdateCheckState&) {});
  auto& check = c.readNotifier(updateCheckProvider);
  ASSERT_TRUE(waitUntil([&] { return asked == 1 && !c.read(updateCheckProvider).checking; }));
  session.setProfile(QJsonObject{{"app_recommended_version", "2.4.0"}});
  session.signIn();
  // The store's release and the server's recommendation tie: the store's offer, with its notes.
  ASSERT_TRUE(waitUntil([&] { return c.read(updateCheckProvider).offer.has_value(); }));
  EXPECT_EQ(asked, 1);  // asked at creation; not due again at the sign-in
  const AppUpdate offer = *c.read(updateCheckProvider).offer;
  EXPECT_EQ(offer.version, QStringLiteral("2.4"));
  EXPECT_EQ(offer.notes, QStringLiteral("Faster calls"));
  EXPECT_EQ(check.updateLink(), QUrl(QStringLiteral("https://store.example/app")));
  ASSERT_TRUE(storedState(session).release);
  EXPECT_EQ(storedState(session).lastCheck, session.clock.now());

  EXPECT_EQ(runTask(check.run(false, true)), UpdateCheckOutcome::available);
  EXPECT_EQ(asked, 2);  // forced
  session.clock.advance(platform::Millis(qint64(12 * 3600 - 1) * 1000));
  EXPECT_EQ(runTask(check.run(true)), UpdateCheckOutcome::available);
  EXPECT_EQ(asked, 2);
  session.clock.advance(platform::Millis(1000));
  EXPECT_EQ(runTask(check.run(true)), UpdateCheckOutcome::available);
  EXPECT_EQ(asked, 3);

  // The store cannot be asked: failed, but the offer still comes from the stored release.
  storeDown = true;
  session.setProfile(QJsonObject{});
  EXPECT_EQ(runTask(check.run(false, true)), UpdateCheckOutcome::available);
  EXPECT_EQ(c.read(updateCheckProvider).offer->version, QStringLiteral("2.4"));
  UpdateState old = storedState(session);
  old.release.reset();
  runTask(session.store.write(QString::fromLatin1(kUpdateStateKey), updateStateText(old)));
  EXPECT_EQ(runTask(check.run(false, true)), UpdateCheckOutcome::failed);
  EXPECT_FALSE(c.read(updateCheckProvider).checking);
}

TEST(UpdateCheck, ReturningToTheFrontChecksUnlessARunStartedUnderThirtySecondsBefore) {
  test::SignedInSession session{{appVersionProvider.overrideWithValue(QStringLiteral("2.3.0"))}};
  auto& c = *session.container;
  platform::Subscription watch = c.listen(updateCheckProvider, [](const UpdateCheckState&) {});
  auto& check = c.readNotifier(updateCheckProvider);
  session.signIn();
  ASSERT_EQ(runTask(check.run(false, true)), UpdateCheckOutcome::notStoreBuild);
  // A run marks the state as checking as soon as it starts.
  session.clock.advance(platform::Millis(29000));
  check.foregrounded();
  EXPECT_FALSE(c.read(updateCheckProvider).checking);
  session.clock.advance(platform::Millis(2000));
  check.foregrounded();
  EXPECT_TRUE(c.read(updateCheckProvider).checking);
  ASSERT_TRUE(waitUntil([&] { return !c.read(updateCheckProvider).checking; }));
  check.foregrounded();
  EXPECT_FALSE(c.read(updateCheckProvider).checking);
}

TEST(UpdateCheck, SwitchedOffItNeverAsksNorOffers) {
  test::SignedInSession session{{appVersionProvider.overrideWithValue(QStringLiteral("2.3.0")),
                                 updateChecksEnabledProvider.overrideWithValue(false)}};
  auto& c = *session.container;
  platform::Subscription watch = c.listen(updateCheckProvider, [](const UpdateCheckState&) {});
  auto& check = c.readNotifier(updateCheckProvider);
  session.setProfile(QJsonObject{{"app_min_version", "9.0.0"}});
  session.signIn();
  test::spin();
  const int before = session.server.state().value("auth.me_count").toInt();
  EXPECT_EQ(runTask(check.run(false, true)), UpdateCheckOutcome::notStoreBuild);
  session.clock.advance(platform::Millis(60000));
  check.foregrounded();
  EXPECT_FALSE(c.read(updateCheckProvider).checking);
  test::spin();
  EXPECT_EQ(c.read(updateCheckProvider), UpdateCheckState{});
  EXPECT_EQ(session.server.state().value("auth.me_count").toInt(), before);
  EXPECT_FALSE(storedState(session).lastCheck);
}

TEST(UpdateState, StoredFormAndDamagedValues) {
  UpdateState state;
  state.lastCheck = QDateTime::fromString(QStringLiteral("2026-03-01T10:00:00.250Z"), Qt::ISODateWithMs);
  state.release =
      StoreRelease{QStringLiteral("2.4"), QStringLiteral("Notes"), QUrl(QStringLiteral("https://s.example/a"))};
  state.snooze = UpdateSnooze{QStringLiteral("play"),
                              QDateTime::fromString(QStringLiteral("2026-03-04T10:00:00Z"), Qt::ISODateWithMs)};
  state.play = true;
  EXPECT_EQ(updateStateFromText(updateStateText(state)), state);
  EXPECT_EQ(updateStateText(UpdateState{}), QStringLiteral("{\"play\":false}"));
  for (const char* damaged : {"", "not json", "[1,2]", "{\"snooze_key\":\"2.4\",\"snooze_until\":\"tomorrow\"}",
                              "{\"last_check\":42,\"release\":\"x\",\"play\":\"yes\"}"}) {
    SCOPED_TRACE(damaged);
    EXPECT_EQ(updateStateFromText(QString::fromUtf8(damaged)), UpdateState{});
  }
  EXPECT_EQ(updateStateFromText(std::nullopt), UpdateState{});
}

TEST(StoreLookup, TheReleaseFromTheLookupReply) {
  const auto reply = [](QJsonArray results) { return QJsonObject{{"results", results}}; };
  const QJsonObject app{{"kind", "mac-software"},
                        {"version", "2.4"},
                        {"releaseNotes", "  Faster calls \n"},
                        {"trackViewUrl", "https://store.example/app"}};
  const std::optional<StoreRelease> release =
      storeReleaseFromLookup(reply({QJsonObject{{"kind", "software"}, {"version", "9"}}, app}));
  ASSERT_TRUE(release);
  EXPECT_EQ(release->version, QStringLiteral("2.4"));
  EXPECT_EQ(release->notes, QStringLiteral("Faster calls"));
  EXPECT_EQ(release->url, QUrl(QStringLiteral("https://store.example/app")));

  QJsonObject blank = app;
  blank.insert("releaseNotes", "   ");
  blank.insert("trackViewUrl", 7);
  EXPECT_EQ(storeReleaseFromLookup(reply({blank})), (StoreRelease{QStringLiteral("2.4"), std::nullopt, std::nullopt}));
  QJsonObject noVersion = app;
  noVersion.insert("version", "");
  EXPECT_FALSE(storeReleaseFromLookup(reply({noVersion, app})));  // the first mac app decides
  noVersion.insert("version", 24);
  EXPECT_FALSE(storeReleaseFromLookup(reply({noVersion})));
  EXPECT_FALSE(storeReleaseFromLookup(QJsonObject{}));
}

TEST(StoreLookup, CountryCodes) {
  const std::pair<const char*, const char*> cases[] = {{"DE", "de"}, {"us", "us"},  {"BU", "mm"}, {"DD", "de"},
                                                       {"FX", "fr"}, {"TP", "tl"},  {"YD", "ye"}, {"ZR", "cd"},
                                                       {"", "us"},   {"USA", "us"}, {"419", "us"}};
  for (const auto& [code, country] : cases)
    EXPECT_EQ(storeCountry(QString::fromLatin1(code)), QLatin1String(country)) << code;
}

TEST(StoreLookup, InstallSourceByTheReceiptInThePackage) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString contents = dir.path() + QStringLiteral("/TarnPhone.app/Contents");
  ASSERT_TRUE(QDir().mkpath(contents + QStringLiteral("/MacOS")));
  const QString exe = contents + QStringLiteral("/MacOS/TarnPhone");
  EXPECT_EQ(installSourceOf(exe), InstallSource::other);
  EXPECT_EQ(installSourceOf(QStringLiteral("TarnPhone")), InstallSource::other);
  EXPECT_EQ(installSourceOf(QString()), InstallSource::other);
  ASSERT_TRUE(QDir().mkpath(contents + QStringLiteral("/_MASReceipt")));
  const auto touch = [](const QString& path) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  };
  touch(contents + QStringLiteral("/_MASReceipt/receipt"));
  EXPECT_EQ(installSourceOf(exe), InstallSource::store);
  touch(contents + QStringLiteral("/_MASReceipt/sandboxReceipt"));
  EXPECT_EQ(installSourceOf(exe), InstallSource::testFlight);
}

TEST(UpdateLink, OnlyAnHttpsPageIsOpened) {
  const std::pair<const char*, bool> cases[] = {{"https://velk.example/download", true},
                                                {"HTTPS://velk.example/download", true},
                                                {"http://velk.example/download", false},
                                                {"javascript:alert(1)", false},
                                                {"file:///etc/passwd", false},
                                                {"macappstore://itunes.apple.com/app", false},
                                                {"https:///nohost", false},
                                                {"", false}};
  for (const auto& [text, opens] : cases) {
    AppUpdate offer;
    if (*text) offer.url = QUrl(QString::fromLatin1(text));
    EXPECT_EQ(updateLinkToOpen(offer).has_value(), opens) << text;
  }
}

}  // namespace
