#include "app/platform/channels/tray_menu_part.h"

#include <QtCore/QVariantMap>

#include <algorithm>

namespace tarn::platform {

bool trayItemsHoldKey(const QVariantList& items, const QString& key) {
  for (const QVariant& v : items) {
    const QVariantMap item = v.toMap();
    if (item.value(QStringLiteral("key")).toString() == key) return true;
    if (trayItemsHoldKey(item.value(QStringLiteral("items")).toList(), key)) return true;
  }
  return false;
}

void TrayMenuBoard::set(const QString& id, TrayPlace place, const QVariantList& items, Chooser choose) {
  auto it = parts_.find(id);
  const bool same = it != parts_.end() && it->second.items == items && it->second.place.group == place.group &&
                    it->second.place.order == place.order;
  parts_[id] = Part{place, items, std::move(choose)};
  if (!same) tell(changed_);
}

void TrayMenuBoard::remove(const QString& id) {
  const bool gone = parts_.erase(id) + badges_.erase(id) > 0;
  if (gone) tell(changed_);
}

void TrayMenuBoard::setBadge(const QString& id, int count) {
  const auto it = badges_.find(id);
  if (it != badges_.end() && it->second == count) return;
  badges_[id] = count;
  tell(changed_);
}

void TrayMenuBoard::setPresence(const QString& presence) {
  if (presence == presence_) return;
  presence_ = presence;
  tell(changed_);
}

int TrayMenuBoard::badge() const {
  int sum = 0;
  for (const auto& [id, count] : badges_) sum += std::max(0, count);
  return sum;
}

QVariantList TrayMenuBoard::group(TrayGroup group) const {
  std::vector<std::pair<int, const Part*>> inGroup;
  for (const auto& [id, part] : parts_)
    if (part.place.group == group) inGroup.emplace_back(part.place.order, &part);
  // The map is ordered by id: a stable sort by order keeps the ids' order within one order.
  std::stable_sort(inGroup.begin(), inGroup.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  QVariantList out;
  for (const auto& [order, part] : inGroup) out += part->items;
  return out;
}

bool TrayMenuBoard::choose(const QString& key) const {
  for (const auto& [id, part] : parts_) {
    if (!trayItemsHoldKey(part.items, key)) continue;
    if (part.choose) part.choose(key);
    return true;
  }
  return false;
}

void TrayMenuBoard::setUp(bool up) {
  if (up == up_) return;
  up_ = up;
  if (up_) {
    tell(upListeners_);
    tell(changed_);
  }
}

Subscription TrayMenuBoard::onChanged(std::function<void()> changed) {
  const int id = nextListener_++;
  changed_.emplace(id, std::move(changed));
  return Subscription([this, id] { changed_.erase(id); });
}

Subscription TrayMenuBoard::onUp(std::function<void()> up) {
  const int id = nextListener_++;
  upListeners_.emplace(id, std::move(up));
  return Subscription([this, id] { upListeners_.erase(id); });
}

void TrayMenuBoard::tell(std::map<int, std::function<void()>>& listeners) {
  // A listener may add or cancel listeners: call a copy.
  const auto copy = listeners;
  for (const auto& [id, listener] : copy)
    if (listeners.count(id)) listener();
}

const Provider<std::shared_ptr<TrayMenuBoard>> trayMenuBoardProvider(QStringLiteral("trayMenuBoardProvider"), [](Ref&) {
  return std::make_shared<TrayMenuBoard>();
});

TrayMenuPart::TrayMenuPart(std::shared_ptr<TrayMenuBoard> board, QString id, TrayPlace place,
                           TrayMenuBoard::Chooser choose, std::function<void()> delivered)
    : board_(std::move(board)), id_(std::move(id)), place_(place), choose_(std::move(choose)) {
  board_->set(id_, place_, items_, choose_);
  if (!delivered) return;
  if (board_->isUp()) {
    delivered();
    return;
  }
  auto once = std::make_shared<std::function<void()>>(std::move(delivered));
  up_ = board_->onUp([this, once] {
    // Cancelled after its one call (the subscription is moved out before the callback ends).
    auto keep = std::move(up_);
    (*once)();
  });
}

TrayMenuPart::~TrayMenuPart() { board_->remove(id_); }

void TrayMenuPart::show(const QVariantList& items) {
  items_ = items;
  board_->set(id_, place_, items_, choose_);
}

}  // namespace tarn::platform
