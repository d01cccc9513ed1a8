// The tray's summary against the stand-in server: the latest calls and the counts read once and
// kept through faults and reloads, its recents submenu, and its favourites from the stars, the
// directory and the books (the starred phone book contacts among them).
#include "tests/recents/calls_hub_server.h"

using namespace tarn::recents;
using namespace tarn::voicemail;
using namespace tarn::core;
using tarn::recents::test::CallsHubServer;
using tarn::test::runTask;

TEST_F(CallsHubServer, TraySummaryLoadsOnceAndKeepsWhatFails) {
  TrayRecentsNotifier& tray = container.readNotifier(trayRecentsProvider);
  EXPECT_EQ(tray.state(), TrayRecents{});
  int changes = 0;
  tarn::platform::Subscription watching = container.listen(trayRecentsProvider, [&](const TrayRecents&) { ++changes; });
  runTask(tray.load());
  EXPECT_EQ(changes, 1);  // one change, at the end
  const TrayRecents first = tray.state();
  ASSERT_EQ(first.recentCalls.size(), kTrayRecentCalls);
  EXPECT_EQ(first.recentCalls[1].kind, QStringLiteral("missed"));
  EXPECT_EQ(first.missedCount, 2);     // no seen mark yet: every missed call counts
  EXPECT_EQ(first.voicemailCount, 1);  // the user's own mailbox; the shared one is left out

  // The seen mark set now leaves no missed call unseen; a failing mailbox read keeps its count.
  runTask(container.read(apiClientProvider)->group<DashboardApi>().putCallsSeen());
  server.addFault(QJsonObject{{QStringLiteral("path"), QStringLiteral("/api/v1/voicemail/mailboxes")},
                              {QStringLiteral("mode"), QStringLiteral("fail")},
                              {QStringLiteral("status"), 500},
                              {QStringLiteral("count"), 1}});
  runTask(tray.load());
  EXPECT_EQ(tray.state().missedCount, 0);
  EXPECT_EQ(tray.state().voicemailCount, 1);
  EXPECT_EQ(tray.state().recentCalls, first.recentCalls);
}

// Faults on each of the tray's reads keep what the tray showed: a request that hangs until the
// client gives up, a problem reply, a proxy's 5xx page, a dropped connection.
TEST_F(CallsHubServer, FaultsOnTheTraysReadsKeepWhatItShowed) {
  TrayRecentsNotifier& tray = container.readNotifier(trayRecentsProvider);
  tarn::platform::Subscription watching = container.listen(trayRecentsProvider, [](const TrayRecents&) {});
  runTask(tray.load());
  const TrayRecents first = tray.state();
  ASSERT_EQ(first.recentCalls.size(), kTrayRecentCalls);
  ASSERT_EQ(first.voicemailCount, 1);
  const QJsonObject hang{{"mode", "hang"}, {"count", 1}};
  const QJsonObject problem{{"mode", "fail"}, {"status", 500}, {"count", 4}};
  const QJsonObject proxyPage{{"status", 502}, {"body_text", "<html>Bad gateway</html>"}, {"count", 4}};
  const QJsonObject dropped{{"mode", "drop"}, {"count", 4}};
  struct Case {
    const char* name;
    const char* path;
    QJsonObject fault;
  };
  const std::vector<Case> cases{
      {"calls hang", "/api/v1/me/calls", hang},
      {"calls problem", "/api/v1/me/calls", problem},
      {"calls 5xx", "/api/v1/me/calls", proxyPage},
      {"calls dropped", "/api/v1/me/calls", dropped},
      {"mailboxes problem", "/api/v1/voicemail/mailboxes", problem},
      {"mailboxes 5xx", "/api/v1/voicemail/mailboxes", proxyPage},
      {"mailboxes dropped", "/api/v1/voicemail/mailboxes", dropped},
      {"favourites problem", "/api/v1/me/favourites", problem},
      {"favourites 5xx", "/api/v1/me/favourites", proxyPage},
  };
  for (const Case& c : cases) {
    QJsonObject fault = c.fault;
    fault.insert("path", QString::fromLatin1(c.path));
    server.addFault(fault);
    runTask(tray.load(), std::chrono::seconds(60));
    EXPECT_EQ(tray.state(), first) << c.name;
  }
}

