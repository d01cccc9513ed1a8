#include "app/ptt/ptt_prefs.h"

#include "app/core/accounts/secure_store.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/handled_failure.h"
#include "app/platform/async/outcome.h"
#include "app/ptt/ptt_bridge.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

#include <algorithm>

namespace tarn::ptt {
namespace {

const QString kPrefsKey = QStringLiteral("velk.ptt.prefs");
const QString kLastUsedKey = QStringLiteral("velk.ptt.last_used");

}  // namespace

PttKeyPrefs readPttKeyPrefs(const QString& stored) {
  PttKeyPrefs out;
  const QJsonDocument doc = QJsonDocument::fromJson(stored.toUtf8());
  if (!doc.isObject()) return out;
  const QJsonObject o = doc.object();
  out.headset = o.value(QStringLiteral("headset")) != QJsonValue(false);
  out.hardware = o.value(QStringLiteral("hardware")) == QJsonValue(true);
  const QString volume = o.value(QStringLiteral("volume_key")).toString();
  out.volumeKey = volume == u"up" || volume == u"down" ? volume : QStringLiteral("off");
  out.desktopKey = types::fromName<types::PttDesktopKey>(o.value(QStringLiteral("desktop_key")).toString())
                       .value_or(types::PttDesktopKey::ctrlShiftSpace);
  for (const QJsonValue& v : o.value(QStringLiteral("recent_open")).toArray())
    if (v.isString()) out.recentOpen.insert(v.toString());
  return out;
}

QString pttKeyPrefsText(const PttKeyPrefs& prefs) {
  QStringList open(prefs.recentOpen.begin(), prefs.recentOpen.end());
  std::sort(open.begin(), open.end());
  // Written by hand: QJsonObject would sort the keys.
  const auto json = [](const QJsonValue& v) {
    return QString::fromUtf8(QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
  };
  return QStringLiteral("{\"headset\":%1,\"hardware\":%2,\"volume_key\":%3,\"desktop_key\":%4,\"recent_open\":%5}")
      .arg(json(prefs.headset), json(prefs.hardware), json(prefs.volumeKey), json(types::memberName(prefs.desktopKey)),
           QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(open)).toJson(QJsonDocument::Compact)));
}

QString pttDesktopKeyLabel(types::PttDesktopKey key) {
  switch (key) {
    case types::PttDesktopKey::off:
      return {};
    case types::PttDesktopKey::ctrlShiftSpace:
      return QStringLiteral("Ctrl+Shift+Space");
    case types::PttDesktopKey::f8:
      return QStringLiteral("F8");
    case types::PttDesktopKey::f9:
      return QStringLiteral("F9");
    case types::PttDesktopKey::ctrlAltT:
      return QStringLiteral("Ctrl+Alt+T");
  }
  return {};
}

PttKeyPrefsHolder::PttKeyPrefsHolder(core::SecureStore* store, std::shared_ptr<PttNativeBridge> host)
    : store_(store), host_(std::move(host)) {}

QCoro::Task<void> PttKeyPrefsHolder::load() {
  const platform::AliveGuard alive = lifetime_.guard();
  std::optional<QString> stored;
  if (store_) {
    QCoro::Task<std::optional<QString>> reading =
        platform::valueOr([this] { return store_->read(kPrefsKey); }, std::optional<QString>{}, "ptt",
                          "the talk-key choices were not read; the defaults are used");
    stored = co_await std::move(reading);
  }
  if (!alive) co_return;
  if (stored && !touched_) {
    const PttKeyPrefs read = readPttKeyPrefs(*stored);
    if (read != value_) {
      value_ = read;
      emit changed();
    }
  }
  co_await pushKeySettings();
}

QCoro::Task<void> PttKeyPrefsHolder::update(PttKeyPrefs prefs) {
  const platform::AliveGuard alive = lifetime_.guard();
  touched_ = true;
  value_ = prefs;
  emit changed();
  co_await pushKeySettings();
  if (!alive || !store_) co_return;
  QCoro::Task<bool> writing =
      platform::stepOrNote([&] { return store_->write(kPrefsKey, pttKeyPrefsText(prefs)); }, "ptt",
                           "the talk-key choices were not stored; they hold for this run");
  (void)co_await std::move(writing);
}

QCoro::Task<void> PttKeyPrefsHolder::pushKeySettings() {
  if (!host_) co_return;
  QVariantMap keys;
  keys.insert(QStringLiteral("headset"), value_.headset);
  keys.insert(QStringLiteral("volumeKey"), value_.volumeKey);
  keys.insert(QStringLiteral("hardware"), value_.hardware);
  co_await host_->keys(keys);
}

PttLastUsedChannel::PttLastUsedChannel(core::SecureStore* store) : store_(store) {}

QCoro::Task<void> PttLastUsedChannel::load() {
  if (!store_) co_return;
  const platform::AliveGuard alive = lifetime_.guard();
  QCoro::Task<std::optional<QString>> reading =
      platform::valueOr([this] { return store_->read(kLastUsedKey); }, std::optional<QString>{}, "ptt",
                        "the last used channel was not read");
  const std::optional<QString> stored = co_await std::move(reading);
  if (!alive || value_ || !stored || stored->isEmpty()) co_return;
  value_ = stored;
  emit changed();
}

void PttLastUsedChannel::set(const QString& channelId) {
  if (value_ == channelId) return;
  value_ = channelId;
  emit changed();
  if (store_) platform::detach(store_->write(kLastUsedKey, channelId), QStringLiteral("ptt: storing the last channel"));
}

}  // namespace tarn::ptt
