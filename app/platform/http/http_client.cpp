#include "app/platform/http/http_client.h"

#include "app/platform/http/requests_in_flight.h"
#include "app/platform/http/response_body.h"
#include "app/platform/http/tls_config.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QJsonDocument>
#include <QtCore/QMetaEnum>
#include <QtCore/QPointer>
#include <QtCore/QThread>
#include <QtCore/QTimer>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>
#include <QtNetwork/QNetworkRequest>
#include <QtNetwork/QTcpSocket>

#include <algorithm>
#include <coroutine>
#include <cstring>

namespace tarn::platform {
namespace detail {

struct HttpClientCore {
  // A request still waiting when the program ends keeps its client's core alive, and with it
  // the manager's own network thread, which then crashes in the exit handlers. Owned by the
  // application as well, the manager (and its thread) ends with the application at the latest.
  HttpClientCore() {
    QCoreApplication* app = QCoreApplication::instance();
    if (app && app->thread() == QThread::currentThread()) nam->setParent(app);
  }
  ~HttpClientCore() { delete nam.data(); }
  HttpClientCore(const HttpClientCore&) = delete;
  HttpClientCore& operator=(const HttpClientCore&) = delete;

  std::shared_ptr<BaseOptions> options;
  QList<std::shared_ptr<Interceptor>> interceptors;
  QPointer<QNetworkAccessManager> nam = new QNetworkAccessManager;
  QList<QPointer<ReplyWatcher>> inFlight;
  bool closed = false;
};

// Follows one QNetworkReply: runs the three time-out timers, listens to the cancel token and
// collects stream chunks for ResponseStream. On the thread's list of what a teardown ends.
class ReplyWatcher : public QObject, public InFlight {
  Q_OBJECT
 public:
  ReplyWatcher(QNetworkReply* reply, const RequestOptions& options, const BaseOptions* client)
      : reply_(reply), options_(options), client_(client) {
    for (QTimer* t : {&connectTimer_, &sendTimer_, &receiveTimer_, &probeTimer_}) t->setSingleShot(true);
    connect(&connectTimer_, &QTimer::timeout, this, [this] {
      if (!connected_) startProbe();
    });
    connect(&sendTimer_, &QTimer::timeout, this,
            [this] { abortWith(HttpFailureKind::sendTimeout, QStringLiteral("request not sent in time")); });
    connect(&receiveTimer_, &QTimer::timeout, this, [this] {
      if (connected_ || probe_ == Probe::accepted) {
        abortWith(HttpFailureKind::receiveTimeout, QStringLiteral("no reply data in time"));
      } else {
        receiveExpired_ = true;
        startProbe();
      }
    });
    connect(&probeTimer_, &QTimer::timeout, this, [this] { probeDone(false); });

    connect(reply_, &QNetworkReply::encrypted, this, &ReplyWatcher::onConnected);
    connect(reply_, &QNetworkReply::uploadProgress, this, [this](qint64 sent, qint64 total) {
      if (sent == 0 && total == 0) return;  // Qt's end-of-upload marker, not progress
      if (sent > 0) onConnected();
      if (total > 0 && sent >= total) onRequestSent();
      if (options_.onSendProgress) options_.onSendProgress(sent, total);
    });
    // Qt 6.4 emits requestSent once the head is out (not after the body), and for some requests
    // not at all: it only shows that the connection is up.
    connect(reply_, &QNetworkReply::requestSent, this, &ReplyWatcher::onConnected);
    connect(reply_, &QNetworkReply::metaDataChanged, this, [this] {
      onActivity();
      headersReady_ = true;
      if (announcesTooMuch()) stopTooLarge();
      notify();
    });
    connect(reply_, &QNetworkReply::readyRead, this, [this] {
      onActivity();
      if (options_.responseType == ResponseType::stream && headersReady_) takeAvailable();
      if (bodyBytes() > options_.maxResponseBytes) stopTooLarge();
      notify();
    });
    connect(reply_, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64 total) {
      if (received > 0) onActivity();
      if (options_.onReceiveProgress && (received > 0 || total > 0)) options_.onReceiveProgress(received, total);
    });
    connect(reply_, &QNetworkReply::finished, this, [this] {
      finished_ = true;
      for (QTimer* t : {&connectTimer_, &sendTimer_, &receiveTimer_, &probeTimer_}) t->stop();
      if (probeSocket_) probeSocket_->abort();
      if (options_.responseType == ResponseType::stream && !failed()) takeAvailable();
      if (!failed() && bodyBytes() > options_.maxResponseBytes) stopTooLarge();
      notify();
    });
    {
      QPointer<ReplyWatcher> self(this);
      cancelRegistration_ = options_.cancelToken.onCancel([self] {
        // Aborting from inside the caller's cancel() would resume the request's coroutine there.
        if (self)
          QMetaObject::invokeMethod(
              self, [self] { self->abortWith(HttpFailureKind::cancel, QStringLiteral("cancelled")); },
              Qt::QueuedConnection);
      });
    }
    if (options_.connectTimeout.count() > 0) connectTimer_.start(options_.connectTimeout);
    // Until the connection is seen to be up, silence counts from the start.
    if (options_.receiveTimeout.count() > 0) receiveTimer_.start(options_.receiveTimeout);
  }