// Reloads asked for while a load runs make exactly one more load after it, whatever their number.
TEST_F(CallsHubServer, ThreeReloadsDuringOneLoadGiveExactlyOneMore) {
  TrayRecentsNotifier& tray = container.readNotifier(trayRecentsProvider);
  const auto mailboxReads = [&] {
    int n = 0;
    for (const QJsonValue& v : server.requests())
      if (v.toObject().value(QStringLiteral("path")).toString() == u"/api/v1/voicemail/mailboxes") ++n;
    return n;
  };
  server.addFault(QJsonObject{{QStringLiteral("path"), QStringLiteral("/api/v1/voicemail/mailboxes")},
                              {QStringLiteral("mode"), QStringLiteral("delay")},
                              {QStringLiteral("delay_ms"), 1000},
                              {QStringLiteral("count"), 1}});
  QCoro::Task<void> loading = tray.load();
  ASSERT_TRUE(tarn::test::waitUntil([&] { return mailboxReads() == 1; }));
  for (int i = 0; i < 3; ++i) runTask(tray.load());  // each returns at once: one is running
  runTask(std::move(loading));
  EXPECT_EQ(mailboxReads(), 2);
  EXPECT_FALSE(tray.state().recentCalls.isEmpty());
}

// A load still running when the account epoch changes (a sign-out, another account) writes
// nothing afterwards: no earlier account's calls, counts or names come back.
TEST_F(CallsHubServer, ATrayLoadInFlightAtANewAccountEpochWritesNothing) {
  TrayRecentsNotifier& tray = container.readNotifier(trayRecentsProvider);
  tarn::platform::Subscription watching = container.listen(trayRecentsProvider, [](const TrayRecents&) {});
  runTask(tray.load());
  ASSERT_FALSE(tray.state().recentCalls.isEmpty());
  server.clearRequests();
  server.addFault(QJsonObject{{QStringLiteral("path"), QStringLiteral("/api/v1/voicemail/mailboxes")},
                              {QStringLiteral("mode"), QStringLiteral("delay")},
                              {QStringLiteral("delay_ms"), 1500},
                              {QStringLiteral("count"), 1}});
  QCoro::Task<void> loading = tray.load();
  ASSERT_TRUE(tarn::test::waitUntil([&] {
    for (const QJsonValue& v : server.requests())
      if (v.toObject().value(QStringLiteral("path")).toString() == u"/api/v1/voicemail/mailboxes") return true;
    return false;
  }));
  services.bumpAccountEpoch();
  EXPECT_EQ(container.read(trayRecentsProvider), TrayRecents{});
  runTask(std::move(loading));
  EXPECT_EQ(container.read(trayRecentsProvider), TrayRecents{});
  // The next load is the new epoch's own.
  runTask(tray.load());
  EXPECT_FALSE(container.read(trayRecentsProvider).recentCalls.isEmpty());
}

TEST(TraySummaryMenu, RecentsSubmenuThenTheCountsAboveZero) {
  const TrayText text = [](const QString& key, const QVariantMap& args) {
    QString out = key.section(u'.', -1);
    for (auto it = args.begin(); it != args.end(); ++it) out += u' ' + it.value().toString();
    return out;
  };
  const auto keysOf = [](const QVariantList& items) {
    QStringList out;
    for (const QVariant& v : items) {
      const QVariantMap m = v.toMap();
      out.append(m.value("type").toString() == u"separator" ? QStringLiteral("-") : m.value("key").toString());
    }
    return out;
  };
  // Nothing yet: the submenu says so, and no counter shows.
  const QVariantList empty = traySummaryMenu(TrayRecents{}, text);
  EXPECT_EQ(keysOf(empty), QStringList{"recent.menu"});
  const QVariantList none = empty[0].toMap().value("items").toList();
  EXPECT_EQ(keysOf(none), (QStringList{"recent.empty", "recent.all"}));
  EXPECT_TRUE(none[0].toMap().value("disabled").toBool());

  TrayRecents summary;
  summary.recentCalls = {{"Dana", "+41440002020", "in"},
                         {"Oliver", "+41440001000", "missed"},
                         {"sip:bob@example.com", "", "out"},
                         {"4", "4", "in"},
                         {"5", "5", "in"},
                         {"6", "6", "in"}};
  summary.missedCount = 2;
  summary.voicemailCount = 1;
  const QVariantList menu = traySummaryMenu(summary, text);
  EXPECT_EQ(keysOf(menu), (QStringList{"recent.menu", "count.missed", "count.voicemail"}));
  EXPECT_EQ(menu[0].toMap().value("type").toString(), QStringLiteral("submenu"));
  EXPECT_EQ(menu[1].toMap().value("label").toString(), QStringLiteral("count_missed 2"));
  EXPECT_EQ(menu[2].toMap().value("label").toString(), QStringLiteral("count_voicemail 1"));
  const QVariantList recents = menu[0].toMap().value("items").toList();
  // Five calls at most, then a separator and "Show all".
  EXPECT_EQ(keysOf(recents), (QStringList{"recent.call:+41440002020", "recent.call:+41440001000",
                                          "recent.call:", "recent.call:4", "recent.call:5", "-", "recent.all"}));
  EXPECT_EQ(recents[0].toMap().value("label").toString(), QString::fromUtf8("\u2199 Dana"));
  EXPECT_EQ(recents[1].toMap().value("label").toString(), QString::fromUtf8("\u2199 recent_missed Oliver"));
  EXPECT_EQ(recents[2].toMap().value("label").toString(), QString::fromUtf8("\u2197 sip:bob@example.com"));
  EXPECT_TRUE(recents[2].toMap().value("disabled").toBool());  // no number to dial
  EXPECT_FALSE(recents[0].toMap().value("disabled").toBool());
}

