#pragma once
// The stand-in Velk server. Runs on one thread (its own event loop), listens on 127.0.0.1.
//
// Replies come, in this order, from: the authentication step, a pending fault that matches the
// request (fail with a status, hang, drop the connection, drop it after the request was acted on,
// delay), a control route, a programmatic handler (handlers/), a fixture route, else 404 with a
// problem body. Every request but those to /_control/ is logged.
//
// Bodies: a write under /api/v1/ with a body takes JSON unless its route was declared with
// takesRawBody (uploads): another content type, or none, answers 415
// "VELK-UNSUPPORTED-MEDIA-TYPE", a body that is not one JSON object 400 "VELK-BAD-REQUEST", both
// before any handler sees it; handlers check their fields' kinds with wrongFields. A declared
// body over kMaxRequestBody (64 MiB) answers 413 "VELK-REQUEST-TOO-LARGE" before it is read
// (body_cap.h).
//
// Paths are matched on their raw segments, each decoded after the split, so an id holding an
// encoded '/' stays one segment; a path with an empty, "." or ".." segment answers 400.
//
// Authentication: every route under /api/v1/ needs a valid bearer token (else 401
// "VELK-UNAUTHORIZED", whatever answers the path) except the public ones of isPublicRoute: the
// version, branding, texts, sign-in and its options. Injected control routes and faults pass the
// same step, and a request it refuses leaves a pending fault for the next one.
// Handlers read the token's user in Request::user.
//
// WebSocket upgrades succeed only on the paths of a socket endpoint (addSocketHandler,
// addSocketPrefixHandler); elsewhere the handshake answers 404.
//
// Control API (JSON bodies):
//   POST   /_control/routes    {method, path, status, headers, body|body_text|body_base64, delay_ms}
//                              adds a route in front of the others (same method+path replaces)
//   GET    /_control/routes    [{method, path}] every route: injected, handlers', fixtures'
//   POST   /_control/faults    {method?, path?, mode: fail|hang|drop|drop_after|delay, count, status, delay_ms, body?}
//                              drop_after: the request is handled as usual, then the connection is
//                              closed before the answer (the client cannot tell it was done)
//   GET    /_control/requests  [{method, path, query, headers, body_text, body_base64}] oldest first;
//                              the newest 50,000, with no more than 256 MiB of bodies in all
//   DELETE /_control/requests  clears the log
//   POST   /_control/reset     routes back to the fixtures, faults and log cleared, state reset
//   POST   /_control/ws/send   {path, text|base64}: a frame to every open socket on that path
//   GET    /_control/ws/frames {path?}: frames received on sockets, oldest first
//   GET    /_control/state     the handlers' counters and flags; POST the same to change them
//   …and what handlers add with addControlHandler (e.g. /_control/events/…)
//   POST   /_control/availability {available}: while false every other request (and WebSocket
//                              upgrade) has its connection dropped unanswered and unlogged, as if
//                              the server were gone; reset makes it available again
//
// State file (tarn_devserver --state FILE): what users did is kept across runs, as a real server
// keeps it. The parts, each added by its module with addKeptPart: "auth" the sign-in sessions
// and their tokens, "chat" the rooms, messages and what users did with them, attachments, and
// the end-to-end relay's devices with their key packages and inboxes, "sip_setup" the users' SIP
// devices. Faults, injected routes, the request log and the control state are not kept.

#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/QJsonObject>
#include <QtCore/QJsonValue>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariantMap>
#include <QtHttpServer/QAbstractHttpServer>

#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>

class QTimer;
class QUrl;
class QWebSocket;

namespace tarn::devserver {

struct Request {
  QString method;        // upper case
  QString path;          // the path as sent, percent-encoding kept (what the request log shows)
  QStringList segments;  // the path split at '/', then each segment decoded (the first is "")
  QString query;         // raw query
  QList<QPair<QByteArray, QByteArray>> headers;
  QByteArray body;
  QHash<QString, QString> params;  // :name captures of the matched pattern
  QString user;                    // the bearer token's user ("" on a public route without one)

  QByteArray header(const QByteArray& name) const;
  QJsonObject json() const;  // body as an object (a JSON body that is none was refused before)
  QString queryValue(const QString& key) const;
};

struct Reply {
  int status = 200;
  QList<QPair<QByteArray, QByteArray>> headers;
  QByteArray body;
  int delayMs = 0;
  bool hang = false;  // never answer
  bool drop = false;  // close the connection without answering

