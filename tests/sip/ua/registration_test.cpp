// Registration against the loopback peer acting as registrar; every timer on the FakeClock.
#include "tests/sip/ua/ua_fixture.h"

#include "app/platform/crypto/crypto.h"
#include "app/sip/ua/push_params.h"

#include <QtCore/QRegularExpression>

using namespace tarn::sip;
using namespace tarn::sip::test;

namespace {

using Responder = std::function<SipMessage(const SipMessage& request, int index)>;

// Ties a peer that plays the registrar to the user agent of the base fixture. Each REGISTER goes
// to the responder with its index, starting at 0, so a test can answer the first request
// differently from later ones.
struct Registrar : UaFixture {
  explicit Registrar(Responder r) : responder(std::move(r)) {
    peer.handler = [this](const SipMessage& m) {
      if (m.method() != u"REGISTER") return;
      // The count goes up before the reply is sent and also for requests left unanswered, so
      // registers is the number received, not the number answered.
      SipMessage reply = responder(m, registers++);
      // Status 0 is the marker of noReply(): the request is counted but nothing goes back.
      if (reply.statusCode() != 0) peer.reply(reply);
    };
  }
  std::vector<SipMessage> sent() const { return peer.requests(QStringLiteral("REGISTER")); }
  // Lets outstanding events run first, so that the newest reported status is read; before any
  // report the result is a default status.
  RegStatus last() {
    settle();
    return statuses.isEmpty() ? RegStatus{} : statuses.last();
  }
  bool waitForRegisters(size_t n) { return waitForRequests(QStringLiteral("REGISTER"), n); }
  // The five seconds are real time and only bound the wait. Timers of the agent do not advance
  // during it, so a test that needs one must move the fake clock itself.
  bool waitForState(RegState s) {
    return waitUntil([&] { return ua.registration().status().state == s; }, std::chrono::seconds(5));
  }
  // Starts the exchange without waiting for it: many of them need the fake clock to move.
  void registerAndWait() {
    start();
    // The task is kept rather than awaited; waiting here would block tests whose exchange ends
    // only after the clock is advanced.
    registering.push_back(ua.registration().registerContact());
  }
  std::vector<QCoro::Task<void>> registering;
  Responder responder;
  int registers = 0;
};

// A 200 that echoes the request's Contact with the granted time added, as a registrar lists the
// binding it stored.
SipMessage ok(const SipMessage& r, int expires) {
  SipMessage m = answer(r, 200, QStringLiteral("OK"));
  m.addHeader(u"contact", *r.header(u"contact") + QStringLiteral(";expires=%1").arg(expires));
  return m;
}
SipMessage noReply() { return SipMessage::response(0, {}); }

// Status and header belong together: 401 goes with WWW-Authenticate, 407 with Proxy-Authenticate.
// The stale flag says that only the nonce was too old, not that the password was wrong.
SipMessage challenge(const SipMessage& r, const char* nonce, bool stale = false, int status = 401) {
  SipMessage m = answer(
      r, status, status == 401 ? QStringLiteral("Unauthorized") : QStringLiteral("Proxy Authentication Required"));
  m.addHeader(status == 401 ? u"www-authenticate" : u"proxy-authenticate",
              QStringLiteral("Digest realm=\"example.test\", nonce=\"%1\", qop=\"auth\", algorithm=MD5%2")
                  .arg(QLatin1String(nonce), stale ? QStringLiteral(", stale=true") : QString()));
  return m;
}

QString md5(const QString& s) { return tarn::platform::toHex(tarn::platform::md5(s.toUtf8())); }
QString authParam(const QString& header, const char* name) {
  // headerParam() splits at semicolons while digest parameters are separated by a comma and a
  // space, so the separators are swapped first. This holds only as long as no value contains that
  // pair itself.
  return headerParam(QString(header).replace(QStringLiteral(", "), QStringLiteral(";")), QString::fromLatin1(name))
      .value_or(QString());
}

TEST(Registration, RegistersWithDigestRefreshesAndUnregisters) {
  Registrar f([](const SipMessage& r, int i) {
    if (i == 0) return challenge(r, "n1");
    SipMessage m = answer(r, 200, QStringLiteral("OK"));
    // Other devices' bindings come first; ours is found by its host.
    m.addHeader(u"contact", QStringLiteral("<sip:other@192.0.2.9;transport=ws>;expires=100, ") + *r.header(u"contact") +
                                QStringLiteral(";expires=300"));
    return m;
  });
  f.registerAndWait();
  ASSERT_TRUE(f.waitForState(RegState::registered));
  // The granted time is 300, from our own binding, and not the 100 of the other device listed
  // before it.
  EXPECT_EQ(f.last(), (RegStatus{RegState::registered, std::nullopt, 200, 300}));
  ASSERT_EQ(f.statuses.first().state, RegState::registering);

  const auto sent = f.sent();
  // The first request goes out without credentials and the second answers the challenge.
  ASSERT_EQ(sent.size(), 2u);
  const SipMessage& first = sent[0];
  EXPECT_EQ(first.requestUri(), "sip:example.test");
  // The whole list is compared, so a missing header, a new one or a changed order all fail here.
  EXPECT_EQ(first.headerNames(), (QStringList{"via", "max-forwards", "from", "to", "call-id", "cseq", "contact",
                                              "expires", "allow", "supported", "user-agent", "content-length"}));
  EXPECT_TRUE(first.header(u"from")->startsWith("<sip:alice@example.test>;tag="));
  EXPECT_EQ(first.header(u"to"), "<sip:alice@example.test>");
  EXPECT_EQ(first.header(u"cseq"), "1 REGISTER");
  EXPECT_EQ(first.header(u"expires"), "600");
  EXPECT_EQ(first.headerValues(u"supported"), (QStringList{"path", "outbound", "gruu"}));
  EXPECT_EQ(first.header(u"user-agent"), "RadaRor velk-desktop/1.0");
  // User and host of the Contact are random hex digits, so only their form can be checked. The
  // host ends in .invalid because a browser-style WebSocket client has no address of its own that
  // others could reach.
  EXPECT_TRUE(
      QRegularExpression(QStringLiteral("^<sip:[0-9a-f]{8}@[0-9a-f]{10}\\.invalid;transport=ws>;\\+sip\\.ice;reg-id=1;"
                                        "\\+sip\\.instance=\"<urn:uuid:8f0e6a32-6d2b-4c6e-9e0e-0123456789ab>\"$"))
          .match(*first.header(u"contact"))
          .hasMatch())
      << first.header(u"contact")->toStdString();
  EXPECT_FALSE(first.hasHeader(u"authorization"));

  const SipMessage& second = sent[1];
  EXPECT_EQ(second.header(u"cseq"), "2 REGISTER");
  // Repeating a request with credentials keeps the Call-ID and raises CSeq by one, but it is a new
  // transaction and therefore needs a new Via branch.
  EXPECT_EQ(second.header(u"call-id"), first.header(u"call-id"));
  EXPECT_NE(topViaBranch(second), topViaBranch(first));
  const QString auth = *second.header(u"authorization");
  EXPECT_EQ(authParam(auth, "uri"), "sip:example.test");
  EXPECT_EQ(authParam(auth, "nc"), "00000001");
  // The response is worked out again here by the digest rule for qop=auth: MD5 over HA1, nonce,
  // nonce count, cnonce, qop and HA2, joined by colons. The cnonce is chosen by the client, so it
  // is taken from the header under test.
  const QString ha1 = md5(QStringLiteral("alice:example.test:secret-pw"));
  const QString ha2 = md5(QStringLiteral("REGISTER:sip:example.test"));
  EXPECT_EQ(authParam(auth, "response"),
            md5(ha1 + QStringLiteral(":n1:00000001:") + authParam(auth, "cnonce") + QStringLiteral(":auth:") + ha2));

  // Refresh at 60 % of 300 s.
  f.clock.advance(179s);
  f.settle();
  EXPECT_EQ(f.sent().size(), 2u);
  f.clock.advance(1s);
  ASSERT_TRUE(f.waitForRegisters(3));
  // The state alone could still be that of the earlier registration, so the count of requests is
  // checked with it.
  ASSERT_TRUE(
      waitUntil([&] { return f.ua.registration().status().state == RegState::registered && f.registers == 3; }));
  EXPECT_EQ(f.sent()[2].header(u"cseq"), "3 REGISTER");

  runTask(f.ua.registration().unregister());
  const SipMessage un = f.sent().back();
  // Expires 0 removes the binding. It works only if the request names the same binding, hence the
  // comparison of Call-ID, From with its tag, Contact and To with the first REGISTER.
  EXPECT_EQ(un.header(u"expires"), "0");
  EXPECT_EQ(un.header(u"cseq"), "4 REGISTER");
  for (const char16_t* h : {u"call-id", u"from", u"contact", u"to"}) EXPECT_EQ(un.header(h), first.header(h));
  EXPECT_EQ(f.last(), (RegStatus{RegState::unregistered, std::nullopt, 200}));
}

TEST(Registration, ShortGrantRefreshesAfterFiveSecondsNotThree) {
  // 60 % of 5 s would be 3 s; the lower limit of 5 s applies instead.
  Registrar f([](const SipMessage& r, int) { return ok(r, 5); });
  f.registerAndWait();
  ASSERT_TRUE(f.waitForState(RegState::registered));
  f.clock.advance(4999ms);
  f.settle();
  EXPECT_EQ(f.sent().size(), 1u);
  f.clock.advance(1ms);
  ASSERT_TRUE(f.waitForRegisters(2));
}

// The granted time comes from the registrar: it is cut to 0 .. 7 days before it sets the refresh
// timer, which runs at 60 % of it and never before 5 s.
TEST(Registration, GrantFromTheServerIsClampedBeforeTheTimer) {
  struct Case {
    const char* contactExpires;  // nullptr: none on our binding
    const char* expiresHeader;   // nullptr: none
    qint64 granted;
    std::chrono::milliseconds refresh;
  };
  // Seven days are 604800 s, and 60 % of that is 362880 s. The value 9223372036854775807 still
  // fits 64 bits and is cut to seven days; the 23-digit one does not fit, counts as absent and
  // leaves the requested 600 s. A grant of -30 becomes 0, and the refresh then runs at the 5 s
  // minimum.
  for (const Case& c :
       {Case{"4294967296000", nullptr, 7 * 86400, 362880s}, Case{"9223372036854775807", nullptr, 7 * 86400, 362880s},
        Case{"-30", nullptr, 0, 5s}, Case{nullptr, "1209600", 7 * 86400, 362880s},
        Case{nullptr, "99999999999999999999999", 600, 360s}, Case{nullptr, nullptr, 600, 360s}}) {
    const std::string label =
        std::string(c.contactExpires ? c.contactExpires : "-") + " / " + (c.expiresHeader ? c.expiresHeader : "-");
    Registrar f([&](const SipMessage& r, int) {
      SipMessage m = answer(r, 200, QStringLiteral("OK"));
      m.addHeader(u"contact",
                  *r.header(u"contact") +
                      (c.contactExpires ? QStringLiteral(";expires=") + QLatin1String(c.contactExpires) : QString()));
      if (c.expiresHeader) m.addHeader(u"expires", QString::fromLatin1(c.expiresHeader));
      return m;
    });
    f.registerAndWait();
    ASSERT_TRUE(f.waitForState(RegState::registered)) << label;
    EXPECT_EQ(f.ua.registration().status().expires, c.granted) << label;
    // Stops one millisecond early to show that no refresh is sent before its time; the last
    // millisecond must trigger it.
    f.clock.advance(c.refresh - 1ms);
    f.settle();
    EXPECT_EQ(f.sent().size(), 1u) << label;
    f.clock.advance(1ms);
    EXPECT_TRUE(f.waitForRegisters(2)) << label;
  }
}

TEST(Registration, FlowTimerShortensThePing) {
  // The header can only shorten the interval: 15 s is taken over, 30 s leaves the default of 25 s,
  // and 0 is ignored.
  for (const auto& [flow, ping] : {std::pair{15, 15s}, std::pair{30, 25s}, std::pair{0, 25s}}) {
    // The loop variable is a structured binding, so it is copied into a named capture; before
    // C++20 a lambda could not capture it directly.
    Registrar f([flow = flow](const SipMessage& r, int) {
      SipMessage m = ok(r, 600);
      m.addHeader(u"flow-timer", QString::number(flow));
      return m;
    });
    f.registerAndWait();
    ASSERT_TRUE(f.waitForState(RegState::registered));
    EXPECT_EQ(f.ua.transport().connection()->pingInterval(), ping) << flow;
  }
}

TEST(Registration, IntervalTooBriefIsFollowedOnce) {
  Registrar f([](const SipMessage& r, int i) {
    if (i == 0) {
      SipMessage m = answer(r, 423, QStringLiteral("Interval Too Brief"));
      m.addHeader(u"min-expires", QStringLiteral("1800"));
      return m;
    }
    // Grants what was asked for, so the raised value shows up in the refresh time as well.
    return ok(r, r.header(u"expires")->toInt());
  });
  f.registerAndWait();
  ASSERT_TRUE(f.waitForState(RegState::registered));
  ASSERT_EQ(f.sent().size(), 2u);
  EXPECT_EQ(f.sent()[1].header(u"expires"), "1800");
  // The larger interval is written to the configuration, so later refreshes ask for it from the
  // start and do not run into the 423 again.
  EXPECT_EQ(f.ua.config().expires, 1800);
  // 60 % of 1800 s is 1080 s.
  f.clock.advance(1080s);
  ASSERT_TRUE(f.waitForRegisters(3));
  EXPECT_EQ(f.sent()[2].header(u"expires"), "1800");
}

TEST(Registration, MinExpiresAboveADayIsNotFollowed) {
  Registrar f([](const SipMessage& r, int i) {
    if (i > 0) return noReply();
    SipMessage m = answer(r, 423, QStringLiteral("Interval Too Brief"));
    // One day is 86400 s, so 90000 is over the limit. The 423 is then handled as an ordinary
    // server failure with a retry after 5 s, and no second request follows at once.
    m.addHeader(u"min-expires", QStringLiteral("90000"));
    return m;
  });
  f.registerAndWait();
  ASSERT_TRUE(f.waitForState(RegState::failed));
  EXPECT_EQ(f.last().failure, RegFailure::server);
  EXPECT_EQ(f.last().code, 423);
  EXPECT_EQ(f.last().retryAt, f.clock.now().addMSecs(5000));
  EXPECT_EQ(f.sent().size(), 1u);
}

struct FailureCase {
  const char* name;
  int status;
  const char* retryAfter;  // nullptr: none
  RegFailure failure;
  std::optional<std::chrono::milliseconds> retry;  // none: blocked
};

class RegistrationFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(RegistrationFailure, MapsToStatusAndRetry) {
  const FailureCase c = GetParam();
  Registrar f([&](const SipMessage& r, int i) {
    // The second request succeeds, so a retry at the right moment is visible as a change to
    // registered.
    if (i > 0) return ok(r, 600);
    SipMessage m = answer(r, c.status, QStringLiteral("Failure"));
    if (c.retryAfter) m.addHeader(u"retry-after", QString::fromLatin1(c.retryAfter));
    return m;
  });
  f.registerAndWait();
  ASSERT_TRUE(f.waitForState(RegState::failed));
  const RegStatus s = f.last();
  EXPECT_EQ(s.failure, c.failure);
  EXPECT_EQ(s.code, c.status);
  if (c.retry) {
    // retryAt is a point in time, counted from the clock when the failure was reported; the clock
    // has not moved since the answer.
    EXPECT_EQ(s.retryAt, f.clock.now().addMSecs(c.retry->count()));
    f.clock.advance(*c.retry - 1ms);
    f.settle();
    EXPECT_EQ(f.sent().size(), 1u);
    f.clock.advance(1ms);
    ASSERT_TRUE(f.waitForState(RegState::registered));
  } else {
    EXPECT_FALSE(s.retryAt);
    // Blocked: a reconnection does not register again.
    f.peer.dropAll();
    ASSERT_TRUE(waitUntil([&] { return f.ua.transport().state() == TransportState::disconnected; }));
    // Brings the transport back after its first back-off wait. A registration that is not blocked
    // would send a REGISTER at this point.
    f.clock.advance(500ms);
    ASSERT_TRUE(waitUntil([&] { return f.ua.transport().state() == TransportState::connected; }));
    f.settle();
    EXPECT_EQ(f.sent().size(), 1u);
    EXPECT_EQ(f.ua.registration().status().state, RegState::failed);
    f.registering.push_back(f.ua.registration().registerContact());  // only a new register tries again
    ASSERT_TRUE(f.waitForState(RegState::registered));
  }
}

// Retry-After is read up to a comment or parameter, so "120 (maintenance)" gives 120 s and
// "30;duration=60" gives 30 s. More than an hour is cut to 3600 s. Zero, a negative number, a word
// or a number beyond 64 bits gives the ordinary 5 s. Only 403 and 404 have no retry time.
INSTANTIATE_TEST_SUITE_P(
    Statuses, RegistrationFailure,
    ::testing::Values(FailureCase{"forbidden", 403, nullptr, RegFailure::forbidden, std::nullopt},
                      FailureCase{"notFound", 404, nullptr, RegFailure::notFound, std::nullopt},
                      FailureCase{"timeout", 408, nullptr, RegFailure::timeout, 5000ms},
                      FailureCase{"server500", 500, nullptr, RegFailure::server, 5000ms},
                      FailureCase{"global600", 600, nullptr, RegFailure::server, 5000ms},
                      FailureCase{"retryAfterComment", 503, "120 (maintenance)", RegFailure::server, 120000ms},
                      FailureCase{"retryAfterParams", 503, "30;duration=60", RegFailure::server, 30000ms},
                      FailureCase{"retryAfterLimit", 503, "3600", RegFailure::server, 3600000ms},
                      FailureCase{"retryAfterCapped", 503, "7200", RegFailure::server, 3600000ms},
                      FailureCase{"retryAfterBeyond64Bits", 503, "9223372036854775808", RegFailure::server, 5000ms},
                      FailureCase{"retryAfterNegative", 503, "-5", RegFailure::server, 5000ms},
                      FailureCase{"retryAfterZero", 503, "0", RegFailure::server, 5000ms},
                      FailureCase{"retryAfterHuge", 503, "949302838503028349304023988", RegFailure::server, 5000ms},
                      FailureCase{"retryAfterJunk", 503, "soon", RegFailure::server, 5000ms}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Registration, BackoffGrowsBetweenRetries) {
  Registrar f([](const SipMessage& r, int) { return answer(r, 500, QStringLiteral("Server Internal Error")); });
  f.registerAndWait();
  QList<qint64> delays;
  for (int i = 1; i <= 3; ++i) {
    // The failed state may still be the one from the round before, so the request count has to
    // match as well before the delay is read.
    ASSERT_TRUE(waitUntil([&] { return f.registers == i && f.ua.registration().status().state == RegState::failed; }));
    delays.append(f.clock.now().msecsTo(*f.ua.registration().status().retryAt));
    f.clock.advance(std::chrono::milliseconds(delays.last()));
  }
  EXPECT_EQ(delays, (QList<qint64>{5000, 10000, 20000}));
}

TEST(Registration, WrongCredentialsEndInAuthRejected) {
  struct Case {
    bool stale;
    int status;
    size_t registers;
  };
  // Without stale, a second challenge after credentials were sent ends the exchange, which makes
  // two requests. With stale the new nonce is tried again, but not without end: one request
  // without credentials and three with them.
  for (const Case c : {Case{false, 401, 2}, Case{true, 401, 4}, Case{false, 407, 2}}) {
    Registrar f([c](const SipMessage& r, int i) {
      // The nonce differs each time (n0, n1 and so on). The first challenge is not marked stale,
      // because no credentials have been sent by then.
      return challenge(r, QByteArray("n").append(QByteArray::number(i)).constData(), c.stale && i > 0, c.status);
    });
    f.registerAndWait();
    ASSERT_TRUE(f.waitForState(RegState::failed));
    EXPECT_EQ(f.last().failure, RegFailure::authRejected);
    EXPECT_EQ(f.last().code, c.status);
    EXPECT_EQ(f.sent().size(), c.registers) << c.stale << c.status;
    EXPECT_EQ(f.sent().back().hasHeader(c.status == 401 ? u"authorization" : u"proxy-authorization"), true);
    // No retry time: the same password would be refused again.
    EXPECT_FALSE(f.ua.registration().status().retryAt);
  }
}

TEST(Registration, NoAnswerIsATimeoutWithRetry) {
  Registrar f([](const SipMessage&, int) { return noReply(); });
  f.registerAndWait();
  // 32 s is the SIP limit for a request without an answer, 64 times the 500 ms base timer. The
  // failure is reported as 408 although no such response was received.
  f.clock.advance(32s);
  ASSERT_TRUE(f.waitForState(RegState::failed));
  EXPECT_EQ(f.last().failure, RegFailure::timeout);
  EXPECT_EQ(f.last().code, 408);
  EXPECT_TRUE(f.last().retryAt);
}

TEST(Registration, LostFlowRegistersAgainAfterReconnection) {
  Registrar f([](const SipMessage& r, int) { return ok(r, 600); });
  f.registerAndWait();
  ASSERT_TRUE(f.waitForState(RegState::registered));
  f.peer.dropAll();
  // The state leaves registered as soon as the connection is lost, before the transport has a new
  // one.
  ASSERT_TRUE(f.waitForState(RegState::registering));
  f.clock.advance(500ms);
  ASSERT_TRUE(f.waitForRegisters(2));
  ASSERT_TRUE(f.waitForState(RegState::registered));
}

TEST(Registration, UnregisterWhileDisconnectedSendsNothing) {
  Registrar f([](const SipMessage& r, int) { return ok(r, 600); });
  // The agent was never started here, so the state changes locally and no request is written.
  runTask(f.ua.registration().unregister());
  EXPECT_EQ(f.last(), RegStatus{RegState::unregistered});
  EXPECT_TRUE(f.sent().empty());
}

TEST(Registration, StopWaitsAtMostThreeSecondsForTheUnregister) {
  Registrar f([](const SipMessage& r, int i) { return i == 0 ? ok(r, 600) : noReply(); });
  f.registerAndWait();
  ASSERT_TRUE(f.waitForState(RegState::registered));
  bool stopped = false;
  // The agent and the flag are passed as parameters, not captured: the lambda object is gone after
  // this statement, while the coroutine goes on and keeps its parameters.
  auto stopping = [](SipUserAgent& ua, bool& done) -> QCoro::Task<void> {
    co_await ua.stop();
    done = true;
  }(f.ua, stopped);
  ASSERT_TRUE(f.waitForRegisters(2));
  EXPECT_EQ(f.sent()[1].header(u"expires"), "0");
  // The unregister request gets no answer. stop() must still be waiting after 2999 ms and must
  // give up one millisecond later.
  f.clock.advance(2999ms);
  f.settle();
  EXPECT_FALSE(stopped);
  f.clock.advance(1ms);
  ASSERT_TRUE(waitUntil([&] { return stopped; }));
  EXPECT_EQ(f.ua.transport().state(), TransportState::disconnected);
}

TEST(Registration, PushParametersInTheContact) {
  Registrar f([](const SipMessage& r, int) { return ok(r, 600); });
  EXPECT_TRUE(desktopPushContactParams(std::nullopt).isEmpty());
  const auto params = desktopPushContactParams(
      DesktopPushToken{QStringLiteral("0a1b2c3d"), QStringLiteral("com.quorvane.velk.voip"), true});
  // The return value says whether anything changed; setting the same parameters again gives false.
  EXPECT_TRUE(f.ua.registration().setContactParams(params));
  EXPECT_FALSE(f.ua.registration().setContactParams(params));
  f.registerAndWait();
  ASSERT_TRUE(f.waitForRegisters(1));
  // The push parameters belong to the address inside the angle brackets, after transport; +sip.ice
  // follows outside them as a parameter of the header.
  EXPECT_TRUE(f.sent()[0]
                  .header(u"contact")
                  ->contains(QStringLiteral(";transport=ws;pn-provider=apns;pn-param=com.quorvane.velk.voip;pn-prid="
                                            "0a1b2c3d;velk-apns-env=sandbox>;+sip.ice")));
  EXPECT_EQ(desktopPushContactParams(DesktopPushToken{QStringLiteral("ab"), QStringLiteral("t"), false}).last().second,
            "production");
}

TEST(Registration, ProvisioningValuesCannotChangeTheHeaders) {
  Registrar f([](const SipMessage& r, int) { return ok(r, 600); });
  // These values hold characters that would close the address, start a new parameter or add a
  // second Contact if they were written as they are.
  f.ua.registration().setContactParams({{QStringLiteral("pn-param"), QStringLiteral("t>;evil=1, <sip:x@y>")},
                                        {QStringLiteral("pn-prid"), QStringLiteral("ab\"c d")}});
  f.registerAndWait();
  ASSERT_TRUE(f.waitForRegisters(1));
  const SipMessage r = f.sent()[0];
  EXPECT_EQ(r.headerValues(u"contact").size(), 1);
  const QString contact = *r.header(u"contact");
  // Brackets, quotes, spaces, the semicolon, the comma, the equals sign and the at sign are
  // percent-encoded; the colon is allowed in a parameter value and stays.
  EXPECT_TRUE(contact.contains(QStringLiteral("pn-param=t%3E%3Bevil%3D1%2C%20%3Csip:x%40y%3E;pn-prid=ab%22c%20d>")))
      << contact.toStdString();
  EXPECT_EQ(splitHeaderList(contact).size(), 1);
}

TEST(Registration, AddressOfRecordIsEscaped) {
  SipUaConfig c = testConfig(QUrl(QStringLiteral("ws://127.0.0.1:1/")));
  c.user = QStringLiteral("bob>;x=\"1\"");
  c.domain = QStringLiteral("example.test>");
  // In the user part the semicolon and the equals sign are legal and stay, unlike in the parameter
  // values of the test before. Quotes and the closing bracket are encoded, in the domain too.
  EXPECT_EQ(c.addressOfRecord(), "sip:bob%3E;x=%221%22@example.test%3E");
}

}  // namespace

namespace {
TEST(Registration, GrantedExpiresReadsOurBindingOnly) {
  tarn::platform::FakeClock clock;
  // The agent is never started, so nothing connects to this address; only the reading of a
  // ready-made response is tested.
  SipUserAgent ua(testConfig(QUrl(QStringLiteral("ws://127.0.0.1:1/"))), clock, clock);
  const QString host = ua.contactHost();
  // An empty argument leaves its header out, so each source of the granted time can be tested
  // alone.
  auto withContact = [&](const QString& contact, const QString& expires = {}) {
    SipMessage m = SipMessage::response(200, QStringLiteral("OK"));
    if (!contact.isEmpty()) m.addHeader(u"contact", contact);
    if (!expires.isEmpty()) m.addHeader(u"expires", expires);
    return m;
  };
  // A registrar echoes +sip.instance="<urn:uuid:...>" after the expires parameter.
  EXPECT_EQ(ua.registration().grantedExpires(withContact(
                QStringLiteral("<sip:u@%1;transport=ws>;expires=600;received=\"sip:127.0.0.1:5;transport=ws\";"
                               "+sip.instance=\"<urn:uuid:x>\";reg-id=1")
                    .arg(host))),
            600);
  EXPECT_EQ(ua.registration().grantedExpires(
                withContact(QStringLiteral("<sip:o@other.invalid>;expires=100, <sip:u@%1>;expires=300").arg(host))),
            300);
  // Our host is not among the bindings, so the Expires header decides: 120, and not the 100 of the
  // other device.
  EXPECT_EQ(ua.registration().grantedExpires(
                withContact(QStringLiteral("<sip:o@other.invalid>;expires=100"), QStringLiteral("120"))),
            120);
  EXPECT_FALSE(ua.registration().grantedExpires(withContact({})));
  // Bindings without brackets, a quoted comma, and ours in a second Contact value.
  EXPECT_EQ(ua.registration().grantedExpires(
                withContact(QStringLiteral("sip:o@other.invalid;expires=100, sip:u@%1;expires=300").arg(host))),
            300);
  // The comma inside the quoted display name does not separate two bindings.
  EXPECT_EQ(
      ua.registration().grantedExpires(withContact(QStringLiteral("\"Desk, 2\" <sip:u@%1>;expires=250").arg(host))),
      250);
  // Each Contact header is searched, not only the first.
  SipMessage two = withContact(QStringLiteral("<sip:o@other.invalid>;expires=100"));
  two.addHeader(u"contact", QStringLiteral("<sip:u@%1>;expires=45").arg(host));
  EXPECT_EQ(ua.registration().grantedExpires(two), 45);
}
}  // namespace
