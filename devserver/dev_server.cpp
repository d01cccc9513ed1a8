/*
 * Answers HTTP requests and WebSocket connections on loopback from JSON fixtures, registered
 * handlers and routes posted while it runs. handleRequest turns a request into a Request; paths
 * under /_control/ go to control, others are logged and go through dispatch (token, then faults)
 * to dispatchRoutes (body check, then route lists), and the Reply that comes back is written to
 * the socket as plain HTTP/1.1 text. control changes what the other path reads: routes, faults,
 * availability, the log and state_. Sockets are paired with handlers by path in onNewSocket. Kept
 * parts are saved to a state file by a timer, so they have to be registered, and the fixtures
 * loaded, before keepStateIn runs.
 */
#include "devserver/dev_server.h"

#include "devserver/body_cap.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QPointer>
#include <QtCore/QSaveFile>
#include <QtCore/QTextStream>
#include <QtCore/QTimer>
#include <QtCore/QUrlQuery>
#include <QtHttpServer/QHttpServerRequest>
#include <QtHttpServer/QHttpServerResponder>
#include <QtNetwork/QHostAddress>
#include <QtNetwork/QTcpSocket>
#include <QtWebSockets/QWebSocket>

#include <algorithm>
#include <optional>

namespace tarn::devserver {

namespace {

// Routes and faults compare this text exactly with their own upper-cased method, so the names here
// must stay in capitals. Methods without a case share the name OTHER.
QString methodName(QHttpServerRequest::Method m) {
  switch (m) {
    case QHttpServerRequest::Method::Get:
      return QStringLiteral("GET");
    case QHttpServerRequest::Method::Put:
      return QStringLiteral("PUT");
    case QHttpServerRequest::Method::Delete:
      return QStringLiteral("DELETE");
    case QHttpServerRequest::Method::Post:
      return QStringLiteral("POST");
    case QHttpServerRequest::Method::Head:
      return QStringLiteral("HEAD");
    case QHttpServerRequest::Method::Options:
      return QStringLiteral("OPTIONS");
    case QHttpServerRequest::Method::Patch:
      return QStringLiteral("PATCH");
    default:
      return QStringLiteral("OTHER");
  }
}

// Builds the canned answer of a fixture route, a posted route or a fault. Only one body key
// counts: "body" wins over "body_text", which wins over "body_base64"; with none of them the body
// stays empty.
Reply replyFromJson(const QJsonObject& o) {
  Reply r;
  r.status = o.value(QStringLiteral("status")).toInt(200);
  r.delayMs = o.value(QStringLiteral("delay_ms")).toInt(0);
  const QJsonObject headers = o.value(QStringLiteral("headers")).toObject();
  for (auto it = headers.begin(); it != headers.end(); ++it)
    r.headers.append(qMakePair(it.key().toUtf8(), it.value().toString().toUtf8()));
  // QJsonDocument holds only an array or an object, so a scalar is wrapped in a one-element array
  // and the brackets are cut off again: the text hi becomes ["hi"] and then "hi". A present null
  // is a body too and is sent as null.
  if (o.contains(QStringLiteral("body"))) {
    const QJsonValue body = o.value(QStringLiteral("body"));
    if (body.isObject())
      r.body = QJsonDocument(body.toObject()).toJson(QJsonDocument::Compact);
    else if (body.isArray())
      r.body = QJsonDocument(body.toArray()).toJson(QJsonDocument::Compact);
    else
      r.body = QJsonDocument(QJsonArray{body}).toJson(QJsonDocument::Compact).mid(1).chopped(1);
    // The JSON type is added only for "body", and only when the given headers name no type in
    // whatever letter case; text and base64 bodies carry just the headers they were given.
    bool hasType = false;
    for (const auto& h : r.headers) hasType |= h.first.compare("content-type", Qt::CaseInsensitive) == 0;
    if (!hasType) r.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
  } else if (o.contains(QStringLiteral("body_text"))) {
    r.body = o.value(QStringLiteral("body_text")).toString().toUtf8();
  } else if (o.contains(QStringLiteral("body_base64"))) {
    r.body = QByteArray::fromBase64(o.value(QStringLiteral("body_base64")).toString().toLatin1());
  }
  return r;
}

// Besides the status line, these phrases serve as the title of problem replies that bring none of
// their own, so changing one also changes response bodies.
QByteArray reasonPhrase(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 201:
      return "Created";
    case 202:
      return "Accepted";
    case 204:
      return "No Content";
    case 304:
      return "Not Modified";
    case 400:
      return "Bad Request";
    case 401:
      return "Unauthorized";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 409:
      return "Conflict";
    case 412:
      return "Precondition Failed";
    case 413:
      return "Content Too Large";
    case 415:
      return "Unsupported Media Type";
    case 423:
      return "Locked";
    case 429:
      return "Too Many Requests";
    case 500:
      return "Internal Server Error";
    case 502:
      return "Bad Gateway";
    case 503:
      return "Service Unavailable";
    default:
      return "Status";
  }
}

// Delayed replies come here from a timer, when the client may have gone: the pointer is then null
// or the socket no longer connected, and the reply is dropped silently.
void writeReply(QTcpSocket* socket, const Reply& r) {
  if (!socket || socket->state() != QAbstractSocket::ConnectedState) return;
  QByteArray out = "HTTP/1.1 " + QByteArray::number(r.status) + ' ' + reasonPhrase(r.status) + "\r\n";
  bool hasLength = false;
  for (const auto& h : r.headers) {
    out += h.first + ": " + h.second + "\r\n";
    hasLength |= h.first.compare("content-length", Qt::CaseInsensitive) == 0;
  }
  // Without a length the client could not tell where the body ends on a connection that stays
  // open. A Content-Length given among the reply's headers is sent as it is instead of the
  // computed one.
  if (!hasLength) out += "Content-Length: " + QByteArray::number(r.body.size()) + "\r\n";
  out += "\r\n" + r.body;
  socket->write(out);
}

// The raw path's segments, each decoded after the split; none when one is empty, "." or "..".
std::optional<QStringList> segmentsOf(const QString& rawPath) {
  // "/a/b" splits into "", "a", "b". The empty first element is the text before the leading slash
  // and stays in the list, so that segment positions line up with patterns split the same way.
  QStringList segments = rawPath.split(u'/');
  if (segments.size() < 2 || !segments.first().isEmpty()) return std::nullopt;
  for (qsizetype i = 1; i < segments.size(); ++i) {
    // Decoding after the split keeps an encoded slash inside its segment: "/files/a%2Fb" gives
    // "files" and "a/b". The checks below see the decoded text, so "%2E%2E" is refused like "..",
    // and a trailing slash is refused for its empty last segment.
    segments[i] = QUrl::fromPercentEncoding(segments[i].toUtf8());
    if (segments[i].isEmpty() || segments[i] == u"." || segments[i] == u"..") return std::nullopt;
  }
  return segments;
}

// The article is part of the text because wrongFields puts it straight into a sentence, as in
// "must be a number".
QString kindName(QJsonValue::Type type) {
  switch (type) {
    case QJsonValue::Bool:
      return QStringLiteral("a boolean");
    case QJsonValue::Double:
      return QStringLiteral("a number");
    case QJsonValue::String:
      return QStringLiteral("a text");
    case QJsonValue::Array:
      return QStringLiteral("a list");
    case QJsonValue::Object:
      return QStringLiteral("an object");
    default:
      return QStringLiteral("a value");
  }
}

}  // namespace