TEST_F(CallsHubServer, TrayFavouritesComeFromTheStarsTheDirectoryAndTheBooks) {
  container.readNotifier(tarn::auth::authStateProvider)
      .setState(tarn::auth::AuthSignedIn{QStringLiteral("demo@example.com")});
  const auto requestsTo = [this](const QString& path) {
    int n = 0;
    for (const QJsonValue& v : server.requests()) n += v.toObject().value(QStringLiteral("path")).toString() == path;
    return n;
  };
  TrayRecentsNotifier& tray = container.readNotifier(trayRecentsProvider);
  // No stars: nothing of the directory or the presence is read.
  runTask(tray.load());
  EXPECT_TRUE(tray.state().favourites.isEmpty());
  EXPECT_EQ(requestsTo(QStringLiteral("/api/v1/directory/people")), 0);
  EXPECT_EQ(requestsTo(QStringLiteral("/api/v1/presence")), 0);

  server.setState(QJsonObject{
      {QStringLiteral("favourites.items.u-demo"),
       QJsonArray{QJsonObject{{"id", "u-ines"}, {"kind", "colleague"}},
                  QJsonObject{{"id", "u-anna"}, {"kind", "colleague"}},
                  QJsonObject{{"id", "pb-2"}, {"kind", "contact"}}, QJsonObject{{"id", "me-1"}, {"kind", "contact"}},
                  QJsonObject{{"id", "pb-gone"}, {"kind", "contact"}}}},
      {QStringLiteral("presence.overrides"),
       QJsonObject{{"u-ines", QJsonObject{{"status", "lunch"}}}, {"u-anna", QJsonObject{{"status", "offline"}}}}}});
  runTask(tray.load());
  using tarn::types::TrayPresence;
  const QList<FavouriteEntry> expected{
      {QStringLiteral("Anna Berg"), QStringLiteral("230"), TrayPresence::none, true},
      {QStringLiteral("Dana Delivery"), QStringLiteral("+41440002020"), TrayPresence::none, false},
      {QString::fromUtf8("In\u00e8s Moreau"), QStringLiteral("204"), TrayPresence::away, false},
      {QStringLiteral("Pat Plumber"), QStringLiteral("+41790004040"), TrayPresence::none, false}};
  EXPECT_EQ(tray.state().favourites, expected);

  // The tray's submenu: the lamp and the name, and the number in the key.
  const QVariantList menu = traySummaryMenu(tray.state(), [](const QString& key, const QVariantMap&) { return key; });
  ASSERT_GE(menu.size(), 2);
  const QVariantMap fav = menu[1].toMap();
  EXPECT_EQ(fav.value("key").toString(), QStringLiteral("fav.menu"));
  const QVariantList entries = fav.value("items").toList();
  ASSERT_EQ(entries.size(), 4);
  EXPECT_EQ(entries[0].toMap().value("key").toString(), QStringLiteral("fav.call:230"));
  EXPECT_EQ(entries[0].toMap().value("label").toString(), QString::fromUtf8("\u26AA Anna Berg"));
  EXPECT_EQ(entries[2].toMap().value("label").toString(), QString::fromUtf8("\U0001F7E1 In\u00e8s Moreau"));

  // A failing company book only leaves its contact out; a failing directory keeps the list shown.
  server.addFault(QJsonObject{{QStringLiteral("path"), QStringLiteral("/api/v1/phonebook")},
                              {QStringLiteral("mode"), QStringLiteral("fail")},
                              {QStringLiteral("status"), 500},
                              {QStringLiteral("count"), 1}});
  runTask(tray.load());
  EXPECT_EQ(tray.state().favourites.size(), 3);
  EXPECT_FALSE(std::any_of(tray.state().favourites.cbegin(), tray.state().favourites.cend(),
                           [](const FavouriteEntry& f) { return f.name == u"Dana Delivery"; }));
  const QList<FavouriteEntry> before = tray.state().favourites;
  server.addFault(QJsonObject{{QStringLiteral("path"), QStringLiteral("/api/v1/directory/people")},
                              {QStringLiteral("mode"), QStringLiteral("fail")},
                              {QStringLiteral("status"), 500},
                              {QStringLiteral("count"), 1}});
  runTask(tray.load());
  EXPECT_EQ(tray.state().favourites, before);
}