  ~ReplyWatcher() override {
    if (reply_) {
      reply_->disconnect(this);
      if (!reply_->isFinished() && reply_->error() == QNetworkReply::NoError) abortReply();
      reply_->deleteLater();
    }
  }

  void abortWith(HttpFailureKind kind, const QString& message, std::exception_ptr cause = {}) {
    if (finished_ || abortKind_) return;
    abortKind_ = kind;
    abortMessage_ = message;
    abortCause_ = std::move(cause);
    // A reply that reported its error is about to finish by itself: aborting it in between
    // would make it report a second error.
    if (reply_ && reply_->error() == QNetworkReply::NoError) abortReply();  // emits finished
  }

  bool underWay() const override { return !finished_ || waiter_; }
  const void* maker() const override { return client_; }

  // Fails the transfer as cancelled (unless it already finished) and resumes its waiting
  // coroutine here rather than from the event loop.
  void endNow() override {
    abortWith(HttpFailureKind::cancel, QStringLiteral("ended at its owner's teardown"));
    if (!finished_) {
      // A reply that reported its error (or was taken away with its manager) would finish only
      // on a later turn of the loop.
      if (reply_) reply_->disconnect(this);
      for (QTimer* t : {&connectTimer_, &sendTimer_, &receiveTimer_, &probeTimer_}) t->stop();
      if (probeSocket_) probeSocket_->abort();
      finished_ = true;
    }
    if (auto h = std::exchange(waiter_, {})) h.resume();
  }

  bool finished() const { return finished_; }
  bool headersReady() const { return headersReady_; }
  bool failed() const {
    return abortKind_.has_value() || (reply_->error() != QNetworkReply::NoError && statusCode() <= 0);
  }
  QNetworkReply* reply() const { return reply_; }
  const RequestOptions& options() const { return options_; }
  int statusCode() const { return reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(); }
  QByteArray takeChunks() { return std::exchange(chunks_, {}); }
  bool hasChunks() const { return !chunks_.isEmpty(); }

  // The failure of a transfer that ended without an accepted status.
  HttpException failure(std::optional<Response> response = {}) const {
    if (abortKind_) return HttpException(*abortKind_, options_, std::move(response), abortMessage_, abortCause_);
    const auto error = reply_->error();
    HttpFailureKind kind = HttpFailureKind::other;
    switch (error) {
      case QNetworkReply::ConnectionRefusedError:
      case QNetworkReply::RemoteHostClosedError:
      case QNetworkReply::ContentReSendError:  // closed before the answer, not sent again
      case QNetworkReply::HostNotFoundError:
      case QNetworkReply::SslHandshakeFailedError:
      case QNetworkReply::TemporaryNetworkFailureError:
      case QNetworkReply::NetworkSessionFailedError:
      case QNetworkReply::UnknownNetworkError:
      case QNetworkReply::ProxyConnectionRefusedError:
      case QNetworkReply::ProxyConnectionClosedError:
      case QNetworkReply::ProxyNotFoundError:
      case QNetworkReply::ProxyTimeoutError:
      case QNetworkReply::UnknownProxyError:
        kind = HttpFailureKind::connectionError;
        break;
      case QNetworkReply::TimeoutError:
        kind = HttpFailureKind::receiveTimeout;
        break;
      case QNetworkReply::OperationCanceledError:
        kind = HttpFailureKind::cancel;
        break;
      default:
        break;
    }
    // The enum's name, not errorString(): Qt's texts may carry the URL, and URLs may carry secrets.
    const char* name = QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(error);
    return HttpException(kind, options_, std::move(response), QString::fromLatin1(name ? name : "network error"));
  }