// Reports the first offending field in the order of the list, or nullopt when the body fits. Null
// counts as absent, so an optional field may be null. For a required text field, a missing value
// gives "required: a text" and the number 5 gives "must be a text".
std::optional<Reply> wrongFields(const QJsonObject& body, std::initializer_list<Field> fields) {
  for (const Field& f : fields) {
    const QJsonValue v = body.value(QLatin1String(f.name));
    const bool absent = v.isUndefined() || v.isNull();
    if (absent && !f.required) continue;
    if (!absent && v.type() == f.type) continue;
    return Reply::fieldProblem(400, QStringLiteral("VELK-BAD-REQUEST"), QLatin1String(f.name),
                               (absent ? QStringLiteral("required: ") : QStringLiteral("must be ")) + kindName(f.type));
  }
  return std::nullopt;
}

// The quotes belong to the tag: version 7 gives "v7" with them. staleWrite compares bytes, so a
// client has to send back exactly this form.
QByteArray versionTag(qint64 version) { return "\"v" + QByteArray::number(version) + '"'; }

// Guards a write against a version the client has not seen; nullopt means the write may go on. At
// version 7, no If-Match gives 428, "v6" gives 412, and "v7" or * passes. The header is compared
// as a whole, so a list of tags does not match.
std::optional<Reply> staleWrite(const Request& r, qint64 version) {
  const QByteArray ifMatch = r.header("if-match").trimmed();
  if (ifMatch.isEmpty())
    return Reply::problem(428, QStringLiteral("VELK-PRECONDITION-REQUIRED"), QStringLiteral("If-Match required"));
  if (ifMatch == "*" || ifMatch == versionTag(version)) return std::nullopt;
  return Reply::problem(412, QStringLiteral("VELK-VERSION-MISMATCH"), QStringLiteral("Changed since"));
}

// The first header of that name wins, in whatever letter case. A missing header and an empty one
// both come back as an empty array, so callers cannot tell them apart.
QByteArray Request::header(const QByteArray& name) const {
  for (const auto& h : headers)
    if (h.first.compare(name, Qt::CaseInsensitive) == 0) return h.second;
  return {};
}

// Text that does not parse, or whose top level is not an object, yields an empty object here.
// Handlers reached through dispatchRoutes are spared that case for JSON-typed bodies, since
// refusedBody answers 400 first.
QJsonObject Request::json() const { return QJsonDocument::fromJson(body).object(); }

// The stored query is still percent-encoded, so it is cut into pairs before decoding: in "q=a%26b"
// the value comes out as "a&b" instead of ending at the ampersand.
QString Request::queryValue(const QString& key) const {
  return QUrlQuery(query).queryItemValue(key, QUrl::FullyDecoded);
}

// What is not an array is taken as an object, so a bare number or text would be sent as {}.
// Callers pass arrays or objects.
Reply Reply::json(const QJsonValue& value, int status) {
  Reply r;
  r.status = status;
  r.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
  r.body = value.isArray() ? QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)
                           : QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
  return r;
}

// An empty title falls back to the status's reason phrase, and an empty code leaves the "code"
// member out altogether.
Reply Reply::problem(int status, const QString& code, const QString& title) {
  QJsonObject o{{QStringLiteral("status"), status},
                {QStringLiteral("title"), title.isEmpty() ? QString::fromLatin1(reasonPhrase(status)) : title}};
  if (!code.isEmpty()) o.insert(QStringLiteral("code"), code);
  Reply r = json(o, status);
  // Assigned rather than appended, because json has already set a Content-Type and the reply must
  // carry only one.
  r.headers = {qMakePair(QByteArray("Content-Type"), QByteArray("application/problem+json"))};
  return r;
}

