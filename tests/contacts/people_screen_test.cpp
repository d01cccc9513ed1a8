// The people screen's state against the stand-in server, through the signed-in account's client
// chain: the directory of 20,000 colleagues walked by cursor, presence from the snapshot and from
// realtime frames applied in place (the model is watched by QAbstractItemModelTester and never
// resets), the notices for a truncated snapshot and a directory past its page limit, and the
// favourites: whole-list uploads, the stars kept on this computer and the first reconciliation,
// a failed star kept and retried over a newer server list, and the refusal of a star beyond
// the server's 200.
#include "app/contacts/people_screen_state.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/accounts/session_store.h"
#include "app/core/directory/colleague_directory.h"
#include "app/core/directory/colleague_presence.h"
#include "app/core/offline/net_providers.h"
#include "app/core/support/clock_providers.h"
#include "app/platform/async/fake_clock.h"
#include "app/platform/screens/app_lifecycle.h"
#include "tests/support/devserver_process.h"
#include "tests/support/qt_test_support.h"
#include "tests/support/signed_in_account.h"

#include <QtCore/QJsonArray>
#include <QtTest/QAbstractItemModelTester>
#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

using namespace tarn::contacts;
using namespace tarn::core;
using tarn::platform::ProviderContainer;
using tarn::test::runTask;
using tarn::test::waitUntil;

namespace {

QString generatedId(int i) { return QStringLiteral("g-%1").arg(i + 1, 5, 10, QLatin1Char('0')); }

class PeopleScreen : public tarn::test::SignedInServerTest {
 protected:
  void start() {
    state.setContainer(&container);
    tester = std::make_unique<QAbstractItemModelTester>(&state.rows(),
                                                        QAbstractItemModelTester::FailureReportingMode::Fatal);
    state.start();
    ASSERT_TRUE(waitUntil([&] { return !state.loading() && state.count() > 0; }, std::chrono::seconds(60)));
    ASSERT_TRUE(waitUntil([&] { return requestsTo("/api/v1/presence") >= 1; }));
    ASSERT_TRUE(waitUntil([&] { return favourites().loaded; }));
    ASSERT_TRUE(tarn::test::waitFor(QStringLiteral("the presence snapshot"),
                                    [&] { return presence().state().presence.size() > 0; }));
  }
  int requestsTo(const QString& path, const QString& method = QStringLiteral("GET")) {
    int n = 0;
    for (const QJsonValue& v : server.requests())
      n += v.toObject().value("path").toString() == path && v.toObject().value("method").toString() == method;
    return n;
  }
  QStringList ifMatchOfPuts() {
    QStringList out;
    for (const QJsonValue& v : server.requests())
      if (v.toObject().value("path").toString() == "/api/v1/me/favourites" &&
          v.toObject().value("method").toString() == "PUT")
        out.append(v.toObject().value("headers").toObject().value("if-match").toString());
    return out;
  }
  QStringList serverColleagues() {
    QStringList ids;
    for (const QJsonValue& v : server.state().value("favourites.items.u-demo").toArray())
      ids.append(v["id"].toString());
    return ids;
  }
  FavouritesState favourites() { return container.read(favouritesProvider); }
  DirectoryPresenceNotifier& presence() { return container.readNotifier(directoryPresenceProvider); }
  const PersonRow* row(const QString& id) {
    const int i = state.rows().indexOf(id);
    return i < 0 ? nullptr : &state.rows().at(i);
  }

