// The calls hub and the history REST groups against the stand-in server, signed in through the
// account's client chain: the cursor walk, the missed segment's own query, device records merged
// in and shown alone while the server fails, hidden calls, call notes with their version tag and
// the dial codes.
#include "tests/recents/calls_hub_server.h"

using namespace tarn::recents;
using namespace tarn::voicemail;
using namespace tarn::core;
using tarn::platform::ProviderContainer;
using tarn::recents::test::CallsHubServer;
using tarn::recents::test::kCalls;
using tarn::test::runTask;

TEST_F(CallsHubServer, FirstPageOfTheFixtureNewestFirst) {
  auto h = hub();
  runTask(h->refresh());
  EXPECT_TRUE(h->loaded());
  EXPECT_FALSE(h->hasMore());
  EXPECT_EQ(keys(*h), (QStringList{"call:cdr-1001", "call:cdr-1002", "call:cdr-1003", "call:cdr-1004", "call:cdr-1005",
                                   "call:cdr-1006", "call:cdr-1007"}));
  // A single request proves that the first page was enough and that no second one was tried.
  const QList<QUrlQuery> sent = callQueries();
  ASSERT_EQ(sent.size(), 1);
  EXPECT_FALSE(sent[0].hasQueryItem(QStringLiteral("cursor")));
  // Decoded before the comparison, because the separators may be percent-encoded in the query.
  EXPECT_EQ(sent[0].allQueryItemValues(QStringLiteral("filter"), QUrl::FullyDecoded), QStringList{"user_id:eq:u-demo"});
  EXPECT_EQ(sent[0].queryItemValue(QStringLiteral("limit")), QStringLiteral("50"));
  const HubRow& missed = h->rows().at(1);
  EXPECT_EQ(missed.kind, QStringLiteral("missed"));
  EXPECT_EQ(missed.label, QStringLiteral("Oliver Grant"));
  EXPECT_TRUE(missed.canCallBack);
  // A recorded number with SIP parameters in it is never offered for calling back.
  EXPECT_FALSE(h->rows().at(5).canCallBack);
  EXPECT_EQ(h->rows().at(4).kind, QStringLiteral("blocked"));
  // An internal call placed from my own extension (201, from the profile) names the callee.
  EXPECT_EQ(h->myExtension(), QStringLiteral("201"));
  EXPECT_EQ(h->rows().at(3).number, QStringLiteral("204"));
}

TEST_F(CallsHubServer, CursorWalkAndMissedSegment) {
  // 120 records at 50 a page make three pages of 50, 50 and 20, hence one refresh and two calls of
  // loadMore().
  server.setState(QJsonObject{{QStringLiteral("calls.generated"), 120}});
  auto h = hub();
  runTask(h->refresh());
  EXPECT_EQ(h->rows().size(), 50);
  EXPECT_TRUE(h->hasMore());
  runTask(h->loadMore());
  runTask(h->loadMore());
  EXPECT_EQ(h->rows().size(), 120);
  EXPECT_FALSE(h->hasMore());
  QList<QUrlQuery> sent = callQueries();
  ASSERT_EQ(sent.size(), 3);
  // Each further page is asked for with the cursor that continues after the rows already held: 50,
  // then 100.
  EXPECT_EQ(sent[1].queryItemValue(QStringLiteral("cursor")), QStringLiteral("o50"));
  EXPECT_EQ(sent[2].queryItemValue(QStringLiteral("cursor")), QStringLiteral("o100"));

  // all -> voicemail -> all asks nothing; into missed restarts with the missed filters.
  server.clearRequests();
  runTask(h->setFilter(CallsSegment::voicemail));
  // The fixture gives the hub no messages, so this segment is empty; the calls are kept aside for
  // the way back.
  EXPECT_EQ(h->rows().size(), 0);
  runTask(h->setFilter(CallsSegment::all));
  EXPECT_TRUE(callQueries().isEmpty());
  runTask(h->setFilter(CallsSegment::missed));
  sent = callQueries();
  ASSERT_EQ(sent.size(), 1);
  // The server does the selecting here. Filtering the loaded rows instead would show only the
  // missed calls that happen to be on the pages read so far.
  EXPECT_EQ(sent[0].allQueryItemValues(QStringLiteral("filter"), QUrl::FullyDecoded),
            (QStringList{"user_id:eq:u-demo", "direction:eq:inbound", "disposition:eq:no_answer"}));
  for (const HubRow& r : h->rows().items()) EXPECT_EQ(r.kind, QStringLiteral("missed"));
  // 120 divided by 6 is 20, which fits on one page.
  EXPECT_EQ(h->rows().size(), 20);  // every sixth generated record
}

TEST_F(CallsHubServer, DeviceRecordsMergeAndStandInWhenTheServerFails) {
  EndedCall call;
  call.id = QStringLiteral("sip-call-1");
  call.direction = CallDirection::outgoing;
  call.remoteNumber = QStringLiteral("0301234567");
  // Thirty seconds ago is later than the fixture's calls, which puts the device record first.
  call.startedAt = QDateTime::currentDateTime().addSecs(-30);
  call.connectedAt = call.startedAt.addSecs(3);
  call.endReason = CallEndReason::localHangup;
  localLog.recordEndedCall(call, QStringLiteral("a1"));
  // The copy differs in its id and line. Its line a2 counts over the account a1 passed to
  // recordEndedCall, so the hub of a1 must not show it.
  EndedCall elsewhere = call;
  elsewhere.id = QStringLiteral("other-account");
  elsewhere.lineId = QStringLiteral("a2");
  localLog.recordEndedCall(elsewhere, QStringLiteral("a1"));

  auto h = hub();
  runTask(h->refresh());
  // Seven calls of the server and one of the device; the call on line a2 would make it nine.
  ASSERT_EQ(h->rows().size(), 8);
  EXPECT_EQ(h->rows().at(0).key, QStringLiteral("call:local:sip-call-1"));  // newest first
  EXPECT_TRUE(h->rows().at(0).local);
  EXPECT_FALSE(h->localOnly());

  // Set for five requests and not one, so that a repeated attempt would fail as well.
  server.addFault(QJsonObject{{QStringLiteral("path"), kCalls},
                              {QStringLiteral("mode"), QStringLiteral("fail")},
                              {QStringLiteral("status"), 503},
                              {QStringLiteral("count"), 5}});
  runTask(h->refresh());
  // refresh() does not throw on a server failure. The outcome is read from error() and
  // localOnly().
  EXPECT_EQ(h->error(), QStringLiteral("app.polish.failed_calls"));
  EXPECT_TRUE(h->localOnly());
  // The seven server rows of the first refresh go too: the list holds what the device knows, not a
  // mix with old answers.
  EXPECT_EQ(keys(*h), QStringList{"call:local:sip-call-1"});
}

