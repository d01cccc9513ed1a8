#include "app/desktop/handoff/handoff.h"

#include "app/core/directory/people_exports.h"

#include <QtCore/QRegularExpression>

#include <algorithm>

namespace tarn::desktop {

namespace {

constexpr int kMaxTextLength = 4000;
constexpr int kMaxChoices = 8;

// A text of 1 to 64 characters, else none.
std::optional<QString> shortText(const QVariant& v) {
  if (v.typeId() != QMetaType::QString) return std::nullopt;
  const QString s = v.toString();
  if (s.isEmpty() || s.size() > 64) return std::nullopt;
  return s;
}

std::optional<QString> matching(const QVariant& v, const QRegularExpression& pattern) {
  std::optional<QString> s = shortText(v);
  if (s && !pattern.match(*s).hasMatch()) s.reset();
  return s;
}

const QRegularExpression& idPattern() {
  static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9-]{1,64}$"));
  return re;
}

HandoffActivity parseMessage(const QVariantMap& m) {
  static const QRegularExpression numberPattern(QStringLiteral("^\\+?[0-9]{1,32}$"));
  HandoffActivity a;
  a.kind = HandoffKind::message;
  if (const QVariant t = m.value(QStringLiteral("text")); t.typeId() == QMetaType::QString) {
    const QString text = t.toString();
    if (!text.trimmed().isEmpty()) a.text = text.left(kMaxTextLength);
  }
  a.number = matching(m.value(QStringLiteral("number")), numberPattern);
  a.room = matching(m.value(QStringLiteral("room")), idPattern());
  a.peer = matching(m.value(QStringLiteral("peer")), idPattern());
  if (const std::optional<QString> name = shortText(m.value(QStringLiteral("name"))))
    a.name = contacts::cleanDisplayName(name);
  const QVariant choices = m.value(QStringLiteral("choices"));
  if (choices.typeId() == QMetaType::QVariantList)
    for (const QVariant& c : choices.toList()) {
      if (a.choices.size() == kMaxChoices) break;
      if (c.typeId() != QMetaType::QVariantMap) continue;
      const QVariantMap choice = c.toMap();
      const QVariant id = choice.value(QStringLiteral("id"));
      const QVariant name = choice.value(QStringLiteral("name"));
      if (id.typeId() != QMetaType::QString || !idPattern().match(id.toString()).hasMatch()) continue;
      if (name.typeId() != QMetaType::QString) continue;
      if (const std::optional<QString> cleaned = contacts::cleanDisplayName(name.toString()))
        a.choices.append({id.toString(), *cleaned});
    }
  return a;
}

}  // namespace

QString toString(HandoffKind kind) {
  switch (kind) {
    case HandoffKind::call:
      return QStringLiteral("call");
    case HandoffKind::chat:
      return QStringLiteral("chat");
    case HandoffKind::contact:
      return QStringLiteral("contact");
    case HandoffKind::message:
      return QStringLiteral("message");
  }
  return {};
}

QVariantMap advertiseArguments(const HandoffActivity& activity) {
  QVariantMap out{{QStringLiteral("kind"), toString(activity.kind)}};
  if (activity.title) out.insert(QStringLiteral("title"), *activity.title);
  if (activity.room) out.insert(QStringLiteral("room"), *activity.room);
  if (activity.number) out.insert(QStringLiteral("number"), *activity.number);
  return out;
}

std::optional<HandoffActivity> parseHandoffEvent(const QVariant& value) {
  if (value.typeId() != QMetaType::QVariantMap) return std::nullopt;
  const QVariantMap m = value.toMap();
  const QVariant kind = m.value(QStringLiteral("kind"));
  if (kind.typeId() != QMetaType::QString) return std::nullopt;
  const QString name = kind.toString();
  HandoffActivity a;
  if (name == u"call") {
    a.kind = HandoffKind::call;
    return a;
  }
  if (name == u"chat") {
    a.kind = HandoffKind::chat;
    a.room = shortText(m.value(QStringLiteral("room")));
    if (!a.room) return std::nullopt;
    return a;
  }
  if (name == u"contact") {
    a.kind = HandoffKind::contact;
    a.number = shortText(m.value(QStringLiteral("number")));
    if (!a.number) return std::nullopt;
    return a;
  }
  if (name == u"message") return parseMessage(m);
  return std::nullopt;
}

void HandoffCoordinator::set(const void* owner, const HandoffActivity& activity) {
  std::erase_if(activities_, [&](const auto& e) { return e.first == owner; });
  activities_.emplace_back(owner, activity);
  sync();
}

void HandoffCoordinator::remove(const void* owner) {
  if (std::erase_if(activities_, [&](const auto& e) { return e.first == owner; }) > 0) sync();
}

void HandoffCoordinator::sync() {
  std::optional<HandoffActivity> current;
  if (!activities_.empty()) current = activities_.back().second;
  if (current == lastAdvertised_) return;
  lastAdvertised_ = current;
  if (!channel_) return;
  if (current)
    channel_->send(QStringLiteral("advertise"), advertiseArguments(*current));
  else
    channel_->send(QStringLiteral("clear"), std::nullopt);
}

const platform::Provider<std::shared_ptr<HandoffChannel>> handoffChannelProvider(
    QStringLiteral("handoffChannelProvider"), [](platform::Ref&) { return std::shared_ptr<HandoffChannel>(); });

const platform::Provider<std::shared_ptr<HandoffCoordinator>> handoffCoordinatorProvider(
    QStringLiteral("handoffCoordinatorProvider"),
    [](platform::Ref& ref) { return std::make_shared<HandoffCoordinator>(ref.read(handoffChannelProvider)); });

}  // namespace tarn::desktop