  PeopleScreenState state;
  std::unique_ptr<QAbstractItemModelTester> tester;
};

TEST_F(PeopleScreen, TwentyThousandColleaguesWithLivePresenceUpdatedInPlace) {
  server.setState({{"directory.generated", 20000}});
  start();
  int withExtension = 0;
  for (int i = 0; i < 20000; ++i) withExtension += i % 7 != 6;
  EXPECT_EQ(state.count(), withExtension);
  EXPECT_EQ(requestsTo("/api/v1/directory/people"), 100);
  EXPECT_FALSE(state.directoryIncomplete());
  EXPECT_FALSE(state.presenceTruncated());
  EXPECT_TRUE(state.liveOff());  // no stream has confirmed its subscription
  // In the stand-in snapshot g-00002 is away, g-00013 available, g-00001 available on a call.
  ASSERT_NE(row(generatedId(1)), nullptr);
  EXPECT_EQ(row(generatedId(1))->presence, "away");
  EXPECT_EQ(row(generatedId(12))->group, "available");
  EXPECT_EQ(row(generatedId(0))->group, "busy");
  EXPECT_EQ(state.rows().at(0).group, "available");

  QSignalSpy resets(&state.rows(), &QAbstractItemModel::modelReset);
  QSignalSpy removed(&state.rows(), &QAbstractItemModel::rowsRemoved);
  QSignalSpy inserted(&state.rows(), &QAbstractItemModel::rowsInserted);
  QSignalSpy changed(&state.rows(), &QAbstractItemModel::dataChanged);
  QSignalSpy moved(&state.rows(), &QAbstractItemModel::rowsMoved);

  // A note within the same group changes that one row.
  presence().onFrame(QStringLiteral(
      R"({"op":"event","event":{"type":"presence.changed","data":{"user_id":"g-00002","status":"away","on_call":false,"note":"Dentist"}}})"));
  EXPECT_EQ(row(generatedId(1))->note, "Dentist");
  ASSERT_EQ(changed.size(), 1);
  EXPECT_EQ(changed[0][0].toModelIndex().row(), changed[0][1].toModelIndex().row());
  // Becoming available moves the row into the first group.
  presence().onFrame(QStringLiteral(
      R"({"op":"event","event":{"type":"presence.changed","data":{"user_id":"g-00002","status":"available","on_call":false}}})"));
  EXPECT_EQ(row(generatedId(1))->group, "available");
  EXPECT_EQ(moved.size(), 1);
  EXPECT_EQ(resets.size(), 0);
  EXPECT_EQ(removed.size(), 0);
  EXPECT_EQ(inserted.size(), 0);

  // The stream comes up: live, and one more snapshot, which does not undo the event.
  presence().onStreamUp();
  EXPECT_FALSE(state.liveOff());
  ASSERT_TRUE(waitUntil([&] { return requestsTo("/api/v1/presence") == 2; }));
  // The stream-up forgot the touched users: the snapshot's value comes back.
  EXPECT_TRUE(waitUntil([&] { return row(generatedId(1))->presence == "away"; }))
      << row(generatedId(1))->presence.toStdString();
  presence().onStreamDown();
  EXPECT_TRUE(state.liveOff());
  EXPECT_EQ(resets.size(), 0);
}

// The colleagues come back after a minute or more (a switch back to them, the app's return):
// read again; sooner, or while a book is shown, not.
TEST_F(PeopleScreen, TheColleaguesBackAfterAMinuteAreReadAgain) {
  tarn::platform::FakeClock clock;
  ProviderContainer timed{{accountServicesProvider.overrideWithValue(&services),
                           tarn::core::clockProvider.overrideWithValue(&clock),
                           tarn::core::timersProvider.overrideWithValue(&clock)}};
  PeopleScreenState people;
  people.setContainer(&timed);
  people.start();
  // The whole walk of the directory has ended (the first page shows long before the last one).
  const auto walking = [&] { return timed.read(colleagueDirectoryProvider).loading; };
  ASSERT_TRUE(waitUntil([&] { return !walking() && people.count() > 0; }, std::chrono::seconds(60)));
  const auto reads = [&] { return requestsTo("/api/v1/directory/people"); };
  auto& lifecycle = tarn::platform::AppLifecycleHub::instance();
  const auto comeBack = [&] {
    lifecycle.post(tarn::platform::AppLifecycle::hidden);
    lifecycle.post(tarn::platform::AppLifecycle::resumed);
  };
  // No read started: a started one marks the directory loading before its first request leaves.
  const auto noReadStarted = [&] {
    tarn::test::drainEvents();
    return !walking();
  };
  const int before = reads();

  clock.advance(tarn::platform::Millis(59999));
  people.setSegment(QStringLiteral("company"));
  people.setSegment(QStringLiteral("team"));
  comeBack();
  EXPECT_TRUE(noReadStarted());
  EXPECT_EQ(reads(), before);

  clock.advance(tarn::platform::Millis(1));
  people.setSegment(QStringLiteral("company"));
  comeBack();  // a book is shown: the colleagues wait
  EXPECT_TRUE(noReadStarted());
  EXPECT_EQ(reads(), before);
  people.setSegment(QStringLiteral("team"));
  ASSERT_TRUE(waitUntil([&] { return reads() > before; }));
  EXPECT_GT(people.count(), 0);
  ASSERT_TRUE(waitUntil([&] { return !walking(); }));

  const int again = reads();
  clock.advance(tarn::platform::Millis(60000));
  comeBack();
  ASSERT_TRUE(waitUntil([&] { return reads() > again; }));
  ASSERT_TRUE(waitUntil([&] { return !walking(); }));

  // The server back online reads the colleagues again once they are a minute old.
  const int online = reads();
  auto& backOnline = timed.readNotifier(tarn::core::backOnlineProvider);
  backOnline.setState(1);
  EXPECT_TRUE(noReadStarted());
  EXPECT_EQ(reads(), online);
  clock.advance(tarn::platform::Millis(60000));
  backOnline.setState(2);
  ASSERT_TRUE(waitUntil([&] { return reads() > online; }));
}

TEST_F(PeopleScreen, AnEventDuringASnapshotLoadWins) {
  start();
  server.addFault({{"path", "/api/v1/presence"}, {"mode", "delay"}, {"delay_ms", 400}, {"count", 1}});
  QCoro::Task<void> refreshing = presence().refreshPresence();
  presence().onFrame(QStringLiteral(
      R"({"op":"event","event":{"type":"presence.changed","data":{"user_id":"u-ines","status":"lunch"}}})"));
  runTask(std::move(refreshing));
  EXPECT_EQ(row("u-ines")->presence, "lunch");
}

// A failed directory load is tried twice more, 200 ms and then 400 ms later, unless the server
// refused it: a refusal is final at once.
TEST_F(PeopleScreen, AFailedDirectoryLoadIsTriedTwiceMoreUnlessRefused) {
  const struct {
    const char* name;
    const char* mode;
    int status, count;
    int reads;
    bool loads;
  } cases[] = {
      {"forbidden", "fail", 403, 1, 1, false},       {"conflict", "fail", 409, 1, 1, false},
      {"not found", "fail", 404, 1, 1, false},       {"a server fault every time", "fail", 500, 3, 3, false},
      {"one server fault", "fail", 503, 1, 2, true}, {"two gateway faults", "fail", 502, 2, 3, true},
  };
  const tarn::platform::Millis waits[] = {tarn::platform::Millis(200), tarn::platform::Millis(400)};
  const auto reads = [&] { return requestsTo("/api/v1/directory/people"); };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server.clearRequests();
    server.addFault(
        QJsonObject{{"path", "/api/v1/directory/people"}, {"mode", c.mode}, {"status", c.status}, {"count", c.count}});
    tarn::platform::FakeClock clock;
    ProviderContainer timed{{accountServicesProvider.overrideWithValue(&services),
                             tarn::core::clockProvider.overrideWithValue(&clock),
                             tarn::core::timersProvider.overrideWithValue(&clock)}};
    const tarn::platform::Subscription watching =
        timed.listen(colleagueDirectoryProvider, [](const ColleagueDirectoryState&) {});
    const auto retryArmed = [&](tarn::platform::Millis wait) { return clock.nextDue() && *clock.nextDue() <= wait; };
    for (int read = 1; read < c.reads; ++read) {
      const tarn::platform::Millis wait = waits[read - 1];
      ASSERT_TRUE(
          tarn::test::waitFor(QStringLiteral("retry %1 to be armed").arg(read), [&] { return retryArmed(wait); }));
      EXPECT_EQ(*clock.nextDue(), wait);
      clock.advance(wait - tarn::platform::Millis(1));
      tarn::test::drainEvents();
      EXPECT_EQ(reads(), read);
      clock.advance(tarn::platform::Millis(1));
      ASSERT_TRUE(tarn::test::waitFor(QStringLiteral("read %1").arg(read + 1), [&] { return reads() == read + 1; }));
    }
    ASSERT_TRUE(tarn::test::waitFor(QStringLiteral("the load's end"),
                                    [&] { return !timed.read(colleagueDirectoryProvider).loading; }));
    EXPECT_FALSE(retryArmed(waits[1]));
    EXPECT_EQ(reads(), c.reads);
    EXPECT_EQ(timed.read(colleagueDirectoryProvider).error.isEmpty(), c.loads);
    EXPECT_EQ(timed.read(colleagueDirectoryProvider).entries.isEmpty(), !c.loads);
  }
}

