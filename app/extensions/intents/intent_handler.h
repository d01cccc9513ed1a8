#pragma once
// The handler of commands a mobile host's voice assistant or shortcuts ask for. It hangs on
// intentHandlerProvider, none by default: the desktop host has no intents bridge, so on this
// host nothing creates or calls it. What it answers here: signed out (or device-only) →
// "app.siri.not_signed_in"; "flows" (the flows a user may start by hand) and "runFlow"; every
// other command → "app.siri.failed". Threading: event loop only.

#include "app/platform/state/provider.h"

#include <QtCore/QString>
#include <QtCore/QVariantMap>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

namespace tarn::extensions {

using IntentReply = QVariantMap;
// A catalogue text with its arguments (a missing key gives the key).
using IntentTexts = std::function<QString(const QString& key, const QVariantMap& args)>;

class IntentHandler {
 public:
  IntentHandler(platform::ProviderContainer& container, IntentTexts texts);
  QCoro::Task<IntentReply> handle(QString command, QVariantMap arguments);

 private:
  QCoro::Task<IntentReply> flows();
  QCoro::Task<IntentReply> runFlow(QVariantMap arguments);
  IntentReply failure(const QString& name, const QVariantMap& args = {}) const;

  platform::ProviderContainer& container_;
  IntentTexts texts_;
};

// The English catalogue of the registered features, rendered with the arguments.
IntentTexts registeredIntentTexts();

// None on the desktop: no host here asks for intents.
extern const platform::Provider<std::shared_ptr<IntentHandler>> intentHandlerProvider;

}  // namespace tarn::extensions