  static Reply json(const QJsonValue& value, int status = 200);
  static Reply problem(int status, const QString& code = {}, const QString& title = {});
  // A problem that names the field at fault in its "errors" ({field, message}).
  static Reply fieldProblem(int status, const QString& code, const QString& field, const QString& message);
};

// A body field's expected kind (integers are Double); a `required` one must be there, the others
// may be absent or null.
struct Field {
  const char* name;
  QJsonValue::Type type;
  bool required = false;
};
// A 400 problem naming the first field of another kind, or missing though required; none when
// every field fits.
std::optional<Reply> wrongFields(const QJsonObject& body, std::initializer_list<Field> fields);

// The entity tag of a version as clients send it in If-Match: "v<version>" in double quotes.
QByteArray versionTag(qint64 version);
// Whether a versioned write may go on: none when If-Match is "*" or the tag of `version`; else
// 428 "VELK-PRECONDITION-REQUIRED" without If-Match, 412 "VELK-VERSION-MISMATCH" for another tag.
std::optional<Reply> staleWrite(const Request& r, qint64 version);

using Handler = std::function<Reply(const Request&)>;
using SocketHandler = std::function<void(QWebSocket* socket)>;

class DevServer;

// Handlers register here at static-initialisation time (see handlers/*.cpp).
struct ModuleRegistry {
  using Installer = std::function<void(DevServer&)>;
  static QList<Installer>& installers();
  struct Add {
    explicit Add(Installer installer) { installers().append(std::move(installer)); }
  };
};

class DevServer : public QAbstractHttpServer {
 public:
  explicit DevServer(QObject* parent = nullptr);
  ~DevServer() override;

  // Fixture files: every *.json in the folder, each {"routes": [...]}.
  bool loadFixtures(const QString& folder, QString* error = nullptr);
  // The other top-level members of the fixture files (later files add to and replace earlier
  // ones); handlers read their data here, e.g. fixtureData()["auth"].
  const QJsonObject& fixtureData() const { return fixtureData_; }
  // The users' pictures of the fixture folders (avatars/<user id>.png), by user id.
  const QHash<QString, QByteArray>& fixtureAvatars() const { return fixtureAvatars_; }
  quint16 start(quint16 port = 0);
  QString baseUrl() const;

  // Programmatic routes; the pattern uses :name for one segment and a trailing * for the rest.
  void addHandler(const QString& method, const QString& pattern, Handler handler);
  // A route whose body is raw bytes (an upload) rather than JSON; its handler checks the type.
  void takesRawBody(const QString& method, const QString& pattern);
  // Control requests of a handler module (pattern under /_control/, matched like routes).
  void addControlHandler(const QString& method, const QString& pattern, Handler handler);
  // WebSocket endpoints by path; sockets stay owned by the server.
  void addSocketHandler(const QString& path, SocketHandler handler);
  // Endpoints whose path begins with the prefix (the handler reads the raw path itself), tried
  // when no exact path matches.
  void addSocketPrefixHandler(const QString& prefix, SocketHandler handler);
  // One-use tickets of the events module: the user a ticket was issued to and the access token
  // that asked for it (both "" when unknown or used); the ticket is spent. The events module
  // installs the redeemer.
  struct TicketHolder {
    QString user;
    QString token;
  };
  void setTicketRedeemer(std::function<TicketHolder(const QString&)> redeemer) {
    ticketRedeemer_ = std::move(redeemer);
  }
  TicketHolder redeemTicket(const QString& ticket) const {
    return ticketRedeemer_ ? ticketRedeemer_(ticket) : TicketHolder{};
  }
  // State that handlers keep and tests read or set through /_control/state.
  QVariantMap& state() { return state_; }
  // Called by /_control/reset after routes and faults are cleared.
  void addResetHook(std::function<void()> hook) { resetHooks_.append(std::move(hook)); }
  // The user id a request's bearer token was issued to ("" without a valid token); the sign-in
  // handler answers it, so that other handlers can keep their data per user.
  void setBearerUserResolver(std::function<QString(const Request&)> resolver) { bearerUser_ = std::move(resolver); }
  QString bearerUser(const Request& request) const { return bearerUser_ ? bearerUser_(request) : QString(); }
  // Whether the session an access token was issued in still lasts: signed in, its newest access
  // token unexpired (a refresh carries the session on, a sign-out or an expiry ends it). The
  // sign-in handler answers it; realtime sockets close when theirs ends.
  void setSessionCheck(std::function<bool(const QString& accessToken)> check) { sessionCheck_ = std::move(check); }
  bool sessionLasts(const QString& accessToken) const { return sessionCheck_ && sessionCheck_(accessToken); }
  // Starts a session for a user whom another module has authenticated (a passkey): the token
  // reply, empty for an unknown user. The sign-in handler answers it.
  void setSignInIssuer(std::function<QJsonObject(const Request&, const QString& userId)> issuer) {
    signInIssuer_ = std::move(issuer);
  }
  QJsonObject issueSignIn(const Request& request, const QString& userId) const {
    return signInIssuer_ ? signInIssuer_(request, userId) : QJsonObject();
  }
  // Closes the socket with `code` unless `authenticated` holds by the deadline: state
  // `deadlineKey` in ms, default 10000; a socket that never says who it is does not stay open.
  void closeUnlessAuthenticated(QWebSocket* socket, const QString& deadlineKey, int code,
                                std::function<bool()> authenticated);
  // Closes with `code` the authenticated sockets whose session ended, looking every so many ms
  // (state `intervalKey`, default 500); `sockets` gives each open one with its access token.
  using SocketSessions = std::function<QList<QPair<QWebSocket*, QString>>()>;
  void closeEndedSessions(const QString& intervalKey, int code, SocketSessions sockets);

