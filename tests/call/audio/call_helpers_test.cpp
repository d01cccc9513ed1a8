/*
 * Checks the plain decisions around a call with fixed inputs and no sound device: which missed
 * calls count as unseen, how a call's end is reported to a native screen, what name and subtitle a
 * caller gets, and which ringtone stays chosen. Most cases call one function and compare its
 * result. The ringtone cases run tasks against a fake service whose answer is held back by a gate,
 * so the order of loading and choosing is set by the test and not by timing.
 */
#include "app/call/audio/native_call_screen.h"
#include "app/call/public/voicemail_moves.h"
#include "app/core/numbers/number_format.h"

#include "tests/platform/async/launch.h"
#include "tests/support/qt_test_support.h"

#include <gtest/gtest.h>

using namespace tarn::call;
using tarn::recents::LocalCallRecord;

namespace {

// The call starts ten seconds before its end, so a record ending 1 ms after the mark began well
// before it. Such a record counts as missed since the mark only if the end is what gets compared.
LocalCallRecord record(QString account, bool missed, QDateTime end) {
  LocalCallRecord r;
  r.id = QStringLiteral("r");
  r.account = std::move(account);
  r.missed = missed;
  r.start = end.addSecs(-10);
  r.end = end;
  return r;
}

class FakeRingtoneService : public RingtoneService {
 public:
  QString answer = QStringLiteral("chime");
  bool failSet = false;
  QStringList sets;
  // Holds get() back until it is resolved. A test that runs a load to its end has to resolve this
  // first, or the load cannot finish.
  tarn::platform::Promise<void> gate;
  QCoro::Task<QString> get() override {
    co_await gate;
    // Read only after the gate opens, so a value assigned while a load is waiting is the one that
    // load receives.
    co_return answer;
  }
  QCoro::Task<void> set(QString id) override {
    // Noted before the possible throw, so refused attempts are in the list too.
    sets << id;
    if (failSet) throw std::runtime_error("refused");
    co_return;
  }
};

}  // namespace

TEST(VoicemailMoves, BodyNewFolderAndLocalMissedCount) {
  EXPECT_EQ(MoveToFolderRequest{QStringLiteral("old")}.toJson(), (QJsonObject{{QStringLiteral("folder"), "old"}}));
  EXPECT_TRUE(isNewVoicemailFolder(QStringLiteral("new")));
  // The folder name is matched with its case.
  EXPECT_FALSE(isNewVoicemailFolder(QStringLiteral("New")));
  const QDateTime mark = QDateTime::fromMSecsSinceEpoch(1'000'000, Qt::UTC);
  const QList<LocalCallRecord> records = {
      record(QStringLiteral("a1"), true, mark),              // at the mark: not after it
      record(QStringLiteral("a1"), true, mark.addMSecs(1)),  // after it
      record(QString(), true, mark.addSecs(5)),              // every account's
      record(QStringLiteral("a2"), true, mark.addSecs(5)),   // another account's
      record(QStringLiteral("a1"), false, mark.addSecs(5)),  // answered
      record(QStringLiteral("a1"), true, mark.addSecs(-5)),  // before the mark
  };
  EXPECT_EQ(countLocalMissedSinceSeen(records, mark, QStringLiteral("a1")), 2);
  // Without a mark the time no longer matters: of the five missed records only the one of a2 drops
  // out, which leaves four.
  EXPECT_EQ(countLocalMissedSinceSeen(records, std::nullopt, QStringLiteral("a1")), 4);
  EXPECT_EQ(countLocalMissedSinceSeen({}, mark, QStringLiteral("a1")), 0);
}

TEST(NativeCallScreen, NothingOnThisHostAndTheEndReasons) {
  tarn::platform::ProviderContainer container;
  EXPECT_EQ(container.read(nativeCallCapabilityProvider), nullptr);
  EXPECT_EQ(container.read(nativeCallBridgeProvider), nullptr);
  EXPECT_EQ(container.read(ringtoneBridgeProvider), nullptr);
  EXPECT_EQ(container.read(deviceDndBridgeProvider), nullptr);
  using R = CallEndReason;
  using N = NativeEndReason;
  // An end without a reason counts as the far end hanging up, not as an error.
  const std::pair<std::optional<R>, N> cases[] = {
      {R::localHangup, N::local},
      {R::cancelled, N::local},
      {R::missed, N::missed},
      {R::noAnswer, N::missed},
      {R::rejected, N::rejected},
      {R::declined, N::rejected},
      {R::answeredElsewhere, N::answeredElsewhere},
      {R::busy, N::error},
      {R::networkLost, N::error},
      {R::microphoneUnavailable, N::error},
      {R::remoteHangup, N::remote},
      {std::nullopt, N::remote},
  };
  for (const auto& [reason, native] : cases) EXPECT_EQ(nativeEndReasonFor(reason), native);
}

