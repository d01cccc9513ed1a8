#include "app/desktop/prefs/desktop_prefs.h"

#include "app/core/accounts/account_providers.h"
#include "app/core/history/recents_providers.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/handled_failure.h"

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

DesktopPrefs DesktopPrefs::fromStored(const std::optional<QString>& device, const std::optional<QString>& account) {
  DesktopPrefs p;
  if (const std::optional<QJsonObject> o = objectOf(device)) {
    p.focusOnIncoming = trueUnlessOther(*o, "focusOnIncoming");
    p.hotkeys = trueUnlessOther(*o, "hotkeys");
    p.headset = trueUnlessOther(*o, "headset");
    const QJsonValue url = o->value(QStringLiteral("externalUrl"));
    p.externalUrl = url.isString() ? url.toString() : QString();
  }
  if (const std::optional<QJsonObject> o = objectOf(account)) {
    p.autoAnswer = onlyTrue(*o, "autoAnswer");
    p.intercomAutoAnswer = onlyTrue(*o, "intercomAutoAnswer");
  }
  return p;
}

QString DesktopPrefs::deviceJson() const {
  return QStringLiteral(
             "{\"focusOnIncoming\":%1,\"autoAnswer\":false,\"intercomAutoAnswer\":false,"
             "\"hotkeys\":%2,\"headset\":%3,\"externalUrl\":%4}")
      .arg(boolText(focusOnIncoming), boolText(hotkeys), boolText(headset), quoted(externalUrl));
}

QString DesktopPrefs::accountJson() const {
  return QStringLiteral("{\"autoAnswer\":%1,\"intercomAutoAnswer\":%2}")
      .arg(boolText(autoAnswer), boolText(intercomAutoAnswer));
}

DesktopExtras::DesktopExtras(recents::TextStore store, std::function<QString()> accountKey, QObject* parent)
    : QObject(parent), store_(std::move(store)), accountKey_(std::move(accountKey)) {}

QCoro::Task<void> DesktopExtras::load() {
  QPointer<DesktopExtras> self(this);
  const quint64 at = ++changes_;
  std::optional<QString> device;
  std::optional<QString> account;
  try {
    QCoro::Task<std::optional<QString>> readingDevice = store_.read(QString::fromLatin1(kDesktopExtrasKey));
    device = co_await std::move(readingDevice);
    QCoro::Task<std::optional<QString>> readingAccount = store_.read(accountKey_());
    account = co_await std::move(readingAccount);
  } catch (const std::exception&) {
    platform::noteHandledFailure("desktop.prefs", "the key store was not read: the options stay as they are");
    co_return;  // the key store cannot be read: the options stay as they are
  }
  // A choice saved (or a newer read begun) meanwhile is newer than what this read found.
  if (!self || changes_ != at) co_return;
  prefs_ = DesktopPrefs::fromStored(device, account);
  emit changed();
}

QCoro::Task<void> DesktopExtras::save(DesktopPrefs prefs) {
  ++changes_;
  prefs_ = prefs;
  emit changed();
  QCoro::Task<void> writingDevice = store_.write(QString::fromLatin1(kDesktopExtrasKey), prefs.deviceJson());
  co_await std::move(writingDevice);
  QCoro::Task<void> writingAccount = store_.write(accountKey_(), prefs.accountJson());
  co_await std::move(writingAccount);
}

const platform::Provider<std::shared_ptr<DesktopExtras>> desktopExtrasProvider(
    QStringLiteral("desktopExtrasProvider"), [](platform::Ref& ref) {
      platform::ProviderContainer* c = &ref.container();
      auto extras = std::make_shared<DesktopExtras>(ref.read(recents::recentsTextStoreProvider), [c] {
        return c->read(core::accountStoreProvider).key(QStringLiteral("desktop.auto_answer"));
      });
      std::weak_ptr<DesktopExtras> weak = extras;
      ref.listen(core::activeAccountIdProvider, [weak](const std::optional<QString>&) {
        if (auto e = weak.lock()) platform::detach(e->load(), QStringLiteral("[desktop] desktop options"));
      });
      platform::detach(extras->load(), QStringLiteral("[desktop] desktop options"));
      return extras;
    });

}  // namespace tarn::desktop