TEST_F(CallsHubServer, HiddenCallsLeaveTheListAndComeBack) {
  auto h = hub();
  runTask(h->refresh());
  // The spies start after the first load, so its own model signals are not counted.
  QSignalSpy removed(&h->rows(), &QAbstractItemModel::rowsRemoved);
  QSignalSpy reset(&h->rows(), &QAbstractItemModel::modelReset);
  runTask(hidden.load());
  h->hide(QStringLiteral("call:cdr-1002"));
  EXPECT_EQ(h->rows().indexOf(QStringLiteral("call:cdr-1002")), -1);
  // One removal and no reset: a reset would make an attached view drop its current item and its
  // selection.
  EXPECT_EQ(removed.count(), 1);
  // The row key carries the prefix "call:", the stored value is the bare call id. It is in the
  // store as soon as hide() returns.
  EXPECT_EQ(mem.values.value(QStringLiteral("velk.acct.a1.hidden_calls")), QStringLiteral("cdr-1002"));
  QSignalSpy inserted(&h->rows(), &QAbstractItemModel::rowsInserted);
  h->unhide(QStringLiteral("call:cdr-1002"));
  // Back at its old place between cdr-1001 and cdr-1003, without asking the server again for the
  // list.
  EXPECT_EQ(h->rows().indexOf(QStringLiteral("call:cdr-1002")), 1);
  EXPECT_EQ(inserted.count(), 1);
  EXPECT_EQ(reset.count(), 0);
}

// The text and the visibility of the search field are two separate settings, and only both
// together filter the rows.
TEST_F(CallsHubServer, SearchNarrowsOnlyWhileShown) {
  auto h = hub();
  runTask(h->refresh());
  h->setSearchText(QStringLiteral("  OLIVER "));
  EXPECT_EQ(h->rows().size(), 7);  // the field is hidden: nothing filtered
  h->setSearchVisible(true);
  // Set once more now that the field is shown, so the test does not depend on what became of the
  // text given while it was hidden.
  h->setSearchText(QStringLiteral("  OLIVER "));
  // Surrounding blanks and upper case do not matter: "  OLIVER " finds Oliver Grant.
  EXPECT_EQ(keys(*h), QStringList{"call:cdr-1002"});
  // Blanks alone count as no search and must not empty the list.
  h->setSearchText(QStringLiteral("   "));
  EXPECT_EQ(h->rows().size(), 7);
  // Digits that cannot come from the name Oliver Grant find the same call.
  h->setSearchText(QStringLiteral("1632"));
  EXPECT_EQ(keys(*h), QStringList{"call:cdr-1002"});
  // Closing the field also clears its text; a filter that stayed on unseen would look like missing
  // calls.
  h->setSearchVisible(false);
  EXPECT_EQ(h->searchText(), QString());
  EXPECT_EQ(h->rows().size(), 7);
}

TEST_F(CallsHubServer, NotesSeenMarkAndDialCodes) {
  ApiClient& api = *container.read(apiClientProvider);
  // A record the server does not hold yet: 404 reaches the caller with its status.
  server.setState({{"calls.note.pending.cdr-1001", 1}});
  // EXPECT_THROW would only tell the type. The catch block reads the status, and ADD_FAILURE
  // covers the case that nothing is thrown.
  try {
    runTask(api.group<CdrApi>().getNote(QStringLiteral("cdr-1001")));
    ADD_FAILURE() << "expected a 404";
  } catch (const tarn::platform::HttpException& e) {
    ASSERT_TRUE(e.response.has_value());
    EXPECT_EQ(e.response->statusCode, 404);
  }
  // No note yet: no body, version 0.
  const CallNote none = runTask(api.group<CdrApi>().getNote(QStringLiteral("cdr-1001")));
  EXPECT_EQ(none.body, std::nullopt);
  EXPECT_EQ(none.version, 0);
  // Version 0 is the tag for a note that does not exist yet; this write makes version 1.
  runTask(api.group<CdrApi>().putNote(QStringLiteral("first"), QStringLiteral("cdr-1001"), versionTag(qint64(0))));
  // writeNote() takes no version from its caller. The header checked below shows that it sent
  // "v1", the version left by the write before it.
  runTask(repository()->writeNote(QStringLiteral("cdr-1001"), QStringLiteral("second")));
  const CallNote note = runTask(api.group<CdrApi>().getNote(QStringLiteral("cdr-1001")));
  EXPECT_EQ(note.body, QStringLiteral("second"));
  EXPECT_EQ(note.version, 2);
  EXPECT_EQ(note.visibility, NoteVisibility::isPrivate);
  QString ifMatch;
  QString putBody;
  // Each PUT overwrites the one before, so the values of the last one remain. The loop has to run
  // before the further writes below, or it would pick up their header and body.
  for (const QJsonValue& v : server.requests()) {
    const QJsonObject o = v.toObject();
    if (o.value(QStringLiteral("method")).toString() != u"PUT") continue;
    ifMatch = o.value(QStringLiteral("headers")).toObject().value(QStringLiteral("if-match")).toString();
    putBody = o.value(QStringLiteral("body_text")).toString();
  }
  EXPECT_EQ(ifMatch, QStringLiteral("\"v1\""));
  // The raw text is compared, so the order of the fields counts, and so does the visibility being
  // sent as null and not left out.
  EXPECT_EQ(putBody, QStringLiteral(R"({"body":"second","visibility":null})"));
  // A stale version is refused by the server and reaches the caller.
  EXPECT_THROW(
      runTask(api.group<CdrApi>().putNote(QStringLiteral("x"), QStringLiteral("cdr-1001"), versionTag(qint64(1)))),
      tarn::platform::HttpException);
  // A device record's id goes into the path as one encoded segment.
  runTask(api.group<CdrApi>().putNote(QStringLiteral("odd"), QStringLiteral("local:abc"), versionTag(qint64(0))));
  // Reading the note back under the same id shows that the colon survived the way into the path
  // and out again.
  EXPECT_EQ(runTask(api.group<CdrApi>().getNote(QStringLiteral("local:abc"))).callId, QStringLiteral("local:abc"));

  // Nothing is marked before the first putCallsSeen(). That call returns the time, and a later
  // read must give exactly the same one.
  EXPECT_EQ(runTask(api.group<DashboardApi>().getCallsSeen()), std::nullopt);
  const std::optional<QDateTime> marked = runTask(api.group<DashboardApi>().putCallsSeen());
  ASSERT_TRUE(marked.has_value());
  EXPECT_EQ(runTask(api.group<DashboardApi>().getCallsSeen()), marked);

  const DialCodes codes = runTask(api.group<DialCodesApi>().fetchDialCodes());
  // The server's *84 differs from the built-in *85, so this value can only come from the answer.
  EXPECT_EQ(pullCode(codes), QStringLiteral("*84"));
  EXPECT_EQ(parkCodesOf(codes), (ParkCodes{"*", "70", "71", 8}));
  EXPECT_EQ(testCallCode(codes), QStringLiteral("*22"));
}

