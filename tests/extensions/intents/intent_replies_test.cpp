// The pure part of the intent commands: colleague and status lists, who is on a call, the last
// screened caller, and the look-ups of a status by kind and a colleague by name.
#include "app/extensions/intents/intent_replies.h"

#include <gtest/gtest.h>

using namespace tarn;
using namespace tarn::extensions;

namespace {

// The key with its arguments in a fixed order, so a reply shows which text and what went in.
QString keyed(const QString& key, const QVariantMap& args) {
  // QVariantMap iterates in key order, so the text does not depend on the order of insertion: name
  // comes before summary, and count before names.
  QStringList parts;
  for (auto it = args.begin(); it != args.end(); ++it) parts.append(it.key() + "=" + it.value().toString());
  return parts.isEmpty() ? key : key + "(" + parts.join(";") + ")";
}

contacts::DirectoryEntry colleague(const QString& id, const QString& name, const QString& extension) {
  return contacts::DirectoryEntry{"", id, name, extension, "", std::nullopt, false};
}

// The status stays "available" even for someone on a call, so the tests on calls can only pass by
// way of the onCall flag.
contacts::PresenceEntry presence(const QString& id, bool onCall) {
  contacts::PresenceEntry p;
  p.userId = id;
  p.status = "available";
  p.onCall = onCall;
  return p;
}

core::StatusDefinition status(const QString& id, const QString& kind) {
  core::StatusDefinition s;
  s.id = id;
  s.kind = kind;
  s.name = "Status " + id;
  return s;
}

// The order of the items is kept, so comparing the result checks the sorting as well as the
// content.
QStringList names(const QVariantList& items) {
  QStringList out;
  for (const QVariant& i : items) out.append(i.toMap().value("name").toString());
  return out;
}

}  // namespace

// The prefix counts only at the start and in lower case, which rules out "setAssistant" and
// "Assistant". "deviceDndAssistant" is accepted without having the prefix.
TEST(IntentReplies, AssistantCommandsAreTheAssistantPrefixAndTheFocusMirror) {
  for (const char* name : {"assistant", "assistantSet", "assistantActivityToken", "deviceDndAssistant"})
    EXPECT_TRUE(isAssistantCommand(name)) << name;
  for (const char* name : {"deviceDnd", "setAssistant", "Assistant", "flows"})
    EXPECT_FALSE(isAssistantCommand(name)) << name;
}

TEST(IntentReplies, ColleaguesMatchByNameOrExtensionSortedAndCapped) {
  // The lower-case "anna Berg" would sort after the capitals in plain character order, so her
  // first place shows that case is ignored. The colleague without an extension must not turn up in
  // any result.
  const QList<contacts::DirectoryEntry> people{
      colleague("u1", "Rudiri Didur", "301"), colleague("u2", "anna Berg", "212"),
      colleague("u3", "Zed Annandale", "120"), colleague("u4", "Nobody Reachable", "")};
  // Queries are trimmed and matched anywhere in the name or the extension: "  ANN " finds "anna
  // Berg" and also "Zed Annandale", and "12" finds 212 and 120 but not 301.
  struct Case {
    const char* label;
    QVariant query;
    QStringList expected;
  } cases[] = {
      {"absent query keeps everyone with an extension", QVariant(), {"anna Berg", "Rudiri Didur", "Zed Annandale"}},
      {"capitals between blanks", QString("  ANN "), {"anna Berg", "Zed Annandale"}},
      {"inside a name", QString("didu"), {"Rudiri Didur"}},
      {"part of an extension", QString("12"), {"anna Berg", "Zed Annandale"}},
      {"nothing matches", QString("xyz"), {}},
  };
  for (const Case& c : cases) {
    const std::optional<QVariantList> items = matchColleagues(people, c.query);
    // No match is still a successful answer with an empty list; an empty optional is kept for a
    // query of the wrong type, such as the number 12 below.
    ASSERT_TRUE(items) << c.label;
    EXPECT_EQ(names(*items), c.expected) << c.label;
  }
  EXPECT_EQ(matchColleagues(people, QString("ann"))->first().toMap(),
            (QVariantMap{{"number", "212"}, {"name", "anna Berg"}}));
  EXPECT_FALSE(matchColleagues(people, 12)) << "a query that is no text fails the command";

  // The numbers are padded to two digits so that text order equals number order: of P00 to P59 the
  // first 50 are kept, which makes P49 the last.
  QList<contacts::DirectoryEntry> many;
  for (int i = 0; i < 60; ++i)
    many.append(colleague(QString::number(i), QString("P%1").arg(i, 2, 10, QChar('0')), "7"));
  const QVariantList capped = *matchColleagues(many, QVariant());
  ASSERT_EQ(capped.size(), 50);
  EXPECT_EQ(names(capped).last(), "P49");
}