  // One waiting coroutine at a time. It resumes from the event loop, never inside a signal of
  // the reply, and at most once per wait (a queued qCoro(signal) could resume it twice).
  struct Change {
    ReplyWatcher& w;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) noexcept { w.waiter_ = h; }
    void await_resume() const noexcept {}
  };
  Change change() { return Change{*this}; }

  // Qt hands a request with a body to its network thread on the next turn of the loop and does
  // not look whether the reply was aborted in between: the request would still go out, with no
  // one waiting for its answer. What is queued for the reply goes first, then it is aborted
  // (which may end this watcher's owner, so nothing of it is used after).
  void abortReply() {
    QCoreApplication::removePostedEvents(reply_, QEvent::MetaCall);
    reply_->abort();
  }

 private:
  void notify() {
    if (!waiter_ || resumePosted_) return;
    resumePosted_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
          resumePosted_ = false;
          if (auto h = std::exchange(waiter_, {})) h.resume();
        },
        Qt::QueuedConnection);
  }

  // QNetworkReply in Qt 6.4 says when a TLS connection is up or body bytes went out, but not
  // when a plain TCP connection is established. When a timer runs out before any such sign, a
  // separate TCP connect to the same host and port tells the two cases apart: a server that
  // takes connections is waited on (receive time-out), one that does not gets a connect time-out.
  void startProbe() {
    if (probe_ != Probe::none || finished_) return;
    probe_ = Probe::running;
    const QUrl url = reply_->url();
    probeSocket_ = new QTcpSocket(this);
    connect(probeSocket_, &QTcpSocket::connected, this, [this] { probeDone(true); });
    connect(probeSocket_, &QTcpSocket::errorOccurred, this, [this] { probeDone(false); });
    const auto limit =
        options_.connectTimeout.count() > 0 ? std::min(options_.connectTimeout, kProbeLimit) : kProbeLimit;
    probeTimer_.start(limit);
    probeSocket_->connectToHost(url.host(), static_cast<quint16>(url.port(url.scheme() == u"https" ? 443 : 80)));
  }
  void probeDone(bool accepted) {
    if (probe_ != Probe::running) return;
    probeTimer_.stop();
    probeSocket_->disconnect(this);
    probeSocket_->abort();
    probeSocket_->deleteLater();
    probeSocket_ = nullptr;
    if (!accepted) {
      probe_ = Probe::failed;
      abortWith(HttpFailureKind::connectionTimeout, QStringLiteral("no connection in time"));
      return;
    }
    probe_ = Probe::accepted;
    connectTimer_.stop();
    if (receiveExpired_) abortWith(HttpFailureKind::receiveTimeout, QStringLiteral("no reply data in time"));
  }
  // The body so far: what a stream handed on or holds, else what waits in the reply.
  qint64 bodyBytes() const {
    return options_.responseType == ResponseType::stream ? streamed_ : reply_->bytesAvailable();
  }
  void takeAvailable() {
    const QByteArray chunk = reply_->readAll();
    streamed_ += chunk.size();
    if (streamed_ <= options_.maxResponseBytes) chunks_ += chunk;
  }
  bool announcesTooMuch() const {
    if (options_.method.compare(u"HEAD", Qt::CaseInsensitive) == 0) return false;
    const int status = statusCode();
    if (status == 204 || status == 304) return false;
    bool ok = false;
    const qint64 length = reply_->header(QNetworkRequest::ContentLengthHeader).toLongLong(&ok);
    return ok && length > options_.maxResponseBytes;
  }
  // Also after the transfer finished: its body is then dropped, not handed on.
  void stopTooLarge() {
    if (abortKind_) return;
    const ResponseTooLarge error(options_.maxResponseBytes);
    if (!finished_) {
      abortWith(HttpFailureKind::other, QString::fromUtf8(error.what()), std::make_exception_ptr(error));
      return;
    }
    abortKind_ = HttpFailureKind::other;
    abortMessage_ = QString::fromUtf8(error.what());
    abortCause_ = std::make_exception_ptr(error);
    chunks_.clear();
  }

  void onConnected() {
    if (connected_) return;
    connected_ = true;
    connectTimer_.stop();
    if (!options_.body.isNone() && !requestSent_) {
      // The receive time-out starts once the body is out; the send time-out covers sending it.
      receiveTimer_.stop();
      if (options_.sendTimeout.count() > 0) sendTimer_.start(options_.sendTimeout);
    } else if (options_.receiveTimeout.count() > 0) {
      receiveTimer_.start(options_.receiveTimeout);
    }
  }
  void onRequestSent() {
    onConnected();
    if (requestSent_) return;
    requestSent_ = true;
    sendTimer_.stop();
    if (options_.receiveTimeout.count() > 0) receiveTimer_.start(options_.receiveTimeout);
  }
  void onActivity() {
    onRequestSent();
    if (options_.receiveTimeout.count() > 0 && !finished_) receiveTimer_.start(options_.receiveTimeout);
  }

  enum class Probe { none, running, accepted, failed };
  static constexpr std::chrono::milliseconds kProbeLimit{2000};

  QPointer<QNetworkReply> reply_;
  RequestOptions options_;
  const BaseOptions* client_;  // the options object of the client that sent it
  QTimer connectTimer_, sendTimer_, receiveTimer_, probeTimer_;
  Probe probe_ = Probe::none;
  QTcpSocket* probeSocket_ = nullptr;
  bool receiveExpired_ = false;
  bool connected_ = false;
  bool requestSent_ = false;
  bool headersReady_ = false;
  bool finished_ = false;
  std::optional<HttpFailureKind> abortKind_;
  QString abortMessage_;
  std::exception_ptr abortCause_;
  QByteArray chunks_;
  qint64 streamed_ = 0;
  std::coroutine_handle<> waiter_;
  bool resumePosted_ = false;
  CancelRegistration cancelRegistration_;
};

