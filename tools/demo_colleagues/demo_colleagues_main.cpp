// tarn_demo_colleagues: the colleagues of the demo world, each a line of the app's own call
// engine registered with the demo Kamailio, acting as a person would on a call:
//   echo      answers and sends back what it hears
//   tone      answers with a tone and hangs up after 30 s
//   busy      is busy (486)
//   noanswer  rings until the proxy gives up
//   callback  answers, hangs up after a moment and then calls the caller back
//
// tarn_demo_colleagues --wss URL --domain D --certificate PEM --password-file FILE
//                      [--echo N] [--tone N] [--busy N] [--noanswer N] [--callback N]
// The password is read from a file (never from the command line, which every user can read).
// With --stand-in URL (the stand-in server on loopback) and a user id after a line's number
// (--echo 600=u-echo), that colleague's presence follows the line: on a call while it has one
// (the busy colleague always), told through the stand-in's realtime events and presence list.
// With --chat-login and --chat-password-file as well, that account (a second demo account) is
// signed in at the stand-in and answers every message of the others in its direct rooms: a
// reply, a reaction and, for every second message, a reply in the message's thread; a message
// "call me" makes the call-back colleague call --call-me-number. With --chat-device as well,
// that account has an MLS device of its own (kept in memory for the run, or with
// --chat-device-state FILE in that file, for the next run too): it joins the encrypted rooms it
// is welcomed to (a direct room whose encryption the other member turns on) and answers their
// messages encrypted.
// Prints "colleagues: registered <numbers>" once every line is registered, and with a chat device
// "colleagues: chat device <id> ready" once the device is up and the rooms it found are read: what
// the others write from then on is answered.
#include "app/call/engine/webrtc_sip_engine.h"
#include "app/platform/async/detach.h"
#include "tools/demo_colleagues/e2e_device.h"

#include <QtCore/QCommandLineParser>
#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QHash>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QPointer>
#include <QtCore/QSet>
#include <QtCore/QSocketNotifier>
#include <QtCore/QTextStream>
#include <QtCore/QTimer>
#include <QtCore/QUuid>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>
#include <QtNetwork/QNetworkRequest>

#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <memory>

using namespace tarn::call;

namespace {

enum class Role { echo, tone, busy, noAnswer, callBack };

constexpr int kToneCallMs = 30000;
constexpr int kCallBackHangUpMs = 2500;
constexpr int kCallBackDelayMs = 2000;

tarn::platform::media::EngineOptions mediaFor(Role role) {
  tarn::platform::media::EngineOptions o;
  o.sources = tarn::platform::media::EngineOptions::Sources::test;
  o.testToneHz = role == Role::callBack ? 660 : 440;
  o.echoFarEnd = role == Role::echo;
  return o;
}

// Tells the stand-in server the colleagues' presence through its control API.
class Presence {
 public:
  explicit Presence(QUrl standIn) : standIn_(std::move(standIn)) {}
  void set(const QString& userId, bool onCall) {
    if (standIn_.isEmpty() || userId.isEmpty()) return;
    const QJsonObject entry{{QStringLiteral("status"), QStringLiteral("available")},
                            {QStringLiteral("on_call"), onCall}};
    overrides_.insert(userId, entry);
    post(QStringLiteral("/_control/state"), QJsonObject{{QStringLiteral("presence.overrides"), overrides_}});
    QJsonObject data = entry;
    data.insert(QStringLiteral("user_id"), userId);
    // To the signed-in sockets that subscribed to presence, as the server's own events go.
    post(QStringLiteral("/_control/events/publish"),
         QJsonObject{{QStringLiteral("type"), QStringLiteral("presence.changed")}, {QStringLiteral("data"), data}});
  }

 private:
  void post(const QString& path, const QJsonObject& body) {
    QUrl url = standIn_;
    url.setPath(path);
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    QNetworkReply* reply = network_.post(request, QJsonDocument(body).toJson(QJsonDocument::Compact));
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply] {
      if (reply->error() != QNetworkReply::NoError)
        QTextStream(stderr) << "colleagues: the stand-in did not take the presence: " << reply->errorString()
                            << Qt::endl;
      reply->deleteLater();
    });
  }
  QUrl standIn_;
  QNetworkAccessManager network_;
  QJsonObject overrides_;
};

