// RFC 4475 torture messages, read from tests/data at test time.
#include "app/sip/message/sip_message.h"
#include "tests/sip/sip_test_print.h"
#include "tests/support/qt_test_support.h"

#include <QtCore/QFile>

#include <gtest/gtest.h>

using namespace tarn::sip;

namespace {

QString torture(const char* name) {
  QFile f(tarn::test::testDataPath(QStringLiteral("sip-torture/%1.dat").arg(QLatin1String(name))));
  EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
  return QString::fromUtf8(f.readAll());
}

SipMessage parsed(const char* name) { return parseSipMessage(torture(name)); }

qsizetype bodyBytes(const SipMessage& m) { return m.body().toUtf8().size(); }

// RFC 4475 3.1.1: valid messages, with the values they must parse to.
TEST(SipTortureValid, Wsinv) {
  const SipMessage m = parsed("wsinv");
  EXPECT_EQ(m.method(), "INVITE");
  EXPECT_EQ(m.requestUri(), "sip:vivekg@chair-dnrc.example.com;unknownparam");
  EXPECT_EQ(m.toTag(), "1918181833n");
  EXPECT_EQ(tagParam(m.header(u"from")), "98asjd8");
  EXPECT_EQ(m.header(u"max-forwards"), "0068");
  EXPECT_EQ(m.header(u"call-id"), "wsinv.ndaksdj@192.0.2.1");
  EXPECT_EQ(m.cseqNumber(), 9);
  EXPECT_EQ(m.cseqMethod(), "INVITE");
  ASSERT_EQ(m.headerValues(u"via").size(), 3);
  EXPECT_EQ(topViaBranch(m), "390skdjuw");
  EXPECT_EQ(headerParam(m.headerValues(u"via")[1], u"branch"), "z9hG4bK9ikj8");
  EXPECT_EQ(headerParam(m.headerValues(u"via")[2], u"branch"), "z9hG4bK30239");
  EXPECT_EQ(m.header(u"subject"), "");
  EXPECT_EQ(m.header(u"newfangledheader"), "newfangled value continued newfangled value");
  EXPECT_EQ(m.header(u"unknownheaderwithunusualvalue"), ";;,,;;,;");
  EXPECT_EQ(nameAddrUri(*m.header(u"route")), "sip:services.example.com;lr;unknownwith=value;unknown-no-value");
  EXPECT_EQ(nameAddrUri(*m.header(u"contact")), "sip:jdrosen@example.com");
  EXPECT_EQ(bodyBytes(m), 150);
  EXPECT_TRUE(m.body().startsWith("v=0\r\n"));
}

TEST(SipTortureValid, Intmeth) {
  const SipMessage m = parsed("intmeth");
  // Methods are kept upper case throughout the stack; the token characters survive.
  EXPECT_EQ(m.method(), "!INTERESTING-METHOD0123456789_*+`.%INDEED'~");
  EXPECT_EQ(m.cseqMethod(), m.method());
  EXPECT_EQ(m.cseqNumber(), 139122385);
  EXPECT_EQ(
      m.requestUri(),
      "sip:1_unusual.URI~(to-be!sure)&isn't+it$/crazy?,/;;*:&it+has=1,weird!*pas$wo~d_too.(doesn't-it)@example.com");
  EXPECT_EQ(topViaBranch(m), "z9hG4bK-.!%66*_+`'~");
  EXPECT_EQ(tagParam(m.header(u"from")), "_token~1'+`*%!-.");
  EXPECT_EQ(m.header(u"call-id"), "intmeth.word%ZK-!.*_+'@word`~)(><:\\/\"][?}{");
  EXPECT_EQ(m.header(u"max-forwards"), "255");
  EXPECT_TRUE(m.hasHeader(u"extensionheader-!.%*+_`'~"));
  EXPECT_EQ(m.body(), "");
}

TEST(SipTortureValid, Esc01) {
  const SipMessage m = parsed("esc01");
  EXPECT_EQ(m.requestUri(), "sip:sips%3Auser%40example.com@example.net");
  EXPECT_EQ(m.header(u"to"), "sip:%75se%72@example.com");
  EXPECT_EQ(m.header(u"call-id"), "esc01.239409asdfakjkn23onasd0-3234");
  EXPECT_EQ(m.header(u"content-type"), "application/sdp");
  EXPECT_EQ(nameAddrUri(*m.header(u"contact")), "sip:cal%6Cer@host5.example.net;%6C%72;n%61me=v%61lue%25%34%31");
  EXPECT_EQ(bodyBytes(m), 150);
}

TEST(SipTortureValid, Escnull) {
  const SipMessage m = parsed("escnull");
  EXPECT_EQ(m.method(), "REGISTER");
  EXPECT_EQ(m.header(u"to"), "sip:null-%00-null@example.com");
  EXPECT_EQ(m.headerValues(u"contact"), (QStringList{"<sip:%00@host5.example.com>", "<sip:%00%00@host5.example.com>"}));
  EXPECT_EQ(m.header(u"content-length"), "0");
}

TEST(SipTortureValid, Esc02) {
  const SipMessage m = parsed("esc02");
  EXPECT_EQ(m.method(), "RE%47IST%45R");
  EXPECT_EQ(m.cseqMethod(), "RE%47IST%45R");
  EXPECT_EQ(m.headerValues(u"contact"),
            (QStringList{"<sip:alias1@host1.example.com>", "<sip:alias3@host3.example.com>"}));
  // An escaped header name is another header, not Contact.
  EXPECT_EQ(m.header(u"c%6fntact"), "<sip:alias2@host2.example.com>");
  EXPECT_EQ(topViaBranch(m), "z9hG4bK209%fzsnel234");
}

TEST(SipTortureValid, Lwsdisp) {
  const SipMessage m = parsed("lwsdisp");
  EXPECT_EQ(m.method(), "OPTIONS");
  EXPECT_EQ(nameAddrUri(*m.header(u"from")), "sip:caller@example.com");
  EXPECT_EQ(tagParam(m.header(u"from")), "323");
}

TEST(SipTortureValid, Longreq) {
  const SipMessage m = parsed("longreq");
  EXPECT_EQ(m.headerValues(u"via").size(), 34);
  EXPECT_TRUE(
      m.headerValues(u"via").last().startsWith("SIP/2.0/TCP host.example.com;received=192.0.2.5;branch=verylong"));
  EXPECT_FALSE(topViaBranch(m));  // the top Via of this message has no branch
  EXPECT_EQ(m.header(u"call-id"),
            "longreq."
            "onereallyreallyreallyreallyreallyreallyreallyreallyreallyreallyreallyreallyreallyreallyreallyreallyreally"
            "reallyreallyreallylongcallid");
  EXPECT_TRUE(tagParam(m.header(u"from"))->startsWith("1298298298"));
  EXPECT_EQ(m.cseqNumber(), 3882340);
  EXPECT_EQ(bodyBytes(m), 150);
}

TEST(SipTortureValid, DblreqTakesTheFirstMessageOnly) {
  const SipMessage m = parsed("dblreq");
  EXPECT_EQ(m.method(), "REGISTER");
  EXPECT_EQ(m.header(u"call-id"), "dblreq.0ha0isndaksdj99sdfafnl3lk233412");
  EXPECT_EQ(m.body(), "");
}

TEST(SipTortureValid, Semiuri) {
  const SipMessage m = parsed("semiuri");
  EXPECT_EQ(m.requestUri(), "sip:user;par=u%40example.net@example.com");
  EXPECT_EQ(m.header(u"accept"),
            "application/sdp, application/pkcs7-mime, multipart/mixed, multipart/signed, message/sip, message/sipfrag");
}

TEST(SipTortureValid, Transports) {
  const SipMessage m = parsed("transports");
  const QStringList via = m.headerValues(u"via");
  ASSERT_EQ(via.size(), 5);
  EXPECT_TRUE(via[1].startsWith("SIP/2.0/SCTP"));
  EXPECT_TRUE(via[3].startsWith("SIP/2.0/UNKNOWN"));
  EXPECT_EQ(m.header(u"call-id"), "transports.kijh4akdnaqjkwendsasfdj");
}

TEST(SipTortureValid, Mpart01) {
  const SipMessage m = parsed("mpart01");
  EXPECT_EQ(m.method(), "MESSAGE");
  EXPECT_EQ(m.header(u"content-type"), "multipart/mixed;boundary=7a9cbec02ceef655");
  EXPECT_EQ(m.header(u"content-length"), "553");
  // Text frames carry text: the binary part is decoded with replacement characters.
  EXPECT_TRUE(m.body().startsWith("--7a9cbec02ceef655\r\nContent-Type: text/plain"));
}

TEST(SipTortureValid, Unreason) {
  const SipMessage m = parsed("unreason");
  EXPECT_EQ(m.statusCode(), 200);
  EXPECT_EQ(m.reason(), QString::fromUtf8("= 2**3 * 5**2 но сто девяносто девять - простое"));
  EXPECT_EQ(bodyBytes(m), 154);
}

TEST(SipTortureValid, Noreason) {
  const SipMessage m = parsed("noreason");
  EXPECT_EQ(m.statusCode(), 100);
  EXPECT_EQ(m.reason(), "");
  EXPECT_EQ(m.toTag(), "902jndnke3");
}

// RFC 4475 3.1.2 and the later sections: what this parser does with each message. Messages
// marked "accepted" parse by design: the parser checks the start line, the mandatory headers and
// the length, and leaves the grammar of other header values to the code that reads them.
struct Outcome {
  const char* file;
  const char* error;  // nullptr: accepted
};

class SipTortureOutcome : public ::testing::TestWithParam<Outcome> {};

TEST_P(SipTortureOutcome, AsDocumented) {
  const Outcome& o = GetParam();
  const QString text = torture(o.file);
  ASSERT_FALSE(text.isEmpty());
  std::string result = "accepted";
  try {
    const SipMessage m = parseSipMessage(text);
    (void)m.serialize();
  } catch (const SipFormatError& e) {
    result = e.what();
  }
  EXPECT_EQ(result, o.error ? o.error : "accepted") << o.file;
}

INSTANTIATE_TEST_SUITE_P(
    Rfc4475, SipTortureOutcome,
    ::testing::Values(
        // 3.1.2 invalid messages
        Outcome{"badinv01", nullptr},  // stray ";" and "," in Via and Contact: values kept as written
        Outcome{"clerr", nullptr},     // Content-Length beyond the body: body kept as received
        Outcome{"ncl", "bad content-length"},
        Outcome{"scalar02", nullptr},  // oversized numbers read as "no number"; durations are clamped by their readers
        Outcome{"scalarlg", nullptr}, Outcome{"quotbal", nullptr},  // unbalanced quote in To: value kept as written
        Outcome{"ltgtruri", nullptr},                               // "<...>" Request-URI kept exactly as written
        Outcome{"lwsruri", "bad start line"},
        Outcome{"lwsstart", nullptr},  // runs of spaces between start-line elements are allowed
        Outcome{"trws", "bad start line"},
        Outcome{"escruri", nullptr},   // escaped headers in the Request-URI: URI kept as written
        Outcome{"baddate", nullptr},   // Date is not read
        Outcome{"regbadct", nullptr},  // Contact grammar is not checked
        Outcome{"badaspec", nullptr},  // spaces inside <>: nameAddrUri keeps them
        Outcome{"baddn", nullptr},     // unquoted display name with a comma: To/From are never split
        Outcome{"badvers", "bad start line"},
        Outcome{"mismatch01", nullptr},  // CSeq method differs from the request's: answered by the user agent
        Outcome{"mismatch02", nullptr}, Outcome{"bigcode", "bad start line"},
        // 3.2 to 3.4
        Outcome{"badbranch", nullptr}, Outcome{"insuf", "missing to"}, Outcome{"unkscm", nullptr},
        Outcome{"novelsc", nullptr}, Outcome{"unksm2", nullptr}, Outcome{"bext01", nullptr}, Outcome{"invut", nullptr},
        Outcome{"regaut01", nullptr}, Outcome{"multi01", nullptr}, Outcome{"mcl01", "bad content-length"},
        Outcome{"bcast", nullptr}, Outcome{"zeromf", nullptr}, Outcome{"cparam01", nullptr},
        Outcome{"cparam02", nullptr}, Outcome{"regescrt", nullptr}, Outcome{"sdp01", nullptr},
        Outcome{"inv2543", nullptr}),
    [](const auto& info) { return std::string(info.param.file); });

}  // namespace