TEST(IntentReplies, StatusItemsMarkTheCurrentAndReadUnknownKindsAsCustom) {
  core::StatusState state;
  state.statuses = {status("s1", "available"), status("s2", "dnd"), status("s3", "meditating")};
  state.currentStatusId = "s2";
  const QVariantList items = statusItems(state);
  ASSERT_EQ(items.size(), 3);
  // The whole map is compared, so a status that is not the current one must lack the "current" key
  // rather than carry a "0".
  EXPECT_EQ(items[0].toMap(), (QVariantMap{{"id", "s1"}, {"name", "Status s1"}, {"kind", "available"}}));
  EXPECT_EQ(items[1].toMap().value("current"), "1");
  EXPECT_EQ(items[2].toMap().value("kind"), "custom");
  EXPECT_FALSE(items[2].toMap().contains("current"));

  EXPECT_EQ(firstStatusOfKind(state, "dnd")->id, "s2");
  // With two statuses of kind "dnd" the list order decides: s0, put in front, now wins over s2,
  // although s2 is the current one.
  state.statuses.prepend(status("s0", "dnd"));
  EXPECT_EQ(firstStatusOfKind(state, "dnd")->id, "s0");
  EXPECT_FALSE(firstStatusOfKind(state, "lunch"));
}

TEST(IntentReplies, OnCallNamesFiveSortedWithTheLanguagesSeparatorAndLeavesTheUserOut) {
  QList<contacts::DirectoryEntry> people{colleague("me", "Myself", "100")};
  // "ghost" is on a call but has no directory entry, so it is neither named nor counted. With the
  // user left out too, six remain: Al, Bo, Cy, Dee, eve and fay. Five are named and fay becomes
  // count=1.
  QList<contacts::PresenceEntry> live{presence("me", true), presence("ghost", true)};
  for (const char* n : {"fay", "Bo", "eve", "Cy", "Al", "Dee"}) {
    people.append(colleague(n, n, "1"));
    live.append(presence(n, true));
  }
  people.append(colleague("idle", "Idle", "2"));
  live.append(presence("idle", false));

  EXPECT_EQ(onCallText(&keyed, "en", live, people, "me"), "app.siri.on_call_more(count=1;names=Al, Bo, Cy, Dee, eve)");
  EXPECT_EQ(onCallText(&keyed, "ja-JP", live, people, "me"),
            "app.siri.on_call_more(count=1;names=Al、Bo、Cy、Dee、eve)");
  // The first four entries are me, ghost, fay and Bo, which leaves two names and nobody to count.
  // The language tag is accepted with an underscore as well as with a hyphen.
  EXPECT_EQ(onCallText(&keyed, "zh_TW", live.mid(0, 4), people, "me"), "app.siri.on_call_some(names=Bo、fay)");
  EXPECT_EQ(onCallText(&keyed, "en", {presence("me", true), presence("idle", false)}, people, "me"),
            "app.siri.on_call_none");
}

TEST(IntentReplies, TheLastScreenedCallerByNameNumberOrWithheld) {
  // All three inputs are trimmed, so one made of blanks counts as missing. Without a name the
  // number takes its place in both text and item; without either, a text for withheld callers is
  // used and there is no item.
  struct Case {
    const char* label;
    QString peer, peerName, summary;
    QString text;
    QVariantList items;
  } cases[] = {
      {"named with a summary",
       " +4930 ",
       " Ada ",
       " Wants a call back ",
       "app.siri.screened_last(name=Ada;summary=Wants a call back)",
       {QVariantMap{{"number", "+4930"}, {"name", "Ada"}}}},
      {"number only",
       "+4930",
       "",
       "",
       "app.siri.screened_last_plain(name=+4930)",
       {QVariantMap{{"number", "+4930"}, {"name", "+4930"}}}},
      {"withheld without summary", "", "  ", "  ", "app.siri.screened_last_plain(name=app.siri.screened_withheld)", {}},
  };
  for (const Case& c : cases) {
    const IntentReply reply = screenedCallReply(&keyed, c.peer, c.peerName, c.summary);
    EXPECT_EQ(reply.value("ok"), true) << c.label;
    EXPECT_EQ(reply.value("text").toString(), c.text) << c.label;
    EXPECT_EQ(reply.value("items").toList(), c.items) << c.label;
  }
}

TEST(IntentReplies, AColleagueByNameNeedsOneExactOrOnePartialDialableMatch) {
  // "2 14" counts as dialable despite its space, "no-number" does not. So "bram stok" skips its
  // exact match u4 and finds u3, the only partial one left.
  const QList<contacts::DirectoryEntry> people{
      colleague("u1", "Anna Berg", "212"),       colleague("u2", "Anna", "213"), colleague("u3", "Bram Stoker", "2 14"),
      colleague("u4", "Bram Stok", "no-number"), colleague("u5", "Cleo", "300"), colleague("u6", "cleo", "301")};
  // Exact matches are judged before partial ones: " ANNA " equals u2 and wins although "Anna Berg"
  // contains it too. A tie at either stage gives no one rather than a guess, and a blank name
  // matches nobody.
  struct Case {
    const char* label;
    QString name;
    std::optional<QString> userId;
  } cases[] = {
      {"one exact beats partial ones", " ANNA ", "u2"},
      {"one partial", "berg", "u1"},
      {"an undialable colleague takes no part", "bram stok", "u3"},
      {"two exact", "cleo", std::nullopt},
      {"two partial", "ann", std::nullopt},
      {"none", "zed", std::nullopt},
      {"empty", "   ", std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<contacts::DirectoryEntry> found = findColleagueByName(people, c.name);
    EXPECT_EQ(found ? std::optional<QString>(found->userId) : std::nullopt, c.userId) << c.label;
  }
}
