#include "app/core/accounts/device_prefs.h"
#include "app/platform/async/outcome.h"

#include "app/core/accounts/account_providers.h"
#include "app/platform/async/clock.h"
#include "app/platform/async/deferred.h"
#include "app/platform/async/detach.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QVariantMap>

#include <cmath>

namespace tarn::core {

namespace {

const QString kChannel = QStringLiteral("com.quorvane.velk/prefs_sync");
const QString kThemeKey = QStringLiteral("velk.theme_mode");
const QString kKeypadKey = QStringLiteral("velk.keypad_tones");
const QStringList kSynced{QStringLiteral("servers"), QStringLiteral("theme"), QStringLiteral("keypad_tones")};

// A store write that is started and left to run: its failure only costs the next run the value.
void persist(SecureStore* store, QString key, QString value) {
  if (!store) return;
  platform::detach(
      [](SecureStore* s, QString k, QString v) -> QCoro::Task<void> {
        QCoro::Task<bool> writing =
            platform::stepOrNote([s, &k, &v] { return s->write(std::move(k), std::optional<QString>(std::move(v))); },
                                 "core.accounts", "device preference not stored; the value holds until the app ends");
        co_await std::move(writing);
      }(store, std::move(key), std::move(value)),
      QStringLiteral("device preference write"));
}

template <class N, class Parse>
void loadStored(N* notifier, SecureStore* store, QString key, const bool* chosen, Parse parse) {
  const platform::AliveGuard alive = notifier->alive();
  // Started after the build: a store that answers at once must not set the state inside it.
  platform::deferred(alive, [notifier, store, key = std::move(key), chosen, parse = std::move(parse), alive]() mutable {
    platform::detach(
        [](N* n, SecureStore* s, QString k, const bool* chosenFlag, Parse p,
           platform::AliveGuard a) -> QCoro::Task<void> {
          QCoro::Task<platform::Outcome<std::optional<QString>>> reading =
              platform::outcomeOf([s, &k] { return s->read(std::move(k)); });
          const platform::Outcome<std::optional<QString>> text = co_await std::move(reading);
          if (!text) {
            platform::noteHandledFailure("core.accounts", "the stored preference was not read; the default holds",
                                         text.failure());
            co_return;
          }
          if (!a || *chosenFlag || !text.value()) co_return;
          if (auto v = p(*text.value())) n->setStateIfChanged(*v);
        }(notifier, store, std::move(key), chosen, std::move(parse), alive),
        QStringLiteral("device preference load"));
  });
}

}  // namespace

QString themeModeName(ThemeMode mode) {
  switch (mode) {
    case ThemeMode::light:
      return QStringLiteral("light");
    case ThemeMode::dark:
      return QStringLiteral("dark");
    case ThemeMode::system:
      break;
  }
  return QStringLiteral("system");
}

std::optional<ThemeMode> themeModeFromName(const QString& name) {
  if (name == u"light") return ThemeMode::light;
  if (name == u"dark") return ThemeMode::dark;
  if (name == u"system") return ThemeMode::system;
  return std::nullopt;
}

ThemeMode ThemeModeNotifier::build(platform::Ref& ref) {
  store_ = &ref.watch(accountServicesProvider)->secureStore();
  loadStored(this, store_, kThemeKey, &chosen_, [](const QString& t) { return themeModeFromName(t); });
  return ThemeMode::system;
}

void ThemeModeNotifier::setThemeMode(ThemeMode mode) {
  chosen_ = true;
  setStateIfChanged(mode);
  persist(store_, kThemeKey, themeModeName(mode));
}

bool KeypadTonesNotifier::build(platform::Ref& ref) {
  store_ = &ref.watch(accountServicesProvider)->secureStore();
  loadStored(this, store_, kKeypadKey, &chosen_, [](const QString& t) -> std::optional<bool> {
    if (t == u"1") return true;
    if (t == u"0") return false;
    return std::nullopt;
  });
  return true;
}

void KeypadTonesNotifier::setKeypadTones(bool on) {
  chosen_ = true;
  setStateIfChanged(on);
  persist(store_, kKeypadKey, on ? QStringLiteral("1") : QStringLiteral("0"));
}

const platform::NotifierProvider<ThemeModeNotifier> themeModeProvider(QStringLiteral("themeModeProvider"));
const platform::NotifierProvider<KeypadTonesNotifier> keypadTonesProvider(QStringLiteral("keypadTonesProvider"));

PrefsSync::PrefsSync(Hooks hooks, platform::ChannelHub& hub)
    : hooks_(std::move(hooks)), hub_(hub), channel_(kChannel, hub) {
  std::weak_ptr<bool> alive = alive_;
  // The coroutine takes its values as parameters: the handler (and its captures) may be
  // replaced while it waits.
  hub_.setAppMethodHandler(kChannel, [this, alive](const QString& method, const QVariant& args) {
    return [](PrefsSync* self, std::weak_ptr<bool> weak, QString m, QVariant a) -> QCoro::Task<QVariant> {
      if (weak.expired() || m != u"changed" || !self->ready_) co_return QVariant();
      const QStringList keys = a.toMap().value(QStringLiteral("keys")).toStringList();
      QCoro::Task<QHash<QString, QString>> reading = self->readAll();
      const QHash<QString, QString> records = co_await std::move(reading);
      if (!weak.expired()) self->apply(records, keys);
      co_return QVariant();
    }(this, alive, method, args);
  });
}

PrefsSync::~PrefsSync() {
  *alive_ = false;
  alive_.reset();
  hub_.setAppMethodHandler(kChannel, {});
}

QString PrefsSync::recordText(const QJsonValue& value, const QDateTime& at) {
  const qint64 ms = at.toMSecsSinceEpoch();
  return QString::fromUtf8(
      QJsonDocument(QJsonObject{{QStringLiteral("t"), static_cast<double>(ms)}, {QStringLiteral("v"), value}})
          .toJson(QJsonDocument::Compact));
}

QCoro::Task<void> PrefsSync::start(std::optional<ThemeMode> localTheme, std::optional<bool> localKeypadTones) {
  std::weak_ptr<bool> alive = alive_;
  QCoro::Task<QHash<QString, QString>> reading = readAll();
  const QHash<QString, QString> records = co_await std::move(reading);
  if (alive.expired()) co_return;
  apply(records, records.keys());
  if (!records.contains(QStringLiteral("theme")) && localTheme && *localTheme != ThemeMode::system)
    pushTheme(*localTheme);
  if (!records.contains(QStringLiteral("keypad_tones")) && localKeypadTones && !*localKeypadTones)
    pushKeypadTones(*localKeypadTones);
  ready_ = true;
}

QCoro::Task<QHash<QString, QString>> PrefsSync::readAll() {
  QHash<QString, QString> out;
  QCoro::Task<QVariant> asking =
      platform::valueOr([this] { return channel_.invoke(QStringLiteral("readAll")); }, QVariant(), "core.accounts",
                        "No handler (this desktop host) or a host failure: nothing synced.");
  const QVariant answer = co_await std::move(asking);
  const QVariantMap map = answer.toMap();
  for (auto it = map.begin(); it != map.end(); ++it)
    if (kSynced.contains(it.key()) && it.value().typeId() == QMetaType::QString)
      out.insert(it.key(), it.value().toString());
  co_return out;
}

QCoro::Task<void> PrefsSync::write(QString key, QString wireText) {
  if (!kSynced.contains(key)) co_return;
  QCoro::Task<bool> writing = platform::stepOrNote(
      [this, &key, &wireText]() -> QCoro::Task<void> {
        QCoro::Task<QVariant> handing = channel_.invoke(
            QStringLiteral("write"), QVariantMap{{QStringLiteral("key"), key}, {QStringLiteral("value"), wireText}});
        co_await std::move(handing);
      },
      "core.accounts", "device preference not handed to the host");
  co_await std::move(writing);
}

void PrefsSync::pushTheme(ThemeMode mode) {
  const QString name = themeModeName(mode);
  if (lastTheme_ == name) return;
  lastTheme_ = name;
  platform::detach(write(QStringLiteral("theme"), recordText(name, hooks_.now())), QStringLiteral("prefs sync"));
}

void PrefsSync::pushKeypadTones(bool on) {
  if (lastKeypadTones_ == on) return;
  lastKeypadTones_ = on;
  platform::detach(write(QStringLiteral("keypad_tones"), recordText(on, hooks_.now())), QStringLiteral("prefs sync"));
}

void PrefsSync::apply(const QHash<QString, QString>& records, const QStringList& keys) {
  for (const QString& key : keys) {
    if (!kSynced.contains(key) || !records.contains(key)) continue;
    const QJsonObject record = QJsonDocument::fromJson(records.value(key).toUtf8()).object();
    const QJsonValue t = record.value(QStringLiteral("t"));
    if (!t.isDouble() || t.toDouble() != std::floor(t.toDouble()) || !record.contains(QStringLiteral("v"))) continue;
    const QJsonValue v = record.value(QStringLiteral("v"));
    if (key == u"theme") {
      const auto mode = v.isString() ? themeModeFromName(v.toString()) : std::nullopt;
      if (!mode || lastTheme_ == v.toString()) continue;
      lastTheme_ = v.toString();
      if (hooks_.setTheme) hooks_.setTheme(*mode);
    } else if (key == u"keypad_tones") {
      if (!v.isBool() || lastKeypadTones_ == v.toBool()) continue;
      lastKeypadTones_ = v.toBool();
      if (hooks_.setKeypadTones) hooks_.setKeypadTones(v.toBool());
    } else if (ready_ && hooks_.serversChanged) {
      hooks_.serversChanged();
    }
  }
}

const platform::Provider<std::shared_ptr<PrefsSync>> prefsSyncProvider(
    QStringLiteral("prefsSyncProvider"), [](platform::Ref& ref) {
      platform::ProviderContainer* container = &ref.container();
      PrefsSync::Hooks hooks;
      hooks.setTheme = [container](ThemeMode m) { container->readNotifier(themeModeProvider).setThemeMode(m); };
      hooks.setKeypadTones = [container](bool on) { container->readNotifier(keypadTonesProvider).setKeypadTones(on); };
      hooks.now = [] { return platform::systemClock().now().toUTC(); };
      auto sync = std::make_shared<PrefsSync>(std::move(hooks), platform::ChannelHub::instance());
      std::weak_ptr<PrefsSync> weak = sync;
      ref.listen(themeModeProvider, [weak](const ThemeMode& m) {
        if (auto s = weak.lock(); s && s->isReady()) s->pushTheme(m);
      });
      ref.listen(keypadTonesProvider, [weak](const bool& on) {
        if (auto s = weak.lock(); s && s->isReady()) s->pushKeypadTones(on);
      });
      const ThemeMode theme = ref.read(themeModeProvider);
      const bool keypad = ref.read(keypadTonesProvider);
      platform::detach(sync->start(theme, keypad), QStringLiteral("prefs sync start"));
      return sync;
    });

}  // namespace tarn::core
