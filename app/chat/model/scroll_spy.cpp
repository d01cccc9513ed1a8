#include "app/chat/model/scroll_spy.h"

#include <limits>

namespace tarn::chat {

namespace {
constexpr double kNearAbove = 36;
constexpr double kNearBelow = 44;
}  // namespace

ScrollSpy::ScrollSpy(platform::TimerService& timers, QObject* parent) : QObject(parent), timers_(timers) {}

ScrollSpy::~ScrollSpy() { hide_.cancel(); }

void ScrollSpy::setRow(const QString& key, const QString& dayLabel, bool marked) {
  for (Row& r : rows_) {
    if (r.key == key) {
      r.label = dayLabel;
      r.marked = marked;
      return;
    }
  }
  rows_.append({key, dayLabel, marked});
}

void ScrollSpy::removeRow(const QString& key) {
  rows_.removeIf([&](const Row& r) { return r.key == key; });
}

void ScrollSpy::update(std::optional<double> listTop, const QHash<QString, RowBox>& boxes) {
  if (!listTop) return;
  const double top = *listTop;
  bool markedNearTop = false;
  double best = std::numeric_limits<double>::infinity();
  std::optional<QString> candidate;
  for (const Row& row : rows_) {
    const auto box = boxes.constFind(row.key);
    if (box == boxes.constEnd() || box->height <= 0) continue;
    const double y = box->y;
    if (row.marked && top - kNearAbove < y && y < top + kNearBelow) markedNearTop = true;
    const double distance = y + box->height >= top ? std::max(0.0, y - top) : std::numeric_limits<double>::infinity();
    if (distance < best) {
      best = distance;
      candidate = row.label;
    }
  }
  showChip_ = !markedNearTop;
  current_ = candidate;
  hide_ = timers_.singleShot(kHideAfter, [this] {
    showChip_ = false;
    emit changed();
  });
  emit changed();
}

}  // namespace tarn::chat
