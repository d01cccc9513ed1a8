#include "app/core/crash/crash_reporting.h"

#include "app/core/accounts/secure_store.h"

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
  try {
    const std::optional<QString> value = co_await store.read(key);
    co_return value&&* value == u"1";
  } catch (const std::exception& e) {
    qInfo().noquote() << "[crash] the opt-in could not be read:" << e.what();
    co_return false;
  }
}

platform::UnhandledErrorHook installErrorHooks(std::function<bool()> optedIn, CrashReporterConfig config,
                                               QQmlEngine* engine) {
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