// Call keys and other shortcuts live in one map on the server, and a PUT replaces that map as a
// whole. Resetting the call keys therefore means sending the rest back.
TEST_F(CallsHubServer, CallKeysKeepOtherShortcuts) {
  ApiClient& api = *container.read(apiClientProvider);
  EXPECT_TRUE(runTask(api.group<ShortcutsApi>().getShortcuts()).isEmpty());
  // "answer" and "dtmf:1" belong to calls, "chat.search" does not; the reset below must leave
  // exactly the last one.
  const KeyMap stored{{"answer", "q"}, {"chat.search", "f"}, {"dtmf:1", "w"}};
  runTask(api.group<ShortcutsApi>().putShortcuts(stored));
  const KeyMap read = runTask(api.group<ShortcutsApi>().getShortcuts());
  EXPECT_EQ(effectiveOpKeys(read).first(), (std::pair<QString, QString>{"answer", "q"}));
  const KeyMap reset = runTask(api.group<ShortcutsApi>().putShortcuts(withoutCallKeys(read)));
  EXPECT_EQ(reset, (KeyMap{{"chat.search", "f"}}));
  QString ifMatch;
  for (const QJsonValue& v : server.requests())
    if (v.toObject().value(QStringLiteral("method")).toString() == u"PUT")
      ifMatch = v.toObject().value(QStringLiteral("headers")).toObject().value(QStringLiteral("if-match")).toString();
  // In HTTP an If-Match of * accepts whichever version is stored, so this write is not refused
  // because of a change made elsewhere.
  EXPECT_EQ(ifMatch, QStringLiteral("*"));
}

TEST_F(CallsHubServer, DialCodeProvidersFallBackToTheirDefaults) {
  // Asked first with a working server, to tell its value from the default further down.
  EXPECT_EQ(runTask(container.future(callPullCodeProvider)), QStringLiteral("*84"));
  EXPECT_EQ(runTask(container.future(voicemailLeaveCodeProvider)), QStringLiteral("*88"));

  // A second container on the same account services has no dial codes read yet; the first one
  // already holds the server's answer.
  ProviderContainer failing{{accountServicesProvider.overrideWithValue(&services)}};
  server.addFault(QJsonObject{{QStringLiteral("path"), QStringLiteral("/api/v1/me/dial-codes")},
                              {QStringLiteral("mode"), QStringLiteral("fail")},
                              {QStringLiteral("status"), 500},
                              {QStringLiteral("count"), 3}});
  // The default, where the server's own value was *84. The provider swallows the error, so the
  // code stays usable while the server fails.
  EXPECT_EQ(runTask(failing.future(callPullCodeProvider)), QStringLiteral("*85"));
  EXPECT_EQ(runTask(failing.future(testCallCodeProvider)), QStringLiteral("*22"));
}

// The store remembers the entity tag of the list and sends it with the next save. These steps
// check that the tag stays current through loads, saves, writes from elsewhere and overlapping
// calls.
TEST_F(CallsHubServer, VipCallersFollowTheEntityTag) {
  VipCallersStore store(container.read(apiClientProvider));
  EXPECT_TRUE(runTask(store.load()).isEmpty());
  EXPECT_EQ(store.tag(), QStringLiteral("\"vip-0\""));
  EXPECT_EQ(runTask(store.save({"+4930123456"})), QStringList{"+4930123456"});
  EXPECT_EQ(store.tag(), QStringLiteral("\"vip-1\""));  // refreshed by the load after the save
  // Another device wrote meanwhile: our tag is stale and the server refuses the write.
  VipCallersStore other(container.read(apiClientProvider));
  // Needed before the save: this second store has to learn the current tag, or its own write would
  // be refused.
  runTask(other.load());
  runTask(other.save({"+4930123456", "204"}));
  // This store still holds vip-1 while the list has moved on. The refusal keeps it from wiping the
  // number that the other store added.
  EXPECT_THROW(runTask(store.save({})), tarn::platform::HttpException);
  // Loading again brings both the other store's list and its tag, after which this store can write
  // once more.
  EXPECT_EQ(runTask(store.load()), (QStringList{"+4930123456", "204"}));

  // A load that arrives after a later save keeps the save's tag: the next write is not stale.
  server.addFault(QJsonObject{
      {"method", "GET"}, {"path", "/api/v1/me/vip-callers"}, {"mode", "delay"}, {"delay_ms", 1500}, {"count", 1}});
  // The task is started here and awaited only after the save. The delay applies to one GET, so it
  // holds back this load's answer and not the reads that follow.
  QCoro::Task<QStringList> late = store.load();
  runTask(store.save({"204"}));
  // The late answer is still returned to its caller, with the list as it was before the save; only
  // the tag it brought is ignored.
  EXPECT_EQ(runTask(std::move(late)), (QStringList{"+4930123456", "204"}));
  // Succeeds only with the tag of the save before. Had the late load put back its older tag, this
  // write would throw.
  EXPECT_EQ(runTask(store.save({})), QStringList{});

  // Two changes made at once (a switch pressed twice): the second waits for the first's tag,
  // so neither is refused as stale.
  QCoro::Task<QStringList> on = store.save({"204"});
  // Started while the first save is still running; sent at once, it would carry the same tag as
  // the first and be refused.
  QCoro::Task<QStringList> onAndMore = store.save({"204", "+4930123456"});
  EXPECT_EQ(runTask(std::move(on)), QStringList{"204"});
  EXPECT_EQ(runTask(std::move(onAndMore)), (QStringList{"204", "+4930123456"}));
  // The second list stands, so the saves reached the server in the order in which they were made.
  EXPECT_EQ(runTask(store.load()), (QStringList{"204", "+4930123456"}));
}

// The desktop options are the computer's: one record, stored without an account's prefix.
TEST_F(CallsHubServer, DesktopExtrasHoldForTheComputer) {
  const std::shared_ptr<tarn::desktop::DesktopExtras> extras = container.read(tarn::desktop::desktopExtrasProvider);
  tarn::desktop::DesktopPrefs prefs;
  prefs.autoAnswer = true;
  runTask(extras->save(prefs));
  // Read from the raw store and not through extras, so that the key itself is checked and not just
  // a value that extras may still hold.
  const std::optional<QString> stored = runTask(store.read(QString::fromLatin1(tarn::desktop::kDesktopExtrasKey)));
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(tarn::desktop::DesktopPrefs::fromStored(stored), prefs);
  // A copy under the account's prefix would make the setting change with the account.
  EXPECT_EQ(runTask(store.read(QStringLiteral("velk.acct.a1.desktop.auto_answer"))), std::nullopt);
}