// A signed-in chat colleague: polls its direct rooms at the stand-in server and answers.
class ChatColleague : public QObject {
 public:
  using CallMe = std::function<void()>;
  ChatColleague(QUrl standIn, QString login, QString password, CallMe callMe,
                std::unique_ptr<tarn::demo::E2eDevice> e2e)
      : standIn_(std::move(standIn)),
        login_(std::move(login)),
        password_(std::move(password)),
        callMe_(std::move(callMe)),
        e2e_(std::move(e2e)) {
    connect(&poll_, &QTimer::timeout, this, [this] { step(); });
    poll_.start(1000);
    if (e2e_) tarn::platform::detach(startDevice(), QStringLiteral("chat colleague device"));
    step();
  }

 private:
  QNetworkRequest request(const QString& path, const QString& query = {}) const {
    QUrl url = standIn_;
    url.setPath(path);
    if (!query.isEmpty()) url.setQuery(query);
    QNetworkRequest r(url);
    r.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    if (!token_.isEmpty()) r.setRawHeader("Authorization", "Bearer " + token_.toUtf8());
    return r;
  }
  // The reply's JSON object, or none (a failed request drops the session: signed in again next time).
  void onJson(QNetworkReply* reply, std::function<void(const QJsonObject&)> then) {
    connect(reply, &QNetworkReply::finished, this, [this, reply, then] {
      reply->deleteLater();
      if (reply->error() != QNetworkReply::NoError) {
        if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 401) token_.clear();
        busy_ = false;
        return;
      }
      then(QJsonDocument::fromJson(reply->readAll()).object());
    });
  }
  void send(const QString& roomId, QJsonObject body) {
    body.insert(QStringLiteral("client_id"), QUuid::createUuid().toString(QUuid::WithoutBraces));
    QNetworkReply* r = network_.post(request(QStringLiteral("/api/v1/chat/rooms/%1/messages").arg(roomId)),
                                     QJsonDocument(body).toJson(QJsonDocument::Compact));
    connect(r, &QNetworkReply::finished, r, &QObject::deleteLater);
  }
  QCoro::Task<void> startDevice() {
    try {
      QCoro::Task<void> starting = e2e_->start(login_, password_);
      co_await std::move(starting);
      deviceReady_ = true;
      announceReady();
    } catch (const std::exception& e) {
      QTextStream(stderr) << "colleagues: the chat device did not start: " << e.what() << Qt::endl;
    }
  }
  // Ready once the device is up and every room it found at the start has been read to its end:
  // whatever comes later is answered.
  void announceReady() {
    if (announced_ || !deviceReady_ || !listed_ || !catchUp_.isEmpty()) return;
    announced_ = true;
    QTextStream(stdout) << "colleagues: chat device " << e2e_->deviceId() << " ready" << Qt::endl;
  }
  // An encrypted message read with the colleague's device, and answered the same way.
  QCoro::Task<void> answerSealed(QString roomId, QJsonObject m) {
    const QPointer<ChatColleague> self(this);
    if (!e2e_->inGroup(roomId)) {
      QCoro::Task<void> draining = e2e_->drainInbox();
      co_await std::move(draining);
    }
    QCoro::Task<std::optional<QString>> reading =
        e2e_->read(roomId, m.value(QStringLiteral("body")).toString(), m.value(QStringLiteral("id")).toString(),
                   m.value(QStringLiteral("sender_user_id")).toString());
    const std::optional<QString> text = co_await std::move(reading);
    if (!self) co_return;
    QCoro::Task<std::optional<QString>> sealing =
        e2e_->seal(roomId, text ? QStringLiteral("Got it (encrypted): \u201C%1\u201D").arg(text->left(80))
                                : QStringLiteral("I could not read that one."));
    const std::optional<QString> ciphertext = co_await std::move(sealing);
    if (!self || !ciphertext) co_return;
    send(roomId, {{QStringLiteral("body"), *ciphertext}, {QStringLiteral("encrypted"), true}});
  }
  void step() {
    if (deviceReady_) tarn::platform::detach(e2e_->drainInbox(), QStringLiteral("chat colleague inbox"));
    if (busy_) return;
    busy_ = true;
    if (token_.isEmpty()) {
      const QJsonObject body{{QStringLiteral("login"), login_}, {QStringLiteral("password"), password_}};
      onJson(network_.post(request(QStringLiteral("/api/v1/auth/login")), QJsonDocument(body).toJson()),
             [this](const QJsonObject& o) {
               token_ = o.value(QStringLiteral("access_token")).toString();
               busy_ = false;
             });
      return;
    }
    if (me_.isEmpty()) {
      onJson(network_.get(request(QStringLiteral("/api/v1/me"))), [this](const QJsonObject& o) {
        me_ = o.value(QStringLiteral("user_id")).toString();
        busy_ = false;
      });
      return;
    }
    onJson(network_.get(request(QStringLiteral("/api/v1/chat/rooms"))), [this](const QJsonObject& o) {
      QStringList direct;
      for (const QJsonValue& room : o.value(QStringLiteral("items")).toArray())
        if (room[QStringLiteral("kind")].toString() == u"direct") direct << room[QStringLiteral("id")].toString();
      busy_ = false;
      // The rooms of the first listing were there before us; a room that turns up later is new
      // and read from its start.
      if (!listed_) {
        listed_ = true;
        catchUp_ = QSet<QString>(direct.begin(), direct.end());
      }
      for (const QString& id : direct) readRoom(id);
      if (e2e_) announceReady();
    });
  }
  void readRoom(const QString& roomId) {
    // One read of a room at a time, or a slow reply would be answered twice.
    if (reading_.contains(roomId)) return;
    reading_.insert(roomId);
    const bool first = catchUp_.contains(roomId);
    const QString query =
        first ? QStringLiteral("limit=1") : QStringLiteral("after_seq=%1").arg(lastSeq_.value(roomId, 0));
    QNetworkReply* reply = network_.get(request(QStringLiteral("/api/v1/chat/rooms/%1/messages").arg(roomId), query));
    connect(reply, &QNetworkReply::finished, this, [this, roomId] { reading_.remove(roomId); });
    onJson(reply, [this, roomId, first](const QJsonObject& o) {
      for (const QJsonValue& m : o.value(QStringLiteral("items")).toArray()) {
        lastSeq_[roomId] = std::max(lastSeq_.value(roomId), m[QStringLiteral("seq")].toInteger());
        // What was there before we came, and what we said ourselves, gets no answer.
        if (first || m[QStringLiteral("sender_user_id")].toString() == me_ || !m[QStringLiteral("body")].isString())
          continue;
        if (m[QStringLiteral("encrypted")].toBool()) {
          if (deviceReady_) tarn::platform::detach(answerSealed(roomId, m.toObject()), QStringLiteral("sealed answer"));
          continue;
        }
        answer(roomId, m.toObject());
      }
      if (first) {
        lastSeq_.insert(roomId, lastSeq_.value(roomId));
        catchUp_.remove(roomId);
        if (e2e_) announceReady();
      }
    });
  }
  void answer(const QString& roomId, const QJsonObject& m) {
    const QString id = m.value(QStringLiteral("id")).toString();
    const QString text = m.value(QStringLiteral("body")).toString();
    ++answered_;
    QNetworkReply* react =
        network_.post(request(QStringLiteral("/api/v1/chat/rooms/%1/messages/%2/reactions").arg(roomId, id)),
                      QJsonDocument(QJsonObject{{QStringLiteral("emoji"), QStringLiteral("\U0001F44D")}}).toJson());
    connect(react, &QNetworkReply::finished, react, &QObject::deleteLater);
    if (text.contains(QStringLiteral("call me"), Qt::CaseInsensitive) && callMe_) {
      send(roomId, {{QStringLiteral("body"), QStringLiteral("Sure, Casey will ring you in a moment.")}});
      callMe_();
      return;
    }
    send(roomId, {{QStringLiteral("body"), QStringLiteral("Got it: \u201C%1\u201D").arg(text.left(80))}});
    if (answered_ % 2 == 0)
      send(roomId, {{QStringLiteral("body"), QStringLiteral("More on this here.")}, {QStringLiteral("parent_id"), id}});
  }

  QUrl standIn_;
  QString login_, password_;
  CallMe callMe_;
  QNetworkAccessManager network_;
  QTimer poll_;
  QString token_, me_;
  QHash<QString, qint64> lastSeq_;
  QSet<QString> catchUp_, reading_;
  bool listed_ = false;
  int answered_ = 0;
  bool busy_ = false;
  std::unique_ptr<tarn::demo::E2eDevice> e2e_;
  bool deviceReady_ = false, announced_ = false;
};