  void sendToSockets(const QString& path, const QByteArray& payload, bool binary);
  // A realtime event from a handler, to the events sockets subscribed to its topic (of the given
  // users only, when any are named), answering how many sockets got it. The events module
  // installs the sink.
  using EventSink = std::function<int(const QString& type, const QJsonObject& data, const QStringList& users)>;
  void setEventSink(EventSink sink) { eventSink_ = std::move(sink); }
  int publishEvent(const QString& type, const QJsonObject& data, const QStringList& users = {}) const {
    return eventSink_ ? eventSink_(type, data, users) : 0;
  }
  void recordFrame(const QString& path, const QByteArray& payload, bool binary);

  // A part of the state file: its module's data as JSON, and taking such JSON back (false when it
  // is not what save gives; the module then keeps what it had). See kept_json.h's keepWhole.
  void addKeptPart(const QString& name, std::function<QJsonValue()> save, std::function<bool(const QJsonValue&)> load);
  // Loads the state file over the fixtures' data (nothing to load when there is none yet) and
  // from then on writes it a moment after each request that may have changed something. A file
  // that cannot be read or taken whole changes nothing: false, `error` says why, and the file is
  // moved aside to FILE.bad (a later write starts it anew).
  bool keepStateIn(const QString& path, QString* error);
  // Writes the state file now when something changed since the last write: a temporary file,
  // flushed, renamed over it (owner only: it holds tokens).
  bool saveKeptState(QString* error = nullptr);

 protected:
  bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
  void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

 private:
  struct Route {
    QString method;
    QString pattern;
    Reply reply;
    Handler handler;
  };
  struct Fault {
    QString method;
    QString pattern;
    QString mode;
    int remaining = 1;
    Reply reply;
  };

  Reply dispatch(Request& request);
  Reply dispatchRoutes(Request& request);
  Reply control(const Request& request);
  static bool matches(const QString& pattern, const QStringList& segments, QHash<QString, QString>* params);
  std::optional<Reply> refusedBody(const Request& request) const;
  static bool isPublicRoute(const QString& method, const QStringList& segments);
  bool hasSocketEndpoint(const QUrl& url) const;
  static Route routeFromJson(const QJsonObject& o);
  void onNewSocket();
  void reset();
  QJsonObject keptState() const;

  struct KeptPart {
    QString name;
    std::function<QJsonValue()> save;
    std::function<bool(const QJsonValue&)> load;
  };
  QList<KeptPart> keptParts_;
  QString statePath_;
  QByteArray savedState_;  // what the file holds, so that an unchanged state is not written again
  QTimer* saveTimer_ = nullptr;

  QList<Route> fixtureRoutes_;
  QList<QPair<QString, QString>> rawBodyRoutes_;  // method, pattern
  QJsonObject fixtureData_;
  QHash<QString, QByteArray> fixtureAvatars_;
  QList<Route> controlRoutes_;
  QList<Route> handlerRoutes_;
  QList<Route> controlHandlers_;
  QList<Fault> faults_;
  // Oldest first, bounded: the newest kMaxLogged requests, and of their bodies no more than
  // kMaxLoggedBodyBytes in all. A body is kept once, as bytes; its text forms are made when read.
  struct LoggedRequest {
    QJsonObject head;
    QByteArray body;
  };
  void logRequest(QJsonObject head, const QByteArray& body);
  QList<LoggedRequest> log_;
  qint64 loggedBodyBytes_ = 0;
  bool available_ = true;
  QList<QJsonObject> frames_;
  QHash<QString, SocketHandler> socketHandlers_;
  QList<QPair<QString, SocketHandler>> socketPrefixHandlers_;
  std::function<TicketHolder(const QString&)> ticketRedeemer_;
  QList<QPair<QString, QWebSocket*>> sockets_;
  QVariantMap state_;
  QList<std::function<void()>> resetHooks_;
  std::function<QString(const Request&)> bearerUser_;
  std::function<bool(const QString&)> sessionCheck_;
  std::function<QJsonObject(const Request&, const QString& userId)> signInIssuer_;
  EventSink eventSink_;
  quint16 port_ = 0;
};

}  // namespace tarn::devserver
