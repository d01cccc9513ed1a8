// The bars at the top of a room: which pin the pinned bar shows and how it names it, and what
// the retention banner says.
#include "app/chat/message/room_banners.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>

#include <gtest/gtest.h>

namespace {

using namespace tarn::chat;

// The body contains the id, so a preview also tells which message it came from. Values in extra
// replace the defaults of the same key.
ChatMessage message(const QString& id, const QString& sender, const QJsonObject& extra = {}) {
  QJsonObject o{{"id", id},
                {"room_id", "r1"},
                {"body", "text of " + id},
                {"sender_user_id", sender},
                {"created_at", "2026-01-01T10:00:00Z"},
                {"seq", 1},
                {"version", 1},
                {"reply_count", 0},
                {"mentions", QJsonArray()},
                {"reactions", QJsonArray()}};
  for (auto it = extra.begin(); it != extra.end(); ++it) o.insert(it.key(), it.value());
  return ChatMessage::fromJson(o);
}

// Only u-ann has a name. For anyone else the empty string stands for a sender whose name is not
// known.
QString nameOf(const ChatMessage& m) {
  if (m.senderUserId == u"u-ann") return QStringLiteral("Ann");
  return {};
}

TEST(PinnedBar, ShowsThePinAtTheIndexModuloTheCount) {
  const QList<ChatMessage> three{message("p1", "u-ann"), message("p2", "u-ann"), message("p3", "u-ann")};
  struct Case {
    QList<ChatMessage> pins;
    qint64 current;
    bool shown;
    int index;
    QString labelKey;
  };
  // The index is current modulo the number of pins, so a counter can run on past the end: 4 of
  // three pins gives 1, 6 gives 0. For -1 the answer is 2, while the C++ % operator alone would
  // leave -1. No pins must be handled before the modulo, which would divide by zero. A single pin
  // has a label of its own, whatever the counter.
  const Case cases[] = {
      {{}, 0, false, 0, {}},
      {{}, 5, false, 0, {}},
      {{message("p1", "u-ann")}, 0, true, 0, "app.msg3a.pinned_one"},
      {{message("p1", "u-ann")}, 7, true, 0, "app.msg3a.pinned_one"},
      {three, 0, true, 0, "app.msg3a.pinned_of"},
      {three, 4, true, 1, "app.msg3a.pinned_of"},
      {three, 5, true, 2, "app.msg3a.pinned_of"},
      {three, 6, true, 0, "app.msg3a.pinned_of"},
      {three, -1, true, 2, "app.msg3a.pinned_of"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.pins.size() << " pins, current " << c.current);
    const PinnedBarView v = pinnedBarView(c.pins, c.current, nameOf);
    EXPECT_EQ(v.shown, c.shown);
    EXPECT_EQ(v.index, c.index);
    EXPECT_EQ(v.count, c.pins.size());
    EXPECT_EQ(v.labelKey, c.labelKey);
    // Without pins the index is 0 as well, but there is no message at it to compare with.
    if (c.shown) {
      EXPECT_EQ(v.messageId, c.pins.at(c.index).id);
    }
  }
}

TEST(PinnedBar, NamesTheSenderAndPreviewsTheMessage) {
  const PinnedBarView plain = pinnedBarView({message("p1", "u-ann")}, 0, nameOf);
  EXPECT_EQ(plain.sender, "Ann");
  EXPECT_EQ(plain.preview, "text of p1");

  // A sender without a name: the preview alone.
  const PinnedBarView nameless = pinnedBarView({message("p1", "u-zed")}, 0, nameOf);
  EXPECT_EQ(nameless.sender, "");
  EXPECT_EQ(nameless.preview, "text of p1");

  // A deleted message: only its sender.
  const PinnedBarView deleted =
      pinnedBarView({message("p1", "u-ann", {{"deleted_at", "2026-01-01T10:01:00Z"}})}, 0, nameOf);
  EXPECT_EQ(deleted.sender, "Ann");
  EXPECT_EQ(deleted.preview, "");

  // At most 120 characters of a long text, and the plaintext of an encrypted one.
  const PinnedBarView longText = pinnedBarView({message("p1", "u-ann", {{"body", QString(300, 'x')}})}, 0, nameOf);
  // The ellipsis is part of the 120, so 119 letters of the text remain.
  EXPECT_EQ(longText.preview.size(), 120);
  EXPECT_TRUE(longText.preview.endsWith(QStringLiteral("…")));
  const ChatMessage sealed = message("p1", "u-ann", {{"body", "ciphertext"}, {"encrypted", true}});
  // Without a source of plaintext the preview is empty; the ciphertext must not appear in the bar.
  EXPECT_EQ(pinnedBarView({sealed}, 0, nameOf).preview, "");
  // The optional last argument is asked for the plaintext of a message, and its answer takes the
  // place of the body.
  EXPECT_EQ(
      pinnedBarView({sealed}, 0, nameOf, [](const ChatMessage&) { return std::optional<QString>("plain"); }).preview,
      "plain");
}

// Sets just the two fields these cases vary: the period in force and where it comes from.
MessageRetention retention(qint64 days, const QString& source) {
  MessageRetention r;
  r.effectiveDays = days;
  r.source = source;
  return r;
}

TEST(RetentionBanner, HoldWinsAndOnlyTheRoomsOwnPeriodShows) {
  using Kind = RetentionBannerView::Kind;
  struct Case {
    std::optional<MessageRetention> retention;
    bool onHold;
    Kind kind;
    QString key;
    qint64 count;
  };
  // A hold shows with or without a period, and hides the room's own one. Otherwise the source
  // decides: the same 30 days show for "room" but not for "tenant" or "default". Periods are
  // worded by the rule for whole years: 730 days are 2 years, 400 remain days.
  const Case cases[] = {
      {std::nullopt, false, Kind::none, {}, 0},
      {std::nullopt, true, Kind::hold, {}, 0},
      {retention(30, "room"), true, Kind::hold, {}, 0},
      {retention(30, "room"), false, Kind::period, "app.chat_ret.period_days", 30},
      {retention(365, "room"), false, Kind::period, "app.chat_ret.period_years", 1},
      {retention(730, "room"), false, Kind::period, "app.chat_ret.period_years", 2},
      {retention(400, "room"), false, Kind::period, "app.chat_ret.period_days", 400},
      {retention(30, "tenant"), false, Kind::none, {}, 0},
      {retention(30, "default"), false, Kind::none, {}, 0},
  };
  for (const Case& c : cases) {
    // Names the row in a failure, since all rows share the same checks. A missing retention is
    // printed as "none" and 0, because reading through an empty optional is undefined.
    SCOPED_TRACE(testing::Message() << (c.retention ? c.retention->source.toStdString() : "none") << " "
                                    << (c.retention ? c.retention->effectiveDays : 0) << " hold " << c.onHold);
    const RetentionBannerView v = retentionBannerView(c.retention, c.onHold);
    EXPECT_EQ(v.kind, c.kind);
    // Key and count mean something only for a period; in the other rows they are fillers and are
    // not compared.
    if (c.kind == Kind::period) {
      EXPECT_EQ(v.period.key, c.key);
      EXPECT_EQ(v.period.count, c.count);
    }
  }
}

}  // namespace
