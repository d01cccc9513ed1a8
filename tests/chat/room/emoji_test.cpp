// The emoji picker's rules: the catalogue built from its files, the annotation language, the
// keyword search, the recent section and list, the layout numbers and the insertion into the
// composer's text.
#include "app/chat/room/emoji_catalogue.h"
#include "app/chat/room/emoji_picker_state.h"
#include "app/chat/room/recent_emoji.h"

#include <QtCore/QJsonArray>
#include <QtCore/QSet>

#include <gtest/gtest.h>

namespace tarn::chat {
namespace {

EmojiCatalogue smallCatalogue(const QStringList& language, const QStringList& english, bool isEnglish) {
  const QJsonObject data{{"groups", QJsonArray{"smileys-emotion", "food-drink"}},
                         {"emoji", QJsonArray{QJsonArray{"😀", 0, "extra"}, QJsonArray{"❤️", 0}, QJsonArray{"🍕", 1},
                                              QJsonArray{"🎨", 1}}}};
  return buildEmojiCatalogue(data, language, english, isEnglish);
}

TEST(EmojiCatalogue, KeywordsJoinTheLanguageAndEnglishByPosition) {
  const QStringList en{"grinning face", "red heart|love", "pizza", "artist palette|art"};
  const EmojiCatalogue c = smallCatalogue({"grinsendes gesicht", "herz"}, en, false);
  EXPECT_EQ(c.groups, (QStringList{"smileys-emotion", "food-drink"}));
  EXPECT_EQ(c.emoji, (QStringList{"😀", "❤️", "🍕", "🎨"}));
  EXPECT_EQ(c.groupIndex, (QList<int>{0, 0, 1, 1}));
  // A shorter language list leaves the rest with English only.
  EXPECT_EQ(c.keywords,
            (QStringList{"grinsendes gesicht|grinning face", "herz|red heart|love", "pizza", "artist palette|art"}));
  // English is not repeated for itself.
  EXPECT_EQ(smallCatalogue(en, en, true).keywords.at(0), "grinning face");
}

TEST(EmojiCatalogue, LanguageForTheUiLanguage) {
  const QList<std::pair<QString, QString>> cases{{"de", "de"},       {"de-AT", "de"},    {"de_CH", "de"},
                                                 {"pt", "pt-BR"},    {"pt-PT", "pt-BR"}, {"zh-TW", "zh-Hans"},
                                                 {"es-MX", "es-MX"}, {"es-ES", "es-MX"}, {"sv", "en"},
                                                 {"", "en"},         {"JA", "ja"}};
  for (const auto& [tag, want] : cases) EXPECT_EQ(emojiLanguageFor(tag), want) << tag.toStdString();
}

TEST(EmojiCatalogue, WordsMatchOnlyWhereAWordStarts) {
  struct Case {
    QString text, word;
    bool match;
  };
  const QList<Case> cases{{"red heart|love", "heart", true}, {"red heart|love", "art", false},
                          {"artist palette", "art", true},   {"face-with tears", "with", true},
                          {"a|love", "love", true},          {"lovely", "ove", false},
                          {"heart art", "art", true},        {"猫の顔|cat face", "顔", true},
                          {"grinning face", "", false},      {"grinning face", "faces", false}};
  for (const Case& c : cases)
    EXPECT_EQ(matchesAtWordStart(c.text, c.word), c.match) << c.text.toStdString() << " / " << c.word.toStdString();
}

TEST(EmojiCatalogue, SearchPutsPrefixHitsFirstAndIgnoresExtraSpace) {
  const QStringList en{"smiling face", "red heart|face love", "face pizza", "art"};
  const EmojiCatalogue c = smallCatalogue(en, en, true);
  EXPECT_EQ(searchEmoji(c, "face"), (QStringList{"🍕", "😀", "❤️"}));
  EXPECT_EQ(searchEmoji(c, "  FACE   love "), searchEmoji(c, "face love"));
  EXPECT_EQ(searchEmoji(c, "face love"), (QStringList{"❤️"}));
  EXPECT_TRUE(searchEmoji(c, "   ").isEmpty());
  EXPECT_TRUE(searchEmoji(c, "heartbreak").isEmpty());
}

TEST(EmojiCatalogue, TheRecentSectionIsTheRecentThenTheQuickSet) {
  const QStringList& quick = quickEmojiSet();
  ASSERT_EQ(quick.size(), 70);
  EXPECT_EQ(QSet<QString>(quick.cbegin(), quick.cend()).size(), 70);
  for (const QString& e :
       {QString::fromUtf8("\u2764\uFE0F"), QString::fromUtf8("\u270C\uFE0F"), QString::fromUtf8("\u26A0\uFE0F"),
        QString::fromUtf8("\U0001F6E0\uFE0F"), QString::fromUtf8("\U0001F5D3\uFE0F")})
    EXPECT_TRUE(quick.contains(e)) << e.toStdString();
  EXPECT_EQ(recentSectionEmoji({}), quick);
  const QStringList five = quick.mid(10, 5);
  const QStringList section = recentSectionEmoji(five);
  EXPECT_EQ(section.size(), 70);
  EXPECT_EQ(section.mid(0, 5), five);
  EXPECT_EQ(QSet<QString>(section.cbegin(), section.cend()).size(), 70);
  // Own picks outside the quick set push its last ones out.
  const QStringList own = recentSectionEmoji({"🦄", "🧀"});
  EXPECT_EQ(own.size(), 70);
  EXPECT_EQ(own.mid(0, 2), (QStringList{"🦄", "🧀"}));
  EXPECT_FALSE(own.contains(quick.last()));
}

TEST(EmojiCatalogue, APickMovesToTheFrontAndTheListStaysShort) {
  QStringList recent;
  for (int i = 0; i < 40; ++i) recent = withRecentEmoji(recent, quickEmojiSet().at(i));
  EXPECT_EQ(recent.size(), kRecentEmojiLimit);
  EXPECT_EQ(recent.first(), quickEmojiSet().at(39));
  recent = withRecentEmoji(recent, quickEmojiSet().at(20));
  EXPECT_EQ(recent.first(), quickEmojiSet().at(20));
  EXPECT_EQ(recent.count(quickEmojiSet().at(20)), 1);
  EXPECT_EQ(recent.size(), kRecentEmojiLimit);
  // A stored list read after a pick: the pick stays first, nothing twice.
  EXPECT_EQ(mergeStoredRecent({"🍕"}, {"😀", "🍕", "🎨"}), (QStringList{"🍕", "😀", "🎨"}));
}

TEST(EmojiCatalogue, LayoutNumbers) {
  EXPECT_EQ(emojiColumnsFor(100), 4);
  EXPECT_EQ(emojiColumnsFor(300), 6);
  EXPECT_EQ(emojiColumnsFor(5000), 12);
  // Headers of 36 px, rows of 48 px.
  EXPECT_EQ(emojiSectionOffsets({70, 8, 1}, 8), (QList<int>{0, 9 * 48 + 36, 9 * 48 + 36 + 48 + 36}));
  EXPECT_EQ(emojiTabIcon("recent"), QString::fromUtf8("🕘"));
  EXPECT_EQ(emojiTabIcon("flags"), QString::fromUtf8("\U0001F3F3\uFE0F"));
  EXPECT_EQ(emojiTabIcon("other"), QString::fromUtf8("•"));
  EXPECT_EQ(emojiGroupKey("smileys-emotion"), "app.chat_collab.emoji_group.smileys_emotion");
}

TEST(EmojiCatalogue, TheBundledCatalogueHasEveryGroupAndTheQuickSet) {
  const std::optional<EmojiCatalogue> c = loadEmojiCatalogue(QStringLiteral("en"));
  ASSERT_TRUE(c.has_value());
  EXPECT_EQ(c->groups, (QStringList{"smileys-emotion", "people-body", "animals-nature", "food-drink", "travel-places",
                                    "activities", "objects", "symbols", "flags"}));
  ASSERT_EQ(c->keywords.size(), c->emoji.size());
  EXPECT_EQ(QSet<QString>(c->emoji.cbegin(), c->emoji.cend()).size(), c->emoji.size());
  for (qsizetype i = 0; i < c->emoji.size(); ++i) {
    EXPECT_FALSE(c->keywords.at(i).isEmpty()) << c->emoji.at(i).toStdString();
    EXPECT_TRUE(c->groupIndex.at(i) >= 0 && c->groupIndex.at(i) < c->groups.size());
  }
  for (const QString& e : quickEmojiSet()) EXPECT_TRUE(c->emoji.contains(e)) << e.toStdString();
  EXPECT_EQ(searchEmoji(*c, "thumbs up").value(0), QString::fromUtf8("👍"));
  EXPECT_TRUE(searchEmoji(*c, "pizza").contains(QString::fromUtf8("🍕")));
  // A language without its own file searches in English.
  const std::optional<EmojiCatalogue> de = loadEmojiCatalogue(QStringLiteral("de"));
  ASSERT_TRUE(de.has_value());
  EXPECT_TRUE(searchEmoji(*de, "pizza").contains(QString::fromUtf8("🍕")));
}

TEST(EmojiCatalogue, InsertingAtTheCursor) {
  struct Case {
    QString text;
    int start, end;
    QString want;
    int caret;
  };
  const QList<Case> cases{{"abcd", 2, 2, "ab😀cd", 4}, {"abcd", -1, -1, "abcd😀", 6}, {"abcd", 1, 3, "a😀d", 3},
                          {"abcd", 3, 1, "a😀d", 3},   {"", 0, 0, "😀", 2},           {"ab", 9, 9, "ab😀", 4}};
  for (const Case& c : cases) {
    const TextInsertion r = insertAtCursor(c.text, c.start, c.end, QString::fromUtf8("😀"));
    EXPECT_EQ(r.text, c.want) << c.text.toStdString() << " " << c.start << "-" << c.end;
    EXPECT_EQ(r.caret, c.caret);
  }
}

// The account's recent list over a stand-in for the sealed store: the stored list is read once
// and merged after the picks made meanwhile, every pick is written, damage and failures lose
// nothing.
TEST(RecentEmoji, ReadsOnceMergesAndWritesEveryPick) {
  struct Store {
    QStringList stored{"🍕", "🎨"};
    QList<QStringList> writes;
    bool failWrites = false;
  };
  auto store = std::make_shared<Store>();
  RecentEmojiPersistence p{[store](QStringList list) -> QCoro::Task<void> {
                             if (store->failWrites) throw std::runtime_error("disk full");
                             store->writes.append(list);
                             co_return;
                           },
                           [store]() -> QCoro::Task<QStringList> { co_return store->stored; }};
  RecentEmoji recent(p);
  recent.add(QString::fromUtf8("🎨"));
  recent.start();
  recent.start();
  EXPECT_EQ(recent.list(), (QStringList{"🎨", "🍕"}));
  recent.add(QString::fromUtf8("😀"));
  EXPECT_EQ(recent.list(), (QStringList{"😀", "🎨", "🍕"}));
  ASSERT_EQ(store->writes.size(), 2);
  EXPECT_EQ(store->writes.last(), recent.list());
  store->failWrites = true;
  recent.add(QString::fromUtf8("🍕"));
  EXPECT_EQ(recent.list(), (QStringList{"🍕", "😀", "🎨"}));
}

}  // namespace
}  // namespace tarn::chat
