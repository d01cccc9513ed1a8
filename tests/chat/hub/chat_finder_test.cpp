// The chat finder's hit rows: the snippet window with its marked matches, and the room label.
#include "app/chat/hub/chat_finder_state.h"
#include "tests/chat/hub/room_fixture.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>

#include <gtest/gtest.h>

using namespace tarn::chat;
using namespace tarn::chat::hub;

namespace {

SearchHighlight mark(qint64 start, qint64 end) {
  SearchHighlight h;
  h.start = start;
  h.end = end;
  return h;
}

// Runs written as text with matches in [brackets].
QString shown(const QList<SnippetRun>& runs) {
  QString out;
  for (const SnippetRun& r : runs) out += r.highlighted ? u'[' + r.text + u']' : r.text;
  return out;
}

QString letters(int n) {
  QString s;
  for (int i = 0; i < n; ++i) s.append(QChar(u'a' + i % 26));
  return s;
}

TEST(FinderSnippet, WindowsFoldingAndMarks) {
  const QString long200 = letters(200);
  struct Case {
    const char* name;
    QString body;
    QList<SearchHighlight> marks;
    QString expected;
  };
  const QList<Case> cases{
      {"plain match", "the pager is quiet", {mark(4, 9)}, "the [pager] is quiet"},
      // Two line breaks fold to one blank: fewer code points than the body, so no mark.
      {"folded body loses marks", "pager\n\nquiet", {mark(7, 12)}, "pager quiet"},
      {"tabs fold too", "a\t\tb", {mark(0, 1)}, "a b"},
      {"overlap drawn from the end of the first", "abcdefghij", {mark(2, 6), mark(4, 8)}, "ab[cdef][gh]ij"},
      {"end beyond the body ignored", "abc", {mark(1, 9)}, "abc"},
      {"empty range ignored", "abc", {mark(1, 1)}, "abc"},
      {"marks sorted", "abcdef", {mark(4, 5), mark(0, 1)}, "[a]bcd[e]f"},
      // A first mark at 100: "…" and the text from 70; the window of 120 ends before the body.
      {"late first mark",
       long200,
       {mark(100, 103)},
       QStringLiteral("…") + long200.mid(70, 30) + u'[' + long200.mid(100, 3) + u']' + long200.mid(103, 87) +
           QStringLiteral("…")},
      {"long body without marks", long200, {}, long200.left(120) + QStringLiteral("…")},
      // Positions count code points: an emoji before the match is one, not two.
      {"code points", QStringLiteral("😀 pager"), {mark(2, 7)}, QStringLiteral("😀 [pager]")},
  };
  for (const Case& c : cases) EXPECT_EQ(shown(hubSnippetRuns(c.body, c.marks)), c.expected) << c.name;
}

TEST(FinderSnippet, RichTextEscapesEveryPiece) {
  const QList<SnippetRun> runs{{"<b>", false}, {"a&b", true}};
  // A translucent background is laid over the surface: 25 % of #ffffff over #000000.
  EXPECT_EQ(snippetRichText(runs, QColor("#112233"), QColor(255, 255, 255, 64), QColor("#000000")),
            "&lt;b&gt;<span style=\"font-weight:600; color:#112233; background-color:#404040\">a&amp;b</span>");
}

ChatRoom directRoom(const QString& id, const QString& peer) {
  return tarn::chat::test::roomRecord({{"id", id}, {"kind", "direct"}, {"name", ""}, {"peer_user_id", peer}});
}

ChatSearchHit hitIn(const QString& roomId, const QString& kind, const QString& name) {
  ChatSearchHit h;
  h.message.id = "m1";
  h.message.roomId = roomId;
  h.roomKind = kind;
  h.roomName = name;
  return h;
}

TEST(FinderRoomLabel, NameGroupKnownAndUnknownDirectRooms) {
  const QList<ChatRoom> rooms{directRoom("dm-ann", "u-ann")};
  const auto names = [](const QString& id) { return id == "u-ann" ? QStringLiteral("Ann") : QString(); };
  struct Case {
    ChatSearchHit hit;
    HitRoomLabel expected;
  };
  const QList<Case> cases{
      {hitIn("r1", "group", "Ops"), {"Ops", {}}},
      {hitIn("r1", "group", ""), {{}, "app.chat.group"}},
      {hitIn("dm-ann", "direct", ""), {"Ann", {}}},
      {hitIn("dm-zed", "direct", ""), {{}, "app.chat.direct"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(hubHitRoomLabel(c.hit, rooms, names), c.expected) << c.hit.roomName.toStdString();
}

}  // namespace