TEST_F(CallsHubServer, StarredStateFromDeskKeysVipAndDeviceFavourites) {
  // A container of its own, with the fixture's map as the text store, so that the stored
  // favourites can be read below.
  ProviderContainer c{
      {accountServicesProvider.overrideWithValue(&services), recentsTextStoreProvider.overrideWithValue(mem.store())}};
  StarredState s = runTask(c.future(starredProvider));
  // The fixture's park orbit and intercom key are not shown.
  ASSERT_TRUE(s.deskKeys.has_value());
  EXPECT_EQ(s.deskKeys->size(), 4);
  EXPECT_EQ(s.deskKeys->at(2), (DeskKey{DeskKeyKind::speedDial, QStringLiteral("Sales line"), "230"}));
  EXPECT_TRUE(s.vip.isEmpty());

  StarredNotifier& n = c.readNotifier(starredProvider);
  const StarredRow taxi{"+4930555000", "Taxi", false, false, std::nullopt, false, true};
  // The row says whether the number is marked at present, and toggling asks for the opposite: taxi
  // is unmarked, so it is added.
  EXPECT_TRUE(runTask(n.toggleVip(taxi)));
  EXPECT_EQ(c.read(starredProvider).value().vip, QStringList{"+4930555000"});
  // A write against a stale tag is refused: the mark goes back.
  server.setState(QJsonObject{{QStringLiteral("vip.version"), 7}});
  // The row as a list would now show it; with vip set, the next toggle asks for the mark to be
  // taken off.
  StarredRow marked = taxi;
  marked.vip = true;
  // The refusal comes back as false, not as an exception, and the number is on the list again
  // afterwards.
  EXPECT_FALSE(runTask(n.toggleVip(marked)));
  EXPECT_EQ(c.read(starredProvider).value().vip, QStringList{"+4930555000"});

  // Typed numbers are kept on the device under the account; a colleague's extension is not.
  EXPECT_EQ(runTask(n.addNumber(QStringLiteral("+49 30 111"), {})), StarredAdd::ok);
  EXPECT_EQ(runTask(n.addNumber(QStringLiteral("call me"), {})), StarredAdd::invalid);
  // Kept without its blanks, and the refused "call me" left nothing behind.
  EXPECT_EQ(c.read(starredProvider).value().favourites, QStringList{"+4930111"});
  EXPECT_EQ(mem.values.value(QStringLiteral("velk.acct.a1.starred_numbers")), QStringLiteral(R"(["+4930111"])"));

  // Refused desk keys read as none offered; any other failure is the state's error.
  server.setState(QJsonObject{{QStringLiteral("blf.forbidden"), true}});
  // The provider keeps its state until it is invalidated; without this the change on the server
  // would go unnoticed.
  c.invalidate(starredProvider);
  s = runTask(c.future(starredProvider));
  // No value means that desk keys are not available to this user, which is different from an empty
  // list. The other sources are still read, as the favourites show.
  EXPECT_FALSE(s.deskKeys.has_value());
  EXPECT_EQ(s.favourites, QStringList{"+4930111"});
  server.setState(QJsonObject{{QStringLiteral("blf.forbidden"), false}, {QStringLiteral("blf.fail"), true}});
  c.invalidate(starredProvider);
  // Unlike the refusal, a plain failure must not look like a user without desk keys.
  EXPECT_THROW(runTask(c.future(starredProvider)), BlfKeysFailed);
}

TEST_F(CallsHubServer, VoicemailOfTheOwnMailboxesMovesDeletesAndTranscripts) {
  const std::shared_ptr<ApiClient> api = container.read(apiClientProvider);
  const OwnVoicemail own = runTask(fetchOwnVoicemail(api, QStringLiteral("u-demo")));
  EXPECT_EQ(own.mailboxId, QStringLiteral("mbx-201"));  // the shared mailbox left out
  QStringList ids;
  // Id and folder are joined so that a single comparison covers which messages came, their folder
  // and their order.
  for (const VoicemailMessage& m : own.messages) ids.append(m.id + u':' + m.folder);
  EXPECT_EQ(ids, (QStringList{"vm-1:new", "vm-3:old", "vm-2:saved"}));  // in folder order
  EXPECT_EQ(own.newCount, 1);
  // Only a mailbox the user owns is theirs.
  EXPECT_EQ(runTask(fetchOwnVoicemail(api, QStringLiteral("u-anna"))).mailboxId, std::nullopt);

  const VoicemailApi& vm = api->group<VoicemailApi>();
  // The server answers with the moved message, so the new folder can be read without listing
  // again.
  EXPECT_EQ(runTask(vm.moveToFolder(QStringLiteral("vm-1"), QStringLiteral("saved"))).folder, QStringLiteral("saved"));
  runTask(vm.deleteMessage(QStringLiteral("vm-3")));
  // The list is used a second time and has to be emptied first, or the old entries would stay in
  // front.
  ids.clear();
  for (const VoicemailMessage& m : runTask(fetchOwnVoicemail(api, QStringLiteral("u-demo"))).messages)
    ids.append(m.id + u':' + m.folder);
  // Both are now in one folder, and the deleted vm-3 is gone from the list.
  EXPECT_EQ(ids, (QStringList{"vm-1:saved", "vm-2:saved"}));

  EXPECT_EQ(runTask(vm.fetchTranscript(QStringLiteral("vm-1")))->texts.size(), 2);
  EXPECT_EQ(runTask(vm.fetchTranscript(QStringLiteral("vm-2"))), std::nullopt);  // none yet: 404
  // Deleting twice is an error for the caller and is not passed over, in contrast to the missing
  // transcript above.
  EXPECT_THROW(runTask(vm.deleteMessage(QStringLiteral("vm-3"))), tarn::platform::HttpException);

  // The mailbox's own count holds when the "new" page holds fewer (one just made, none of its
  // messages listed yet; the fixture's own mailbox handed to a colleague); a user whose only
  // mailbox is shared has no messages, a count of 0 and no failure.
  const QJsonObject made{{"id", "mbx-made"},
                         {"shared", false},
                         {"owner_user_id", "u-demo"},
                         {"new_messages", 7},
                         {"created_at", "2026-01-10T09:00:00Z"},
                         {"email_mode", "off"},
                         {"enabled", true},
                         {"extension_id", "ext-201"},
                         {"extension_number", "201"},
                         {"locked", false},
                         {"max_messages", 100},
                         {"pin_must_change", false},
                         {"pin_set", false},
                         {"retention_days", 30},
                         {"updated_at", "2026-01-10T09:00:00Z"},
                         {"version", 1}};
  // mbx-201 now belongs to u-anna, which leaves mbx-made as the only mailbox of u-demo that is not
  // shared.
  server.setState({{"vm.created", QJsonArray{made}},
                   {"vm.boxes", QJsonObject{{"mbx-201", QJsonObject{{"owner_user_id", "u-anna"}}}}}});
  OwnVoicemail counted = runTask(fetchOwnVoicemail(api, QStringLiteral("u-demo")));
  EXPECT_EQ(counted.mailboxId, QStringLiteral("mbx-made"));
  EXPECT_TRUE(counted.messages.isEmpty());
  // Counting the listed messages would give 0; the 7 comes from the mailbox record.
  EXPECT_EQ(counted.newCount, 7);
  // Without mbx-made only the shared mailbox is left to this user.
  server.setState({{"vm.created", QJsonArray{}}});
  counted = runTask(fetchOwnVoicemail(api, QStringLiteral("u-demo")));
  EXPECT_EQ(counted.mailboxId, std::nullopt);
  EXPECT_TRUE(counted.messages.isEmpty());
  EXPECT_EQ(counted.newCount, 0);
}

