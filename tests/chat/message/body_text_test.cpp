// The body's mention and link pieces, their rich text, the mail links the desktop may open,
// and the media and file tiles of a bubble.
#include "app/chat/message/body_text.h"
#include "app/chat/message/message_bubble.h"

#include <gtest/gtest.h>

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

namespace tarn::chat {
namespace {

using Kind = BodySpan::Kind;

TEST(BodySpans, MentionsAndLinksAreFoundInTheirOrder) {
  // Ann and Ann Lee share a beginning, so "@ann lee" could match either name. The shorter match
  // would leave " lee!" behind as plain text.
  const QList<QString> names{QStringLiteral("Ann"), QStringLiteral("Ann Lee"), QStringLiteral("Bob")};
  struct Case {
    const char* body;
    // Put end to end, the span texts give the body back unchanged. The third member is a link's
    // target, and it stays empty for plain text and for mentions.
    QList<BodySpan> spans;
  };
  const Case cases[] = {
      {"no spans here", {{Kind::plain, "no spans here", {}}}},
      // the longest name wins, in any case
      {"hi @ann lee!", {{Kind::plain, "hi ", {}}, {Kind::mention, "@ann lee", {}}, {Kind::plain, "!", {}}}},
      // a name followed by a letter or digit is not a mention
      {"@Annie and @Bob2", {{Kind::plain, "@Annie and @Bob2", {}}}},
      {"@Bob, see www.example.com/a.",
       {{Kind::mention, "@Bob", {}},
        {Kind::plain, ", see ", {}},
        {Kind::link, "www.example.com/a", "https://www.example.com/a"},
        {Kind::plain, ".", {}}}},
      {"(https://ci.example/x?a=1) ok",
       {{Kind::plain, "(", {}},
        {Kind::link, "https://ci.example/x?a=1", "https://ci.example/x?a=1"},
        {Kind::plain, ") ok", {}}}},
      {"mail ann.lee@example.co.uk now",
       {{Kind::plain, "mail ", {}},
        {Kind::link, "ann.lee@example.co.uk", "mailto:ann.lee@example.co.uk"},
        {Kind::plain, " now", {}}}},
      {"call +1 (555) 010-0199 today",
       {{Kind::plain, "call ", {}},
        {Kind::link, "+1 (555) 010-0199", "tel:+15550100199"},
        {Kind::plain, " today", {}}}},
      // too few digits for a phone number
      {"score +12 34", {{Kind::plain, "score +12 34", {}}}},
      {"javascript:alert(1)", {{Kind::plain, "javascript:alert(1)", {}}}},
  };
  for (const Case& c : cases) EXPECT_EQ(messageBodySpans(QString::fromUtf8(c.body), names), c.spans) << c.body;
}

TEST(BodySpans, WebAddressesEndAtUnopenedBracketsAndHaveACap) {
  const QString atCap = "https://x.example/" + QString(2048 - 18, 'a');
  struct Case {
    QString body;
    QList<BodySpan> spans;
  };
  const Case cases[] = {
      {"http://a/(b)))", {{Kind::link, "http://a/(b)", "http://a/(b)"}, {Kind::plain, "))", {}}}},
      {"http://a" + QString(16000, ')'),
       {{Kind::link, "http://a", "http://a"}, {Kind::plain, QString(16000, ')'), {}}}},
      {"(http://a/(b)).",
       {{Kind::plain, "(", {}}, {Kind::link, "http://a/(b)", "http://a/(b)"}, {Kind::plain, ").", {}}}},
      {atCap + ")", {{Kind::link, atCap, atCap}, {Kind::plain, ")", {}}}},
      // one unit over the cap stays plain text
      {atCap + "a", {{Kind::plain, atCap + "a", {}}}},
  };
  // The label is cut to 40 units because some of these bodies run to thousands of characters.
  for (const Case& c : cases) EXPECT_EQ(messageBodySpans(c.body, {}), c.spans) << c.body.left(40).toStdString();
}

// A body that is nothing but plain text gives an empty string, even when it looks like markup,
// which tells the caller to draw the text as it is.
TEST(BodySpans, RichTextEscapesEveryPieceAndIsEmptyWithoutSpans) {
  EXPECT_EQ(bodyRichText(messageBodySpans(QStringLiteral("<b>plain</b>"), {})), QString());
  // The web address stops before the quote, so the link ends at "b=" and the quoted 2 follows as
  // escaped text. The ampersand is escaped in the href as well as in the text drawn, and the
  // newline turns into a br element.
  const QString html = bodyRichText(
      messageBodySpans(QStringLiteral("<i>@Ann</i>\nhttps://x.example/?a=1&b=\"2\""), {QStringLiteral("Ann")}));
  EXPECT_EQ(html,
            QStringLiteral("<span style=\"white-space: pre-wrap\">&lt;i&gt;<span class=\"mention\">@Ann</span>"
                           "&lt;/i&gt;<br><a href=\"https://x.example/?a=1&amp;b=\">https://x.example/?a=1&amp;b=</a>"
                           "&quot;2&quot;</span>"));
}

// One field outside the plain ones refuses the whole link: subject passes by itself but not beside
// X-Header. The address in cc is checked too, and a link without an address has nothing to open.
TEST(MailLinks, OnlyAddressesAndTheirPlainFieldsAreOpened) {
  const struct {
    const char* link;
    bool opened;
  } cases[] = {
      {"mailto:ann@example.com", true},
      {"MAILTO:ann@example.com,bob@example.org", true},
      {"mailto:ann@example.com?subject=Hi%20there&body=See%20you&cc=bob@example.org", true},
      {"mailto:ann@example.com?attach=/etc/passwd", false},
      {"mailto:ann@example.com?subject=x&X-Header=1", false},
      {"mailto:ann@example.com?cc=not-an-address", false},
      {"mailto:", false},
      {"mailto:not an address", false},
      {"mailto://host/ann@example.com", false},
      {"https://example.com", false},
  };
  for (const auto& c : cases) EXPECT_EQ(mailLinkTarget(QString::fromUtf8(c.link)).has_value(), c.opened) << c.link;
}

// Text that does not parse gives an empty object here and no error, so a slip in a case's JSON
// shows up later as a failed expectation on the view.
ChatMessage messageOf(const char* json) {
  return ChatMessage::fromJson(QJsonDocument::fromJson(QByteArray(json)).object());
}

TEST(BubbleTiles, PhotosVideosAndFilesGetTheirTilesAndMentionsTheirSpans) {
  // The fragment has no braces and ends in a comma, so each message has to put "{" before it and
  // its own fields and "}" after it.
  const char* base = R"("id":"m1","room_id":"r","seq":1,"sender_user_id":"u-ann","created_at":"2026-01-01T10:00:00Z",)"
                     R"("reactions":[],"reply_count":0,"version":1,)";
  // The message carries only user ids for its mentions. The view looks for a name taken from this
  // map, so u-bob can be found in a body and u-x cannot.
  BubbleContext c;
  c.memberNames.insert(QStringLiteral("u-bob"), QStringLiteral("Bob"));
  const QVariantMap video = messageBubbleView(
      messageOf((QByteArray("{") + base +
                 R"("body":"","attachment":{"id":"a1","file_name":"clip.mp4","content_type":"video/mp4",)"
                 R"("size_bytes":10,"width":1080,"height":1920,"duration_ms":65000},"mentions":[]})")
                    .constData()),
      c);
  const QVariantMap tile = video.value(QStringLiteral("media")).toMap();
  EXPECT_TRUE(tile.value(QStringLiteral("video")).toBool());
  // A 1080 by 1920 portrait is scaled by one sixth, which gives 180 by 320 and keeps its shape.
  EXPECT_EQ(tile.value(QStringLiteral("width")).toInt(), 180);
  EXPECT_EQ(tile.value(QStringLiteral("height")).toInt(), 320);
  EXPECT_TRUE(tile.value(QStringLiteral("hasDuration")).toBool());

  // This attachment tells no width or height, so the tile takes a default shape: 195 is three
  // quarters of 260.
  const QVariantMap photo = messageBubbleView(
      messageOf(
          (QByteArray("{") + base +
           R"("body":"","attachment":{"id":"a2","file_name":"p.png","content_type":"image/png","size_bytes":10},"mentions":[]})")
              .constData()),
      c);
  EXPECT_FALSE(photo.value(QStringLiteral("media")).toMap().value(QStringLiteral("video")).toBool());
  EXPECT_EQ(photo.value(QStringLiteral("media")).toMap().value(QStringLiteral("height")).toInt(), 195);  // 4:3

  const QVariantMap file =
      messageBubbleView(messageOf((QByteArray("{") + base +
                                   R"("body":"","attachment":{"id":"a3","file_name":"report.final.pdf",)"
                                   R"("content_type":"application/pdf","size_bytes":2048},"mentions":[]})")
                                      .constData()),
                        c);
  const QVariantMap doc = file.value(QStringLiteral("document")).toMap();
  EXPECT_EQ(doc.value(QStringLiteral("kind")).toString(), "pdf");
  // 2048 bytes divided by 1024 give 2 KB.
  EXPECT_EQ(doc.value(QStringLiteral("meta")).toString(), "2 KB · PDF");
  const QVariantMap plain = messageBubbleView(
      messageOf(
          (QByteArray("{") + base +
           R"("body":"","attachment":{"id":"a4","file_name":"README","content_type":"","size_bytes":5},"mentions":[]})")
              .constData()),
      c);
  // With neither an extension nor a content type, the separator and the type are left out and the
  // size stands alone.
  EXPECT_EQ(plain.value(QStringLiteral("document")).toMap().value(QStringLiteral("meta")).toString(), "5 B");

  const QVariantMap mention = messageBubbleView(
      messageOf((QByteArray("{") + base + R"("body":"@bob look","mentions":["u-bob"]})").constData()), c);
  EXPECT_TRUE(mention.value(QStringLiteral("bodyHtml")).toString().contains("<span class=\"mention\">@bob</span>"));
  // Without the member's name the text stays plain.
  EXPECT_FALSE(messageBubbleView(
                   messageOf((QByteArray("{") + base + R"("body":"@bob look","mentions":["u-x"]})").constData()), c)
                   .contains(QStringLiteral("bodyHtml")));
}

TEST(BubbleTiles, ALongBodyIsDrawnFromABoundedHeadWithItsLongRunsBroken) {
  const QString base =
      QStringLiteral(R"("id":"m1","room_id":"r","seq":1,"sender_user_id":"u-ann",)"
                     R"("created_at":"2026-01-01T10:00:00Z","reactions":[],"reply_count":0,"version":1,)");
  const auto viewOf = [&](const QString& body) {
    // The body is inserted as a value after parsing, so no case has to escape its text for JSON.
    QJsonObject o = QJsonDocument::fromJson(("{" + base + R"("mentions":[]})").toUtf8()).object();
    o.insert(QStringLiteral("body"), body);
    return messageBubbleView(ChatMessage::fromJson(o), BubbleContext{});
  };
  // 204,800 characters without a space, so the text offers no place to wrap.
  const QString run(200 * 1024, u'x');
  struct Case {
    const char* name;
    QString body;
    // shownOwn says that the view carries a text to draw that differs from the body, cut that this
    // text is only a head, and rich that there is HTML. The 3000 character run has the first
    // without the second: it gets breaks but loses nothing.
    bool shownOwn, cut, rich;
  };
  const Case cases[] = {
      {"a short line", QStringLiteral("see you at 5"), false, false, false},
      {"a short link", QStringLiteral("see https://example.com/a"), false, false, true},
      {"one long run", run, true, true, false},
      {"a link then a long run", QStringLiteral("see https://example.com/") + QString(100, u'p') + u' ' + run, true,
       true, true},
      {"a run under the head's length", QString(3000, u'y'), true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QVariantMap v = viewOf(c.body);
    EXPECT_EQ(v.contains(QStringLiteral("bodyShown")), c.shownOwn);
    EXPECT_EQ(v.value(QStringLiteral("bodyCut")).toBool(), c.cut);
    EXPECT_EQ(v.contains(QStringLiteral("bodyHtml")), c.rich);
    // A view without bodyShown draws the body itself, so the body is the fallback for the checks
    // below.
    const QString shown = v.value(QStringLiteral("bodyShown"), c.body).toString();
    // The bound is 4000 characters of body, one break for every 8 of them and one to spare: 4000 +
    // 500 + 1 = 4501.
    EXPECT_LE(shown.size(), 4000 + 4000 / 8 + 1);
    // With the zero-width spaces taken out, the text must be a beginning of the body, so breaking
    // a run may add characters but not change or drop one.
    EXPECT_TRUE(c.body.startsWith(QString(shown).remove(QChar(0x200B))));
    if (c.rich) {
      // The HTML may be longer than the plain head because of its tags and the link's address, but
      // it stays within 5500 whatever the body's length.
      EXPECT_LE(v.value(QStringLiteral("bodyHtml")).toString().size(), 5000 + 4000 / 8);
    }
    if (c.cut) {
      // The text behind the cut has breaks as well; without them it must equal the body to its
      // last character.
      EXPECT_EQ(v.value(QStringLiteral("bodyWhole")).toString().remove(QChar(0x200B)), c.body);
    }
    if (c.cut && c.rich) {
      const QString whole = v.value(QStringLiteral("bodyWholeHtml")).toString();
      EXPECT_GT(whole.size(), c.body.size());
      // The link's address stays whole; only the text drawn gets breaks.
      EXPECT_TRUE(whole.contains(QStringLiteral("href=\"https://example.com/") + QString(100, u'p') + u'"'));
    }
  }
}

}  // namespace
}  // namespace tarn::chat