// The message appears twice, in "detail" with the field's name in front for reading and in
// "errors" on its own, so that a form can attach it to the field.
Reply Reply::fieldProblem(int status, const QString& code, const QString& field, const QString& message) {
  QJsonObject o{{QStringLiteral("status"), status},
                {QStringLiteral("title"), QString::fromLatin1(reasonPhrase(status))},
                {QStringLiteral("code"), code},
                {QStringLiteral("detail"), field + QStringLiteral(": ") + message},
                {QStringLiteral("errors"),
                 QJsonArray{QJsonObject{{QStringLiteral("field"), field}, {QStringLiteral("message"), message}}}}};
  Reply r = json(o, status);
  r.headers = {qMakePair(QByteArray("Content-Type"), QByteArray("application/problem+json"))};
  return r;
}

// The list is a static inside the function so that it is built on first use. An installer
// registered during static initialisation in another source file finds it ready, whatever order
// those files are initialised in.
QList<ModuleRegistry::Installer>& ModuleRegistry::installers() {
  static QList<Installer> list;
  return list;
}

// Installers run once, here, so one registered later does not reach this server. Their order is
// also the order of the handler routes they add, and the first matching route answers.
DevServer::DevServer(QObject* parent) : QAbstractHttpServer(parent) {
  connect(this, &QAbstractHttpServer::newWebSocketConnection, this, &DevServer::onNewSocket);
  for (const auto& install : ModuleRegistry::installers()) install(*this);
}

DevServer::~DevServer() = default;

// Files are read in name order, which decides between fixture routes that match the same request,
// since the first one wins. A file that cannot be opened is skipped, but one that does not parse
// ends the load with false; what earlier files added stays in place.
bool DevServer::loadFixtures(const QString& folder, QString* error) {
  QDir dir(folder);
  if (!dir.exists()) {
    if (error) *error = QStringLiteral("no fixture folder %1").arg(folder);
    return false;
  }
  for (const QString& name : dir.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name)) {
    QFile f(dir.filePath(name));
    if (!f.open(QIODevice::ReadOnly)) continue;
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &pe);
    if (pe.error != QJsonParseError::NoError) {
      if (error) *error = QStringLiteral("%1: %2").arg(name, pe.errorString());
      return false;
    }
    for (const QJsonValue& v : doc.object().value(QStringLiteral("routes")).toArray())
      fixtureRoutes_.append(routeFromJson(v.toObject()));
    const QJsonObject top = doc.object();
    for (auto it = top.begin(); it != top.end(); ++it)
      if (it.key() != u"routes") fixtureData_.insert(it.key(), it.value());
  }
  const QDir avatars(dir.filePath(QStringLiteral("avatars")));
  for (const QString& name : avatars.entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name)) {
    QFile f(avatars.filePath(name));
    // The key is the file name without ".png", four characters: "ada.png" is stored under "ada".
    if (f.open(QIODevice::ReadOnly)) fixtureAvatars_.insert(name.chopped(4), f.readAll());
  }
  return true;
}

// Listens on loopback only. With port 0 the system picks a free one, which is why the port is read
// back from the socket. Returns 0 when listening fails, and baseUrl is only meaningful after a
// start that succeeded.
quint16 DevServer::start(quint16 port) {
  auto* tcp = new BodyCappedServer(kMaxRequestBody, this);
  if (!tcp->listen(QHostAddress::LocalHost, port)) {
    delete tcp;
    return port_ = 0;
  }
  bind(tcp);
  port_ = tcp->serverPort();
  return port_;
}

QString DevServer::baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(port_); }

// The order of calls is the order of matching, so a narrow pattern has to be added before a
// broader one that would also take its requests. The Reply of such a route stays unused, since
// dispatchRoutes prefers the handler.
void DevServer::addHandler(const QString& method, const QString& pattern, Handler handler) {
  handlerRoutes_.append(Route{method.toUpper(), pattern, {}, std::move(handler)});
}

// Exempts a route under /api/v1/ from the 415 that refusedBody gives a body not declared as JSON.
// It adds no route itself; the handler is registered separately.
void DevServer::takesRawBody(const QString& method, const QString& pattern) {
  rawBodyRoutes_.append({method.toUpper(), pattern});
}

// Returns the refusal, or nullopt when the body may reach a route. Empty bodies, GET and HEAD pass
// unchecked. Parameters are cut off the type first, so "application/json; charset=utf-8" counts as
// JSON, as does a "+json" type; a missing type does not.
std::optional<Reply> DevServer::refusedBody(const Request& r) const {
  if (r.body.isEmpty() || r.method == u"GET" || r.method == u"HEAD") return std::nullopt;
  const QByteArray type = r.header("content-type").split(';').first().trimmed().toLower();
  if (type != "application/json" && !type.endsWith("+json")) {
    // Bodies of the other services the server stands in for are theirs to read.
    if (!r.path.startsWith(QStringLiteral("/api/v1/"))) return std::nullopt;
    if (std::any_of(rawBodyRoutes_.cbegin(), rawBodyRoutes_.cend(),
                    [&](const auto& raw) { return raw.first == r.method && matches(raw.second, r.segments, nullptr); }))
      return std::nullopt;
    return Reply::problem(415, QStringLiteral("VELK-UNSUPPORTED-MEDIA-TYPE"), QStringLiteral("The body must be JSON"));
  }
  QJsonParseError error;
  // A body declared as JSON is parsed whatever its path, even on a raw-body route, and its top
  // level must be an object: a list such as [1,2] gets 400.
  const QJsonDocument doc = QJsonDocument::fromJson(r.body, &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject())
    return Reply::problem(400, QStringLiteral("VELK-BAD-REQUEST"), QStringLiteral("The body is not a JSON object"));
  return std::nullopt;
}