// Directory changes told while a load runs fold into one more load after it: three of them
// during a held first read give two reads in all, and the list keeps its rows meanwhile.
TEST_F(PeopleScreen, ChangesDuringALoadGiveOneMoreLoadAfterIt) {
  const auto reads = [&] { return requestsTo("/api/v1/directory/people"); };
  const auto directory = [&] { return container.read(colleagueDirectoryProvider); };
  // Watched, as the people screen watches it.
  const tarn::platform::Subscription watching =
      container.listen(colleagueDirectoryProvider, [](const ColleagueDirectoryState&) {});
  ASSERT_TRUE(waitUntil([&] { return !directory().loading && !directory().entries.isEmpty(); }));
  const QList<DirectoryEntry> shown = directory().entries;
  server.clearRequests();
  server.addFault(
      QJsonObject{{"path", "/api/v1/directory/people"}, {"mode", "delay"}, {"delay_ms", 1500}, {"count", 1}});
  auto& changes = container.readNotifier(directoryRefreshCounter);
  changes.bump();
  ASSERT_TRUE(waitUntil([&] { return reads() == 1; }));
  EXPECT_TRUE(directory().loading);
  changes.bump();
  changes.bump();
  changes.bump();
  tarn::test::drainEvents();
  EXPECT_EQ(reads(), 1);
  EXPECT_EQ(directory().entries, shown);
  ASSERT_TRUE(waitUntil([&] { return reads() == 2 && !directory().loading; }));
  tarn::test::drainEvents();
  EXPECT_EQ(reads(), 2);
  EXPECT_EQ(directory().entries, shown);
  EXPECT_TRUE(directory().error.isEmpty());
}