class Colleague : public QObject {
 public:
  Colleague(Role role, const SipAccountConfig& account, QString userId, Presence& presence)
      : role_(role), media_(nullptr, mediaFor(role)), engine_(media_), userId_(std::move(userId)), presence_(presence) {
    account_ = account;
    connect(&engine_, &WebRtcSipEngine::callUpdated, this, [this](const CallInfo& info) {
      onCall(info);
      tellPresence();
    });
    tellPresence();
  }
  QCoro::Task<void> start() { co_await engine_.start(account_); }
  QCoro::Task<void> stop() { co_await engine_.dispose(); }
  bool registered() const { return engine_.registration().status().state == RegistrationState::registered; }
  const QString& number() const { return account_.user; }
  WebRtcSipEngine& engine() { return engine_; }

 private:
  void later(int ms, std::function<QCoro::Task<void>()> step) {
    QPointer<Colleague> self(this);
    QTimer::singleShot(ms, this, [self, step] {
      if (self) tarn::platform::detach(step(), QStringLiteral("demo colleague"));
    });
  }
  void onCall(const CallInfo& info) {
    if (info.state == CallState::ended) {
      seen_.remove(info.id);
      callsBack_.remove(info.id);
      return;
    }
    // The call-back colleague hangs up a moment after the call is up, however long its set-up
    // took, and then calls back.
    if (info.state == CallState::active && callsBack_.contains(info.id)) {
      const QString id = info.id;
      const QString caller = callsBack_.take(id);
      later(kCallBackHangUpMs, [this, id]() { return engine_.hangUp(id); });
      later(kCallBackHangUpMs + kCallBackDelayMs, [this, caller]() { return callBack(caller); });
      return;
    }
    if (seen_.contains(info.id)) return;
    seen_.insert(info.id);
    const QString id = info.id;
    if (info.direction == CallDirection::outgoing) {
      // Our own call back: over after the same time as a tone call.
      later(kToneCallMs, [this, id]() { return engine_.hangUp(id); });
      return;
    }
    if (info.state != CallState::incoming) return;
    switch (role_) {
      case Role::busy:
        tarn::platform::detach(engine_.reject(id, false), QStringLiteral("busy colleague"));
        return;
      case Role::noAnswer:
        return;
      case Role::echo:
        later(300, [this, id]() { return engine_.answer(id); });
        return;
      case Role::tone:
        later(300, [this, id]() { return engine_.answer(id); });
        later(300 + kToneCallMs, [this, id]() { return engine_.hangUp(id); });
        return;
      case Role::callBack:
        callsBack_.insert(id, info.remoteNumber);
        later(300, [this, id]() { return engine_.answer(id); });
        return;
    }
  }

