/*
 * Converts one account's SIP device record to and from a compact JSON text, and keeps that text
 * and a separate instance id under keys taken from the account store. Loading passes the stored
 * text through fromJsonText(), saving writes toJsonText(), and deleting writes null under the same
 * key; these three go through the auth helpers for unsaved values, while the instance id uses the
 * store directly. A reader registered during static initialisation gives core the device id. The
 * provider at the end gives the same id, but only while there is a user session.
 */
#include "app/call/public/stored_sip_device.h"

#include "app/core/accounts/account_providers.h"
#include "app/core/accounts/auth_state.h"
#include "app/core/accounts/auth_state_provider.h"
#include "app/core/accounts/unsaved_values.h"
#include "app/core/identity/device_identity.h"
#include "app/platform/async/outcome.h"
#include "app/types/enums/text_form.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

namespace tarn::call {

namespace {

// Missing, non-string and empty values all become null, so callers need one test for unusable
// text.
std::optional<QString> nonEmptyText(const QJsonObject& o, const char* key) {
  const QJsonValue v = o.value(QLatin1String(key));
  if (!v.isString() || v.toString().isEmpty()) return std::nullopt;
  return v.toString();
}

// Unlike nonEmptyText() this keeps an empty string: "w":"" gives a wssUrl that is present but
// empty.
std::optional<QString> textOnly(const QJsonValue& v) {
  return v.isString() ? std::optional<QString>(v.toString()) : std::nullopt;
}

QList<ProvisionedIceServer> storedIceServers(const QJsonValue& value) {
  QList<ProvisionedIceServer> out;
  for (const QJsonValue& entry : value.toArray()) {
    const QJsonObject o = entry.toObject();
    // An entry without a "u" array is skipped whole, but a bad url inside one is only left out:
    // "u":["a",5] gives the single url "a".
    if (!entry.isObject() || !o.value(QStringLiteral("u")).isArray()) continue;
    ProvisionedIceServer s;
    for (const QJsonValue& url : o.value(QStringLiteral("u")).toArray())
      if (url.isString()) s.urls.append(url.toString());
    s.username = textOnly(o.value(QStringLiteral("n")));
    if (const auto c = textOnly(o.value(QStringLiteral("c")))) s.credential = SecretText(*c);
    out.append(s);
  }
  return out;
}

// One JSON member as text; the stored text keeps the member order the format fixes.
QString member(const char* key, const QJsonValue& value) {
  // A value is wrapped in a one-element array so that Qt does the escaping, then the brackets are
  // cut off: ["7"] becomes "7". The key is not escaped, so it must be plain text.
  const QByteArray doc = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
  return QLatin1Char('"') + QLatin1String(key) + QStringLiteral("\":") + QString::fromUtf8(doc.mid(1, doc.size() - 2));
}

}  // namespace

std::optional<StoredSipDevice> StoredSipDevice::fromJsonText(const std::optional<QString>& text) {
  if (!text) return std::nullopt;
  // Malformed text gives a null document, which the isObject() test turns into "no device".
  const QJsonDocument doc = QJsonDocument::fromJson(text->toUtf8());
  if (!doc.isObject()) return std::nullopt;
  const QJsonObject o = doc.object();
  const auto s = nonEmptyText(o, "s"), d = nonEmptyText(o, "d"), e = nonEmptyText(o, "e"), h = nonEmptyText(o, "h"),
             u = nonEmptyText(o, "u"), p = nonEmptyText(o, "p");
  if (!s || !d || !e || !h || !u || !p) return std::nullopt;
  // The values are positional, so their order must follow the struct's. "o" counts only as a JSON
  // true; 1 or "true" reads as false.
  StoredSipDevice device{*s,
                         *d,
                         *e,
                         *h,
                         *u,
                         SecretText(*p),
                         textOnly(o.value(QStringLiteral("w"))),
                         storedIceServers(o.value(QStringLiteral("i"))),
                         o.value(QStringLiteral("o")) == QJsonValue(true),
                         nonEmptyText(o, "t")};
  return device;
}

// The members are joined by hand because QJsonObject sorts its keys. The result holds the revealed
// password, so logs should use toString().
QString StoredSipDevice::toJsonText() const {
  QStringList parts{member("s", owner),  member("d", deviceId),    member("e", extensionNumber),
                    member("h", domain), member("u", sipUsername), member("p", password.reveal())};
  if (wssUrl) parts.append(member("w", *wssUrl));
  if (!iceServers.isEmpty()) {
    QJsonArray list;
    for (const ProvisionedIceServer& s : iceServers) {
      QJsonObject entry{{QStringLiteral("u"), QJsonArray::fromStringList(s.urls)}};
      if (s.username) entry.insert(QStringLiteral("n"), *s.username);
      if (s.credential) entry.insert(QStringLiteral("c"), s.credential->reveal());
      list.append(entry);
    }
    parts.append(member("i", list));
  }
  if (deviceOnly) parts.append(member("o", true));
  if (testCallCode) parts.append(member("t", *testCallCode));
  return QLatin1Char('{') + parts.join(u',') + QLatin1Char('}');
}

QString StoredSipDevice::toString() const { return types::TextForm(u"StoredSipDevice").add(deviceId).redacted().str(); }

QString sipDeviceKey(const core::AccountStore& store) { return store.key(QStringLiteral("sip_device")); }
QString sipInstanceKey(const core::AccountStore& store) { return store.key(QStringLiteral("sip_instance")); }

namespace {
// Others read the device's id through core's provider.
const bool readerSet = [] {
  // Initialising the constant does the registration. The reader parses the whole record and gives
  // null when it is absent or incomplete.
  core::setDeviceSipIdReader([](core::AccountStore store) -> QCoro::Task<std::optional<QString>> {
    QCoro::Task<std::optional<StoredSipDevice>> loading = loadSipDevice(std::move(store));
    const std::optional<StoredSipDevice> device = co_await std::move(loading);
    if (!device) co_return std::nullopt;
    co_return device->deviceId;
  });
  return true;
}();
}  // namespace

QCoro::Task<std::optional<StoredSipDevice>> loadSipDevice(core::AccountStore store) {
  QString key = sipDeviceKey(store);
  const std::optional<QString> text = co_await auth::readKeepingUnsaved(store, std::move(key));
  co_return StoredSipDevice::fromJsonText(text);
}

// The parameters are taken by value because the coroutine frame must own them while it is
// suspended.
QCoro::Task<void> saveSipDevice(core::AccountStore store, StoredSipDevice device) {
  QString key = sipDeviceKey(store);
  std::optional<QString> text = device.toJsonText();
  co_await auth::writeReplacingUnsaved(store, std::move(key), std::move(text));
}

QCoro::Task<void> deleteSipDevice(core::AccountStore store) {
  QString key = sipDeviceKey(store);
  // A later load gets null text, which fromJsonText() reads as no device. The instance id has its
  // own key and stays.
  co_await auth::writeReplacingUnsaved(store, std::move(key), std::nullopt);
}

QCoro::Task<std::optional<QString>> loadSipInstanceId(core::AccountStore store) {
  QString key = sipInstanceKey(store);
  co_return co_await store.read(std::move(key));
}

QCoro::Task<void> saveSipInstanceId(core::AccountStore store, QString id) {
  QString key = sipInstanceKey(store);
  std::optional<QString> value = std::move(id);
  co_await store.write(std::move(key), std::move(value));
}

const platform::FutureProvider<std::optional<QString>> storedSipDeviceId(
    QStringLiteral("storedSipDeviceId"), [](platform::Ref& ref) -> QCoro::Task<std::optional<QString>> {
      const bool user = auth::hasUserSession(ref.watch(auth::authStateProvider));
      // Signed out, the coroutine ends before it watches the account store.
      if (!user) co_return std::nullopt;
      const core::AccountStore store = ref.watch(core::accountStoreProvider);
      // A failed load is replaced by null here, so watchers see "no id" and not an error.
      QCoro::Task<std::optional<StoredSipDevice>> loading =
          platform::valueOr([&] { return loadSipDevice(store); }, std::optional<StoredSipDevice>(), "call.setup",
                            "this device's SIP id was not read; none is used");
      const std::optional<StoredSipDevice> device = co_await std::move(loading);
      if (device && !device->deviceId.isEmpty()) co_return device->deviceId;
      co_return std::nullopt;
    });

}  // namespace tarn::call