TEST_F(PeopleScreen, TruncatedSnapshotAndDirectoryPastItsPageLimitSaySo) {
  server.setState({{"directory.endless", true}, {"presence.truncated", true}});
  start();
  EXPECT_TRUE(state.directoryIncomplete());
  EXPECT_TRUE(state.presenceTruncated());
  EXPECT_EQ(requestsTo("/api/v1/directory/people"), 100);
}

TEST_F(PeopleScreen, PersonPageFollowsPresenceAndStar) {
  start();
  state.openPerson("u-ines");
  EXPECT_EQ(state.person().name, QString::fromUtf8("Inès Moreau"));
  EXPECT_EQ(state.person().mobile, "+33612345678");
  QSignalSpy personChanged(&state, &PeopleScreenState::personChanged);
  presence().onFrame(QStringLiteral(
      R"({"op":"event","event":{"type":"presence.changed","data":{"user_id":"u-ines","status":"do_not_disturb","emoji":"🎧"}}})"));
  EXPECT_GE(personChanged.size(), 1);
  EXPECT_EQ(state.person().presence, "do_not_disturb");
  EXPECT_EQ(state.person().emoji, QString::fromUtf8("🎧"));
  EXPECT_TRUE(state.toggleStar("u-ines"));
  EXPECT_TRUE(state.person().starred);

  // A screen built anew (a new layout of the home screen) starts where this one was.
  state.setQuery(QString::fromUtf8("Inès"));
  PeopleScreenState again;
  again.setContainer(&container);
  again.start();
  EXPECT_EQ(again.query(), QString::fromUtf8("Inès"));
  EXPECT_EQ(again.selectedId(), "u-ines");
  EXPECT_EQ(again.count(), 1);

  state.closePerson();
  EXPECT_EQ(state.person(), PersonDetail{});
}

