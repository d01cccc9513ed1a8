/*
 * Builds the emoji catalogue from bundled JSON, searches it by keyword, and works out the recent
 * list and the numbers for the picker's layout. Loading reads the emoji file and the keyword
 * files, then joins them by position into parallel lists, where one index means the same emoji
 * throughout. Search walks those lists in step and returns only emoji texts. The recent-list
 * helpers take a list and return a new one, leaving storage to the caller. The one changing state
 * is the per-language cache in loadEmojiCatalogue, which has no lock and so belongs to one thread.
 */
#include "app/chat/room/emoji_catalogue.h"

#include <QtCore/QFile>
#include <QtCore/QHash>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QRegularExpression>

#include <algorithm>

namespace tarn::chat {

EmojiCatalogue buildEmojiCatalogue(const QJsonObject& data, const QStringList& language, const QStringList& english,
                                   bool languageIsEnglish) {
  EmojiCatalogue c;
  for (const QJsonValue& g : data.value(QLatin1String("groups")).toArray()) c.groups.append(g.toString());
  const QJsonArray rows = data.value(QLatin1String("emoji")).toArray();
  for (qsizetype j = 0; j < rows.size(); ++j) {
    const QJsonArray row = rows.at(j).toArray();
    // A malformed row still adds an entry to each list, with empty text and group -1; skipping it
    // would shift the keywords of the emoji after it.
    c.emoji.append(row.at(0).toString());
    c.groupIndex.append(row.at(1).toInt(-1));
    QStringList words;
    // The language's words go first because searchEmoji ranks by how the joined text begins.
    // English follows as a fallback, so an English word finds the emoji in any language.
    if (j < language.size()) words.append(language.at(j));
    if (!languageIsEnglish && j < english.size()) words.append(english.at(j));
    c.keywords.append(words.join(u'|'));
  }
  return c;
}

const QStringList& emojiLanguages() {
  static const QStringList list{QStringLiteral("de"),    QStringLiteral("en"), QStringLiteral("es-MX"),
                                QStringLiteral("fr"),    QStringLiteral("it"), QStringLiteral("ja"),
                                QStringLiteral("pt-BR"), QStringLiteral("ru"), QStringLiteral("zh-Hans")};
  return list;
}

namespace {

QString primarySubtag(const QString& tag) {
  qsizetype cut = tag.size();
  for (qsizetype i = 0; i < tag.size(); ++i) {
    if (tag.at(i) == u'-' || tag.at(i) == u'_') {
      cut = i;
      break;
    }
  }
  return tag.left(cut).toLower();
}

}  // namespace

// Tries the exact tag, then the first listed language with the same primary subtag, then English:
// "pt-PT" gives "pt-BR", "de_AT" gives "de", "sv" gives "en".
QString emojiLanguageFor(const QString& uiLanguage) {
  if (emojiLanguages().contains(uiLanguage)) return uiLanguage;
  const QString primary = primarySubtag(uiLanguage);
  for (const QString& lang : emojiLanguages())
    if (primarySubtag(lang) == primary) return lang;
  return QStringLiteral("en");
}

bool matchesAtWordStart(const QString& keywords, const QString& word) {
  if (word.isEmpty()) return false;
  // The first UTF-16 unit of the word decides for the whole word; from U+2E80 up, a hit in
  // mid-text counts.
  const bool anywhere = word.at(0).unicode() >= 0x2E80;
  qsizetype from = 0;
  while (true) {
    const qsizetype at = keywords.indexOf(word, from);
    if (at < 0) return false;
    if (anywhere || at == 0) return true;
    const QChar before = keywords.at(at - 1);
    if (before == u' ' || before == u'-' || before == u'|') return true;
    // A hit inside a word doesn't end the search. For "ear" in "bearded|ear", the hit at 1 follows
    // "b", so the search resumes at 2 and accepts the hit at 8, after "|".
    from = at + 1;
  }
}

QStringList searchEmoji(const EmojiCatalogue& catalogue, const QString& query) {
  static const QRegularExpression space(QStringLiteral("\\s+"));
  // Only the query is lowered; keywords are compared as stored, so they match only where they are
  // lower case. A blank query yields no words and returns nothing, not the whole catalogue.
  const QStringList words = query.toLower().split(space, Qt::SkipEmptyParts);
  if (words.isEmpty()) return {};
  QStringList prefix;
  QStringList other;
  for (qsizetype i = 0; i < catalogue.emoji.size(); ++i) {
    const QString& text = catalogue.keywords.at(i);
    const bool all =
        std::all_of(words.cbegin(), words.cend(), [&](const QString& w) { return matchesAtWordStart(text, w); });
    if (!all) continue;
    (text.startsWith(words.first()) ? prefix : other).append(catalogue.emoji.at(i));
  }
  return prefix + other;
}

const QStringList& quickEmojiSet() {
  // The heart, victory hand, warning sign, hammer and wrench and calendar carry U+FE0F.
  static const QStringList set =
      QString::fromUtf8(
          "👍 👎 \u2764\uFE0F 😂 🎉 😮 🙏 😀 😃 😄 😁 😅 🤣 😊 😇 🙂 😉 😍 🥰 😘 "
          "😎 "
          "🤔 "
          "🤨 "
          "😐 "
          "😑 🙄 😏 😴 😢 😭 😤 😡 🤯 😱 🥳 🤩 🤗 🤝 👏 🙌 👀 💪 \u270C\uFE0F 👌 "
          "🤞 "
          "👋 "
          "✅ "
          "❌ "
          "\u26A0\uFE0F ❓ 💯 🔥 ⭐ ✨ 💡 📌 📎 📞 ☕ 🍕 🚀 🎯 🏆 💰 📈 📉 "
          "\U0001F6E0\uFE0F 🐛 💬 \U0001F5D3\uFE0F")
          .split(u' ', Qt::SkipEmptyParts);
  return set;
}

// Picks come first and the quick set fills up to the limit. With three picks, one of them in the
// quick set, 3 + 69 = 72 entries are cut to 70 and the last two quick ones drop out. Comparison is
// by exact text, so a heart without U+FE0F would count as a different emoji.
QStringList recentSectionEmoji(const QStringList& recent) {
  QStringList out = recent;
  for (const QString& e : quickEmojiSet())
    if (!out.contains(e)) out.append(e);
  return out.mid(0, kRecentSectionSize);
}

QStringList withRecentEmoji(QStringList recent, const QString& emoji) {
  // Removing before prepending moves a repeated pick to the front instead of listing it twice. A
  // new pick on a full list pushes out the oldest.
  recent.removeAll(emoji);
  recent.prepend(emoji);
  return recent.mid(0, kRecentEmojiLimit);
}

// Current [A, B] with stored [B, C] gives [A, B, C]; the cut at the limit falls on the stored tail
// first.
QStringList mergeStoredRecent(const QStringList& current, const QStringList& stored) {
  QStringList out = current;
  for (const QString& e : stored)
    if (!out.contains(e)) out.append(e);
  return out.mid(0, kRecentEmojiLimit);
}

QString emojiTabIcon(const QString& section) {
  static const QHash<QString, QString> icons{
      {QStringLiteral("recent"), QString::fromUtf8("🕘")},
      {QStringLiteral("smileys-emotion"), QString::fromUtf8("😀")},
      {QStringLiteral("people-body"), QString::fromUtf8("👋")},
      {QStringLiteral("animals-nature"), QString::fromUtf8("🐻")},
      {QStringLiteral("food-drink"), QString::fromUtf8("🍔")},
      {QStringLiteral("travel-places"), QString::fromUtf8("\u2708\uFE0F")},
      {QStringLiteral("activities"), QString::fromUtf8("⚽")},
      {QStringLiteral("objects"), QString::fromUtf8("💡")},
      {QStringLiteral("symbols"), QString::fromUtf8("🔣")},
      {QStringLiteral("flags"), QString::fromUtf8("\U0001F3F3\uFE0F")},
  };
  return icons.value(section, QString::fromUtf8("•"));
}

QString emojiGroupKey(const QString& section) {
  QString name = section;
  name.replace(u'-', u'_');
  return QStringLiteral("app.chat_collab.emoji_group.") + name;
}

// The cell height serves as the width too. A width of 400 gives 8 columns, 0 gives 4 and 1000 is
// held at 12.
int emojiColumnsFor(double width) { return std::clamp(int(width / kEmojiCellHeight), 4, 12); }

QList<int> emojiSectionOffsets(const QList<int>& counts, int columns) {
  QList<int> offsets;
  int at = 0;
  for (const int count : counts) {
    offsets.append(at);
    // Rounds up to whole rows before multiplying: 70 emoji in 8 columns take 77 / 8 = 9 rows, so
    // the next section starts at 9 * 48 + 36 = 468. An empty section still takes its header's 36.
    // columns must be above zero.
    at += (count + columns - 1) / columns * kEmojiCellHeight + kEmojiHeaderHeight;
  }
  return offsets;
}

namespace {

std::optional<QJsonDocument> readJson(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  QJsonParseError error;
  QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
  if (error.error != QJsonParseError::NoError) return std::nullopt;
  return doc;
}

QStringList keywordList(const QString& language) {
  const std::optional<QJsonDocument> doc =
      readJson(QStringLiteral(":/assets/emoji/names/") + language + QStringLiteral(".json"));
  QStringList out;
  if (!doc) return out;
  // An entry that isn't a string becomes an empty one, which keeps the positions aligned with the
  // emoji rows.
  for (const QJsonValue& v : doc->array()) out.append(v.toString());
  return out;
}

}  // namespace

std::optional<EmojiCatalogue> loadEmojiCatalogue(const QString& language) {
  static QHash<QString, std::optional<EmojiCatalogue>> cache;
  if (const auto it = cache.constFind(language); it != cache.constEnd()) return *it;
  std::optional<EmojiCatalogue> catalogue;
  if (const std::optional<QJsonDocument> data = readJson(QStringLiteral(":/assets/emoji/emoji.json"));
      data && data->isObject()) {
    const bool english = language == u"en";
    const QStringList en = keywordList(QStringLiteral("en"));
    // A keyword file that can't be read gives an empty list, so the catalogue still works with the
    // English words alone.
    catalogue = buildEmojiCatalogue(data->object(), english ? en : keywordList(language), en, english);
  }
  // A failure is stored as well, so a language that gave no catalogue isn't read again while the
  // program runs.
  cache.insert(language, catalogue);
  return catalogue;
}

}  // namespace tarn::chat
