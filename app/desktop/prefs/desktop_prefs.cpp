#include "app/desktop/prefs/desktop_prefs.h"

#include "app/core/history/recents_providers.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/handled_failure.h"
#include "app/platform/async/outcome.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QPointer>

namespace tarn::desktop {

namespace {
std::optional<QJsonObject> objectOf(const std::optional<QString>& text) {
  if (!text || text->isEmpty()) return std::nullopt;
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(text->toUtf8(), &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
  return doc.object();
}

bool trueUnlessOther(const QJsonObject& o, const char* key) {
  const QJsonValue v = o.value(QLatin1String(key));
  return v.isBool() ? v.toBool() : true;
}

bool onlyTrue(const QJsonObject& o, const char* key) { return o.value(QLatin1String(key)) == QJsonValue(true); }

QString boolText(bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); }

// A JSON string literal (QJsonDocument writes keys sorted; this record's order is fixed).
QString quoted(const QString& text) {
  const QByteArray doc = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
  return QString::fromUtf8(doc.mid(1, doc.size() - 2));
}
}  // namespace

DesktopPrefs DesktopPrefs::fromStored(const std::optional<QString>& text) {
  DesktopPrefs p;
  if (const std::optional<QJsonObject> o = objectOf(text)) {
    p.focusOnIncoming = trueUnlessOther(*o, "focusOnIncoming");
    p.autoAnswer = onlyTrue(*o, "autoAnswer");
    p.intercomAutoAnswer = onlyTrue(*o, "intercomAutoAnswer");
    p.hotkeys = trueUnlessOther(*o, "hotkeys");
    p.headset = trueUnlessOther(*o, "headset");
    const QJsonValue url = o->value(QStringLiteral("externalUrl"));
    p.externalUrl = url.isString() ? url.toString() : QString();
  }
  return p;
}

QString DesktopPrefs::toJson() const {
  return QStringLiteral(
             "{\"focusOnIncoming\":%1,\"autoAnswer\":%2,\"intercomAutoAnswer\":%3,"
             "\"hotkeys\":%4,\"headset\":%5,\"externalUrl\":%6}")
      .arg(boolText(focusOnIncoming), boolText(autoAnswer), boolText(intercomAutoAnswer), boolText(hotkeys),
           boolText(headset), quoted(externalUrl));
}

DesktopExtras::DesktopExtras(recents::TextStore store, QObject* parent) : QObject(parent), store_(std::move(store)) {}

QCoro::Task<void> DesktopExtras::load() {
  QPointer<DesktopExtras> self(this);
  const quint64 at = ++changes_;
  QCoro::Task<platform::Outcome<std::optional<QString>>> reading =
      platform::outcomeOf([&] { return store_.read(QString::fromLatin1(kDesktopExtrasKey)); });
  const platform::Outcome<std::optional<QString>> stored = co_await std::move(reading);
  if (!stored) {
    platform::noteHandledFailure("desktop.prefs", "the key store was not read: the options stay as they are",
                                 stored.failure());
    co_return;  // the key store cannot be read: the options stay as they are
  }
  // A choice saved (or a newer read begun) meanwhile is newer than what this read found.
  if (!self || changes_ != at) co_return;
  prefs_ = DesktopPrefs::fromStored(stored.value());
  emit changed();
}

QCoro::Task<void> DesktopExtras::save(DesktopPrefs prefs) {
  ++changes_;
  prefs_ = prefs;
  emit changed();
  QCoro::Task<void> writing = store_.write(QString::fromLatin1(kDesktopExtrasKey), prefs.toJson());
  co_await std::move(writing);
}

const platform::Provider<std::shared_ptr<DesktopExtras>> desktopExtrasProvider(
    QStringLiteral("desktopExtrasProvider"), [](platform::Ref& ref) {
      auto extras = std::make_shared<DesktopExtras>(ref.read(recents::recentsTextStoreProvider));
      platform::detach(extras->load(), QStringLiteral("[desktop] desktop options"));
      return extras;
    });

}  // namespace tarn::desktop
