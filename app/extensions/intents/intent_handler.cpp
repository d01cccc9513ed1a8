/*
 * Answers named commands with a map that holds "ok" and either a text or a list of items. handle
 * checks the sign-in first and then passes the command to flows or runFlow, which read the API
 * client from the container and turn HTTP failures into catalogue sentences. Other standard
 * exceptions end in handle, which notes them and gives the general failure. The container is held
 * by reference, so it must outlive the handler and its running coroutines.
 */
#include "app/extensions/intents/intent_handler.h"

#include "app/core/accounts/account_providers.h"
#include "app/core/accounts/auth_state_provider.h"
#include "app/core/l10n/message_format.h"
#include "app/extensions/flows/call_flows.h"
#include "app/platform/async/handled_failure.h"
#include "app/platform/http/http_types.h"
#include "app/registry/feature_registry.h"

#include <QtCore/QVariantList>

namespace tarn::extensions {

namespace {

bool signedInWithUser(platform::ProviderContainer& c) {
  const auth::AuthState a = c.read(auth::authStateProvider);
  const auto* in = std::get_if<auth::AuthSignedIn>(&a);
  return in && !in->deviceOnly;
}

// 0 stands for a failure that brought no response, so callers must not take it for success.
int statusOf(const platform::HttpException& e) { return e.response ? e.response->statusCode : 0; }

}  // namespace

IntentTexts registeredIntentTexts() {
  return [](const QString& key, const QVariantMap& args) {
    // The catalogue is searched each time a text is wanted, not when the function is made, so
    // texts added in between are found.
    const std::optional<QString> message = shell::FeatureRegistry::instance().texts().text(key, QStringLiteral("en"));
    return message ? core::renderMessage(*message, args, QStringLiteral("en")) : key;
  };
}

IntentHandler::IntentHandler(platform::ProviderContainer& container, IntentTexts texts)
    : container_(container), texts_(std::move(texts)) {}

IntentReply IntentHandler::failure(const QString& name, const QVariantMap& args) const {
  // The name is only the end of the key: "flow_quota" looks up "app.siri.flow_quota".
  return {{QStringLiteral("ok"), false}, {QStringLiteral("text"), texts_(QStringLiteral("app.siri.") + name, args)}};
}

QCoro::Task<IntentReply> IntentHandler::handle(QString command, QVariantMap arguments) {
  // This comes before the command is looked at, so a signed-out user gets the sign-in sentence
  // even for an unknown command.
  if (!signedInWithUser(container_)) co_return failure(QStringLiteral("not_signed_in"));
  try {
    if (command == u"flows") {
      QCoro::Task<IntentReply> listing = flows();
      IntentReply reply = co_await std::move(listing);
      co_return reply;
    }
    if (command == u"runFlow") {
      QCoro::Task<IntentReply> running = runFlow(std::move(arguments));
      IntentReply reply = co_await std::move(running);
      co_return reply;
    }
  } catch (const std::exception&) {
    // Only noted here: control then falls through to the "failed" reply below, which also answers
    // unknown commands.
    platform::noteHandledFailure("extensions.intents", "the intent is answered \"failed\"");
  }
  co_return failure(QStringLiteral("failed"));
}

QCoro::Task<IntentReply> IntentHandler::flows() {
  std::shared_ptr<core::ApiClient> api = container_.read(core::apiClientProvider);
  if (!api) co_return failure(QStringLiteral("failed"));
  // 0 means the list arrived, -1 a failure without a response, and other values are the HTTP
  // status.
  int refusedWith = 0;
  QList<CallFlow> all;
  try {
    QCoro::Task<QList<CallFlow>> listing = listCallFlows(api);
    all = co_await std::move(listing);
  } catch (const platform::HttpException& e) {
    refusedWith = statusOf(e);
    if (refusedWith == 0) refusedWith = -1;
  }
  if (refusedWith == 403) co_return failure(QStringLiteral("flows_not_allowed"));
  if (refusedWith != 0) co_return failure(QStringLiteral("failed"));
  QVariantList items;
  for (const CallFlow& f : manualCallFlows(all))
    items.append(QVariantMap{{QStringLiteral("id"), f.id}, {QStringLiteral("name"), f.name}});
  co_return IntentReply{{QStringLiteral("ok"), true}, {QStringLiteral("items"), items}};
}

QCoro::Task<IntentReply> IntentHandler::runFlow(QVariantMap arguments) {
  const QVariant id = arguments.value(QStringLiteral("id"));
  // The id must already be text: a numeric 42 is refused rather than converted to "42".
  if (id.typeId() != QMetaType::QString || id.toString().isEmpty()) co_return failure(QStringLiteral("failed"));
  const QString name = arguments.value(QStringLiteral("name")).toString().trimmed();
  std::shared_ptr<core::ApiClient> api = container_.read(core::apiClientProvider);
  if (!api) co_return failure(QStringLiteral("failed"));
  int status = 0;
  // A separate flag is needed because a failure without a response leaves status at 0, the same
  // value as on success.
  bool failed = false;
  try {
    QCoro::Task<void> running = runCallFlow(api, id.toString());
    co_await std::move(running);
  } catch (const platform::HttpException& e) {
    failed = true;
    status = statusOf(e);
  }
  // The name comes from the command's arguments, not from the server, and is empty when the caller
  // gave none.
  const QVariantMap named{{QStringLiteral("name"), name}};
  if (!failed)
    co_return IntentReply{{QStringLiteral("ok"), true},
                          {QStringLiteral("text"), texts_(QStringLiteral("app.siri.flow_started"), named)}};
  if (status == 403) co_return failure(QStringLiteral("flows_not_allowed"));
  if (status == 409) co_return failure(QStringLiteral("flow_not_manual"), named);
  if (status == 429) co_return failure(QStringLiteral("flow_quota"));
  co_return failure(QStringLiteral("failed"));
}

// Reading this gives a null pointer unless the provider is overridden, so a reader must check it
// before use.
const platform::Provider<std::shared_ptr<IntentHandler>> intentHandlerProvider(
    QStringLiteral("intentHandlerProvider"), [](platform::Ref&) { return std::shared_ptr<IntentHandler>(); });

}  // namespace tarn::extensions
