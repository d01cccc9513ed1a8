#pragma once
// The emoji the picker offers: the catalogue of our own (assets/emoji: the groups, each emoji
// with its group, and per annotation language one keyword text per emoji, aligned by
// position), its keyword search, the "recent" section (recent picks, then the quick set) and
// the layout numbers of the picker's body. Plain rules; the catalogue files are read once per
// language (event loop only).

#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

namespace tarn::chat {

inline constexpr int kRecentEmojiLimit = 32;
inline constexpr int kRecentSectionSize = 70;
inline constexpr int kEmojiCellHeight = 48;
inline constexpr int kEmojiHeaderHeight = 36;

struct EmojiCatalogue {
  QStringList groups;
  QStringList emoji;
  QList<int> groupIndex;  // per emoji
  QStringList keywords;   // per emoji: the language's text, then the English one, joined by "|"
  bool operator==(const EmojiCatalogue&) const = default;
};

// `data`: {"groups": [...], "emoji": [[text, group], ...]}. A keyword list shorter than the
// emoji leaves the rest without its words; `english` is not repeated when it is `language`.
EmojiCatalogue buildEmojiCatalogue(const QJsonObject& data, const QStringList& language, const QStringList& english,
                                   bool languageIsEnglish);

// The annotation languages we have keyword files for, and the one for a UI language tag.
const QStringList& emojiLanguages();
QString emojiLanguageFor(const QString& uiLanguage);

// `word` starts a word of `keywords` (after a space, "-" or "|"); any place counts for a word
// of CJK and later scripts, which do not separate words.
bool matchesAtWordStart(const QString& keywords, const QString& word);
// Emoji whose keywords match every word of the query: those whose text starts with the first
// word first, then the others, each in catalogue order.
QStringList searchEmoji(const EmojiCatalogue& catalogue, const QString& query);

// The fixed 70 that fill the recent section after the user's own picks.
const QStringList& quickEmojiSet();
QStringList recentSectionEmoji(const QStringList& recent);
// A pick: first, not repeated, at most kRecentEmojiLimit.
QStringList withRecentEmoji(QStringList recent, const QString& emoji);
// The stored list read after picks were already made: those stay first.
QStringList mergeStoredRecent(const QStringList& current, const QStringList& stored);

// The tab icon of a section ("recent" or a group name); "•" for a name we do not know.
QString emojiTabIcon(const QString& section);
// "app.chat_collab.emoji_group." + the name with "-" as "_".
QString emojiGroupKey(const QString& section);
// Columns of the body for its width: one per 48 px, 4 to 12.
int emojiColumnsFor(double width);
// Where each section starts in the scrolled body (header plus its rows of cells).
QList<int> emojiSectionOffsets(const QList<int>& counts, int columns);

// The catalogue for an annotation language from the bundled files; none when they cannot be
// read. Parsed once per language.
std::optional<EmojiCatalogue> loadEmojiCatalogue(const QString& language);

}  // namespace tarn::chat