// What an account on standby starts its voicemail count from: the new messages of its enabled
// mailboxes that are not shared, read in pages of 50, at most four pages a mailbox.
TEST_F(CallsHubServer, NewVoicemailsCountTheEnabledMailboxesNotSharedAtMostFourPagesEach) {
  const std::shared_ptr<ApiClient> api = container.read(apiClientProvider);
  EXPECT_EQ(runTask(countNewVoicemails(api)), 1);  // the shared mailbox's new message is left out
  // The whole path, so that requests for another mailbox do not enter the count of pages.
  const QString ownMessages = QStringLiteral("/api/v1/voicemail/mailboxes/mbx-201/messages");
  const auto pagesAsked = [&] {
    QList<QUrlQuery> out;
    for (const QJsonValue& v : server.requests())
      if (v.toObject().value(QStringLiteral("path")).toString() == ownMessages)
        out.append(QUrlQuery(v.toObject().value(QStringLiteral("query")).toString()));
    return out;
  };

  // The mailbox has one new message of its own besides the generated ones. 99 make 100, which is
  // exactly two pages with no third, empty ask; 149 make 150 on three pages. 229 make 230, but
  // reading ends after four pages with 4 times 50, so 200 is reported.
  struct Case {
    int generated;
    int expected;
    int pages;
  } cases[] = {{48, 49, 1}, {99, 100, 2}, {149, 150, 3}, {229, 200, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.generated);
    server.setState(QJsonObject{{QStringLiteral("vm.generated_new"), QJsonObject{{"mbx-201", c.generated}}}});
    // Drops the requests of the case before, so the pages are counted for this one alone.
    server.clearRequests();
    EXPECT_EQ(runTask(countNewVoicemails(api)), c.expected);
    const QList<QUrlQuery> sent = pagesAsked();
    ASSERT_EQ(sent.size(), c.pages);
    for (int i = 0; i < sent.size(); ++i) {
      EXPECT_EQ(sent[i].queryItemValue(QStringLiteral("filter"), QUrl::FullyDecoded), QStringLiteral("folder:eq:new"));
      EXPECT_EQ(sent[i].queryItemValue(QStringLiteral("limit")), QStringLiteral("50"));
      // The first page goes out without a cursor, each later one with the cursor of the page
      // before.
      EXPECT_EQ(sent[i].hasQueryItem(QStringLiteral("cursor")), i > 0);
    }
  }

  server.setState(QJsonObject{{QStringLiteral("vm.disabled"), QJsonArray{"mbx-201"}}});
  server.clearRequests();
  // A disabled mailbox is left out before its messages are asked for, so no request is spent on
  // it.
  EXPECT_EQ(runTask(countNewVoicemails(api)), 0);
  EXPECT_TRUE(pagesAsked().isEmpty());

  // A list of every folder asks with no filter.
  server.clearRequests();
  // The 229 generated messages are still there, yet 50 come back: listMessages() reads one page
  // and does not follow the cursor as the count does.
  EXPECT_EQ(runTask(api->group<VoicemailApi>().listMessages(QStringLiteral("mbx-201"))).size(), 50);
  ASSERT_EQ(pagesAsked().size(), 1);
  EXPECT_FALSE(pagesAsked()[0].hasQueryItem(QStringLiteral("filter")));

  server.setState(QJsonObject{{QStringLiteral("vm.unavailable"), true}});
  // The failure reaches the caller, since a 0 would read as having no new voicemail.
  EXPECT_THROW(runTask(countNewVoicemails(api)), std::exception);
}