// The pattern is the full path, "/_control/" included, because it is matched against all of the
// request's segments. control tries these handlers last, so they cannot replace one of its
// built-in requests.
void DevServer::addControlHandler(const QString& method, const QString& pattern, Handler handler) {
  controlHandlers_.append(Route{method.toUpper(), pattern, {}, std::move(handler)});
}

// The key is compared with the decoded path as a whole; for paths with a variable tail there is
// addSocketPrefixHandler.
void DevServer::addSocketHandler(const QString& path, SocketHandler handler) {
  socketHandlers_.insert(path, std::move(handler));
}

// The prefix is compared with the percent-encoded path, so it must be written in encoded form.
// Among prefixes that both fit, the one added first wins.
void DevServer::addSocketPrefixHandler(const QString& prefix, SocketHandler handler) {
  socketPrefixHandlers_.append({prefix, std::move(handler)});
}

// One JSON object describes both the request and the answer. Without a "path" the pattern is
// empty, which matches every path of that method.
DevServer::Route DevServer::routeFromJson(const QJsonObject& o) {
  return Route{o.value(QStringLiteral("method")).toString(QStringLiteral("GET")).toUpper(),
               o.value(QStringLiteral("path")).toString(),
               replyFromJson(o),
               {}};
}

// Compares segment by segment: "/rooms/:id" takes "/rooms/7" and stores id = 7. Parameters are
// stored as they are met, so a comparison that fails later may leave some behind; pass a fresh map
// for each pattern.
bool DevServer::matches(const QString& pattern, const QStringList& have, QHash<QString, QString>* params) {
  if (pattern.isEmpty()) return true;
  const QStringList want = pattern.split(u'/');
  for (qsizetype i = 0; i < want.size(); ++i) {
    if (want[i] == u"*") return true;
    if (i >= have.size()) return false;
    if (want[i].startsWith(u':')) {
      if (have[i].isEmpty()) return false;
      if (params) params->insert(want[i].mid(1), have[i]);
    } else if (want[i] != have[i]) {
      return false;
    }
  }
  // The loop ends when the pattern does, so a longer path gets this far and is refused here:
  // "/rooms" does not take "/rooms/7".
  return want.size() == have.size();
}

namespace {
constexpr qsizetype kMaxLogged = 50000;
// 268435456 bytes, counting request bodies only; the heads are bounded by the number of entries.
constexpr qint64 kMaxLoggedBodyBytes = 256 * 1024 * 1024;
}  // namespace

// Adds first and then drops the oldest entries until both limits hold, but never the newest, even
// if it alone is over the byte limit. Four bodies of 64 MiB fill the limit exactly and stay; a
// fifth pushes out the first. loggedBodyBytes_ must equal the sum of the bodies in log_, so code
// that clears one has to zero the other.
void DevServer::logRequest(QJsonObject head, const QByteArray& body) {
  log_.append(LoggedRequest{std::move(head), body});
  loggedBodyBytes_ += body.size();
  while (log_.size() > 1 && (log_.size() > kMaxLogged || loggedBodyBytes_ > kMaxLoggedBodyBytes)) {
    loggedBodyBytes_ -= log_.front().body.size();
    log_.removeFirst();
  }
}