// Every write is the whole list over whatever version the server holds ("*"): a list changed on
// another device is written over, never refused.
TEST_F(PeopleScreen, StarsAreWrittenAsTheWholeListOverAnyVersion) {
  start();
  EXPECT_TRUE(state.toggleStar("u-bram"));
  EXPECT_TRUE(row("u-bram")->starred);
  ASSERT_TRUE(waitUntil([&] { return !favourites().pending; }));
  EXPECT_EQ(ifMatchOfPuts(), QStringList({"*"}));
  EXPECT_EQ(serverColleagues(), QStringList({"u-bram"}));
  server.setState({{"favourites.version.u-demo", 7}});
  EXPECT_TRUE(state.toggleStar("u-anna"));
  ASSERT_TRUE(waitUntil([&] { return !favourites().pending; }));
  EXPECT_EQ(ifMatchOfPuts(), QStringList({"*", "*"}));
  EXPECT_EQ(serverColleagues(), QStringList({"u-bram", "u-anna"}));
}

// The starred colleagues kept on this computer: sent once to an account whose server list is
// empty (then the account counts as reconciled), after that the server's list wins, empty or
// not; a list with entries replaces a different kept set at once.
TEST_F(PeopleScreen, KeptStarsAreSentOnceToAnEmptyServerListThenTheServersListWins) {
  const tarn::core::AccountStore kept = container.read(accountStoreProvider);
  const auto keptText = [&](const char* name) { return runTask(kept.read(kept.key(QLatin1String(name)))); };
  const auto run = [&](const char* what) -> FavouritesState {
    SCOPED_TRACE(what);
    ProviderContainer c{{accountServicesProvider.overrideWithValue(&services)}};
    const tarn::platform::Subscription watching = c.listen(favouritesProvider, [](const FavouritesState&) {});
    EXPECT_TRUE(tarn::test::waitFor(QStringLiteral("the favourites reconciled"), [&] {
      return c.read(favouritesProvider).loaded && !c.read(favouritesProvider).pending &&
             keptText("favorites.server_synced") == QStringLiteral("1");
    }));
    tarn::test::drainEvents();
    return c.read(favouritesProvider);
  };
  runTask(kept.write(kept.key("favorites"), QStringLiteral("u-zoe,,u-bram")));
  server.setState({{"favourites.items.u-demo", QJsonArray{}}});
  EXPECT_EQ(run("a first run").colleagues, QStringList({"u-zoe", "u-bram"}));
  EXPECT_EQ(serverColleagues(), QStringList({"u-zoe", "u-bram"}));
  EXPECT_EQ(ifMatchOfPuts().size(), 1);

  server.setState({{"favourites.items.u-demo", QJsonArray{}}});  // emptied on another device
  EXPECT_TRUE(run("the next run").colleagues.isEmpty());
  EXPECT_TRUE(tarn::test::waitFor(QStringLiteral("the kept stars emptied"),
                                  [&] { return keptText("favorites") == QString(); }));
  EXPECT_EQ(ifMatchOfPuts().size(), 1);

  runTask(kept.write(kept.key("favorites"), QStringLiteral("u-anna")));
  runTask(kept.remove(kept.key("favorites.server_synced")));
  server.setState({{"favourites.items.u-demo", QJsonArray{QJsonObject{{"id", "u-demo"}, {"kind", "colleague"}}}}});
  EXPECT_EQ(run("a server list with entries").colleagues, QStringList({"u-demo"}));
  EXPECT_TRUE(tarn::test::waitFor(QStringLiteral("the server's stars kept"),
                                  [&] { return keptText("favorites") == QStringLiteral("u-demo"); }));
  EXPECT_EQ(ifMatchOfPuts().size(), 1);
}

