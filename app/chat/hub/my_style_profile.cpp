/*
 * Keeps the last profile received from the server beside an editable copy of its text, and carries
 * out the actions on it. Each action goes through run(), which refuses to start while another is
 * under way, and then task(), whose reply replaces both the profile and the text. The outcome is
 * left as an error key or a notice key for the view. The page provides the API client and tells
 * whether loading has succeeded.
 */
#include "app/chat/hub/my_style_profile.h"

#include "app/chat/hub/my_chat_settings_state.h"
#include "app/chat/hub/my_settings_api.h"
#include "app/chat/model/chat_error.h"
#include "app/chat/model/chat_error_keys.h"
#include "app/chat/public/chat_guards.h"
#include "app/core/accounts/account_providers.h"
#include "app/platform/async/detach.h"

#include <functional>

namespace tarn::chat::hub {

MyStyleProfile::MyStyleProfile(MyChatSettingsState& page)
    : QObject(&page),
      page_(page),
      profile_{{QStringLiteral("opted_in"), false}, {QStringLiteral("profile_text"), QString()}} {}

MyStyleProfile::~MyStyleProfile() { *alive_ = false; }

void MyStyleProfile::reset(const QJsonObject& profile) {
  profile_ = profile;
  // The editable text restarts from the server's, so unsaved typing is dropped and edited()
  // becomes false.
  text_ = profile.value(QStringLiteral("profile_text")).toString();
  emit changed();
}

void MyStyleProfile::setText(const QString& text) {
  const QString cut = text.left(2000);
  if (cut == text_) return;
  text_ = cut;
  emit changed();
}

void MyStyleProfile::setOptIn(bool on) {
  // Sends null for the text rather than text_, so unsaved typing is not written by this action. It
  // passes no notice key, so success shows no notice.
  run(QStringLiteral("PUT"), kMyStylePath,
      QJsonObject{{QStringLiteral("opted_in"), on}, {QStringLiteral("profile_text"), QJsonValue::Null}}, {});
}

void MyStyleProfile::build() {
  run(QStringLiteral("POST"), kMyStylePath + QStringLiteral("/build"),
      QJsonObject{{QStringLiteral("language"), QJsonValue::Null}},
      QStringLiteral("app.chat_collab.style_profile_built"));
}

void MyStyleProfile::saveText() {
  if (!edited()) return;
  // Sends opted_in as true whatever optedIn() says at the moment.
  run(QStringLiteral("PUT"), kMyStylePath,
      QJsonObject{{QStringLiteral("opted_in"), true}, {QStringLiteral("profile_text"), text_}},
      QStringLiteral("app.chat_collab.style_profile_saved"));
}

void MyStyleProfile::remove() {
  run(QStringLiteral("DELETE"), kMyStylePath, {}, QStringLiteral("app.chat_collab.style_profile_deleted"));
}

void MyStyleProfile::run(QString method, QString path, QJsonObject body, QString noticeKey) {
  if (!page_.loaded() || busy_) return;
  // Set before the task is started, so a second click already finds it and is ignored.
  busy_ = true;
  errorKey_.clear();
  noticeKey_.clear();
  emit changed();
  platform::detach(task(std::move(method), std::move(path), std::move(body), std::move(noticeKey)),
                   QStringLiteral("[chat] style profile"));
}

QCoro::Task<void> MyStyleProfile::task(QString method, QString path, QJsonObject body, QString noticeKey) {
  std::shared_ptr<bool> alive = alive_;
  std::shared_ptr<core::ApiClient> api = page_.container().read(core::apiClientProvider);
  // remove() passes an empty object, which selects the call without a body argument instead of
  // sending {}.
  const bool withBody = !body.isEmpty();
  std::function<QCoro::Task<QJsonObject>()> call = [api, method, path, body, withBody] {
    return withBody ? api->group<MySettingsApi>().call(method, path, body)
                    : api->group<MySettingsApi>().call(method, path);
  };
  QCoro::Task<QJsonObject> running = guardChatCallCodeOnly<QJsonObject>(std::move(call));
  try {
    const QJsonObject reply = co_await std::move(running);
    if (!*alive) co_return;
    // A reply that holds no object arrives as {}, which reads as opted out, not built and without
    // text.
    profile_ = reply;
    text_ = reply.value(QStringLiteral("profile_text")).toString();
    noticeKey_ = noticeKey;
  } catch (const ChatError& e) {
    if (!*alive) co_return;
    // The profile and the typed text stay as they were, so the user can try again without
    // retyping.
    errorKey_ = chatActionErrorKey(e);
  }
  busy_ = false;
  emit changed();
}

}  // namespace tarn::chat::hub
