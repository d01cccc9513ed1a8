#pragma once
// The call assistant's REST group (under /api/v1/me/assistant) and the per-account service over
// it. The group builds each request and reads each reply; it catches nothing: an HTTP failure
// reaches the caller as platform::HttpException, a reply that does not read as DecodeError.
// Ids put into a path go in as single encoded segments. Threading: event loop only.

#include "app/ai/assistant/assistant_contacts.h"
#include "app/ai/assistant/assistant_phrases.h"
#include "app/ai/assistant/screened_records.h"
#include "app/ai/public/assistant_records.h"
#include "app/core/http/api_client.h"
#include "app/platform/state/provider.h"

#include <QtCore/QJsonObject>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace tarn::ai {

// A command to a live screening: the body always carries its ten keys, null when unset.
struct ScreeningCommand {
  std::optional<QString> answerId;
  QString cmd;
  QString cmdId;
  QString device;
  std::optional<QString> extension;
  std::optional<QString> how;
  std::optional<QString> mode;
  std::optional<QString> questionId;
  std::optional<QString> text;

  QJsonObject toJson() const;
  bool operator==(const ScreeningCommand&) const = default;
};

// The reply; cmd_id, duplicate and status are required.
struct ScreeningCommandResult {
  QString cmdId;
  bool duplicate = false;
  std::optional<QString> reason;
  QString status;  // "ignored": not carried out; anything else: carried out

  static ScreeningCommandResult fromJson(const QJsonObject& o);
  bool ignored() const { return status == QStringLiteral("ignored"); }
};

class AssistantApi : public core::RestGroup {
 public:
  using RestGroup::RestGroup;
  QCoro::Task<AssistantSettings> settings() const;
  // No If-Match header when the tag is none.
  QCoro::Task<AssistantSettings> putSettings(std::optional<QString> ifMatch, AssistantSettingsUpdate update) const;
  QCoro::Task<AssistantStatus> stats(int utcOffsetMinutes) const;
  QCoro::Task<AssistantSettings> pause(AssistantPause choice, int utcOffsetMinutes) const;
  QCoro::Task<AssistantSettings> resume() const;
  QCoro::Task<AssistantSettings> applyTemplate(QString templateId) const;
  QCoro::Task<ScreeningCommandResult> postCommand(QString sessionId, ScreeningCommand command) const;
  // No language parameter when none.
  QCoro::Task<AssistantVoices> voices(std::optional<QString> language) const;
  QCoro::Task<VoicePreview> previewVoice(VoicePreviewRequest request) const;
  // The reply is not read.
  QCoro::Task<void> forgetActivityToken(QString deviceKey, std::optional<QString> sessionId) const;
  // "unread" is sent only when true; the limit always.
  QCoro::Task<AssistantSessionsPage> sessions(std::optional<QString> cursor, std::optional<QString> callId, bool unread,
                                              int limit) const;
  QCoro::Task<ScreeningDetail> screened(QString id) const;
  // {should_have, verdict}, should_have null when none.
  QCoro::Task<ScreeningFeedbackResult> feedback(QString id, QString verdict, std::optional<QString> shouldHave) const;
  QCoro::Task<void> markRead(QString id) const;
  // How many records changed.
  QCoro::Task<int> markAllRead() const;
  QCoro::Task<AssistantRules> rules() const;
  QCoro::Task<AssistantHmacKey> hmacKey() const;
  QCoro::Task<AssistantContactsSummary> contacts() const;
  // Both with If-Match "*".
  QCoro::Task<AssistantContactsSummary> putContacts(QList<ContactFingerprint> prints) const;
  QCoro::Task<void> deleteContacts() const;
  // No locale query when none.
  QCoro::Task<AssistantPhrases> phrases(std::optional<QString> locale) const;
  QCoro::Task<AssistantPhrases> putPhrases(std::optional<QString> ifMatch, QMap<QString, QString> overrides,
                                           std::optional<QString> locale) const;
  QCoro::Task<AssistantRules> putRules(std::optional<QString> ifMatch, QList<AssistantRule> rules) const;
};

// The assistant's calls of the active account, with the arguments its callers leave out.
class AssistantRepository {
 public:
  explicit AssistantRepository(std::shared_ptr<core::ApiClient> api) : api_(std::move(api)) {}
  QCoro::Task<AssistantSettings> settings() const;
  QCoro::Task<AssistantStatus> stats(int utcOffsetMinutes) const;
  QCoro::Task<AssistantSettings> pause(AssistantPause choice, int utcOffsetMinutes) const;
  QCoro::Task<AssistantSettings> resume() const;
  // If-Match is the version's tag.
  QCoro::Task<AssistantSettings> putSettings(qint64 version, AssistantSettingsUpdate update) const;
  QCoro::Task<AssistantSettings> applyTemplate(QString templateId) const;
  QCoro::Task<ScreeningCommandResult> postCommand(QString sessionId, ScreeningCommand command) const;
  // The voices in the server's own language.
  QCoro::Task<AssistantVoices> voices() const;
  QCoro::Task<VoicePreview> previewVoice(QString voice, QString language) const;
  QCoro::Task<AssistantSessionsPage> fetchAssistantSessions(std::optional<QString> cursor = std::nullopt,
                                                            std::optional<QString> callId = std::nullopt,
                                                            bool unread = false, int limit = 30) const;
  QCoro::Task<ScreeningDetail> screened(QString id) const;
  QCoro::Task<ScreeningFeedbackResult> sendFeedback(QString id, QString verdict,
                                                    std::optional<QString> shouldHave) const;
  QCoro::Task<void> markRead(QString id) const;
  QCoro::Task<int> markAllRead() const;
  QCoro::Task<AssistantRules> fetchAssistantRules() const;
  QCoro::Task<AssistantHmacKey> hmacKey() const;
  QCoro::Task<AssistantContactsSummary> contactsSummary() const;
  QCoro::Task<AssistantContactsSummary> putContacts(QList<ContactFingerprint> prints) const;
  QCoro::Task<void> deleteContacts() const;
  QCoro::Task<AssistantPhrases> phrases() const;
  // If-Match is the version's tag; `overrides` is the whole set of own texts.
  QCoro::Task<AssistantPhrases> putPhrases(qint64 version, QMap<QString, QString> overrides, QString locale) const;
  // If-Match is the version's tag; the rules go as handed.
  QCoro::Task<AssistantRules> putRules(qint64 version, QList<AssistantRule> rules) const;
  const std::shared_ptr<core::ApiClient>& api() const { return api_; }

 private:
  AssistantApi& group() const { return api_->group<AssistantApi>(); }
  std::shared_ptr<core::ApiClient> api_;
};

// A new repository for every account client; none while there is no client.
extern const platform::Provider<std::shared_ptr<AssistantRepository>> assistantRepositoryProvider;

// The server code of a failure: the text `code` of an HTTP failure's JSON object body, else none.
std::optional<QString> serverErrorCode(std::exception_ptr failure);

}  // namespace tarn::ai
