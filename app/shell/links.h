#pragma once
// Links from outside the app: velk:// links (sign-in, single sign-on, Duo, passkey, onboarding
// and navigation) and dial links (tel:, sip:, sips:, callto:). They come from the command line,
// from a second instance and from the desktop; all are parsed strictly here, and a link that
// is unknown or malformed is dropped with a "[link] " log line that never quotes its query
// (it may carry tokens).
// Threading: event loop only.

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <functional>
#include <optional>

namespace tarn::shell {

enum class AppLinkKind { signIn, sso, duo, passkey, onboard, navigation };

// A text that parses strictly as an absolute URL with a scheme; none otherwise.
std::optional<QUrl> parseLink(const QString& text);
// The scheme, in lower case, is "velk".
bool isAppLink(const QUrl& link);
// The kind of a velk link by its host (case-insensitive); none for an unknown host or a link
// of another scheme.
std::optional<AppLinkKind> appLinkKind(const QUrl& link);
// The router location a navigation link opens ("velk://home?tab=calls" -> "/home?tab=calls");
// none when the link names no known place or its parameters do not pass.
std::optional<QString> navigationLocation(const QUrl& link);
// The number an sms: link writes to ("sms:+15550100", "sms:+1-555-0100?body=…": the first
// recipient as written; the body is not taken). None for another scheme or a recipient with
// anything but digits, "+", "*", "#", spaces, dots, hyphens and parentheses.
std::optional<QString> messageLinkNumber(const QUrl& link);
// The command line's initial-link test: a dial link, an sms: link or a velk link.
bool qualifiesAsInitialLink(const QString& argument);
// What may be handed to the desktop to open: a web address (http or https, with a host) or a
// link of the app's own schemes (velk, tel, sip, sips, callto). Anything else (file:, data:,
// javascript:, smb:, no scheme, ...) gives none and, when asked, the reason for the log.
std::optional<QUrl> externalLinkTarget(const QString& text, QString* refusal = nullptr);

// Where links go while the app runs. handleIncoming() is the incoming-link handler of the
// single-instance handover and of the desktop: a velk link brings the window forward and goes
// to the app-link stream (unless the stream is closed); an sms: link brings the window forward
// and its number waits for the notification centre, which offers the new-text sheet; any other
// link goes to the queue of pending dial links, which the dialer takes when the phone is ready.
class LinkHub : public QObject {
  Q_OBJECT
 public:
  explicit LinkHub(QObject* parent = nullptr);

  void handleIncoming(const QString& text);
  void closeStream() { closed_ = true; }
  bool isStreamClosed() const { return closed_; }

  const QStringList& pendingDials() const { return pendingDials_; }
  std::optional<QString> takePendingDial();
  std::optional<QString> takePendingMessage();

 signals:
  void showWindowRequested();
  void appLink(const QUrl& link);  // the app-link stream
  void pendingDialsChanged();
  void pendingMessagesChanged();

 private:
  bool closed_ = false;
  QStringList pendingDials_;
  QStringList pendingMessages_;
};

}  // namespace tarn::shell