namespace {

Response responseHead(const ReplyWatcher& w) {
  Response r;
  r.requestOptions = w.options();
  r.statusCode = w.statusCode();
  r.statusMessage = w.reply()->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
  for (const auto& [name, value] : w.reply()->rawHeaderPairs())
    r.headers.add(QString::fromLatin1(name), QString::fromUtf8(value));
  return r;
}

QCoro::Task<void> waitFor(const std::shared_ptr<ReplyWatcher>& watcher, const std::function<bool()>& ready) {
  while (!ready()) co_await watcher->change();
}

// Qt's HTTP/1 channel sends a request again, whatever its method, when the connection closes
// before the answer. The server may have acted on a POST or PATCH by then, so their bodies go
// through a device that cannot be rewound: the second send then fails as a closed connection,
// and the caller, which knows whether a retry is safe, decides.
class SendOnceBody : public QIODevice {
 public:
  explicit SendOnceBody(QByteArray bytes) : bytes_(std::move(bytes)) { open(QIODevice::ReadOnly); }
  bool isSequential() const override { return false; }
  qint64 size() const override { return bytes_.size(); }
  bool reset() override { return false; }

 protected:
  qint64 readData(char* data, qint64 max) override {
    const qint64 n = std::min(max, bytes_.size() - pos());
    if (n <= 0) return n == 0 ? 0 : -1;
    std::memcpy(data, bytes_.constData() + pos(), size_t(n));
    return n;
  }
  qint64 writeData(const char*, qint64) override { return -1; }

