#include "app/sip/auth/digest.h"

#include "app/platform/crypto/crypto.h"
#include "app/sip/message/sip_message.h"
#include "tests/sip/sip_test_print.h"
#include "tests/support/qt_test_support.h"

#include <QtCore/QFile>
#include <QtCore/QRegularExpression>

#include <gtest/gtest.h>

using namespace tarn::sip;

namespace {

// The RFC 7616 worked examples, read from tests/data at test time.
struct Rfc7616 {
  QString text;
  QString section(const QString& startMarker, const QString& endMarker) const {
    const qsizetype a = text.indexOf(startMarker);
    const qsizetype b = endMarker.isEmpty() ? text.size() : text.indexOf(endMarker, a + 1);
    return a < 0 ? QString() : text.mid(a, b - a);
  }
  static QString field(const QString& in, const QString& pattern) {
    const auto m = QRegularExpression(pattern).match(in);
    return m.hasMatch() ? m.captured(1) : QString();
  }
};

Rfc7616 loadExamples() {
  QFile f(tarn::test::testDataPath(QStringLiteral("http-digest/digest-examples.txt")));
  EXPECT_TRUE(f.open(QIODevice::ReadOnly));
  return Rfc7616{QString::fromUtf8(f.readAll())};
}

QString param(const QString& header, const char* name) {
  return headerParam(QString(header).replace(QStringLiteral(", "), QStringLiteral(";")), QString::fromLatin1(name))
      .value_or(QStringLiteral("<none>"));
}

TEST(Digest, Rfc7616Sha256AndMd5) {
  const Rfc7616 ex = loadExamples();
  const QString s391 = ex.section(QStringLiteral("=== 3.9.1"), QStringLiteral("=== 3.9.2"));
  ASSERT_FALSE(s391.isEmpty());
  const QString realm = Rfc7616::field(s391, QStringLiteral("realm=\"([^\"]+)\""));
  const QString nonce = Rfc7616::field(s391, QStringLiteral("nonce=\"([^\"]+)\""));
  const QString opaque = Rfc7616::field(s391, QStringLiteral("opaque=\"([^\"]+)\""));
  const QString cnonce = Rfc7616::field(s391, QStringLiteral("cnonce=\"([^\"]+)\""));
  const QString sha = s391.mid(s391.indexOf(QStringLiteral("SHA-256:\n")));
  const QString md5 = s391.mid(s391.indexOf(QStringLiteral("MD5:\n")));
  const QString shaResponse = Rfc7616::field(sha, QStringLiteral("response = ([0-9a-f]+)"));
  const QString md5Response = Rfc7616::field(md5, QStringLiteral("response = ([0-9a-f]+)"));
  ASSERT_EQ(shaResponse.size(), 64);
  ASSERT_EQ(md5Response.size(), 32);

  // The server's two challenges in its order: SHA-256 first, then MD5.
  const QString tail =
      QStringLiteral("realm=\"%1\", qop=\"auth, auth-int\", nonce=\"%2\", opaque=\"%3\"").arg(realm, nonce, opaque);
  const QString shaChallenge = QStringLiteral("Digest algorithm=SHA-256, ") + tail;
  const QString md5Challenge = QStringLiteral("Digest algorithm=MD5, ") + tail;

  for (const auto& [values, expected, alg] :
       {std::tuple{QStringList{shaChallenge, md5Challenge}, shaResponse, QStringLiteral("SHA-256")},
        std::tuple{QStringList{md5Challenge}, md5Response, QStringLiteral("MD5")}}) {
    DigestClient client(QStringLiteral("Mufasa"), QStringLiteral("Circle of Life"), [&] { return cnonce; });
    const auto picked = pickDigestChallenge(values);
    ASSERT_TRUE(picked);
    const QString h = client.authorize(*picked, QStringLiteral("GET"), QStringLiteral("/dir/index.html"));
    EXPECT_EQ(h, QStringLiteral("Digest username=\"Mufasa\", realm=\"%1\", nonce=\"%2\", uri=\"/dir/index.html\", "
                                "response=\"%3\", algorithm=%4, qop=auth, nc=00000001, cnonce=\"%5\", opaque=\"%6\"")
                     .arg(realm, nonce, expected, alg, cnonce, opaque));
  }
}

TEST(Digest, Rfc7616Sha512_256) {
  const Rfc7616 ex = loadExamples();
  const QString s392 = ex.section(QStringLiteral("=== 3.9.2"), QStringLiteral("Values as printed"));
  const QString expected = Rfc7616::field(s392, QStringLiteral("\\n  response = ([0-9a-f]+)"));
  ASSERT_EQ(expected.size(), 64);
  DigestClient client(QString::fromUtf8("J\xC3\xA4s\xC3\xB8n Doe"), QStringLiteral("Secret, or not?"),
                      [&] { return Rfc7616::field(s392, QStringLiteral("cnonce=\"([^\"]+)\"")); });
  const auto c = DigestChallenge::parse(
      QStringLiteral("Digest realm=\"%1\", qop=\"auth\", algorithm=SHA-512-256, nonce=\"%2\", opaque=\"%3\"")
          .arg(Rfc7616::field(s392, QStringLiteral("realm=\"([^\"]+)\"")),
               Rfc7616::field(s392, QStringLiteral("nonce=\"([^\"]+)\"")),
               Rfc7616::field(s392, QStringLiteral("opaque=\"([^\"]+)\""))));
  ASSERT_TRUE(c);
  EXPECT_EQ(param(client.authorize(*c, QStringLiteral("GET"), QStringLiteral("/doe.json")), "response"), expected);
}

TEST(Digest, Rfc2617LegacyMd5) {
  DigestClient client(QStringLiteral("Mufasa"), QStringLiteral("Circle Of Life"),
                      [] { return QStringLiteral("0a4f113b"); });
  const auto c = DigestChallenge::parse(QStringLiteral(
      "Digest realm=\"testrealm@host.com\", qop=\"auth,auth-int\", nonce=\"dcd98b7102dd2f0e8b11d0f600bfb0c093\", "
      "opaque=\"5ccc069c403ebaf9f0171e9517f40e41\""));
  ASSERT_TRUE(c);
  const QString h = client.authorize(*c, QStringLiteral("GET"), QStringLiteral("/dir/index.html"));
  EXPECT_EQ(param(h, "response"), "6629fae49393a05397450978507c4ef1");
  EXPECT_EQ(param(h, "algorithm"), "MD5");  // always present
}

TEST(Digest, ParseChallenge) {
  EXPECT_FALSE(DigestChallenge::parse(QStringLiteral("Basic realm=\"x\"")));
  const auto c = DigestChallenge::parse(
      QStringLiteral("  dIgEsT Realm = \"a, b\", nonce=\"n\\\"q\", qop=auth, stale=TRUE, nonce2=bare,opaque=\"\""));
  ASSERT_TRUE(c);
  EXPECT_EQ(c->value(QStringLiteral("realm")), "a, b");
  EXPECT_EQ(c->value(QStringLiteral("nonce")), "n\\\"q");  // escapes kept as written
  EXPECT_EQ(c->value(QStringLiteral("qop")), "auth");
  EXPECT_EQ(c->value(QStringLiteral("nonce2")), "bare");
  EXPECT_EQ(c->value(QStringLiteral("opaque")), "");
  EXPECT_TRUE(c->stale());
  EXPECT_EQ(c->algorithm(), "MD5");
  const auto dup = DigestChallenge::parse(QStringLiteral("Digest nonce=\"a\", nonce=\"b\""));
  EXPECT_EQ(dup->value(QStringLiteral("nonce")), "b");
}

TEST(Digest, PickTheStrongest) {
  const auto md5a = QStringLiteral("Digest realm=\"r\", nonce=\"a\", algorithm=MD5");
  const auto md5b = QStringLiteral("Digest realm=\"r\", nonce=\"b\"");
  const auto sha = QStringLiteral("Digest realm=\"r\", nonce=\"s\", algorithm=SHA-256");
  EXPECT_EQ(pickDigestChallenge({md5a, sha})->value(QStringLiteral("nonce")), "s");
  EXPECT_EQ(pickDigestChallenge({md5a, md5b})->value(QStringLiteral("nonce")), "a");
  EXPECT_EQ(pickDigestChallenge({QStringLiteral("Basic realm=\"r\""), md5b})->value(QStringLiteral("nonce")), "b");
  EXPECT_EQ(pickDigestChallenge({md5a, QStringLiteral("Digest nonce=\"x\", algorithm=SHA-512-256")})
                ->value(QStringLiteral("nonce")),
            "x");
  EXPECT_FALSE(pickDigestChallenge({QStringLiteral("Digest nonce=\"x\", algorithm=SHA-1")}));
  EXPECT_FALSE(pickDigestChallenge({}));
  // Case, "-sess" and "_" do not change the rank.
  for (const char* alg : {"sha-256", "SHA_256", "SHA-256-sess", "SHA-256-SeSs", "sha256", "Md5-Sess"})
    EXPECT_TRUE(digestAlgorithmRank(QString::fromLatin1(alg))) << alg;
  EXPECT_EQ(digestAlgorithmRank(QStringLiteral("SHA_256")), 1);
}

QString hex(const QByteArray& b) { return tarn::platform::toHex(b); }
QString sha256Hex(const QString& s) { return hex(tarn::platform::sha256(s.toUtf8())); }
QString md5Hex(const QString& s) { return hex(tarn::platform::md5(s.toUtf8())); }

TEST(Digest, SessAlgorithmIsEchoedAsReceived) {
  DigestClient client(QStringLiteral("u"), QStringLiteral("p"), [] { return QStringLiteral("c"); });
  const auto ch =
      pickDigestChallenge({QStringLiteral("Digest realm=\"r\", nonce=\"n\", qop=\"auth\", algorithm=SHA-256-sess")});
  ASSERT_TRUE(ch);
  const QString h = client.authorize(*ch, QStringLiteral("REGISTER"), QStringLiteral("sip:x"));
  EXPECT_EQ(param(h, "algorithm"), "SHA-256-sess");
  const QString ha1 = sha256Hex(sha256Hex(QStringLiteral("u:r:p")) + QStringLiteral(":n:c"));
  const QString expected =
      sha256Hex(ha1 + QStringLiteral(":n:00000001:c:auth:") + sha256Hex(QStringLiteral("REGISTER:sip:x")));
  EXPECT_EQ(param(h, "response"), expected);
}

TEST(Digest, NoQopUsesTheOldForm) {
  DigestClient client(QStringLiteral("u"), QStringLiteral("p"));
  const QString h = client.authorize(*DigestChallenge::parse(QStringLiteral("Digest realm=\"r\", nonce=\"n\"")),
                                     QStringLiteral("REGISTER"), QStringLiteral("sip:x"));
  EXPECT_EQ(h, QStringLiteral(
                   "Digest username=\"u\", realm=\"r\", nonce=\"n\", uri=\"sip:x\", response=\"%1\", algorithm=MD5")
                   .arg(md5Hex(md5Hex(QStringLiteral("u:r:p")) + QStringLiteral(":n:") +
                               md5Hex(QStringLiteral("REGISTER:sip:x")))));
}

TEST(Digest, QopChoiceIsCaseInsensitive) {
  struct Case {
    const char* qop;
    const char* chosen;
  };
  for (const Case& c : {Case{"auth-int,auth", "auth"}, Case{"auth-int", "auth-int"}, Case{"AUTH", "auth"},
                        Case{"Auth-Int", "auth-int"}, Case{"other", "<none>"}}) {
    DigestClient client(QStringLiteral("u"), QStringLiteral("p"));
    const auto ch =
        DigestChallenge::parse(QStringLiteral("Digest realm=\"r\", nonce=\"n\", qop=\"%1\"").arg(QLatin1String(c.qop)));
    EXPECT_EQ(param(client.authorize(*ch, QStringLiteral("INVITE"), QStringLiteral("sip:b@x")), "qop"), c.chosen)
        << c.qop;
  }
}

TEST(Digest, AuthIntHashesTheRealBody) {
  const QString body = QStringLiteral("v=0\r\no=- 1 1 IN IP4 127.0.0.1\r\n");
  DigestClient client(QStringLiteral("u"), QStringLiteral("p"), [] { return QStringLiteral("c"); });
  const auto ch = DigestChallenge::parse(QStringLiteral("Digest realm=\"r\", nonce=\"n\", qop=\"auth-int\""));
  const QString h = client.authorize(*ch, QStringLiteral("INVITE"), QStringLiteral("sip:b@x"), body);
  const QString ha2 = md5Hex(QStringLiteral("INVITE:sip:b@x:") + md5Hex(body));
  EXPECT_EQ(param(h, "response"),
            md5Hex(md5Hex(QStringLiteral("u:r:p")) + QStringLiteral(":n:00000001:c:auth-int:") + ha2));
}

TEST(Digest, NonceCountsAndTheirBound) {
  DigestClient client(QStringLiteral("u"), QStringLiteral("p"));
  auto nc = [&](const char* nonce) {
    const auto ch =
        DigestChallenge::parse(QStringLiteral("Digest realm=\"r\", nonce=\"%1\", qop=auth").arg(QLatin1String(nonce)));
    return param(client.authorize(*ch, QStringLiteral("REGISTER"), QStringLiteral("sip:x")), "nc");
  };
  EXPECT_EQ(nc("a"), "00000001");
  EXPECT_EQ(nc("a"), "00000002");
  EXPECT_EQ(nc("a"), "00000003");
  EXPECT_EQ(nc("b"), "00000001");
  for (int i = 0; i < 200; ++i) nc(QByteArray::number(i).constData());
  EXPECT_LE(client.trackedNonces(), DigestClient::kMaxTrackedNonces);
  EXPECT_EQ(client.nonceCount(QStringLiteral("a")), 0);  // forgotten, oldest first
  EXPECT_EQ(client.nonceCount(QStringLiteral("199")), 1);
}

TEST(Digest, ValuesCannotBreakTheHeader) {
  DigestClient client(QStringLiteral("evil\", response=\"x"), QStringLiteral("p"));
  const auto ch = DigestChallenge::parse(QStringLiteral("Digest realm=\"r\\\"\", nonce=bare\"quote, opaque=\"o\""));
  ASSERT_TRUE(ch);
  const QString h = client.authorize(*ch, QStringLiteral("REGISTER"), QStringLiteral("sip:x"));
  EXPECT_TRUE(h.startsWith(
      QStringLiteral("Digest username=\"evil\\\", response=\\\"x\", realm=\"r\\\"\", nonce=\"bare\\\"quote\"")))
      << h.toStdString();
  // Re-parsed by a server, the header still has exactly one response and the intended user.
  const auto back = DigestChallenge::parse(h);
  EXPECT_EQ(back->value(QStringLiteral("username")), "evil\\\", response=\\\"x");
  EXPECT_EQ(back->value(QStringLiteral("response"))->size(), 32);
}

TEST(Digest, UnsupportedAlgorithmThrows) {
  DigestClient client(QStringLiteral("u"), QStringLiteral("p"));
  const auto ch = DigestChallenge::parse(QStringLiteral("Digest realm=\"r\", nonce=\"n\", algorithm=SHA-1"));
  try {
    client.authorize(*ch, QStringLiteral("REGISTER"), QStringLiteral("sip:x"));
    FAIL();
  } catch (const DigestUnsupported& e) {
    EXPECT_STREQ(e.what(), "digest algorithm SHA-1");
  }
}

TEST(Digest, RandomHex) {
  const QString a = randomHex(8);
  EXPECT_EQ(a.size(), 16);
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{16}$")).match(a).hasMatch());
  EXPECT_NE(a, randomHex(8));
}

}  // namespace