TEST_F(CallsHubServer, StarredContactIdsArePublishedAfterTheChange) {
  container.readNotifier(tarn::auth::authStateProvider)
      .setState(tarn::auth::AuthSignedIn{QStringLiteral("demo@example.com")});
  tarn::platform::Subscription keep = container.listen(favouriteContactIdsProvider, [](const auto&) {});
  auto& favourites = container.readNotifier(tarn::contacts::favouritesProvider);
  ASSERT_TRUE(tarn::test::waitUntil([&] { return favourites.state().loaded; }));
  EXPECT_TRUE(container.read(favouriteContactIdsProvider).isEmpty());

  // Colleagues never enter the set; a repeated contact is there once; the step that made the
  // change still reads the set from before.
  tarn::contacts::FavouritesState next = favourites.state();
  next.colleagues = {QStringLiteral("u-ines")};
  next.contacts = {{QStringLiteral("pb-2"), QStringLiteral("contact")},
                   {QStringLiteral("pb-2"), QStringLiteral("contact")},
                   {QStringLiteral("me-1"), QStringLiteral("contact")}};
  favourites.setState(next);
  EXPECT_TRUE(container.read(favouriteContactIdsProvider).isEmpty());
  ASSERT_TRUE(tarn::test::waitUntil([&] { return !container.read(favouriteContactIdsProvider).isEmpty(); }));
  EXPECT_EQ(container.read(favouriteContactIdsProvider), (QSet<QString>{"pb-2", "me-1"}));

  // A star the server refuses comes back off, and so does the published set.
  server.setState(QJsonObject{{QStringLiteral("favourites.fail_puts"), 5}});
  EXPECT_FALSE(runTask(favourites.toggleContact(QStringLiteral("pb-3"))));
  runTask(tarn::platform::nextTurn());
  EXPECT_EQ(container.read(favouriteContactIdsProvider), (QSet<QString>{"pb-2", "me-1"}));
  server.setState(QJsonObject{{QStringLiteral("favourites.fail_puts"), 0}});
  EXPECT_TRUE(runTask(favourites.toggleContact(QStringLiteral("pb-3"))));
  ASSERT_TRUE(tarn::test::waitUntil([&] { return container.read(favouriteContactIdsProvider).contains("pb-3"); }));
}

TEST_F(CallsHubServer, StarredContactsAreLookedForInTenPagesOfABook) {
  const std::shared_ptr<ApiClient> api = container.read(apiClientProvider);
  // 600 personal contacts after the book's own "Pat Plumber", in name order "Person 000" to
  // "Person 599": 50 a page, ten pages reach "Person 498" and no further.
  for (int i = 0; i < 600; ++i) {
    tarn::contacts::ContactFormValues v;
    v.firstName = QStringLiteral("Person");
    v.lastName = QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0'));
    v.phone = QStringLiteral("+4179100%1").arg(i, 4, 10, QLatin1Char('0'));
    tarn::test::runTask(tarn::contacts::createContact(api, v, tarn::contacts::ContactBook::personal));
  }
  // The ids of "Person 498" and "Person 499", found by their numbers.
  const auto idOf = [&](int i) {
    const auto found = tarn::test::runTask(tarn::contacts::findByNumber(
        api, tarn::contacts::ContactBook::personal, QStringLiteral("+4179100%1").arg(i, 4, 10, QLatin1Char('0'))));
    return found ? found->id : QString();
  };
  const QString reached = idOf(498), beyond = idOf(499);
  ASSERT_FALSE(reached.isEmpty());
  ASSERT_FALSE(beyond.isEmpty());
  server.clearRequests();
  const QList<tarn::contacts::BookContact> found =
      tarn::test::runTask(fetchFavouriteBookContacts(api, QSet<QString>{reached, beyond}));
  ASSERT_EQ(found.size(), 1);
  EXPECT_EQ(found[0].id, reached);
  int personalPages = 0, companyPages = 0;
  for (const QJsonValue& v : server.requests()) {
    const QString path = v.toObject().value(QStringLiteral("path")).toString();
    personalPages += path == u"/api/v1/me/contacts";
    companyPages += path == u"/api/v1/phonebook";
  }
  EXPECT_EQ(companyPages, 1);  // three contacts: one page, none of them starred
  EXPECT_EQ(personalPages, kFavouriteBookPages);
}