 private:
  const QByteArray bytes_;
};

bool changesState(const QByteArray& verb) { return verb == "POST" || verb == "PATCH"; }

QNetworkRequest networkRequest(const RequestOptions& o) {
  QNetworkRequest request(o.uri());
  for (const auto& [name, value] : o.headers.entries()) request.setRawHeader(name.toLatin1(), value.toUtf8());
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
  request.setTransferTimeout(0);  // our own timers decide
  if (o.uri().scheme() == u"https") request.setSslConfiguration(tlsConfiguration(o.extraTrustedCertificate));
  if (o.body.kind() == RequestBody::Kind::stream && o.body.streamSize() >= 0)
    request.setHeader(QNetworkRequest::ContentLengthHeader, o.body.streamSize());
  return request;
}

QCoro::Task<Response> transport(std::shared_ptr<HttpClientCore> core, RequestOptions o) {
  if (o.cancelToken.isCancelled()) throw HttpException(HttpFailureKind::cancel, o, {}, QStringLiteral("cancelled"));
  const QNetworkRequest request = networkRequest(o);
  const QByteArray verb = o.method.toUpper().toLatin1();
  if (!core->nam) throw HttpException(HttpFailureKind::cancel, o, {}, QStringLiteral("the application has ended"));
  QNetworkReply* reply = nullptr;
  if (o.body.kind() == RequestBody::Kind::stream) {
    reply = core->nam->sendCustomRequest(request, verb, o.body.device().get());
  } else if (changesState(verb)) {
    auto* body = new SendOnceBody(o.body.encoded());
    reply = core->nam->sendCustomRequest(request, verb, body);
    body->setParent(reply);  // Qt reads it until the reply has finished
  } else {
    reply = core->nam->sendCustomRequest(request, verb, o.body.encoded());
  }
  auto watcher = std::make_shared<ReplyWatcher>(reply, o, core->options.get());
  core->inFlight.append(watcher.get());
  struct Untrack {
    HttpClientCore* core;
    ReplyWatcher* w;
    ~Untrack() { core->inFlight.removeAll(w); }
  } untrack{core.get(), watcher.get()};

  if (o.responseType == ResponseType::stream) {
    co_await waitFor(watcher, [&] { return watcher->finished() || watcher->headersReady(); });
    const int status = watcher->statusCode();
    if (status > 0 && o.acceptsStatus(status) && !watcher->failed()) {
      Response r = responseHead(*watcher);
      r.stream = std::make_shared<ResponseStream>(watcher);
      co_return r;
    }
  }
  co_await waitFor(watcher, [&] { return watcher->finished(); });
  if (watcher->failed()) throw watcher->failure();
  Response r = responseHead(*watcher);
  const ResponseType bodyType = o.responseType == ResponseType::json ? ResponseType::json : ResponseType::bytes;
  const bool parsed =
      fillResponseBody(r, o.responseType == ResponseType::stream ? watcher->takeChunks() : reply->readAll(), bodyType);
  if (!o.acceptsStatus(r.statusCode)) {
    const QString message = QStringLiteral("status %1").arg(r.statusCode);
    throw HttpException(HttpFailureKind::badResponse, o, std::move(r), message);
  }
  if (!parsed) throw HttpException(HttpFailureKind::other, o, std::move(r), QStringLiteral("reply is not valid JSON"));
  co_return r;
}

HttpException asHttpException(std::exception_ptr error, const RequestOptions& o) {
  try {
    std::rethrow_exception(error);
  } catch (const HttpException& e) {
    return e;
  } catch (const std::exception& e) {
    return HttpException(HttpFailureKind::other, o, {}, QString::fromUtf8(e.what()), error);
  } catch (...) {
    return HttpException(HttpFailureKind::other, o, {}, QStringLiteral("unknown failure"), error);
  }
}

QCoro::Task<Response> errorPhase(QList<std::shared_ptr<Interceptor>> chain, HttpException error) {
  for (const auto& interceptor : chain) {
    std::optional<ErrorAction> action;
    std::exception_ptr thrown;
    try {
      action = co_await interceptor->handleError(error);
    } catch (...) {
      thrown = std::current_exception();
    }
    if (thrown) throw asHttpException(thrown, error.requestOptions);
    if (action->kind == ErrorAction::Kind::resolve) co_return std::move(*action->response);
    error = std::move(*action->error);
  }
  throw error;
}

void applyImpliedContentType(RequestOptions& o) {
  if (o.headers.contains(QStringLiteral("content-type"))) return;
  switch (o.body.kind()) {
    case RequestBody::Kind::json: {
      const QJsonValue& v = o.body.jsonValue();
      if (v.isObject() || v.isArray() || v.isString())
        o.headers.set(QStringLiteral("Content-Type"), QStringLiteral("application/json"));
      break;
    }
    case RequestBody::Kind::bytes:
    case RequestBody::Kind::stream:
      // Without a type Qt would label a body as a form; raw bytes are better called what they are.
      o.headers.set(QStringLiteral("Content-Type"), QStringLiteral("application/octet-stream"));
      break;
    case RequestBody::Kind::none:
      break;
  }
}

QCoro::Task<Response> runFetch(std::shared_ptr<HttpClientCore> core, RequestOptions o) {
  if (core->closed) throw HttpException(HttpFailureKind::other, o, {}, QStringLiteral("the client is closed"));
  const QList<std::shared_ptr<Interceptor>> chain = core->interceptors;
  applyImpliedContentType(o);

  for (const auto& interceptor : chain) {
    std::optional<RequestAction> action;
    std::exception_ptr thrown;
    try {
      action = co_await interceptor->handleRequest(o);
    } catch (...) {
      thrown = std::current_exception();
    }
    if (thrown) throw asHttpException(thrown, o);
    switch (action->kind) {
      case RequestAction::Kind::next:
        o = std::move(*action->options);
        break;
      case RequestAction::Kind::resolve:
        co_return std::move(*action->response);
      case RequestAction::Kind::reject:
        if (!action->callErrorHandlers) throw std::move(*action->error);
        co_return co_await errorPhase(chain, std::move(*action->error));
    }
  }

  std::optional<Response> response;
  std::optional<HttpException> failure;
  try {
    response = co_await transport(core, o);
  } catch (const HttpException& e) {
    failure = e;
  }
  if (failure) co_return co_await errorPhase(chain, std::move(*failure));

  for (const auto& interceptor : chain) {
    std::optional<ResponseAction> action;
    std::exception_ptr thrown;
    try {
      action = co_await interceptor->handleResponse(std::move(*response));
    } catch (...) {
      thrown = std::current_exception();
    }
    if (thrown) throw asHttpException(thrown, o);
    if (action->kind == ResponseAction::Kind::reject) {
      if (!action->callErrorHandlers) throw std::move(*action->error);
      co_return co_await errorPhase(chain, std::move(*action->error));
    }
    response = std::move(*action->response);
  }
  co_return std::move(*response);
}

}  // namespace
}  // namespace detail

