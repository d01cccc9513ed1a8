#pragma once
// VIP callers: the numbers the user marks as VIP, kept by the server for the user
// (GET / PUT /api/v1/me/vip-callers with an entity tag). VipCallersStore remembers the tag of
// its last load and sends it with every write; a new account starts again with "*".
// Threading: event loop only.

#include "app/core/http/api_client.h"
#include "app/platform/async/serial_queue.h"

#include <QtCore/QJsonObject>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <QCoro/QCoroTask>

#include <optional>

namespace tarn::recents {

inline constexpr int kMaxVipCallers = 200;

// Blanks, hyphens, full stops, parentheses and brackets removed; then "+"? and 2 to 20 digits.
std::optional<QString> normaliseVipNumber(const QString& text);
// "callers": absent or null gives no numbers; an element that is not text throws DecodeError.
QStringList vipCallersOf(const QJsonObject& reply);
// The list after switching `number` on or off; none when an addition would pass 200 numbers.
std::optional<QStringList> toggledVipList(const QStringList& list, const QString& number, bool isVip);

class VipCallersStore {
 public:
  explicit VipCallersStore(std::shared_ptr<core::ApiClient> api) : api_(std::move(api)) {}

  const QString& tag() const { return tag_; }
  QCoro::Task<QStringList> load();
  // PUT with If-Match = the tag, then a load refreshes the tag ("*" when that load fails).
  // Saves go one after another: one started while another runs waits for its tag, or two quick
  // changes would both send the same tag and the second be refused as stale.
  QCoro::Task<QStringList> save(QStringList callers);

 private:
  // Replies may arrive out of order (two screens load at once, a load overtakes a save): only
  // the newest request's tag is kept, or an older one would make the next write stale.
  void takeTag(quint64 request, const QString& tag);

  std::shared_ptr<core::ApiClient> api_;
  QString tag_ = QStringLiteral("*");
  quint64 requests_ = 0;
  quint64 tagFrom_ = 0;
  platform::AsyncMutex writes_;
};

}  // namespace tarn::recents
