/*
 * Drives the emoji picker: it turns the recent picks, the catalogue and the query into one flat
 * list of header and cell lines, and moves a keyboard cursor over it. Opening, a new query, a
 * changed column count or a change in the recent picks leads to rebuild, which refills the
 * sections, hits, tabs and lines together. The cursor is a line index and a column into those
 * lines, so rebuild checks it after replacing them. Choosing an emoji records it as recent, if
 * that store is there, and signals it to the page.
 */
#include "app/chat/room/emoji_picker_state.h"

#include "app/chat/room/recent_emoji.h"

#include <QtCore/QDebug>
#include <QtCore/QLocale>
#include <QtCore/QVariantMap>

namespace tarn::chat {

TextInsertion insertAtCursor(const QString& text, int start, int end, const QString& insert) {
  // A negative position means no known cursor, and the text is appended. Otherwise both ends are
  // clamped and a backward selection is swapped: "abcd" with 3, 1 and "X" gives "aXd" and cursor
  // 2. Positions count UTF-16 units, so many emoji advance the cursor by two or more.
  if (start < 0 || end < 0) start = end = int(text.size());
  start = std::clamp(start, 0, int(text.size()));
  end = std::clamp(end, 0, int(text.size()));
  if (end < start) std::swap(start, end);
  return {text.left(start) + insert + text.mid(end), start + int(insert.size())};
}

EmojiPickerState::EmojiPickerState(QObject* parent)
    : ViewModel(parent),
      lines_(std::make_unique<platform::KeyedListModel<EmojiLine>>(
          [](const EmojiLine& l) { return l.key; },
          std::vector<platform::ListRole<EmojiLine>>{
              platform::listRole("lineKey", &EmojiLine::key), platform::listRole("header", &EmojiLine::header),
              platform::listRole("section", &EmojiLine::section), platform::listRole("titleKey", &EmojiLine::titleKey),
              platform::listRole("cellPrefix", &EmojiLine::cellPrefix),
              platform::listRole("emoji", &EmojiLine::emoji)})) {}

EmojiPickerState::~EmojiPickerState() = default;

void EmojiPickerState::open(const QString& uiLanguage) {
  try {
    recent_ = container().read(recentEmojiProvider);
  } catch (const std::exception& e) {
    // Without the store the picker still opens; its recent section then shows just the quick set.
    qWarning().noquote() << "[emoji] no recent emoji:" << e.what();
  }
  // Opening again must not add a second connection, or one change would rebuild twice.
  if (recent_) connect(recent_.get(), &RecentEmoji::changed, this, &EmojiPickerState::rebuild, Qt::UniqueConnection);
  catalogue_ = loadEmojiCatalogue(emojiLanguageFor(uiLanguage.isEmpty() ? QLocale().bcp47Name() : uiLanguage));
  rebuild();
}

void EmojiPickerState::setQuery(const QString& query) {
  const QString trimmed = query.trimmed();
  // Compared after trimming, so typing a space after a word doesn't rebuild.
  if (trimmed == query_) return;
  query_ = trimmed;
  rebuild();
}

void EmojiPickerState::setBodyWidth(double width) {
  if (width == width_) return;
  width_ = width;
  const int columns = emojiColumnsFor(width);
  // Line contents depend on the column count, not the width: going from 400 to 420 stays at 8
  // columns and needs only the signal.
  if (columns == columns_) {
    emit changed();
    return;
  }
  columns_ = columns;
  rebuild();
}

QStringList EmojiPickerState::sectionEmoji(const QString& section) const {
  for (const auto& s : sections_)
    if (s.first == section) return s.second;
  return {};
}

void EmojiPickerState::rebuild() {
  // Sections are refilled during a search too, since sectionEmoji and offsetOf read them
  // regardless of the query.
  sections_.clear();
  sections_.append({QStringLiteral("recent"), recentSectionEmoji(recent_ ? recent_->list() : QStringList())});
  if (catalogue_) {
    for (qsizetype g = 0; g < catalogue_->groups.size(); ++g) {
      QStringList emoji;
      for (qsizetype i = 0; i < catalogue_->emoji.size(); ++i)
        if (catalogue_->groupIndex.at(i) == g) emoji.append(catalogue_->emoji.at(i));
      sections_.append({catalogue_->groups.at(g), emoji});
    }
  }
  hits_ = searching() && catalogue_ ? searchEmoji(*catalogue_, query_) : QStringList();

  QList<EmojiLine> lines;
  auto addCells = [&](const QString& section, const QString& prefix, const QStringList& emoji) {
    // Cuts a section into lines of columns_ cells, keyed by section and line number: 70 emoji in 8
    // columns give recent:0 to recent:8, the last with 6. The ":h" of header keys keeps them
    // distinct. columns_ must be positive or the loop wouldn't advance.
    for (qsizetype at = 0, n = 0; at < emoji.size(); at += columns_, ++n) {
      EmojiLine line;
      line.key = section + u':' + QString::number(n);
      line.section = section;
      line.cellPrefix = prefix;
      line.emoji = emoji.mid(at, columns_);
      lines.append(line);
    }
  };
  // Tabs are filled only in the branch with sections, so a search shows none.
  tabs_.clear();
  if (searching()) {
    addCells(QStringLiteral("hits"), QStringLiteral("chat-emoji-hit-"), hits_);
  } else {
    for (const auto& [section, emoji] : sections_) {
      EmojiLine header;
      header.key = section + QStringLiteral(":h");
      header.header = true;
      header.section = section;
      header.titleKey = emojiGroupKey(section);
      lines.append(header);
      addCells(
          section,
          section == u"recent" ? QStringLiteral("chat-pick-emoji-") : QStringLiteral("chat-emoji-") + section + u'-',
          emoji);
      tabs_.append(QVariantMap{{QStringLiteral("section"), section},
                               {QStringLiteral("icon"), emojiTabIcon(section)},
                               {QStringLiteral("tooltipKey"), emojiGroupKey(section)}});
    }
  }
  try {
    lines_->setItems(lines);
  } catch (const platform::ListModelError& e) {
    qWarning().noquote() << "[emoji] lines not shown:" << e.what();
  }
  // The cursor keeps its position, not its emoji, and is dropped only when its line no longer
  // exists.
  if (cursorLine_ >= lines_->size()) cursorLine_ = -1;
  emit changed();
  emit cursorChanged();
}

int EmojiPickerState::offsetOf(const QString& section) const {
  QList<int> counts;
  int index = -1;
  for (const auto& s : sections_) {
    if (s.first == section) index = int(counts.size());
    counts.append(int(s.second.size()));
  }
  // Computed from the section sizes, not the shown lines, so it also gives an offset during a
  // search. An unknown section gives 0, the top.
  return index < 0 ? 0 : emojiSectionOffsets(counts, columns_).at(index);
}

int EmojiPickerState::headerLine(const QString& section) const {
  return searching() ? -1 : lines_->indexOf(section + QStringLiteral(":h"));
}

void EmojiPickerState::cursorHome() {
  // Stays at -1 when there are no cell lines, as in a search without hits.
  cursorLine_ = -1;
  cursorColumn_ = 0;
  for (int i = 0; i < lines_->size(); ++i) {
    if (!lines_->at(i).header) {
      cursorLine_ = i;
      break;
    }
  }
  emit cursorChanged();
}

void EmojiPickerState::moveCursor(int columns, int lines) {
  // With no cursor yet, the first move only places it on the first emoji; the requested step isn't
  // added.
  if (cursorLine_ < 0) {
    cursorHome();
    return;
  }
  int line = cursorLine_;
  int column = cursorColumn_ + columns;
  // Past a line's end or start: on to the next or previous line of cells.
  while (column >= lines_->at(line).emoji.size() || column < 0) {
    const int step = column < 0 ? -1 : 1;
    int next = line + step;
    while (next >= 0 && next < lines_->size() && lines_->at(next).header) next += step;
    if (next < 0 || next >= lines_->size()) {
      column = std::clamp(column, 0, int(lines_->at(line).emoji.size()) - 1);
      break;
    }
    // Going forward takes off the length of the line being left, going back adds that of the line
    // entered. From the last cell of a 6-cell line, 5 + 1 = 6 becomes 0 on the next; from its
    // first cell, -1 becomes 7 on an 8-cell line before it.
    column = step > 0 ? column - int(lines_->at(line).emoji.size()) : column + int(lines_->at(next).emoji.size());
    line = next;
  }
  for (int n = 0; n < std::abs(lines); ++n) {
    int next = line + (lines < 0 ? -1 : 1);
    while (next >= 0 && next < lines_->size() && lines_->at(next).header) next += lines < 0 ? -1 : 1;
    if (next < 0 || next >= lines_->size()) break;
    line = next;
  }
  cursorLine_ = line;
  // The column is fitted only to the final line, so moving two lines down from column 7 across a
  // 6-cell line keeps column 7 if the last line is long enough.
  cursorColumn_ = std::clamp(column, 0, int(lines_->at(line).emoji.size()) - 1);
  emit cursorChanged();
}

QString EmojiPickerState::cursorEmoji() const {
  if (cursorLine_ < 0 || cursorLine_ >= lines_->size()) return {};
  // A header line or a column past a shortened line yields an empty text, which pick ignores.
  return lines_->at(cursorLine_).emoji.value(cursorColumn_);
}

void EmojiPickerState::pick(const QString& emoji) {
  if (emoji.isEmpty()) return;
  if (recent_) recent_->add(emoji);
  emit picked(emoji);
}

}  // namespace tarn::chat