HttpClient::HttpClient(std::shared_ptr<BaseOptions> options) : core_(std::make_shared<detail::HttpClientCore>()) {
  core_->options = options ? std::move(options) : std::make_shared<BaseOptions>();
}

HttpClient::~HttpClient() { close(false); }

const std::shared_ptr<BaseOptions>& HttpClient::options() const { return core_->options; }

void HttpClient::addInterceptor(std::shared_ptr<Interceptor> interceptor) {
  if (interceptor) core_->interceptors.append(std::move(interceptor));
}

QList<std::shared_ptr<Interceptor>> HttpClient::interceptors() const { return core_->interceptors; }

RequestOptions HttpClient::newRequest(const QString& method, const QString& path) const {
  const BaseOptions& b = *core_->options;
  RequestOptions o;
  o.method = method;
  o.baseUrl = b.baseUrl;
  o.path = path;
  o.headers = b.headers;
  o.connectTimeout = b.connectTimeout;
  o.sendTimeout = b.sendTimeout;
  o.receiveTimeout = b.receiveTimeout;
  o.responseType = b.responseType;
  o.validateStatus = b.validateStatus;
  o.extra = b.extra;
  o.extraTrustedCertificate = b.extraTrustedCertificate;
  o.maxResponseBytes = b.maxResponseBytes;
  return o;
}

QCoro::Task<Response> HttpClient::fetch(RequestOptions options) { return detail::runFetch(core_, std::move(options)); }

QCoro::Task<Response> HttpClient::request(const QString& method, const QString& path, RequestBody body,
                                          QueryParameters query) {
  RequestOptions o = newRequest(method, path);
  o.body = std::move(body);
  o.query = std::move(query);
  return fetch(std::move(o));
}

void HttpClient::close(bool force) {
  core_->closed = true;
  if (!force) return;
  const auto inFlight = core_->inFlight;
  for (const auto& w : inFlight)
    if (w) w->abortWith(HttpFailureKind::cancel, QStringLiteral("the client was closed"));
}

bool HttpClient::isClosed() const { return core_->closed; }

ResponseStream::ResponseStream(std::shared_ptr<detail::ReplyWatcher> watcher) : watcher_(std::move(watcher)) {}

ResponseStream::~ResponseStream() = default;

QCoro::Task<std::optional<QByteArray>> ResponseStream::read() {
  auto w = watcher_;
  co_await detail::waitFor(w, [&] { return w->hasChunks() || w->finished(); });
  if (w->hasChunks()) co_return w->takeChunks();
  if (w->failed()) throw w->failure();
  co_return std::nullopt;
}

QCoro::Task<QByteArray> ResponseStream::readAll() {
  QByteArray all;
  while (auto chunk = co_await read()) all += *chunk;
  co_return all;
}

void ResponseStream::cancel() { watcher_->abortWith(HttpFailureKind::cancel, QStringLiteral("cancelled")); }

}  // namespace tarn::platform

#include "http_client.moc"