 public:
  // Calls `number` after a short pause (the call-back colleague, asked in a chat).
  void callLater(const QString& number) {
    later(kCallBackDelayMs, [this, number]() { return callBack(number); });
  }
  Role role() const { return role_; }

 private:
  void tellPresence() {
    bool onCall = role_ == Role::busy;
    for (const CallInfo& c : engine_.currentCalls())
      onCall = onCall || c.state == CallState::active || c.state == CallState::held;
    if (told_ && *told_ == onCall) return;
    told_ = onCall;
    presence_.set(userId_, onCall);
  }
  // A member, so that the coroutine keeps its own copy of the number (a lambda's would go).
  QCoro::Task<void> callBack(QString number) { co_await engine_.call(number); }

  Role role_;
  SipAccountConfig account_;
  MediaSessionFactory media_;
  WebRtcSipEngine engine_;
  QString userId_;
  Presence& presence_;
  std::optional<bool> told_;
  QSet<QString> seen_;
  QHash<QString, QString> callsBack_;  // answered calls to hang up once up: id → caller
};

}  // namespace

int main(int argc, char* argv[]) {
  QCoreApplication app(argc, argv);
  QCommandLineParser parser;
  parser.addHelpOption();
  const QCommandLineOption wss(QStringLiteral("wss"), QStringLiteral("The proxy's secure WebSocket URL."),
                               QStringLiteral("url"));
  const QCommandLineOption domain(QStringLiteral("domain"), QStringLiteral("The SIP domain."),
                                  QStringLiteral("domain"));
  const QCommandLineOption certificate(QStringLiteral("certificate"),
                                       QStringLiteral("The proxy's certificate (PEM), the only one trusted."),
                                       QStringLiteral("file"));
  const QCommandLineOption passwordFile(QStringLiteral("password-file"), QStringLiteral("The lines' SIP password."),
                                        QStringLiteral("file"));
  const struct {
    Role role;
    QCommandLineOption option;
  } roles[] = {
      {Role::echo, {QStringLiteral("echo"), QStringLiteral("Number of the echo line."), QStringLiteral("n")}},
      {Role::tone, {QStringLiteral("tone"), QStringLiteral("Number of the tone line."), QStringLiteral("n")}},
      {Role::busy, {QStringLiteral("busy"), QStringLiteral("Number of the busy line."), QStringLiteral("n")}},
      {Role::noAnswer,
       {QStringLiteral("noanswer"), QStringLiteral("Number of the line nobody answers."), QStringLiteral("n")}},
      {Role::callBack,
       {QStringLiteral("callback"), QStringLiteral("Number of the colleague who calls back."), QStringLiteral("n")}},
  };
  const QCommandLineOption standIn(QStringLiteral("stand-in"),
                                   QStringLiteral("The stand-in server's loopback URL, for presence."),
                                   QStringLiteral("url"));
  const QCommandLineOption chatLogin(QStringLiteral("chat-login"), QStringLiteral("The chat colleague's login."),
                                     QStringLiteral("login"));
  const QCommandLineOption chatPasswordFile(QStringLiteral("chat-password-file"),
                                            QStringLiteral("The chat colleague's password."), QStringLiteral("file"));
  const QCommandLineOption chatDevice(QStringLiteral("chat-device"),
                                      QStringLiteral("The chat colleague's MLS device id (and user id: device=user)."),
                                      QStringLiteral("id"));
  const QCommandLineOption chatDeviceState(QStringLiteral("chat-device-state"),
                                           QStringLiteral("File that keeps the chat device across runs."),
                                           QStringLiteral("file"));
  const QCommandLineOption callMeNumber(QStringLiteral("call-me-number"),
                                        QStringLiteral("Whom the call-back colleague calls when asked in a chat."),
                                        QStringLiteral("n"));
  parser.addOptions({wss, domain, certificate, passwordFile, standIn, chatLogin, chatPasswordFile, chatDevice,
                     chatDeviceState, callMeNumber});
  for (const auto& r : roles) parser.addOption(r.option);
  parser.process(app);

  QTextStream err(stderr);
  const auto readFile = [&](const QString& path, QByteArray& out) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    out = f.read(1 << 20);
    return true;
  };
  QByteArray cert, password;
  if (!parser.isSet(wss) || !parser.isSet(domain) || !readFile(parser.value(certificate), cert) ||
      !readFile(parser.value(passwordFile), password)) {
    err << "colleagues: --wss, --domain, a readable --certificate and --password-file are needed" << Qt::endl;
    return 2;
  }
  const QUrl url(parser.value(wss), QUrl::StrictMode);
  if (!url.isValid() || url.scheme() != u"wss") {
    err << "colleagues: --wss must be a wss:// URL" << Qt::endl;
    return 2;
  }

  const QUrl standInUrl(parser.value(standIn), QUrl::StrictMode);
  if (parser.isSet(standIn) && (!standInUrl.isValid() || standInUrl.scheme() != u"http" ||
                                (standInUrl.host() != u"127.0.0.1" && standInUrl.host() != u"localhost"))) {
    err << "colleagues: --stand-in must be an http URL on loopback" << Qt::endl;
    return 2;
  }
  Presence presence(parser.isSet(standIn) ? standInUrl : QUrl());
  std::vector<std::unique_ptr<Colleague>> lines;
  for (const auto& r : roles) {
    if (!parser.isSet(r.option)) continue;
    SipAccountConfig a;
    a.wsUri = url;
    a.trustedCertificate = cert;
    a.domain = parser.value(domain);
    const QStringList numberAndUser = parser.value(r.option).split(u'=');
    a.user = numberAndUser.value(0);
    a.authUser = a.user;
    a.password = tarn::types::SecretText(QString::fromUtf8(password.trimmed()));
    a.instanceId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    a.userAgentText = sipUserAgentText(QStringLiteral("demo-colleague"));
    lines.push_back(std::make_unique<Colleague>(r.role, a, numberAndUser.value(1), presence));
  }
  if (lines.empty()) {
    err << "colleagues: no line to register" << Qt::endl;
    return 2;
  }

  std::unique_ptr<ChatColleague> chat;
  if (parser.isSet(chatLogin)) {
    QByteArray chatPassword;
    if (!parser.isSet(standIn) || !readFile(parser.value(chatPasswordFile), chatPassword)) {
      err << "colleagues: --chat-login needs --stand-in and a readable --chat-password-file" << Qt::endl;
      return 2;
    }
    Colleague* caller = nullptr;
    for (auto& l : lines)
      if (l->role() == Role::callBack) caller = l.get();
    const QString target = parser.value(callMeNumber);
    std::unique_ptr<tarn::demo::E2eDevice> device;
    if (parser.isSet(chatDevice)) {
      const QStringList deviceAndUser = parser.value(chatDevice).split(u'=');
      if (deviceAndUser.size() != 2 || deviceAndUser[0].isEmpty() || deviceAndUser[1].isEmpty()) {
        err << "colleagues: --chat-device takes device=user" << Qt::endl;
        return 2;
      }
      device = std::make_unique<tarn::demo::E2eDevice>(standInUrl.toString(QUrl::RemoveUserInfo), deviceAndUser[1],
                                                       deviceAndUser[0], parser.value(chatDeviceState));
    }
    chat = std::make_unique<ChatColleague>(
        standInUrl, parser.value(chatLogin), QString::fromUtf8(chatPassword.trimmed()),
        [caller, target] {
          if (caller && !target.isEmpty()) caller->callLater(target);
        },
        std::move(device));
  }

  bool announced = false;
  for (auto& line : lines) {
    QObject::connect(&line->engine(), &WebRtcSipEngine::registrationChanged, &app, [&lines, &announced] {
      if (announced) return;
      for (const auto& l : lines)
        if (!l->registered()) return;
      announced = true;
      QStringList numbers;
      for (const auto& l : lines) numbers << l->number();
      QTextStream(stdout) << "colleagues: registered " << numbers.join(u' ') << Qt::endl;
    });
    tarn::platform::detach(line->start(), QStringLiteral("colleague start"));
  }

  // A TERM or INT unregisters every line before the program ends; the handler only writes a
  // byte that the event loop reads.
  static int wake[2] = {-1, -1};
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, wake) != 0) return 1;
  for (int sig : {SIGTERM, SIGINT}) std::signal(sig, [](int) { [[maybe_unused]] auto n = ::write(wake[0], "x", 1); });
  QSocketNotifier stopNotifier(wake[1], QSocketNotifier::Read);
  QObject::connect(&stopNotifier, &QSocketNotifier::activated, &app, [] { QCoreApplication::quit(); });
  const int status = app.exec();
  bool stopped = false;
  [](std::vector<std::unique_ptr<Colleague>>& all, bool& done) -> QCoro::Task<void> {
    for (auto& l : all) co_await l->stop();
    done = true;
  }(lines, stopped);
  QTimer guard;
  guard.setSingleShot(true);
  guard.start(3000);
  while (!stopped && guard.isActive()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
  return status;
}
