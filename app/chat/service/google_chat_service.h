#pragma once
// GoogleChatService: the account's Google link as chat uses it: the link's status, the
// address of the sign-in page (opened only when it is the provider's own sign-in host over
// https), and e-mailing a message through the user's Gmail. Every failure is a
// GoogleIntegrationError. One per account (googleChatServiceProvider).

#include "app/chat/model/chat_message.h"
#include "app/core/http/api_client.h"
#include "app/platform/state/provider.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace tarn::chat {

#define TARN_GOOGLE_INTEGRATION_STATUS(F)            \
  F(bool, available, "available")                    \
  F(bool, connected, "connected")                    \
  F(bool, drive, "drive")                            \
  F(bool, gmail, "gmail")                            \
  F(std::optional<QString>, installId, "install_id") \
  F(bool, needsReconnect, "needs_reconnect")
struct GoogleIntegrationStatus {
  TARN_RECORD(GoogleIntegrationStatus, TARN_GOOGLE_INTEGRATION_STATUS)
  TARN_RECORD_JSON(GoogleIntegrationStatus)
};

// The sign-in pages are opened only on these hosts, exactly (no look-alike under another
// domain), over https on the default port and without user information.
bool isGoogleSignInUrl(const QUrl& url);

// The addresses of a To or Cc field: split at white space, "," and ";", empty pieces dropped.
QList<QString> emailAddressesIn(const QString& field);

// Whether a message may be e-mailed: not deleted, and not end-to-end encrypted (the server
// holds only its ciphertext, and this app does not hand the text to the mail service).
bool canEmailMessage(const ChatMessage& message);

struct MessageEmail {
  QString to;
  QString cc;
  QString subject;
  QString note;
  bool thread = false;
};

class GoogleChatService {
 public:
  explicit GoogleChatService(std::shared_ptr<core::ApiClient> api) : api_(std::move(api)) {}

  QCoro::Task<GoogleIntegrationStatus> status();
  // Throws GoogleIntegrationError(generic) for an address that fails isGoogleSignInUrl.
  QCoro::Task<QUrl> authorizationUrl(QString installId);
  // The number of recipients. An encrypted or deleted message is refused (generic) unsent.
  QCoro::Task<qint64> emailMessage(ChatMessage message, MessageEmail email);

 private:
  std::shared_ptr<core::ApiClient> api_;
};

extern const platform::Provider<std::shared_ptr<GoogleChatService>> googleChatServiceProvider;

}  // namespace tarn::chat