TEST(NativeCallScreen, CallerNameDisplayAndDirectoryLookup) {
  CallInfo c;
  c.remoteNumber = QStringLiteral("1234");
  c.remoteName = QStringLiteral("  Ann  ");
  EXPECT_EQ(nativeCallerName(c), QStringLiteral("Ann"));
  c.remoteName = QStringLiteral("  ");
  const QString shown = tarn::recents::formatPhoneNumber(c.remoteNumber);
  // The next check needs a number that formatting changes; a number already in its shown form
  // gives no name at all, as the plain case below expects.
  ASSERT_NE(shown, c.remoteNumber);
  EXPECT_EQ(nativeCallerName(c), shown);
  CallInfo plain;
  plain.remoteNumber = tarn::recents::formatPhoneNumber(QStringLiteral("+4930105550123"));
  EXPECT_EQ(nativeCallerName(plain), std::nullopt);  // shown as it is written

  c.remoteName = QStringLiteral("Ann Lee");
  CallerFacts facts;
  facts.company = QStringLiteral(" Acme ");
  // A photo that is present but empty must come out as no photo.
  facts.photo = QByteArray();
  const CallerDisplay d = buildCallerDisplay(c, facts);
  EXPECT_EQ(d.title, QStringLiteral("Ann Lee"));
  EXPECT_EQ(d.subtitle, QStringLiteral("Acme · ") + shown);
  EXPECT_EQ(d.photo, std::nullopt);
  c.remoteName.reset();
  facts = {};
  facts.contactName = QStringLiteral("Bob");
  facts.photo = QByteArray("png");
  EXPECT_EQ(buildCallerDisplay(c, facts), (CallerDisplay{QStringLiteral("Bob"), shown, "png"}));
  // The formatted number as the title is not repeated below it.
  EXPECT_EQ(buildCallerDisplay(c, {}), (CallerDisplay{shown, std::nullopt, std::nullopt}));

  // Entries are grouped by the last seven digits, so the long number and the short one share the
  // key 5550123. A shorter number such as 123 is its own key.
  NumberIndex index;
  index[QStringLiteral("5550123")] = {{QStringLiteral("4930105550123"), QStringLiteral("Far")},
                                      {QStringLiteral("5550123"), QStringLiteral("Near")}};
  index[QStringLiteral("123")] = {{QStringLiteral("123"), QStringLiteral("Desk")}};
  EXPECT_EQ(lookupNameByNumber(index, QStringLiteral("+49 30 10 555 0123")), QStringLiteral("Far"));
  // Both entries of the group fit these digits, and the earlier one wins even though the later one
  // is an exact match.
  EXPECT_EQ(lookupNameByNumber(index, QStringLiteral("555-0123")), QStringLiteral("Far"));  // suffix of the first
  EXPECT_EQ(lookupNameByNumber(index, QStringLiteral("123")), QStringLiteral("Desk"));
  EXPECT_EQ(lookupNameByNumber(index, QStringLiteral("12")), std::nullopt);
  // The known digits stand inside this number but not at its end: its last seven are 5501239, a
  // key the index lacks.
  EXPECT_EQ(lookupNameByNumber(index, QStringLiteral("1 555 0123 9")), std::nullopt);
  EXPECT_EQ(numberIndexKey(QStringLiteral("4930105550123")), QStringLiteral("5550123"));
}

TEST(Ringtone, ChoiceWithAndWithoutTheHostService) {
  // With no service behind it, loading keeps the default and a choice is turned down.
  RingtoneController desktop(nullptr);
  tarn::test::runTask(desktop.loadFromService());
  EXPECT_EQ(desktop.chosen(), QStringLiteral("system"));
  EXPECT_FALSE(tarn::test::runTask(desktop.choose(QStringLiteral("chime"))));
  EXPECT_EQ(desktop.chosen(), QStringLiteral("system"));
  EXPECT_EQ(ringtoneNameKey(QStringLiteral("chime")), QStringLiteral("app.ringtone.tone_chime"));
  EXPECT_EQ(ringtonePreviewMs(QStringLiteral("chime")), 3600);
  EXPECT_EQ(ringtonePreviewMs(QStringLiteral("system")), 8000);

  auto service = std::make_shared<FakeRingtoneService>();
  {
    RingtoneController c(service);
    service->answer = QStringLiteral("loud");  // not one of the five
    // Opened before the load, because runTask waits for the load to end.
    service->gate.resolve();
    tarn::test::runTask(c.loadFromService());
    EXPECT_EQ(c.chosen(), QStringLiteral("system"));
    EXPECT_FALSE(tarn::test::runTask(c.choose(QStringLiteral("loud"))));
    service->failSet = true;
    EXPECT_FALSE(tarn::test::runTask(c.choose(QStringLiteral("pulse"))));
    // The service threw on this choice, so the earlier value must still stand.
    EXPECT_EQ(c.chosen(), QStringLiteral("system"));
  }
  // The user's choice made before the service answers stays.
  auto slow = std::make_shared<FakeRingtoneService>();
  RingtoneController c(slow);
  bool loaded = false;
  // Started without waiting for its end: the load stays suspended at the gate while the choice
  // below is made.
  auto loading = tarn::test::launch([&]() -> QCoro::Task<void> {
    auto t = c.loadFromService();
    co_await std::move(t);
    loaded = true;
  });
  EXPECT_TRUE(tarn::test::runTask(c.choose(QStringLiteral("chime"))));
  slow->answer = QStringLiteral("classic");
  slow->gate.resolve();
  tarn::test::runTask(std::move(loading));
  EXPECT_TRUE(loaded);
  EXPECT_EQ(c.chosen(), QStringLiteral("chime"));
  // The single entry shows that the late answer "classic" was not written back to the service
  // either.
  EXPECT_EQ(slow->sets, QStringList{QStringLiteral("chime")});
}
