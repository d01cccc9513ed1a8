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
#include <QtCore/QStringList>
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

// One file of the user's Drive as the server's search finds it.
#define TARN_DRIVE_FILE(F)                             \
  F(QString, access, "access")                         \
  F(std::optional<QString>, domain, "domain")          \
  F(QString, id, "id")                                 \
  F(QString, kind, "kind")                             \
  F(QString, link, "link")                             \
  F(QString, mimeType, "mime_type")                    \
  F(std::optional<QString>, modifiedAt, "modified_at") \
  F(QString, name, "name")                             \
  F(std::optional<QString>, owner, "owner")
struct DriveFile {
  TARN_RECORD(DriveFile, TARN_DRIVE_FILE)
  TARN_RECORD_JSON(DriveFile)
};

// Google's account sign-in host or one of its country forms ("accounts.google.de",
// "accounts.google.co.uk", "accounts.google.com.br"); compared case-sensitively.
bool isGoogleSignInHost(const QString& host);
// The sign-in pages are opened only on those hosts, exactly (no look-alike under another
// domain), over https on the default port and without user information.
bool isGoogleSignInUrl(const QUrl& url);
// Hosts a sign-in page may also be on, each exactly: a test's stand-in page, which on a
// loopback host may be plain http. Empty unless a test lists some.
void setExtraGoogleSignInHosts(const QStringList& hosts);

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
  // Ends the user's link of the install.
  QCoro::Task<void> disconnect(QString installId);
  // The user's Drive files matching the trimmed query (all of the server's first page when it
  // is blank), in the server's order. An item that is not a file record is skipped and logged.
  QCoro::Task<QList<DriveFile>> driveFiles(QString query);
  // The number of recipients. An encrypted or deleted message is refused (generic) unsent.
  QCoro::Task<qint64> emailMessage(ChatMessage message, MessageEmail email);

 private:
  std::shared_ptr<core::ApiClient> api_;
};

extern const platform::Provider<std::shared_ptr<GoogleChatService>> googleChatServiceProvider;

}  // namespace tarn::chat
