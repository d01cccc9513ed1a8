// The message formats of the bridges this host lacks, for a host that has them: the focus
// mirrors' configs and memos through a stand-in "com.quorvane.velk/device_dnd" channel, the
// device call log entry, and the car screen's recents, file names and labels.
#include "app/extensions/bridges/bridge_codecs.h"
#include "app/platform/channels/channels.h"
#include "tests/support/qt_test_support.h"

#include <gtest/gtest.h>

using namespace tarn::extensions;
using tarn::platform::ChannelHub;
using tarn::test::runTask;

namespace {

// A host that keeps what it is sent and answers it back.
struct FakeFocusHost {
  // The handler captures this, so the host has to stay in place for as long as the hub may call
  // it.
  explicit FakeFocusHost(ChannelHub& hub) {
    hub.setMethodHandler(kDeviceDndChannel, [this](const QString& method, const QVariant& arg) {
      // Saves and reads meet under one key: "saveAssistantMemo" loses its prefix and its first
      // letter is lowered, giving "assistantMemo", which is also the method name that reads it
      // back.
      const bool save = method.startsWith(QLatin1String("save"));
      QString key = save ? method.mid(4) : method;
      key[0] = key[0].toLower();
      if (save) stored[key] = arg;
      // A save answers with an invalid QVariant, and so does a read of something never saved.
      const QVariant answer = save ? QVariant() : stored.value(key);
      // The value is a parameter, not a capture, because a coroutine copies its parameters into
      // its own frame. Captures would live in the lambda object, which is gone by the time the
      // task is awaited.
      return [](QVariant a) -> QCoro::Task<QVariant> { co_return a; }(answer);
    });
  }
  QVariantMap stored;
};

TEST(FocusMirrorFormats, ConfigsAndMemosRoundTripThroughTheHost) {
  // The hub has no handler at first, so the readers are tried without a host before the fake one
  // is registered.
  ChannelHub hub;
  // No host: the defaults, no memo.
  EXPECT_EQ(runTask(readDeviceDndConfig(hub)), DeviceDndConfig{});
  EXPECT_EQ(runTask(readAssistantFocusConfig(hub)).mode, "dnd");
  EXPECT_FALSE(runTask(readDeviceDndMemo(hub)));

  FakeFocusHost host(hub);
  // Each field differs from what an empty reply reads as, so a field lost on the way would show.
  const DeviceDndConfig config{true, QStringLiteral("st-dnd"), false};
  runTask(writeDeviceDnd(hub, QStringLiteral("saveConfig"), deviceDndConfigMap(config)));
  EXPECT_EQ(runTask(readDeviceDndConfig(hub)), config);
  const DeviceDndMemo memo{QStringLiteral("st-dnd"), std::nullopt};
  runTask(writeDeviceDnd(hub, QStringLiteral("saveMemo"), deviceDndMemoMap(memo)));
  EXPECT_EQ(runTask(readDeviceDndMemo(hub)), memo);
  // Writing an absent memo replaces the stored one, and the next read finds none.
  runTask(writeDeviceDnd(hub, QStringLiteral("saveMemo"), deviceDndMemoMap(std::nullopt)));
  EXPECT_FALSE(runTask(readDeviceDndMemo(hub)));

  const AssistantDndConfig assistant{true, QStringLiteral("business"), true};
  runTask(writeDeviceDnd(hub, QStringLiteral("saveAssistantConfig"), assistantDndConfigMap(assistant)));
  EXPECT_EQ(runTask(readAssistantFocusConfig(hub)), assistant);
  const AssistantDndMemo amemo{QStringLiteral("dnd"), false, QStringLiteral("screen")};
  runTask(writeDeviceDnd(hub, QStringLiteral("saveAssistantMemo"), assistantDndMemoMap(amemo)));
  EXPECT_EQ(runTask(readAssistantDndMemo(hub)), amemo);
  // A missing previous mode is sent as a key with an invalid QVariant, not left out; the map
  // comparison would fail without the key.
  EXPECT_EQ(assistantDndMemoMap(AssistantDndMemo{QStringLiteral("auto"), true, std::nullopt}),
            QVariant(QVariantMap{{"appliedMode", "auto"}, {"previousOn", true}, {"previousMode", QVariant()}}));
}

TEST(FocusMirrorFormats, ValuesOfTheWrongKindReadAsTheirDefaults) {
  // Values are not converted and each field falls back alone. The text "true" does not enable, 0
  // does not turn restore off, and the number 7 is no status id, yet the valid fields beside it
  // are kept.
  struct Case {
    QVariantMap reply;
    DeviceDndConfig config;
  } cases[] = {
      {{}, {false, std::nullopt, true}},
      {{{"enabled", "true"}, {"statusId", ""}, {"restore", 0}}, {false, std::nullopt, true}},
      {{{"enabled", true}, {"statusId", 7}, {"restore", false}}, {true, std::nullopt, false}},
  };
  for (const Case& c : cases) EXPECT_EQ(deviceDndConfigOf(c.reply), c.config);
  // A memo without an applied id is no memo at all, whatever else it holds. An empty previous id
  // only makes that one field absent.
  EXPECT_FALSE(deviceDndMemoOf(QVariantMap{{"appliedId", ""}, {"previousId", "x"}}));
  EXPECT_EQ(deviceDndMemoOf(QVariantMap{{"appliedId", "a"}, {"previousId", ""}}), (DeviceDndMemo{"a", std::nullopt}));
  // An unknown mode falls back to "dnd" in a config but voids a memo, as does a reply that is not
  // a map.
  EXPECT_EQ(assistantDndConfigOf(QVariantMap{{"mode", "holiday"}, {"enabled", true}}).mode, "dnd");
  EXPECT_FALSE(assistantDndMemoOf(QVariantMap{{"appliedMode", "holiday"}}));
  EXPECT_FALSE(assistantDndMemoOf(QVariant("dnd")));
}

TEST(CallLogEntry, KindAndDurationByHowTheCallEnded) {
  // The odd 123 ms show that the entry keeps the start to the millisecond.
  const QDateTime start = QDateTime::fromMSecsSinceEpoch(1'700'000'000'123);
  // The call ends 90 seconds after its start, and the duration runs from the connection to that
  // end: connected after 10 seconds gives 80, after 30 gives 60. A connection time later than the
  // end gives 0, not a negative number.
  const QDateTime now = start.addSecs(90);
  using tarn::call::CallDirection;
  using tarn::types::CallEndReason;
  // An outgoing call stays "outgoing" even when nobody answered. An incoming one goes by whether
  // it connected and, if not, by its end reason.
  struct Case {
    CallDirection direction;
    std::optional<QDateTime> connected;
    std::optional<CallEndReason> reason;
    const char* kind;  // nullptr: nothing written
    qint64 seconds;
  } cases[] = {
      {CallDirection::outgoing, start.addSecs(10), CallEndReason::localHangup, "outgoing", 80},
      {CallDirection::outgoing, std::nullopt, CallEndReason::noAnswer, "outgoing", 0},
      {CallDirection::incoming, std::nullopt, CallEndReason::declined, "rejected", 0},
      {CallDirection::incoming, std::nullopt, CallEndReason::rejected, "rejected", 0},
      {CallDirection::incoming, std::nullopt, CallEndReason::answeredElsewhere, nullptr, 0},
      {CallDirection::incoming, std::nullopt, CallEndReason::cancelled, "missed", 0},
      {CallDirection::incoming, start.addSecs(30), CallEndReason::remoteHangup, "incoming", 60},
      {CallDirection::incoming, now.addSecs(5), CallEndReason::remoteHangup, "incoming", 0},  // clock skew
  };
  for (const Case& c : cases) {
    tarn::call::CallInfo call;
    call.direction = c.direction;
    // The spaces are there to be trimmed; the entry below expects the bare number.
    call.remoteNumber = QStringLiteral(" 5550123 ");
    call.remoteName = QStringLiteral("Dana");
    call.startedAt = start;
    call.connectedAt = c.connected;
    call.endReason = c.reason;
    const auto entry = callLogEntryFor(call, now);
    if (!c.kind) {
      EXPECT_FALSE(entry);
      // The remaining checks read through the entry, which is empty here.
      continue;
    }
    ASSERT_TRUE(entry);
    EXPECT_EQ(*entry, (QVariantMap{{"kind", c.kind},
                                   {"number", "5550123"},
                                   {"name", "Dana"},
                                   {"startMs", qint64(1'700'000'000'123)},
                                   {"durationS", c.seconds}}))
        << c.kind;
  }
  tarn::call::CallInfo blank;
  // Only spaces remain after trimming nothing else, so there is no number to log and no entry is
  // made.
  blank.remoteNumber = QStringLiteral("  ");
  EXPECT_FALSE(callLogEntryFor(blank, now));
}

TEST(CarScreenFormats, RecentsFileNamesAndLabels) {
  const auto record = [](const char* direction, const char* caller, const char* callee, const char* name,
                         const char* disposition, const char* reject = nullptr) {
    tarn::recents::CallRecord r;
    r.direction = QString::fromLatin1(direction);
    r.caller = QString::fromLatin1(caller);
    r.callee = QString::fromLatin1(callee);
    r.callerName = QString::fromLatin1(name);
    r.disposition = QString::fromLatin1(disposition);
    if (reject) r.rejectReason = QString::fromLatin1(reject);
    r.startTime = QDateTime(QDate(2026, 12, 1), QTime(9, 0), Qt::UTC);
    return r;
  };
  const QList<tarn::recents::CallRecord> records{
      record("outbound", "201", "1002", "Me", "answered"),
      record("inbound", "5550123", "201", "Dana\tW", "answered"),
      record("inbound", "5550124", "201", "", "no_answer"),
      record("inbound", "5550125", "201", "Spam", "no_answer", "blocked_by_rule"),
      record("inbound", "", "201", "Nobody", "answered"),
  };
  const QList<CarRecent> rows = carRecentsOf(records, {{"1002", "Lee Ray"}, {"5550124", "Ola"}});
  // Five records give four rows: the last inbound one has no caller number and is left out.
  ASSERT_EQ(rows.size(), 4);
  // The row shows the other party: the callee of an outbound call, the caller of an inbound one.
  // The outbound record's own name "Me" is therefore not used, and the name comes from the lookup
  // by number.
  EXPECT_EQ(rows[0].number, "1002");
  EXPECT_EQ(rows[0].name, "Lee Ray");
  EXPECT_EQ(rows[0].kind, CarCallKind::outgoing);
  // The tab inside the name becomes a space.
  EXPECT_EQ(rows[1].name, "Dana W");
  EXPECT_EQ(rows[1].kind, CarCallKind::incoming);
  EXPECT_EQ(rows[2].name, "Ola");
  // An unanswered inbound call counts as missed, but the next record, with the same disposition,
  // does not because it has a reject reason.
  EXPECT_EQ(rows[2].kind, CarCallKind::missed);
  EXPECT_EQ(rows[3].kind, CarCallKind::incoming);  // blocked
  QList<tarn::recents::CallRecord> many(20, record("inbound", "5550123", "201", "Dana", "answered"));
  // Holds only while kCarListMax is at most 20, the number of records passed in.
  EXPECT_EQ(carRecentsOf(many, {}).size(), kCarListMax);

  EXPECT_EQ(carVoicemailFileName("vm-1_a"), "vm-1_a.wav");
  // Each character other than those kept, here letters, "-", "_" and digits, becomes one
  // underscore: "../" turns into three, the second slash and the space into one each. No separator
  // is left in the name.
  EXPECT_EQ(carVoicemailFileName("../etc/x y"), "___etc_x_y.wav");
  // A key without a text is left out of the result, so one known key gives a map with one label.
  const QVariantMap labels = carLabels([](const QString& key) -> std::optional<QString> {
    if (key == u"app.car.tab.recents") return QStringLiteral("Recents");
    return std::nullopt;
  });
  EXPECT_EQ(labels, (QVariantMap{{"recents", "Recents"}}));
}

}  // namespace
