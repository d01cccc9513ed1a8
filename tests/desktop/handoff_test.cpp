// Handoff's records: continued activities read strictly, and the coordinator advertising the
// last screen's activity once; on this desktop there is no channel and nothing is sent.
#include "app/desktop/handoff/handoff.h"

#include <gtest/gtest.h>

using namespace tarn;
using namespace tarn::desktop;

namespace {

// Tests handoff in two halves: incoming events go through parseHandoffEvent, which yields an
// activity or nothing, and outgoing activities go through a coordinator that keeps one per screen.
// This recorder plays the channel and keeps what was sent in order, so a repeated or missing
// message shows up as a wrong count. The last test takes the coordinator from its provider
// instead, where no channel is behind it.
struct RecordingChannel : HandoffChannel {
  QList<QPair<QString, std::optional<QVariantMap>>> sent;
  void send(const QString& method, const std::optional<QVariantMap>& argument) override {
    sent.append({method, argument});
  }
};

QVariantMap event(const QString& kind, QVariantMap fields = {}) {
  fields.insert(QStringLiteral("kind"), kind);
  return fields;
}

TEST(HandoffEvents, EachKindIsReadStrictly) {
  // The pair sits on either side of the limit: a room of 64 characters is read, one of 65 rejects
  // the whole chat rather than being cut.
  const QString room64(64, 'r'), room65(65, 'r');
  struct Case {
    const char* what;
    QVariant value;
    std::optional<HandoffActivity> expected;
  };
  const Case cases[] = {
      {"not a map", QVariant(QStringLiteral("call")), std::nullopt},
      {"an unknown kind", event("Call"), std::nullopt},
      {"a call", event("call", {{"room", "ignored"}}), HandoffActivity{HandoffKind::call}},
      {"a chat", event("chat", {{"room", room64}}), HandoffActivity{HandoffKind::chat, {}, room64}},
      {"a chat's room of 65", event("chat", {{"room", room65}}), std::nullopt},
      {"a chat without a room", event("chat"), std::nullopt},
      {"a chat's room as a number", event("chat", {{"room", 7}}), std::nullopt},
      {"a contact", event("contact", {{"number", "+15550100"}}),
       HandoffActivity{HandoffKind::contact, {}, {}, QStringLiteral("+15550100")}},
      {"a contact without a number", event("contact", {{"number", ""}}), std::nullopt},
  };
  // A field the kind has no use for is dropped, not refused: the call's room is missing from its
  // expected activity. A needed field that is missing, mistyped or empty gives no activity at all.
  for (const Case& c : cases) EXPECT_EQ(parseHandoffEvent(c.value), c.expected) << c.what;
}

TEST(HandoffEvents, AMessageKeepsOnlyWhatIsWellFormed) {
  QVariantList choices;
  for (int i = 0; i < 12; ++i)
    choices.append(QVariantMap{{"id", QStringLiteral("p-%1").arg(i)}, {"name", QStringLiteral("Person %1").arg(i)}});
  // The bad entries go in between p-0 and p-1. With a limit of eight, p-0 to p-7 come out only if
  // bad entries are skipped before counting; counting them would end the list at p-4. This name
  // holds nothing but control and direction characters.
  choices.insert(1, QVariantMap{{"id", "p-ctl"}, {"name", QString::fromUtf8("\x01\x02\u202e")}});
  choices.insert(2, QVariantMap{{"id", "bad id"}, {"name", "Someone"}});
  choices.insert(3, QStringLiteral("not a map"));
  const auto a = parseHandoffEvent(event("message", {{"text", QString(4100, 'x')},
                                                     {"number", "+49 30 1234"},
                                                     {"room", "room-1"},
                                                     {"peer", "u_1"},
                                                     {"name", QString::fromUtf8("  Ana\u200e Lima\x07 ")},
                                                     {"choices", choices}}));
  ASSERT_TRUE(a);
  EXPECT_EQ(a->kind, HandoffKind::message);
  // Too long a text is cut, from 4100 characters to 4000, while an ill-formed number or peer is
  // dropped by itself and the message stays.
  EXPECT_EQ(a->text->size(), 4000);
  EXPECT_FALSE(a->number) << "blanks are not dialable here";
  EXPECT_EQ(a->room, QStringLiteral("room-1"));
  EXPECT_FALSE(a->peer) << "an underscore is not in a peer id";
  EXPECT_EQ(a->name, QStringLiteral("Ana Lima"));
  ASSERT_EQ(a->choices.size(), 8);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(a->choices[i].id, QStringLiteral("p-%1").arg(i));

  // A text of blanks counts as absent, yet the message survives with its number.
  const auto blank = parseHandoffEvent(event("message", {{"text", "   "}, {"number", "+15550100"}}));
  ASSERT_TRUE(blank);
  EXPECT_FALSE(blank->text);
  EXPECT_EQ(blank->number, QStringLiteral("+15550100"));
}

TEST(HandoffCoordinator, TheLastScreensActivityIsAdvertisedOnce) {
  // Shared, so the test can still read what was sent after handing the channel over.
  auto channel = std::make_shared<RecordingChannel>();
  HandoffCoordinator coordinator(channel);
  // Only the addresses matter: each names a screen to the coordinator.
  int callScreen = 0, roomScreen = 0;
  const HandoffActivity call{HandoffKind::call, QStringLiteral("Continue the call")};
  const HandoffActivity room{HandoffKind::chat, QStringLiteral("Ops"), QStringLiteral("r-1")};

  coordinator.set(&callScreen, call);
  coordinator.set(&roomScreen, room);  // the room opens over the call
  coordinator.set(&roomScreen, room);  // rebuilt with the same activity: nothing more
  coordinator.remove(&roomScreen);     // back to the call
  coordinator.remove(&roomScreen);     // not there any more: nothing
  coordinator.remove(&callScreen);
  // Six calls make four sends: call, chat, call again, clear. Asserted, since the indexing below
  // needs all four.
  ASSERT_EQ(channel->sent.size(), 4);
  EXPECT_EQ(channel->sent[0].first, "advertise");
  EXPECT_EQ(channel->sent[0].second, (QVariantMap{{"kind", "call"}, {"title", "Continue the call"}}));
  EXPECT_EQ(channel->sent[1].second, (QVariantMap{{"kind", "chat"}, {"title", "Ops"}, {"room", "r-1"}}));
  EXPECT_EQ(channel->sent[2].second, (QVariantMap{{"kind", "call"}, {"title", "Continue the call"}}));
  EXPECT_EQ(channel->sent[3].first, "clear");
  EXPECT_FALSE(channel->sent[3].second);
  EXPECT_FALSE(coordinator.lastAdvertised());
}

TEST(HandoffCoordinator, ThisDesktopHasNoChannelAndStillTracksTheScreens) {
  platform::ProviderContainer container;
  EXPECT_FALSE(container.read(handoffChannelProvider));
  const std::shared_ptr<HandoffCoordinator> coordinator = container.read(handoffCoordinatorProvider);
  ASSERT_TRUE(coordinator);
  EXPECT_FALSE(coordinator->hasChannel());
  int contactScreen = 0;
  const HandoffActivity contact{HandoffKind::contact, QStringLiteral("Ana"), {}, QStringLiteral("+15550100")};
  coordinator->set(&contactScreen, contact);
  EXPECT_EQ(coordinator->lastAdvertised(), contact);
  coordinator->remove(&contactScreen);
  EXPECT_FALSE(coordinator->lastAdvertised());
}

}  // namespace