bool DevServer::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) {
  // An upgrade request that is "handled" without writing anything becomes a WebSocket
  // (newWebSocketConnection); writing a reply here would break the handshake.
  const bool controlPath = request.url().path().startsWith(QStringLiteral("/_control/"));
  // Control requests get through while the server plays dead, otherwise nothing could switch it
  // back on. Others lose their connection without an answer and are not logged.
  if (!available_ && !controlPath) {
    socket->abort();
    return true;
  }
  if (request.value("upgrade").compare("websocket", Qt::CaseInsensitive) == 0) {
    if (hasSocketEndpoint(request.url())) return true;
    // No socket lives there: the handshake gets the 404 any other request of the path would.
    writeReply(socket, Reply::problem(404, QStringLiteral("VELK-ROUTE-NOT-FOUND")));
    socket->disconnectFromHost();
    return true;
  }
  Request req;
  req.method = methodName(request.method());
  // Kept encoded because segmentsOf has to split before it decodes.
  req.path = request.url().path(QUrl::FullyEncoded);
  const std::optional<QStringList> segments = segmentsOf(req.path);
  req.segments = segments.value_or(QStringList());
  req.query = request.url().query(QUrl::FullyEncoded);
  req.headers = request.headers();
  req.body = request.body();

  const bool isControl = req.path.startsWith(QStringLiteral("/_control/"));
  Reply reply;
  if (isControl) {
    reply = segments ? control(req) : Reply::problem(400, QStringLiteral("VELK-BAD-REQUEST"));
  } else {
    // Logged before dispatch, so requests that end in 401, 404 or an injected fault show up too,
    // as do those with a malformed path. Control requests are left out.
    logRequest(
        QJsonObject{
            {QStringLiteral("method"), req.method},
            {QStringLiteral("path"), req.path},
            {QStringLiteral("query"), req.query},
            {QStringLiteral("headers"),
             [&] {
               // Names are lower-cased so that lookups need one spelling, and a repeated header is
               // joined in order: values a and b become "a, b".
               QJsonObject h;
               for (const auto& p : req.headers) {
                 const QString key = QString::fromLatin1(p.first).toLower();
                 const QString prev = h.value(key).toString();
                 h.insert(key, prev.isEmpty() ? QString::fromUtf8(p.second)
                                              : prev + QStringLiteral(", ") + QString::fromUtf8(p.second));
               }
               return h;
             }()},
        },
        req.body);
    reply = segments ? dispatch(req)
                     : Reply::problem(400, QStringLiteral("VELK-BAD-REQUEST"),
                                      QStringLiteral("empty, \".\" or \"..\" path segment"));
  }

  // Whatever is not a read may have changed what the state file keeps.
  if (saveTimer_ && req.method != u"GET" && req.method != u"HEAD") saveTimer_->start();

  // A delayed reply can outlive its socket. The guard turns null when the socket is deleted, and
  // writeReply then does nothing.
  QPointer<QTcpSocket> guard(socket);
  // Drop is looked at before hang and delay, so a dropped reply cuts the connection at once even
  // if it also carries a delay.
  if (reply.drop) {
    socket->abort();
    return true;
  }
  if (reply.hang) return true;  // the socket stays open and unanswered until the client gives up
  if (reply.delayMs > 0) {
    QTimer::singleShot(reply.delayMs, this, [guard, reply] { writeReply(guard, reply); });
    return true;
  }
  writeReply(socket, reply);
  return true;
}

// Gives requests that handleRequest did not take the same 404 as an unknown route.
void DevServer::missingHandler(const QHttpServerRequest&, QTcpSocket* socket) {
  writeReply(socket, Reply::problem(404, QStringLiteral("VELK-ROUTE-NOT-FOUND")));
}

Reply DevServer::dispatch(Request& req) {
  // An injected fault stands for the server failing a request it took, so it too needs a token:
  // a client that forgot its Authorization must not be answered by a fault.
  req.user = bearerUser(req);
  if (req.user.isEmpty() && !isPublicRoute(req.method, req.segments))
    return Reply::problem(401, QStringLiteral("VELK-UNAUTHORIZED"), QStringLiteral("Unauthorized"));
  // The first fault that fits, in the order they were posted, is used and the rest are left for
  // later requests. A fault without a method fits all methods, and one without a path fits all
  // paths.
  for (qsizetype i = 0; i < faults_.size(); ++i) {
    Fault& f = faults_[i];
    if ((!f.method.isEmpty() && f.method != req.method) || !matches(f.pattern, req.segments, nullptr)) continue;
    // Copied, and the two flags below computed, before the fault may be removed: f refers into the
    // list and must not be used after removeAt.
    Reply r = f.reply;
    if (f.mode == u"hang") r.hang = true;
    if (f.mode == u"drop") r.drop = true;
    const bool delayOnly = f.mode == u"delay";
    const bool dropAfter = f.mode == u"drop_after";
    // A count of 2 hits two matching requests and then disappears. A count of 0 or less still hits
    // once, since it is checked only after the decrement.
    if (--f.remaining <= 0) faults_.removeAt(i);
    // The modes fail, hang and drop end here, before a handler runs, so the request changes
    // nothing in the handlers' data.
    if (!delayOnly && !dropAfter) return r;
    // The normal reply is made (its handler acts), then postponed or lost on the way; one fault
    // a request.
    Reply normal = dispatchRoutes(req);
    // Added to the delay the route itself asks for: 100 ms from the route and 500 ms from the
    // fault make 600 ms.
    normal.delayMs += r.delayMs;
    normal.drop = normal.drop || dropAfter;
    return normal;
  }
  return dispatchRoutes(req);
}

bool DevServer::isPublicRoute(const QString& method, const QStringList& segments) {
  // What a client reaches before it has a token; paths outside the Velk API stand for other
  // services (the GIF provider, file links, the SIP peer's controls).
  if (segments.size() < 3 || segments[1] != u"api" || segments[2] != u"v1") return true;
  struct Public {
    const char* method;
    const char* pattern;
  };
  // Other requests under /api/v1/ need a token, so a new route for clients without one must be
  // listed here or dispatch answers 401. The method counts too: GET /api/v1/i18n/de is public
  // through ":tag", a POST to it is not.
  static const Public kPublic[] = {
      {"GET", "/api/v1/version"},
      {"GET", "/api/v1/public/*"},
      {"GET", "/api/v1/i18n"},
      {"GET", "/api/v1/i18n/:tag"},
      {"POST", "/api/v1/auth/login"},
      {"POST", "/api/v1/auth/refresh"},
      {"POST", "/api/v1/auth/logout"},
      {"POST", "/api/v1/auth/onboarding/exchange"},
      {"GET", "/api/v1/auth/oidc/providers"},
      {"POST", "/api/v1/auth/oidc/start"},
      {"POST", "/api/v1/auth/oidc/complete"},
      {"POST", "/api/v1/auth/duo/start"},
      {"POST", "/api/v1/auth/duo/complete"},
      {"GET", "/api/v1/auth/passkey/config"},
      {"POST", "/api/v1/auth/passkey/start"},
      {"POST", "/api/v1/auth/passkey/complete"},
      {"POST", "/api/v1/auth/password-reset/request"},
      {"POST", "/api/v1/auth/password-reset/confirm"},
  };
  for (const Public& p : kPublic)
    if ((!*p.method || method == QLatin1String(p.method)) && matches(QLatin1String(p.pattern), segments, nullptr))
      return true;
  return false;
}