TEST(CompanyNameForms, DigitsAndTheFormsWithoutAPrefix) {
  // A number has its digits as the first form. From ten digits on, the forms without the first
  // one, two and three digits follow, which allows for prefixes of different length: 41440002020
  // gives 1440002020, 440002020 and 40002020. Fewer than three digits, or none as in a SIP
  // address, give no form.
  struct Case {
    const char* number;
    QStringList forms;
  } cases[] = {
      {"12", {}},
      {"(204)", {"204"}},
      {"030 1234567", {"0301234567", "301234567", "01234567", "1234567"}},
      {"+41 44 000 20 20", {"41440002020", "1440002020", "440002020", "40002020"}},
      {"123456789", {"123456789"}},  // under 10 digits: no shorter form
      {"sip:bob@example.com", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(companyLookupForms(QString::fromUtf8(c.number)), c.forms) << c.number;
}

// Follows one lookup object through its life: what it has asked for is remembered, a failed batch
// is forgotten, a refusal stops it, and a change of account replaces it.
TEST_F(CallsHubServer, CompanyNamesAreAskedForOnceInBatchesUntilARefusal) {
  container.readNotifier(tarn::auth::authStateProvider)
      .setState(tarn::auth::AuthSignedIn{QStringLiteral("demo@example.com")});
  CompanyNameLookup& lookup = container.readNotifier(companyNameLookupProvider);
  // One entry for each phonebook request, holding the forms it asked for.
  const auto asked = [this] {
    QList<QStringList> out;
    for (const QJsonValue& v : server.requests()) {
      const QJsonObject r = v.toObject();
      if (r.value(QStringLiteral("path")).toString() != u"/api/v1/phonebook") continue;
      const QString filter = QUrlQuery(r.value(QStringLiteral("query")).toString())
                                 .queryItemValue(QStringLiteral("filter"), QUrl::FullyDecoded);
      // "number:in:" is ten characters long, and the forms follow it, separated by commas. A
      // filter of another shape is kept whole, so it shows up in a failing comparison.
      out.append(filter.startsWith(u"number:in:") ? filter.mid(10).split(u',') : QStringList{filter});
    }
    return out;
  };
  // The number given twice is asked for once, and "12" is too short to have a form, so one request
  // with four forms goes out.
  lookup.request({QStringLiteral("+41 44 000 20 20"), QStringLiteral("12"), QStringLiteral("+41 44 000 20 20")});
  ASSERT_TRUE(tarn::test::waitUntil([&] { return !lookup.state().isEmpty(); }));
  EXPECT_EQ(asked(), (QList<QStringList>{{"41440002020", "1440002020", "440002020", "40002020"}}));
  EXPECT_EQ(lookupNameByNumber(lookup.state(), QStringLiteral("+41440002020")), QStringLiteral("Dana Delivery"));
  // The rows' index merges it after the personal book.
  EXPECT_EQ(lookupNameByNumber(container.read(callerNameIndexProvider), QStringLiteral("+41440002020")),
            QStringLiteral("Dana Delivery"));

  // Only forms not asked for before go out; what was found stays in the index.
  lookup.request({QStringLiteral("+41440002020"), QStringLiteral("+41 44 000 10 00")});
  // Waits for the request only; the names come with its answer, which is awaited separately below.
  ASSERT_TRUE(tarn::test::waitUntil([&] { return asked().size() == 2; }));
  EXPECT_EQ(asked()[1], (QStringList{"41440001000", "1440001000", "440001000", "40001000"}));
  ASSERT_TRUE(tarn::test::waitUntil(
      [&] { return !lookupNameByNumber(lookup.state(), QStringLiteral("+41440001000")).isEmpty(); }));
  EXPECT_EQ(lookupNameByNumber(lookup.state(), QStringLiteral("+41440002020")), QStringLiteral("Dana Delivery"));

  // Sixty numbers handed over in one turn go out as 50 forms and then 10.
  QStringList many;
  // Numbers of four digits have a single form each, so sixty numbers are sixty forms.
  for (int i = 0; i < 60; ++i) many.append(QString::number(5000 + i));
  lookup.request(many);
  ASSERT_TRUE(tarn::test::waitUntil([&] { return asked().size() == 4; })) << asked().size();
  EXPECT_EQ(asked()[2].size(), 50);
  EXPECT_EQ(asked()[3].size(), 10);

  // A failed batch is forgotten, so the same number is asked for again later.
  server.addFault(QJsonObject{{QStringLiteral("path"), QStringLiteral("/api/v1/phonebook")},
                              {QStringLiteral("mode"), QStringLiteral("fail")},
                              {QStringLiteral("status"), 500},
                              {QStringLiteral("count"), 1}});
  lookup.request({QStringLiteral("777")});
  ASSERT_TRUE(tarn::test::waitUntil([&] { return asked().size() == 5; }));
  // Asked again until the failure's answer is in and has dropped the number (once: it is known
  // again while its second ask is out).
  ASSERT_TRUE(tarn::test::waitUntil([&] {
    lookup.request({QStringLiteral("777")});
    return asked().size() == 6;
  }));

  // A refusal stops the lookups: nothing more is asked for.
  server.setState(QJsonObject{{QStringLiteral("phonebook.read_forbidden"), true}});
  lookup.request({QStringLiteral("888")});
  ASSERT_TRUE(tarn::test::waitUntil([&] { return lookup.forbidden(); }));
  // Includes the refused request itself, so any growth from here on would be a new ask.
  const qsizetype before = asked().size();
  lookup.request({QStringLiteral("999")});
  // Its ask would come before the next account's, which is then awaited as the only one more.
  EXPECT_EQ(asked().size(), before);

  // Another account epoch starts afresh: empty, not refused, and asks again for what it had.
  server.setState(QJsonObject{{QStringLiteral("phonebook.read_forbidden"), false}});
  services.bumpAccountEpoch();
  // Fetched anew, because the epoch change gives the provider a new lookup; the reference taken at
  // the start must not be used from here on.
  CompanyNameLookup& again = container.readNotifier(companyNameLookupProvider);
  EXPECT_TRUE(again.state().isEmpty());
  EXPECT_FALSE(again.forbidden());
  again.request({QStringLiteral("+41 44 000 20 20")});
  ASSERT_TRUE(tarn::test::waitUntil([&] { return asked().size() == before + 1; }));
  // The number was found before the change of account, yet it is asked for again: neither names
  // nor the memory of what was asked carry over. It also shows that 999 was never sent.
  EXPECT_EQ(asked().last().first(), QStringLiteral("41440002020"));
  ASSERT_TRUE(tarn::test::waitUntil([&] { return !again.state().isEmpty(); }));
}

TEST_F(CallsHubServer, CallBlocksAreChangedWithTheirVersionAndRemoved) {
  CallBlocksApi& api = container.read(apiClientProvider)->group<CallBlocksApi>();
  CallBlockDraft draft = quickBlockDraft(QStringLiteral("+1 555 0100"), tarn::types::BlockSource::history);
  // The end is optional. It is set here so that the change below can show it being taken away.
  draft.until = QDateTime::currentDateTimeUtc().addDays(2);
  const CallBlock added = runTask(api.add(draft));
  EXPECT_EQ(added.version, 1);
  ASSERT_TRUE(added.expiresAt.has_value());

  // A change sends what the form may change and the rule's version; the end can be dropped.
  CallBlockDraft change = draftFromCallBlock(added);
  change.action = tarn::types::BlockAction::silence;
  change.note = QStringLiteral("  evenings ");
  // Clearing the end has to reach the server as a change; if it were simply left out, the stored
  // end could remain.
  change.until.reset();
  const CallBlock changed = runTask(api.update(added, change));
  EXPECT_EQ(changed.version, 2);
  EXPECT_EQ(changed.action, tarn::types::BlockAction::silence);
  // The blanks around the note are gone by the time the rule comes back.
  EXPECT_EQ(changed.note, QStringLiteral("evenings"));
  EXPECT_FALSE(changed.expiresAt.has_value());
  EXPECT_EQ(changed.pattern, added.pattern);

  // The rule as first read is stale now: the server refuses, and nothing changes.
  try {
    // added still carries version 1 while the rule is at 2. The draft made from it would bring
    // back the old action and the old end.
    runTask(api.update(added, draftFromCallBlock(added)));
    ADD_FAILURE() << "a stale version was taken";
  } catch (const CallBlockError& e) {
    EXPECT_EQ(e.status, 412);
    EXPECT_EQ(e.code, QStringLiteral("VELK-VERSION-MISMATCH"));
    // outdated() speaks of a server that lacks the block list, not of a stale version, so it is
    // false here.
    EXPECT_FALSE(e.outdated());
  }
  // Compares the whole rule with the one returned by the accepted change, so a refused write that
  // altered any compared field would show.
  EXPECT_EQ(runTask(api.list()), QList<CallBlock>{changed});

  runTask(api.remove(changed.id, changed.version));
  EXPECT_TRUE(runTask(api.list()).isEmpty());
  try {
    // The version may be left out when removing. The rule is already gone, so its id is unknown to
    // the server.
    runTask(api.remove(added.id));
    ADD_FAILURE() << "an unknown rule was removed";
  } catch (const CallBlockError& e) {
    EXPECT_EQ(e.status, 404);
    EXPECT_FALSE(e.outdated());  // the route is there; the rule is not
  }
  // A server without the list: every call says so.
  server.setState(QJsonObject{{QStringLiteral("call_blocks.gone"), true}});
  try {
    runTask(api.remove(QStringLiteral("cb-1")));
    ADD_FAILURE();
  } catch (const CallBlockError& e) {
    EXPECT_TRUE(e.outdated());
  }
}

TEST_F(CallsHubServer, JiraIssuesAreMadeOnceAndRefusalsRead) {
  JiraIssuesApi& api = container.read(apiClientProvider)->group<JiraIssuesApi>();
  // Replaces the profile's permissions on the server. A null reach stands for no permission at
  // all: the array is built regardless, which QString::fromUtf8 allows for a null pointer, but an
  // empty one is sent.
  const auto grant = [&](const char* reach) {
    const QJsonArray permissions{QJsonObject{{QStringLiteral("key"), QStringLiteral("jira:issues")},
                                             {QStringLiteral("reach"), QString::fromUtf8(reach)}}};
    server.setState(QJsonObject{{QStringLiteral("me.profile.u-demo"),
                                 QJsonObject{{QStringLiteral("permissions"), reach ? permissions : QJsonArray()}}}});
  };
  // Without the scope for the whole company the server makes no issue.
  for (const char* reach : {static_cast<const char*>(nullptr), "departments"}) {
    grant(reach);
    // A refusal is an ordinary result with a reason, not an exception, so callers have to look at
    // the result.
    EXPECT_EQ(runTask(api.create(QStringLiteral("call"), QStringLiteral("cdr-1001"))).reason,
              QStringLiteral("forbidden"))
        << (reach ? reach : "no grant");
  }
  grant("company");
  EXPECT_EQ(runTask(api.create(QStringLiteral("call"), QStringLiteral("cdr-1001"))),
            (JiraIssueResult{true, QStringLiteral("created"), QStringLiteral("SUP-101"), {}}));
  // The same source and id lead to the issue already made and create no second one.
  EXPECT_EQ(runTask(api.create(QStringLiteral("call"), QStringLiteral("cdr-1001"))).outcome,
            QStringLiteral("existing"));
  // The next number after SUP-101, so the repeated request for the call used none up.
  EXPECT_EQ(runTask(api.create(QStringLiteral("voicemail"), QStringLiteral("vm-1"))).issueKey,
            QStringLiteral("SUP-102"));
  // Uses cdr-1002, which has no issue yet, so an existing one cannot be the answer.
  const auto reasonWhen = [&](const char* refuse) {
    server.setState(QJsonObject{{QStringLiteral("jira.issues.refuse"), QString::fromUtf8(refuse)}});
    return runTask(api.create(QStringLiteral("call"), QStringLiteral("cdr-1002"))).reason;
  };
  EXPECT_EQ(reasonWhen("not_connected"), QStringLiteral("not_connected"));
  EXPECT_EQ(reasonWhen("not_found"), QStringLiteral("not_found"));
  EXPECT_EQ(reasonWhen("forbidden"), QStringLiteral("forbidden"));
  // The first three reasons pass through under their own names; a general error is reported as
  // "failed".
  EXPECT_EQ(reasonWhen("error"), QStringLiteral("failed"));
}

namespace {
// One stored message as the server sends it. A null readAt makes it unread, and the null
// callback_number shows that this field may be missing a value.
QJsonObject agentMessage(const QString& id, const QJsonValue& readAt) {
  return QJsonObject{{QStringLiteral("id"), id},
                     {QStringLiteral("call_id"), QStringLiteral("call-") + id},
                     {QStringLiteral("message"), QStringLiteral("Please call back about the invoice")},
                     {QStringLiteral("created_at"), QStringLiteral("2026-12-01T09:15:00Z")},
                     {QStringLiteral("caller_name"), QStringLiteral("Rita Moss")},
                     {QStringLiteral("caller_number"), QStringLiteral("+15550142")},
                     {QStringLiteral("callback_number"), QJsonValue()},
                     {QStringLiteral("read_at"), readAt}};
}
}  // namespace

TEST_F(CallsHubServer, AgentMessagesAreListedCountedAndMarkedRead) {
  QJsonArray seeded;
  // 52 messages are two more than a page holds, and m1 is the only one already read.
  for (int i = 0; i < 52; ++i)
    seeded.append(agentMessage(QStringLiteral("m%1").arg(i),
                               i == 1 ? QJsonValue(QStringLiteral("2026-12-01T10:00:00Z")) : QJsonValue()));
  server.setState(QJsonObject{{QStringLiteral("ai.messages"), seeded}});
  AiApi& api = container.read(apiClientProvider)->group<AiApi>();

  // One page of 50 at most, asked for with the limit alone.
  const QList<AgentMessage> first = runTask(api.listMine());
  ASSERT_EQ(first.size(), 50);
  EXPECT_EQ(first[0].id, QStringLiteral("m0"));
  EXPECT_TRUE(first[0].unread());
  EXPECT_FALSE(first[1].unread());
  EXPECT_EQ(first[0].createdAt, QDateTime(QDate(2026, 12, 1), QTime(9, 15), Qt::UTC));
  const QJsonObject listed = server.requests().last().toObject();
  EXPECT_EQ(listed.value(QStringLiteral("path")).toString(), QStringLiteral("/api/v1/ai/messages/mine"));
  EXPECT_EQ(listed.value(QStringLiteral("query")).toString(), QStringLiteral("limit=50"));

  // 52 less the one that is read. Counting the unread messages of the listed page would give 49,
  // so the number comes from the server's own count.
  EXPECT_EQ(runTask(api.unreadCount()), 51);
  runTask(api.markRead(QStringLiteral("m0")));
  EXPECT_EQ(runTask(api.unreadCount()), 50);
  EXPECT_FALSE(runTask(api.listMine())[0].unread());
  // An id the server does not know is an error and not silently taken as read.
  EXPECT_THROW(runTask(api.markRead(QStringLiteral("nobody"))), tarn::platform::HttpException);

  // One item that does not read fails the whole list.
  QJsonObject broken = agentMessage(QStringLiteral("b1"), QJsonValue());
  // The message text is required. The item before it is sound, which shows that it is not returned
  // on its own.
  broken.remove(QStringLiteral("message"));
  server.setState(
      QJsonObject{{QStringLiteral("ai.messages"), QJsonArray{agentMessage(QStringLiteral("ok"), {}), broken}}});
  EXPECT_THROW(runTask(api.listMine()), DecodeError);
  // A number where a time or null belongs is refused too; taking it for either would show the
  // message as read or unread by chance.
  QJsonObject badRead = agentMessage(QStringLiteral("b2"), QJsonValue(3));
  server.setState(QJsonObject{{QStringLiteral("ai.messages"), QJsonArray{badRead}}});
  EXPECT_THROW(runTask(api.listMine()), DecodeError);
}

TEST_F(CallsHubServer, TheUnreadAgentMessagesCountKeepsItsValueWhenItCannotBeRead) {
  server.setState(QJsonObject{{QStringLiteral("ai.messages"), QJsonArray{agentMessage(QStringLiteral("m1"), {}),
                                                                         agentMessage(QStringLiteral("m2"), {})}}});
  // None until read; then the server's count.
  EXPECT_EQ(container.read(agentMessagesUnreadProvider), std::nullopt);
  // The refresh returns nothing to the test: it puts the count into the provider, where it is
  // read.
  runTask(refreshAgentMessagesUnread(container));
  EXPECT_EQ(container.read(agentMessagesUnreadProvider), std::optional<int>(2));
  // A server that cannot answer leaves the count as it was.
  server.setState(QJsonObject{{QStringLiteral("ai.messages"), QJsonArray{}}});
  server.control("POST", QStringLiteral("faults"),
                 QJsonObject{{QStringLiteral("method"), QStringLiteral("GET")},
                             {QStringLiteral("path"), QStringLiteral("/api/v1/ai/messages/mine/unread")},
                             {QStringLiteral("status"), 503}});
  // Must not throw: the failure is absorbed, and the next refresh can try again.
  runTask(refreshAgentMessagesUnread(container));
  EXPECT_EQ(container.read(agentMessagesUnreadProvider), std::optional<int>(2));
}

TEST_F(CallsHubServer, ACallsScreeningIsAskedForByItsIdAndIsNoneWhenItCannotBeRead) {
  const auto screened = [](const QString& id, const QString& callId) {
    return QJsonObject{{QStringLiteral("id"), id},
                       {QStringLiteral("call_id"), callId},
                       {QStringLiteral("peer"), QStringLiteral("+15550142")},
                       {QStringLiteral("peer_name"), QString()},
                       {QStringLiteral("matched_contact"), QString()},
                       {QStringLiteral("intent"), QStringLiteral("delivery")},
                       {QStringLiteral("summary"), QStringLiteral("Parcel")},
                       {QStringLiteral("action_taken"), QStringLiteral("take_message")},
                       {QStringLiteral("connected"), false},
                       {QStringLiteral("duration_secs"), 30},
                       {QStringLiteral("started_at"), QStringLiteral("2026-12-01T09:15:00Z")},
                       {QStringLiteral("is_read"), true},
                       {QStringLiteral("feedback"), QJsonValue()}};
  };
  // The wanted call is the second of two, so an answer that ignored the id and took the first
  // session would be caught.
  server.setState(QJsonObject{
      {QStringLiteral("assistant.sessions"), QJsonArray{screened(QStringLiteral("s1"), QStringLiteral("cdr-1")),
                                                        screened(QStringLiteral("s2"), QStringLiteral("cdr-2"))}}});
  const std::shared_ptr<ApiClient> api = container.read(apiClientProvider);
  const std::optional<ScreenedCall> found = runTask(screenedCallOfCall(api, QStringLiteral("cdr-2")));
  ASSERT_TRUE(found);
  EXPECT_EQ(found->id, QStringLiteral("s2"));
  const QUrlQuery asked(server.requests().last().toObject().value(QStringLiteral("query")).toString());
  EXPECT_EQ(asked.queryItemValue(QStringLiteral("call_id")), QStringLiteral("cdr-2"));
  EXPECT_EQ(asked.queryItemValue(QStringLiteral("limit")), QStringLiteral("1"));
  // Both sessions are already read; restricting the request to unread ones would find neither.
  EXPECT_FALSE(asked.hasQueryItem(QStringLiteral("unread")));

  EXPECT_EQ(runTask(screenedCallOfCall(api, QStringLiteral("cdr-9"))), std::nullopt);
  // Emptied so that the check below sees just what the call with an empty id sends, which is
  // nothing.
  server.clearRequests();
  EXPECT_EQ(runTask(screenedCallOfCall(api, QString())), std::nullopt);
  EXPECT_TRUE(server.requests().isEmpty());
  server.setState(QJsonObject{{QStringLiteral("assistant.sessions.fail"), true}});
  // A failed read looks the same as a call that was not screened, so the caller cannot tell the
  // two apart.
  EXPECT_EQ(runTask(screenedCallOfCall(api, QStringLiteral("cdr-1"))), std::nullopt);
}

TEST_F(CallsHubServer, ThePersonalBookNamesCallersFromItsFirstTwentyPagesAndAFailingPageEndsTheRead) {
  container.readNotifier(tarn::auth::authStateProvider)
      .setState(tarn::auth::AuthSignedIn{QStringLiteral("demo@example.com")});
  const std::shared_ptr<ApiClient> api = container.read(apiClientProvider);
  // After the book's own "Pat Plumber", in name order "Person 0000" to "Person 1009": twenty
  // pages of 50 end at "Person 0998".
  const auto number = [](int i) { return QStringLiteral("+4179200%1").arg(i, 4, 10, QLatin1Char('0')); };
  // With the fixture's contact this makes 1011 entries, eleven more than twenty pages of 50 can
  // hold.
  for (int i = 0; i < 1010; ++i) {
    tarn::contacts::ContactFormValues v;
    v.firstName = QStringLiteral("Person");
    // Padded to four digits so that sorting by name gives the same order as counting.
    v.lastName = QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0'));
    v.phone = number(i);
    runTask(tarn::contacts::createContact(api, v, tarn::contacts::ContactBook::personal));
  }
  const auto personalPages = [&] {
    int pages = 0;
    for (const QJsonValue& v : server.requests())
      pages += v.toObject().value(QStringLiteral("path")).toString() == u"/api/v1/me/contacts";
    return pages;
  };
  // Removes the 1010 requests that created the contacts, so that only the reading of the book is
  // counted.
  server.clearRequests();
  // Drops an index that may have been built earlier, so the read starts over from the first page.
  container.invalidate(personalNameIndexProvider);
  CallerNameIndex index = runTask(container.future(personalNameIndexProvider));
  EXPECT_EQ(personalPages(), 20);
  EXPECT_FALSE(lookupNameByNumber(index, number(0)).isEmpty());
  // Pat Plumber and the persons 0000 to 0998 are 1 + 999 = 1000 entries, so this is the last one
  // read. Person 0999 is the first left out.
  EXPECT_FALSE(lookupNameByNumber(index, number(998)).isEmpty());
  EXPECT_TRUE(lookupNameByNumber(index, number(999)).isEmpty());

  // A page that fails ends the read quietly with what was gathered (here: nothing).
  server.addFault(QJsonObject{{"method", "GET"}, {"path", "/api/v1/me/contacts"}, {"status", 500}});
  server.clearRequests();
  container.invalidate(personalNameIndexProvider);
  index = runTask(container.future(personalNameIndexProvider));
  // One request: the failed page is not repeated, and no later page is tried.
  EXPECT_EQ(personalPages(), 1);
  // The names of the earlier read are gone as well. The new index holds only what this read
  // gathered, and no exception reaches the caller.
  EXPECT_TRUE(lookupNameByNumber(index, number(0)).isEmpty());
}
