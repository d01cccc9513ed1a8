#pragma once
// EmojiPickerState: the emoji picker sheet's state. Its body is one list of lines, each a
// section header (36 px) or a row of up to `columns` cells (48 px), so the view builds only the
// lines it shows and a section's offset is the sum of the lines above it. Without a query: the
// "recent" section (this account's picks, then the quick set) and, once the catalogue is read,
// one section per group; with one: the hits in one grid. The keyboard moves a cursor over the
// cells. A pick is remembered in the account's recent emoji and reported by `picked`.
// Threading: event loop only.

#include "app/chat/room/emoji_catalogue.h"
#include "app/platform/models/keyed_list_model.h"
#include "app/platform/state/view_model.h"

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariantList>

#include <memory>
#include <optional>

namespace tarn::chat {

class RecentEmoji;

struct EmojiLine {
  QString key;
  bool header = false;
  QString section;
  QString titleKey;    // header lines
  QString cellPrefix;  // object name of a cell: prefix + emoji
  QStringList emoji;   // cell lines
  bool operator==(const EmojiLine&) const = default;
};

// Replaces [start, end) of `text` with `insert` (no selection, negative: at the end); the caret
// goes right after it.
struct TextInsertion {
  QString text;
  int caret = 0;
};
TextInsertion insertAtCursor(const QString& text, int start, int end, const QString& insert);

class EmojiPickerState : public platform::ViewModel {
  Q_OBJECT
  Q_PROPERTY(QObject* lines READ linesObject CONSTANT)
  Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY changed)
  Q_PROPERTY(double bodyWidth READ bodyWidth WRITE setBodyWidth NOTIFY changed)
  Q_PROPERTY(int columns READ columns NOTIFY changed)
  Q_PROPERTY(bool searching READ searching NOTIFY changed)
  Q_PROPERTY(bool nothingFound READ nothingFound NOTIFY changed)
  // [{section, icon, tooltipKey}] while not searching.
  Q_PROPERTY(QVariantList tabs READ tabs NOTIFY changed)
  Q_PROPERTY(int cursorLine READ cursorLine NOTIFY cursorChanged)
  Q_PROPERTY(int cursorColumn READ cursorColumn NOTIFY cursorChanged)

 public:
  explicit EmojiPickerState(QObject* parent = nullptr);
  ~EmojiPickerState() override;

  platform::KeyedListModel<EmojiLine>& lines() { return *lines_; }
  QObject* linesObject() { return lines_.get(); }
  QString query() const { return query_; }
  void setQuery(const QString& query);
  double bodyWidth() const { return width_; }
  void setBodyWidth(double width);
  int columns() const { return columns_; }
  bool searching() const { return !query_.isEmpty(); }
  bool nothingFound() const { return searching() && hits_.isEmpty(); }
  QVariantList tabs() const { return tabs_; }
  int cursorLine() const { return cursorLine_; }
  int cursorColumn() const { return cursorColumn_; }

  // Reads the account's recent emoji and the catalogue of this UI language ("" : the system's).
  Q_INVOKABLE void open(const QString& uiLanguage = {});
  // Where the section's header sits in the body (px), for the tab's jump.
  Q_INVOKABLE int offsetOf(const QString& section) const;
  // The body's line of the section's header (-1 while searching or for an unknown one).
  Q_INVOKABLE int headerLine(const QString& section) const;
  // The cursor: to the first cell, moved by columns and lines (headers skipped), and its emoji.
  Q_INVOKABLE void cursorHome();
  Q_INVOKABLE void moveCursor(int columns, int lines);
  Q_INVOKABLE QString cursorEmoji() const;
  // The first hit of the search ("" without one).
  Q_INVOKABLE QString firstHit() const { return hits_.isEmpty() ? QString() : hits_.first(); }
  // A pick: remembered as recent, then `picked`.
  Q_INVOKABLE void pick(const QString& emoji);

  const QStringList& hits() const { return hits_; }
  // The emoji of a section as shown now (empty for an unknown one).
  QStringList sectionEmoji(const QString& section) const;

 signals:
  void changed();
  void cursorChanged();
  void picked(const QString& emoji);

 private:
  void rebuild();

  std::unique_ptr<platform::KeyedListModel<EmojiLine>> lines_;
  std::shared_ptr<RecentEmoji> recent_;
  std::optional<EmojiCatalogue> catalogue_;
  QString query_;
  double width_ = 0;
  int columns_ = 4;
  QStringList hits_;
  QVariantList tabs_;
  QList<std::pair<QString, QStringList>> sections_;
  int cursorLine_ = -1;
  int cursorColumn_ = 0;
};

}  // namespace tarn::chat