Reply DevServer::dispatchRoutes(Request& req) {
  // Refused before any handler, so that nothing of it is stored.
  if (std::optional<Reply> refused = refusedBody(req)) return *refused;
  // The order of the lists is their precedence: a route posted at run time hides a handler, and a
  // handler hides a fixture for the same request.
  for (const QList<Route>* list : {&controlRoutes_, &handlerRoutes_, &fixtureRoutes_}) {
    for (const Route& route : *list) {
      // A new map for each route, because a pattern that fails halfway may already have stored
      // parameters.
      QHash<QString, QString> params;
      if (route.method != req.method || !matches(route.pattern, req.segments, &params)) continue;
      req.params = params;
      return route.handler ? route.handler(req) : route.reply;
    }
  }
  // A known path with the wrong method ends here as well, so it gets 404 and not 405.
  return Reply::problem(404, QStringLiteral("VELK-ROUTE-NOT-FOUND"));
}

// Serves the /_control/ requests, which need no token and meet no faults. Built-in names are tried
// first; those whose test names no method, such as "reset" and "ws/send", act on whatever method
// is used.
Reply DevServer::control(const Request& req) {
  const QJsonObject body = req.json();
  const QString what = req.path.mid(QStringLiteral("/_control/").size());
  if (what == u"routes" && req.method == u"GET") {
    // Every route the server answers, so that a contract test can walk them all.
    QJsonArray items;
    for (const QList<Route>* list : {&controlRoutes_, &handlerRoutes_, &fixtureRoutes_})
      for (const Route& route : *list)
        items.append(QJsonObject{{QStringLiteral("method"), route.method}, {QStringLiteral("path"), route.pattern}});
    return Reply::json(items);
  }
  if (what == u"routes" && req.method == u"POST") {
    Route route = routeFromJson(body);
    // Posting the same method and pattern again replaces the earlier route instead of piling up.
    // The new one goes to the front, so the latest wins, and a broad pattern posted after a narrow
    // one hides it.
    controlRoutes_.erase(
        std::remove_if(controlRoutes_.begin(), controlRoutes_.end(),
                       [&](const Route& r) { return r.method == route.method && r.pattern == route.pattern; }),
        controlRoutes_.end());
    controlRoutes_.prepend(route);
    return Reply::json(QJsonObject{{QStringLiteral("ok"), true}});
  }
  if (what == u"faults" && req.method == u"POST") {
    Fault f;
    f.method = body.value(QStringLiteral("method")).toString().toUpper();
    f.pattern = body.value(QStringLiteral("path")).toString();
    f.mode = body.value(QStringLiteral("mode")).toString(QStringLiteral("fail"));
    f.remaining = body.value(QStringLiteral("count")).toInt(1);
    f.reply = replyFromJson(body);
    // A failure posted without a body gets a problem reply. The status 200, which is also what
    // replyFromJson fills in when none is given, becomes 500, while a given 503 stays. Headers
    // posted with it are replaced along with the body.
    if (f.mode == u"fail" && f.reply.body.isEmpty()) {
      const Reply p = Reply::problem(f.reply.status == 200 ? 500 : f.reply.status);
      f.reply.status = p.status;
      f.reply.body = p.body;
      f.reply.headers = p.headers;
    }
    faults_.append(f);
    return Reply::json(QJsonObject{{QStringLiteral("ok"), true}});
  }
  if (what == u"requests") {
    if (req.method == u"DELETE") {
      log_.clear();
      loggedBodyBytes_ = 0;
      return Reply::json(QJsonObject{{QStringLiteral("ok"), true}});
    }
    QJsonArray items;
    for (const LoggedRequest& r : log_) {
      // The body is given twice: as text for easy comparison, and as base64 because bytes that are
      // not valid UTF-8 do not survive the conversion to text.
      QJsonObject o = r.head;
      o.insert(QStringLiteral("body_text"), QString::fromUtf8(r.body));
      o.insert(QStringLiteral("body_base64"), QString::fromLatin1(r.body.toBase64()));
      items.append(o);
    }
    return Reply::json(items);
  }
  if (what == u"availability" && req.method == u"POST") {
    // A body without a boolean "available" turns the server back on.
    available_ = body.value(QStringLiteral("available")).toBool(true);
    return Reply::json(QJsonObject{{QStringLiteral("ok"), true}});
  }
  if (what == u"reset") {
    reset();
    return Reply::json(QJsonObject{{QStringLiteral("ok"), true}});
  }
  if (what == u"ws/send") {
    // The presence of "base64" decides the frame type: with it a binary frame is sent, without it
    // a text frame from "text".
    const QString path = body.value(QStringLiteral("path")).toString(QStringLiteral("/api/v1/events"));
    if (body.contains(QStringLiteral("base64")))
      sendToSockets(path, QByteArray::fromBase64(body.value(QStringLiteral("base64")).toString().toLatin1()), true);
    else
      sendToSockets(path, body.value(QStringLiteral("text")).toString().toUtf8(), false);
    return Reply::json(QJsonObject{{QStringLiteral("ok"), true}});
  }
  if (what == u"ws/frames") {
    const QString path = req.queryValue(QStringLiteral("path"));
    QJsonArray items;
    for (const auto& o : frames_)
      if (path.isEmpty() || o.value(QStringLiteral("path")).toString() == path) items.append(o);
    return Reply::json(items);
  }
  // A POST merges its members into state_ and leaves other keys alone; the full state is returned
  // either way. Timers below read their deadlines and intervals from it.
  if (what == u"state") {
    if (req.method == u"POST")
      for (auto it = body.begin(); it != body.end(); ++it) state_.insert(it.key(), it.value().toVariant());
    return Reply::json(QJsonObject::fromVariantMap(state_));
  }
  for (const Route& route : controlHandlers_) {
    QHash<QString, QString> params;
    if (route.method != req.method || !matches(route.pattern, req.segments, &params)) continue;
    // The request is const here, so the parameters go into a copy for the handler.
    Request withParams = req;
    withParams.params = params;
    return route.handler(withParams);
  }
  return Reply::problem(404, QStringLiteral("VELK-ROUTE-NOT-FOUND"), QStringLiteral("unknown control request"));
}

