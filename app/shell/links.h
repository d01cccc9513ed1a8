#pragma once
// Links from outside the app: velk:// links (sign-in, single sign-on, Duo, passkey, onboarding
// and navigation) and dial links (tel:, sip:, sips:, callto:). They come from the command line,
// from a second instance and from the desktop; all are parsed strictly here, and a link that
// is unknown or malformed is dropped with a "[link] " log line that never quotes its query
// (it may carry tokens).
// Threading: event loop only.

#include <QtCore/QHash>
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
// Scheme "velk" and host "onboard" or "signin".
bool isOnboardingOrSignInLink(const QUrl& link);
bool isOnboardLink(const QUrl& link);
// The host of the URL in the "server" query parameter; empty when missing or unparsable.
QString linkServerHost(const QUrl& link);
// The "server" query parameter of a sign-in or onboarding link as a base URL; none when
// missing or not a valid server address.
std::optional<QString> linkServerUrl(const QUrl& link);
// The router location a navigation link opens ("velk://home?tab=calls" -> "/home?tab=calls");
// none when the link names no known place or its parameters do not pass.
std::optional<QString> navigationLocation(const QUrl& link);
// The command line's initial-link test: a dial link or a velk link.
bool qualifiesAsInitialLink(const QString& argument);

// The queue of sign-in and onboarding links waiting for the sign-in state to be known. A link
// of any other kind is dropped; the same link text within 10 s of its last acceptance is
// dropped as a repeat.
class PendingOnboardingLinks : public QObject {
  Q_OBJECT
 public:
  using NowMs = std::function<qint64()>;
  explicit PendingOnboardingLinks(NowMs now = {}, QObject* parent = nullptr);

  bool add(const QUrl& link);
  const QList<QUrl>& links() const { return links_; }
  std::optional<QUrl> takeFirst();
  // The launch link has been looked at (there was one or not).
  bool launchLinkRead() const { return launchLinkRead_; }
  void markLaunchLinkRead();

 signals:
  void changed();
  void launchLinkReadChanged();

 private:
  NowMs now_;
  QList<QUrl> links_;
  QHash<QString, qint64> queuedAt_;
  bool launchLinkRead_ = false;
};

// Where links go while the app runs. handleIncoming() is the incoming-link handler of the
// single-instance handover and of the desktop: a velk link brings the window forward and goes
// to the app-link stream (unless the stream is closed); any other link goes to the queue of
// pending dial links, which the dialer takes when the phone is ready.
class LinkHub : public QObject {
  Q_OBJECT
 public:
  explicit LinkHub(QObject* parent = nullptr);

  void handleIncoming(const QString& text);
  void closeStream() { closed_ = true; }
  bool isStreamClosed() const { return closed_; }

  const QStringList& pendingDials() const { return pendingDials_; }
  std::optional<QString> takePendingDial();

 signals:
  void showWindowRequested();
  void appLink(const QUrl& link);  // the app-link stream
  void pendingDialsChanged();

 private:
  bool closed_ = false;
  QStringList pendingDials_;
};

}  // namespace tarn::shell
