/*
 * Errors reach the reporter by two roads, the task layer's unhandled-error hook and the QML
 * engine's warnings signal, and both end in one lambda that checks the configuration and the
 * opt-in. The opt-in itself is read from the secure store by a separate task, and a store failure
 * counts as a refusal.
 */
#include "app/core/crash/crash_reporting.h"

#include "app/core/accounts/secure_store.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/outcome.h"

#include <QtCore/QDebug>
#include <QtQml/QQmlEngine>
#include <QtQml/QQmlError>

namespace tarn::core {

const platform::StateProvider<bool> crashOptInProvider(QStringLiteral("crashOptInProvider"),
                                                       [](platform::Ref&) { return false; });

const platform::Provider<CrashReporterConfig> crashReporterConfigProvider(QStringLiteral("crashReporterConfigProvider"),
                                                                          [](platform::Ref&) {
                                                                            return CrashReporterConfig{};
                                                                          });

QCoro::Task<bool> readCrashOptIn(SecureStore& store) {
  const QString key = QString::fromLatin1(kCrashOptInKey);
  // The lambda holds references, so key is a local that lives in the coroutine frame across the
  // wait, and the caller must keep the store alive until the task ends.
  QCoro::Task<platform::Outcome<std::optional<QString>>> reading =
      platform::outcomeOf([&store, &key] { return store.read(key); });
  const platform::Outcome<std::optional<QString>> value = co_await std::move(reading);
  if (!value) {
    qInfo().noquote() << "[crash] the opt-in could not be read:" << platform::describeError(value.failure());
    co_return false;
  }
  // An absent entry is an empty optional, which compares unequal to the text, so it gives false
  // without a separate test.
  co_return value.value() == u"1";
}

platform::UnhandledErrorHook installErrorHooks(std::function<bool()> optedIn, CrashReporterConfig config,
                                               QQmlEngine* engine) {
  // Captured by value because both hooks outlive this call. The getter is asked at each error, so
  // a changed opt-in takes effect without installing again.
  auto forward = [optedIn, config](const QString& context, const QString& message) {
    if (config.deliver && optedIn && optedIn()) config.deliver(CrashReport{context, message});
  };
  if (engine) {
    // The engine prints its warnings itself; here they only reach the reporter.
    QObject::connect(engine, &QQmlEngine::warnings, engine, [forward](const QList<QQmlError>& warnings) {
      for (const QQmlError& w : warnings) forward(QStringLiteral("qml"), w.toString());
    });
  }
  return platform::setUnhandledErrorHook([forward](std::exception_ptr error, const QString& context) {
    const QString message = platform::describeError(error);
    qWarning().noquote() << "[async]" << context << message;
    forward(context, message);
  });
}

}  // namespace tarn::core