// Undoes what was set or recorded at run time. Handlers, fixtures and open sockets stay. The hooks
// come last, so they find state_ and the lists already cleared.
void DevServer::reset() {
  available_ = true;
  controlRoutes_.clear();
  faults_.clear();
  log_.clear();
  loggedBodyBytes_ = 0;
  frames_.clear();
  state_.clear();
  for (const auto& hook : resetHooks_) hook();
}

// Written into the state file; keepStateIn refuses a file that carries another number.
constexpr int kStateFileVersion = 1;

// Parts are stored under their name in one JSON object, so names must be unique or one part would
// overwrite the other. load returns false to reject a value, which makes keepStateIn refuse the
// whole file.
void DevServer::addKeptPart(const QString& name, std::function<QJsonValue()> save,
                            std::function<bool(const QJsonValue&)> load) {
  keptParts_.append(KeptPart{name, std::move(save), std::move(load)});
}

QJsonObject DevServer::keptState() const {
  QJsonObject parts;
  for (const KeptPart& part : keptParts_) parts.insert(part.name, part.save());
  return QJsonObject{{QStringLiteral("version"), kStateFileVersion}, {QStringLiteral("parts"), parts}};
}

// Loads the state file and turns on saving to it. False means the file could not be used and the
// server goes on from the fixtures; saving stays on even then.
bool DevServer::keepStateIn(const QString& path, QString* error) {
  statePath_ = path;
  if (!saveTimer_) {
    saveTimer_ = new QTimer(this);
    saveTimer_->setSingleShot(true);
    // handleRequest restarts this timer after requests that may write, so a burst leads to one
    // save: requests at 0, 200 and 400 ms are saved at about 700 ms.
    saveTimer_->setInterval(300);
    connect(saveTimer_, &QTimer::timeout, this, [this] {
      QString why;
      if (!saveKeptState(&why)) QTextStream(stderr) << "devserver: " << why << Qt::endl;
    });
  }
  // Taken before anything is loaded, so it holds the fixtures' state. It is what the parts return
  // to if the file is refused halfway, and as savedState_ it keeps an unchanged state from being
  // written.
  const QJsonObject before = keptState();
  savedState_ = QJsonDocument(before).toJson(QJsonDocument::Compact);
  QFile file(path);
  if (!file.exists()) return true;
  const auto refuse = [&](const QString& why) {
    const QString aside = path + QStringLiteral(".bad");
    // QFile::rename does not overwrite, so an older ".bad" file has to go first; only the latest
    // refused file is kept.
    QFile::remove(aside);
    const bool moved = QFile::rename(path, aside);
    if (error)
      *error = QStringLiteral("the state file %1 %2; starting from the fixtures%3")
                   .arg(path, why, moved ? QStringLiteral(" (the file is kept as %1)").arg(aside) : QString());
    // An empty savedState_ equals no real state, so the next save writes a new file even if
    // nothing differs from the fixtures.
    savedState_.clear();
    return false;
  };
  if (!file.open(QIODevice::ReadOnly)) return refuse(QStringLiteral("cannot be read: ") + file.errorString());
  QJsonParseError parse;
  const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &parse);
  if (parse.error != QJsonParseError::NoError) return refuse(QStringLiteral("is not JSON: ") + parse.errorString());
  const QJsonObject root = doc.object();
  if (root.value(QStringLiteral("version")) != kStateFileVersion || !root.value(QStringLiteral("parts")).isObject())
    return refuse(QStringLiteral("is not a state file of this server's version %1").arg(kStateFileVersion));
  const QJsonObject parts = root.value(QStringLiteral("parts")).toObject();
  const QJsonObject fixtures = before.value(QStringLiteral("parts")).toObject();
  for (const KeptPart& part : keptParts_) {
    // A part the file does not have stays as the fixtures make it.
    if (!parts.contains(part.name) || part.load(parts.value(part.name))) continue;
    // Parts before the refused one have already taken the file's values, so all parts are put
    // back; otherwise the server would run on a mix of file and fixtures.
    for (const KeptPart& taken : keptParts_) taken.load(fixtures.value(taken.name));
    return refuse(QStringLiteral("has a \"%1\" part this server cannot take").arg(part.name));
  }
  // Taken from the parts and not from the file's text, because saveKeptState compares against the
  // same serialisation.
  savedState_ = QJsonDocument(keptState()).toJson(QJsonDocument::Compact);
  return true;
}

