#pragma once
// ScrollSpy: what the floating day chip of a message list shows while the user scrolls. Rows
// register their day label (marked when the row opens a new day); each update takes the list's
// top edge and the rows' boxes in one coordinate space, picks the label of the row nearest the
// top, and shows the chip unless a day separator is right at the top. The chip hides 1.4 s
// after the last update. Threading: event loop only.

#include "app/platform/async/clock.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <optional>
#include <utility>

namespace tarn::chat {

inline constexpr double kAwayFromNewestPx = 320;

// The list is laid out from its newest message: offset 0 shows the newest end.
inline bool isAwayFromNewest(double offset) { return offset > kAwayFromNewestPx; }

class ScrollSpy final : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString currentLabel READ currentLabelText NOTIFY changed)
  Q_PROPERTY(bool hasLabel READ hasLabel NOTIFY changed)
  Q_PROPERTY(bool showChip READ showChip NOTIFY changed)

 public:
  static constexpr platform::Millis kHideAfter{1400};

  struct RowBox {
    double y = 0;
    double height = 0;
  };

  explicit ScrollSpy(platform::TimerService& timers, QObject* parent = nullptr);
  ~ScrollSpy() override;

  void setRow(const QString& key, const QString& dayLabel, bool marked);
  void removeRow(const QString& key);
  // `listTop` none: the list has no layout yet, nothing changes. A row missing from `boxes`,
  // or without height, is not laid out and is skipped.
  void update(std::optional<double> listTop, const QHash<QString, RowBox>& boxes);

  const std::optional<QString>& currentLabel() const { return current_; }
  QString currentLabelText() const { return current_.value_or(QString()); }
  bool hasLabel() const { return current_.has_value(); }
  bool showChip() const { return showChip_; }

 signals:
  void changed();

 private:
  struct Row {
    QString key;
    QString label;
    bool marked = false;
  };
  platform::TimerService& timers_;
  QList<Row> rows_;  // registration order
  std::optional<QString> current_;
  bool showChip_ = false;
  platform::Timer hide_;
};

}  // namespace tarn::chat
