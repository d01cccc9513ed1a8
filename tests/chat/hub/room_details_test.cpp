// The room page's rules: who may join as the page offers it, and the save's body.
#include "app/chat/hub/room_details_state.h"
#include "tests/chat/hub/room_fixture.h"

#include <gtest/gtest.h>

using namespace tarn::chat;
using namespace tarn::chat::hub;
using tarn::chat::test::roomRecord;

TEST(RoomPage, JoinChoiceOfTheRoom) {
  EXPECT_EQ(joinChoiceOfRoom(roomRecord()), "invited");
  EXPECT_EQ(joinChoiceOfRoom(roomRecord({{"join_requests", true}})), "ask");
  EXPECT_EQ(joinChoiceOfRoom(roomRecord({{"visibility", "public"}, {"join_requests", true}})), "company");
  EXPECT_EQ(joinChoiceOfRoom(roomRecord({{"visibility", "private"}, {"join_requests", false}})), "invited");
}

TEST(RoomPage, SaveBody) {
  const QJsonValue null = QJsonValue::Null;
  struct Case {
    const char* name;
    ChatRoom room;
    QString typedName;
    QString choice;
    QJsonObject expected;
  };
  const Case cases[] = {
      {"unchanged name is not sent, the description always",
       roomRecord(),
       " R ",
       "invited",
       {{"category", null}, {"description", "d"}, {"join_requests", false}, {"name", null}, {"visibility", "private"}}},
      {"a new name, trimmed; open to the company",
       roomRecord(),
       "  Night ",
       "company",
       {{"category", null},
        {"description", "d"},
        {"join_requests", false},
        {"name", "Night"},
        {"visibility", "public"}}},
      {"by request",
       roomRecord(),
       "",
       "ask",
       {{"category", null}, {"description", "d"}, {"join_requests", true}, {"name", null}, {"visibility", "private"}}},
      {"a system room leaves who may join alone",
       roomRecord({{"system_channel", "general"}}),
       "General",
       "company",
       {{"category", null}, {"description", "d"}, {"join_requests", null}, {"name", "General"}, {"visibility", null}}},
      {"the what's-new room keeps its name",
       roomRecord({{"system_channel", "whats_new"}}),
       "News",
       "ask",
       {{"category", null}, {"description", "d"}, {"join_requests", null}, {"name", null}, {"visibility", null}}},
      {"no choice made",
       roomRecord(),
       "R",
       "",
       {{"category", null}, {"description", "d"}, {"join_requests", null}, {"name", null}, {"visibility", null}}},
  };
  for (const Case& c : cases) EXPECT_EQ(roomPatchBody(c.room, c.typedName, " d ", c.choice), c.expected) << c.name;
}

TEST(RoomPage, TransferNeedsOwnerOrSettingsWithManage) {
  auto detail = [](const QJsonObject& room) {
    ChatRoomDetail d;
    d.room = roomRecord(room);
    for (const auto& [id, role] : {std::pair{"u-me", "admin"}, {"u-ann", "member"}, {"u-own", "owner"}}) {
      ChatMember m;
      m.userId = QString::fromLatin1(id);
      m.displayName = m.userId;
      m.role = QString::fromLatin1(role);
      d.members.append(m);
    }
    return d;
  };
  auto transferable = [](const QList<MemberRow>& rows) {
    QStringList out;
    for (const MemberRow& r : rows)
      if (r.canTransfer) out.append(r.userId);
    return out;
  };
  EXPECT_EQ(transferable(memberRows(detail({{"my_role", "admin"}, {"can_manage", true}}), "u-me", false)),
            QStringList());
  EXPECT_EQ(transferable(memberRows(detail({{"my_role", "admin"}, {"can_manage", true}}), "u-me", true)),
            QStringList{"u-ann"});
  EXPECT_EQ(transferable(memberRows(detail({{"my_role", "admin"}, {"can_manage", false}}), "u-me", true)),
            QStringList());
  EXPECT_EQ(transferable(memberRows(detail({{"my_role", "owner"}}), "u-me", false)), QStringList{"u-ann"});
  EXPECT_EQ(transferable(memberRows(detail({{"my_role", "owner"}, {"system_channel", "general"}}), "u-me", false)),
            QStringList());
}

namespace {

// The details line of a webhook row, as the words the page shows (texts by key, plain text as
// it stands): the parts joined by " · ", the words of a part by spaces.
QString detailsLine(const ChatWebhook& w) {
  QStringList parts;
  for (const QVariant& part : webhookDetails(w)) {
    QStringList words;
    for (const QVariant& v : part.toList()) {
      const QVariantMap word = v.toMap();
      if (word.contains(QStringLiteral("key"))) {
        QString text = QStringLiteral("<") + word.value(QStringLiteral("key")).toString();
        const QVariantMap args = word.value(QStringLiteral("args")).toMap();
        for (auto it = args.cbegin(); it != args.cend(); ++it) text += u' ' + it.key() + u'=' + it.value().toString();
        words.append(text + u'>');
      } else {
        words.append(word.value(QStringLiteral("text")).toString());
      }
    }
    parts.append(words.join(u' '));
  }
  return parts.join(QStringLiteral(" · "));
}

TEST(WebhookDetails, IncomingShowsItsHintRateAndUseOutgoingItsAddressAndLastDelivery) {
  const ChatTime when = *ChatTime::parse(QStringLiteral("2026-12-01T09:30:00Z"));
  const QString whenShown = QLocale().toString(when.dateTime().toLocalTime(), QLocale::ShortFormat);
  struct Case {
    const char* name;
    ChatWebhook hook;
    QString line;
  };
  auto hook = [](QString direction) {
    ChatWebhook w;
    w.id = QStringLiteral("wh-1");
    w.direction = std::move(direction);
    w.ratePerMin = 60;
    return w;
  };
  ChatWebhook neverUsed = hook(QStringLiteral("incoming"));
  neverUsed.addressHint = QStringLiteral("a1b2");
  ChatWebhook used = hook(QStringLiteral("incoming"));
  used.lastUsedAt = when;
  ChatWebhook delivered = hook(QStringLiteral("outgoing"));
  delivered.url = QStringLiteral("https://ci.example.com/hook");
  delivered.lastStatus = QStringLiteral("ok");
  delivered.lastDeliveryAt = when;
  delivered.lastError = QString();
  ChatWebhook failed = delivered;
  failed.lastStatus = QStringLiteral("failed");
  failed.lastDeliveryAt.reset();
  failed.lastError = QStringLiteral("502 Bad Gateway");
  const Case cases[] = {
      {"incoming, never used, with a hint", neverUsed,
       "…/a1b2… · <app.chat_rich.rate count=60> · <app.chat_rich.never_used>"},
      {"incoming without a hint, used", used,
       "<app.chat_rich.rate count=60> · <app.chat_rich.last_used when=" + whenShown + ">"},
      {"outgoing delivered, empty error", delivered,
       "https://ci.example.com/hook · <app.chat_rich.status_ok> " + whenShown},
      {"outgoing failed without a time", failed,
       "https://ci.example.com/hook · <app.chat_rich.status_failed> 502 Bad Gateway"},
      {"outgoing without address or status", hook(QStringLiteral("outgoing")), "<app.chat_rich.never_delivered>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(detailsLine(c.hook), c.line);
  }
}

}  // namespace