TEST_F(PeopleScreen, AFailedStarIsKeptAndRetriedOverTheNextServerList) {
  start();
  server.setState({{"favourites.fail_puts", 1}});
  EXPECT_TRUE(state.toggleStar("u-zoe"));
  ASSERT_TRUE(waitUntil([&] { return !favourites().errorKey.isEmpty(); }));
  EXPECT_TRUE(favourites().pending);
  EXPECT_EQ(state.favouritesErrorKey(), "app.people.favourites_not_saved");
  EXPECT_GT(container.readNotifier(favouritesProvider).retryDelayMs(), 0);
  // Meanwhile the server's list changed; reading it does not drop the unsent star.
  server.setState({{"favourites.items.u-demo", QJsonArray{QJsonObject{{"id", "u-demo"}, {"kind", "colleague"}}}},
                   {"favourites.version.u-demo", 4}});
  runTask(container.readNotifier(favouritesProvider).sync());
  ASSERT_TRUE(waitUntil([&] { return !favourites().pending; }));
  EXPECT_TRUE(row("u-zoe")->starred);
  EXPECT_EQ(serverColleagues(), QStringList({"u-zoe"}));
  EXPECT_EQ(ifMatchOfPuts().last(), "*");
  EXPECT_EQ(state.favouritesErrorKey(), "");
}

TEST_F(PeopleScreen, AFailedStarIsUploadedAgainWhenItsRetryFallsDueOnTheClock) {
  tarn::platform::FakeClock clock;
  ProviderContainer timed{{accountServicesProvider.overrideWithValue(&services),
                           tarn::core::clockProvider.overrideWithValue(&clock),
                           tarn::core::timersProvider.overrideWithValue(&clock)}};
  const auto stars = [&] { return timed.read(favouritesProvider); };
  ASSERT_TRUE(waitUntil([&] { return stars().loaded; }));
  server.setState({{"favourites.fail_puts", 1}});
  EXPECT_TRUE(timed.readNotifier(favouritesProvider).toggleColleague("u-zoe"));
  ASSERT_TRUE(waitUntil([&] { return !stars().errorKey.isEmpty(); }));
  const int delay = timed.readNotifier(favouritesProvider).retryDelayMs();
  ASSERT_GT(delay, 1);
  const qsizetype puts = ifMatchOfPuts().size();
  clock.advance(tarn::platform::Millis(delay - 1));
  tarn::test::drainEvents();
  EXPECT_EQ(ifMatchOfPuts().size(), puts);
  EXPECT_TRUE(stars().pending);
  // Due now: the retry runs on the container's clock, well before a real wait of the delay.
  clock.advance(tarn::platform::Millis(1));
  ASSERT_TRUE(waitUntil([&] { return !stars().pending; }, std::chrono::milliseconds(delay / 2)));
  EXPECT_EQ(ifMatchOfPuts().size(), puts + 1);
  EXPECT_TRUE(serverColleagues().contains("u-zoe"));
  EXPECT_TRUE(stars().errorKey.isEmpty());
}

TEST_F(PeopleScreen, AStarBeyondTwoHundredIsRefusedNotCut) {
  QJsonArray full;
  for (int i = 0; i < kFavouritesLimit; ++i) full.append(QJsonObject{{"id", generatedId(i)}, {"kind", "colleague"}});
  server.setState({{"favourites.items.u-demo", full}});
  start();
  EXPECT_EQ(favourites().colleagues.size(), kFavouritesLimit);
  EXPECT_FALSE(state.toggleStar("u-bram"));
  EXPECT_FALSE(row("u-bram")->starred);
  EXPECT_EQ(state.favouritesErrorKey(), "app.people.favourites_full");
  EXPECT_TRUE(ifMatchOfPuts().isEmpty());
  // Removing one makes room again; its write is the only one (a write of the refused star's
  // would have come before it).
  EXPECT_TRUE(state.toggleStar(generatedId(0)));
  ASSERT_TRUE(waitUntil([&] { return !favourites().pending; }));
  EXPECT_EQ(serverColleagues().size(), kFavouritesLimit - 1);
  EXPECT_EQ(ifMatchOfPuts().size(), 1);
}

}  // namespace