// Writes only when the state differs from the last one saved. With no path set, or nothing
// changed, it succeeds without touching the disk.
bool DevServer::saveKeptState(QString* error) {
  if (statePath_.isEmpty()) return true;
  const QByteArray text = QJsonDocument(keptState()).toJson(QJsonDocument::Compact);
  if (text == savedState_) return true;
  // The text goes to a temporary file that takes the real one's place only on commit, so a failed
  // write leaves the previous state file intact.
  QSaveFile file(statePath_);
  // Permissions are narrowed to the owner before the text is written, so the content is at no time
  // on disk with wider ones.
  if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
      file.write(text) != text.size() || !file.commit()) {
    if (error) *error = QStringLiteral("the state file %1 was not written: %2").arg(statePath_, file.errorString());
    return false;
  }
  // Set only after the commit, so a save that failed is tried again the next time.
  savedState_ = text;
  return true;
}

// Reaches each open socket whose decoded path equals this one exactly; with none open the payload
// is simply not sent.
void DevServer::sendToSockets(const QString& path, const QByteArray& payload, bool binary) {
  for (const auto& [p, socket] : sockets_) {
    if (p != path) continue;
    if (binary)
      socket->sendBinaryMessage(payload);
    else
      socket->sendTextMessage(QString::fromUtf8(payload));
  }
}

// The base64 field holds the bytes of both kinds of frame; the text field is left empty for binary
// ones. Frames are kept until reset.
void DevServer::recordFrame(const QString& path, const QByteArray& payload, bool binary) {
  frames_.append(QJsonObject{{QStringLiteral("path"), path},
                             {QStringLiteral("binary"), binary},
                             {QStringLiteral("text"), binary ? QString() : QString::fromUtf8(payload)},
                             {QStringLiteral("base64"), QString::fromLatin1(payload.toBase64())}});
}

void DevServer::onNewSocket() {
  while (hasPendingWebSocketConnections()) {
    // release gives up the unique_ptr's ownership, and the parent set next takes it over, so a
    // socket still open is deleted with the server.
    QWebSocket* socket = nextPendingWebSocketConnection().release();
    socket->setParent(this);
    const QString path = socket->requestUrl().path();
    // Listed, and its disconnect connected, before a handler runs, so a handler can already send
    // to this path, and a socket it closes straight away is still removed.
    sockets_.append({path, socket});
    connect(socket, &QWebSocket::disconnected, this, [this, socket] {
      sockets_.erase(
          std::remove_if(sockets_.begin(), sockets_.end(), [socket](const auto& p) { return p.second == socket; }),
          sockets_.end());
      // Deletion is put off because this runs inside a signal of that very socket.
      socket->deleteLater();
    });
    const auto handler = socketHandlers_.constFind(path);
    if (handler != socketHandlers_.cend()) {
      (*handler)(socket);
      // An exact path wins over a prefix, and one socket gets one handler only.
      continue;
    }
    // Matched in encoded form, as in hasSocketEndpoint; the two must agree, or a socket whose
    // handshake was accepted would be aborted below.
    const QString raw = socket->requestUrl().path(QUrl::FullyEncoded);
    const auto prefixed = std::find_if(socketPrefixHandlers_.cbegin(), socketPrefixHandlers_.cend(),
                                       [&](const auto& p) { return raw.startsWith(p.first); });
    if (prefixed != socketPrefixHandlers_.cend()) {
      prefixed->second(socket);
      continue;
    }
    socket->abort();  // the handshake was refused before; nothing lives here
  }
}

void DevServer::closeUnlessAuthenticated(QWebSocket* socket, const QString& deadlineKey, int code,
                                         std::function<bool()> authenticated) {
  // The deadline is read from state_ now, 10000 ms if unset, so a later change affects only
  // sockets opened after it. With the socket as context the timer does not fire once the socket is
  // deleted.
  QTimer::singleShot(state_.value(deadlineKey, 10000).toInt(), socket, [socket, code, authenticated] {
    if (!authenticated())
      socket->close(static_cast<QWebSocketProtocol::CloseCode>(code), QStringLiteral("no authentication"));
  });
}

// Closes sockets whose token's session has ended, checking on a repeating timer. sockets is called
// again on each tick, so it must return the current pairs; null sockets in them are skipped.
void DevServer::closeEndedSessions(const QString& intervalKey, int code, SocketSessions sockets) {
  auto timer = new QTimer(this);
  connect(timer, &QTimer::timeout, this, [this, timer, intervalKey, code, sockets] {
    // Read again on each tick, so a new interval in state_ takes effect from the next tick on. The
    // first tick comes after 500 ms whatever state_ says.
    timer->setInterval(state_.value(intervalKey, 500).toInt());
    for (const auto& [socket, token] : sockets())
      if (socket && !sessionLasts(token))
        socket->close(static_cast<QWebSocketProtocol::CloseCode>(code), QStringLiteral("session ended"));
  });
  timer->start(500);
}

// Asked before the handshake, so that an unknown path gets a plain 404 instead of a socket that
// opens and closes at once.
bool DevServer::hasSocketEndpoint(const QUrl& url) const {
  if (socketHandlers_.contains(url.path())) return true;
  const QString raw = url.path(QUrl::FullyEncoded);
  return std::any_of(socketPrefixHandlers_.cbegin(), socketPrefixHandlers_.cend(),
                     [&](const auto& p) { return raw.startsWith(p.first); });
}

}  // namespace tarn::devserver
