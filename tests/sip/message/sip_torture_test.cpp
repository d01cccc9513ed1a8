// RFC 4475 torture messages, read from tests/data at test time.
#include "app/sip/message/sip_message.h"
#include "app/sip/message/sip_message_serialize.h"
#include "tests/sip/sip_test_print.h"
#include "tests/support/qt_test_support.h"

#include <QtCore/QDir>
#include <QtCore/QFile>

#include <gtest/gtest.h>

using namespace tarn::sip;

namespace {

// A failed open is only recorded here, because gtest's ASSERT_ macros need a void function. The
// read then gives an empty string, which AsDocumented stops on before parsing.
QString torture(const char* name) {
  // No QIODevice::Text flag, so CRLF line ends reach the parser unchanged on all platforms.
  QFile f(tarn::test::testDataPath(QStringLiteral("sip-torture/%1.dat").arg(QLatin1String(name))));
  EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
  // Bytes that are not valid UTF-8 become U+FFFD here, before the parser sees them, so a binary
  // body cannot be compared byte for byte with its file.
  return QString::fromUtf8(f.readAll());
}

// For messages that must be accepted: a SipFormatError is not caught here and fails the calling
// test.
SipMessage parsed(const char* name) { return parseSipMessage(torture(name)); }

// Content-Length counts octets while body() is UTF-16 text, so the body is encoded again before
// counting. The result equals the length in the file only if the body was valid UTF-8.
qsizetype bodyBytes(const SipMessage& m) { return m.body().toUtf8().size(); }

// RFC 4475 3.1.1: valid messages, with the values they must parse to.
TEST(SipTortureValid, Wsinv) {
  const SipMessage m = parsed("wsinv");
  EXPECT_EQ(m.method(), "INVITE");
  EXPECT_EQ(m.requestUri(), "sip:vivekg@chair-dnrc.example.com;unknownparam");
  EXPECT_EQ(m.toTag(), "1918181833n");
  // header() returns an optional, and tagParam takes it as it is; nameAddrUri below needs the
  // value itself, hence the dereference there.
  EXPECT_EQ(tagParam(m.header(u"from")), "98asjd8");
  // header() gives the text as written, so leading zeros stay. Numbers are converted by accessors
  // such as cseqNumber().
  EXPECT_EQ(m.header(u"max-forwards"), "0068");
  EXPECT_EQ(m.header(u"call-id"), "wsinv.ndaksdj@192.0.2.1");
  EXPECT_EQ(m.cseqNumber(), 9);
  EXPECT_EQ(m.cseqMethod(), "INVITE");
  // ASSERT, because the lines below index the list at 1 and 2. Entry 0 is the top Via, the one
  // topViaBranch reads.
  ASSERT_EQ(m.headerValues(u"via").size(), 3);
  EXPECT_EQ(topViaBranch(m), "390skdjuw");
  EXPECT_EQ(headerParam(m.headerValues(u"via")[1], u"branch"), "z9hG4bK9ikj8");
  EXPECT_EQ(headerParam(m.headerValues(u"via")[2], u"branch"), "z9hG4bK30239");
  // Equal to "" means present with an empty value; an absent header would be an empty optional and
  // compare unequal.
  EXPECT_EQ(m.header(u"subject"), "");
  // A value folded over several lines is joined with single spaces.
  EXPECT_EQ(m.header(u"newfangledheader"), "newfangled value continued newfangled value");
  EXPECT_EQ(m.header(u"unknownheaderwithunusualvalue"), ";;,,;;,;");
  // Parameters inside the angle brackets belong to the URI and stay with it; those after the
  // closing bracket belong to the header and are left out.
  EXPECT_EQ(nameAddrUri(*m.header(u"route")), "sip:services.example.com;lr;unknownwith=value;unknown-no-value");
  EXPECT_EQ(nameAddrUri(*m.header(u"contact")), "sip:jdrosen@example.com");
  EXPECT_EQ(bodyBytes(m), 150);
  EXPECT_TRUE(m.body().startsWith("v=0\r\n"));
}

TEST(SipTortureValid, Intmeth) {
  const SipMessage m = parsed("intmeth");
  // Methods are case-sensitive: kept as written, every token character included.
  EXPECT_EQ(m.method(), "!interesting-Method0123456789_*+`.%indeed'~");
  // Both are compared as plain text. A parser that normalised one of them would refuse this
  // message with "cseq method mismatch".
  EXPECT_EQ(m.cseqMethod(), m.method());
  EXPECT_EQ(m.cseqNumber(), 139122385);
  EXPECT_EQ(
      m.requestUri(),
      "sip:1_unusual.URI~(to-be!sure)&isn't+it$/crazy?,/;;*:&it+has=1,weird!*pas$wo~d_too.(doesn't-it)@example.com");
  // The branch holds a percent sign followed by digits, which is ordinary token text here and must
  // not be decoded.
  EXPECT_EQ(topViaBranch(m), "z9hG4bK-.!%66*_+`'~");
  EXPECT_EQ(tagParam(m.header(u"from")), "_token~1'+`*%!-.");
  EXPECT_EQ(m.header(u"call-id"), "intmeth.word%ZK-!.*_+'@word`~)(><:\\/\"][?}{");
  EXPECT_EQ(m.header(u"max-forwards"), "255");
  EXPECT_TRUE(m.hasHeader(u"extensionheader-!.%*+_`'~"));
  // An empty body reads as "", so a missing body needs no separate case.
  EXPECT_EQ(m.body(), "");
  // Its To escapes a NUL inside the quoted display name (a quoted-pair): sent again as it came,
  // so a response copying the To can go out. A NUL outside quotes cannot.
  const QString to = *m.header(u"to");
  EXPECT_TRUE(to.contains(QStringLiteral("NUL:\\") + QChar(0)));
  // The To must survive a full round trip, backslash and NUL included, not just be accepted by the
  // serialiser.
  EXPECT_EQ(parseSipMessage(serializeSipMessage(m)).header(u"to"), to);
  SipMessage reply = SipMessage::response(200, QStringLiteral("OK"));
  reply.addHeader(u"to", to);
  EXPECT_NO_THROW(serializeSipMessage(reply));
  reply.setHeader(u"to", QStringLiteral("NUL:") + QChar(0) + QStringLiteral(" <sip:a@x>"));
  EXPECT_THROW(serializeSipMessage(reply), SipFormatError);
  // A backslash does not help a CR, even inside quotes: a quoted-pair may not hold CR or LF, and
  // on the wire it could end the header line early.
  reply.setHeader(u"to", QStringLiteral("\"a\\") + QChar(u'\r') + QStringLiteral("\" <sip:a@x>"));
  EXPECT_THROW(serializeSipMessage(reply), SipFormatError);
}

TEST(SipTortureValid, Esc01) {
  const SipMessage m = parsed("esc01");
  EXPECT_EQ(m.requestUri(), "sip:sips%3Auser%40example.com@example.net");
  // Not normalised to "user" either: whoever compares URIs has to deal with escapes, as the stored
  // text is what the peer sent.
  EXPECT_EQ(m.header(u"to"), "sip:%75se%72@example.com");
  EXPECT_EQ(m.header(u"call-id"), "esc01.239409asdfakjkn23onasd0-3234");
  EXPECT_EQ(m.header(u"content-type"), "application/sdp");
  EXPECT_EQ(nameAddrUri(*m.header(u"contact")), "sip:cal%6Cer@host5.example.net;%6C%72;n%61me=v%61lue%25%34%31");
  EXPECT_EQ(bodyBytes(m), 150);
}

TEST(SipTortureValid, Escnull) {
  const SipMessage m = parsed("escnull");
  EXPECT_EQ(m.method(), "REGISTER");
  // %00 stays three ordinary characters, so no real NUL enters the string, unlike the quoted one
  // in Intmeth.
  EXPECT_EQ(m.header(u"to"), "sip:null-%00-null@example.com");
  // The outer parentheses keep the comma in the braces from splitting the macro's arguments.
  EXPECT_EQ(m.headerValues(u"contact"), (QStringList{"<sip:%00@host5.example.com>", "<sip:%00%00@host5.example.com>"}));
  EXPECT_EQ(m.header(u"content-length"), "0");
}

TEST(SipTortureValid, Esc02) {
  const SipMessage m = parsed("esc02");
  // % is a legal token character, so this is a method of its own and not REGISTER, although %47 is
  // G and %45 is E.
  EXPECT_EQ(m.method(), "RE%47IST%45R");
  EXPECT_EQ(m.cseqMethod(), "RE%47IST%45R");
  // alias2 must be missing between these two: it came under the escaped name checked below.
  EXPECT_EQ(m.headerValues(u"contact"),
            (QStringList{"<sip:alias1@host1.example.com>", "<sip:alias3@host3.example.com>"}));
  // An escaped header name is another header, not Contact.
  EXPECT_EQ(m.header(u"c%6fntact"), "<sip:alias2@host2.example.com>");
  EXPECT_EQ(topViaBranch(m), "z9hG4bK209%fzsnel234");
}

TEST(SipTortureValid, Lwsdisp) {
  const SipMessage m = parsed("lwsdisp");
  EXPECT_EQ(m.method(), "OPTIONS");
  // The display name touches the opening bracket with no space between them, so the bracket alone
  // has to end the name.
  EXPECT_EQ(nameAddrUri(*m.header(u"from")), "sip:caller@example.com");
  EXPECT_EQ(tagParam(m.header(u"from")), "323");
}

TEST(SipTortureValid, Longreq) {
  const SipMessage m = parsed("longreq");
  // Guards against a limit on the number of values: the list must hold the whole chain, with the
  // oldest hop last.
  EXPECT_EQ(m.headerValues(u"via").size(), 34);
  EXPECT_TRUE(
      m.headerValues(u"via").last().startsWith("SIP/2.0/TCP host.example.com;received=192.0.2.5;branch=verylong"));
  EXPECT_FALSE(topViaBranch(m));  // the top Via of this message has no branch
  EXPECT_EQ(m.header(u"call-id"),
            "longreq."
            "onereallyreallyreallyreallyreallyreallyreallyreallyreallyreallyreallyreallyreallyreallyreallyreallyreally"
            "reallyreallyreallylongcallid");
  // Only the start is compared, as the tag is very long; the Call-ID above is checked to its end.
  EXPECT_TRUE(tagParam(m.header(u"from"))->startsWith("1298298298"));
  EXPECT_EQ(m.cseqNumber(), 3882340);
  EXPECT_EQ(bodyBytes(m), 150);
}

TEST(SipTortureValid, DblreqTakesTheFirstMessageOnly) {
  const SipMessage m = parsed("dblreq");
  EXPECT_EQ(m.method(), "REGISTER");
  EXPECT_EQ(m.header(u"call-id"), "dblreq.0ha0isndaksdj99sdfafnl3lk233412");
  // The first message declares an empty body, so the text after it is dropped and not taken as
  // body. The opposite case, a length beyond the text, is refused (clerr in the table below).
  EXPECT_EQ(m.body(), "");
}

TEST(SipTortureValid, Semiuri) {
  const SipMessage m = parsed("semiuri");
  // The semicolon and "par=" are part of the user, before the @. Cutting parameters at the first
  // semicolon would lose the host.
  EXPECT_EQ(m.requestUri(), "sip:user;par=u%40example.net@example.com");
  EXPECT_EQ(m.header(u"accept"),
            "application/sdp, application/pkcs7-mime, multipart/mixed, multipart/signed, message/sip, message/sipfrag");
}

TEST(SipTortureValid, Transports) {
  const SipMessage m = parsed("transports");
  const QStringList via = m.headerValues(u"via");
  // ASSERT, because entries 1 and 3 are indexed below.
  ASSERT_EQ(via.size(), 5);
  EXPECT_TRUE(via[1].startsWith("SIP/2.0/SCTP"));
  // An unknown transport name is kept as text; whether it can be used is not decided by the
  // parser.
  EXPECT_TRUE(via[3].startsWith("SIP/2.0/UNKNOWN"));
  EXPECT_EQ(m.header(u"call-id"), "transports.kijh4akdnaqjkwendsasfdj");
}

TEST(SipTortureValid, Mpart01) {
  const SipMessage m = parsed("mpart01");
  EXPECT_EQ(m.method(), "MESSAGE");
  EXPECT_EQ(m.header(u"content-type"), "multipart/mixed;boundary=7a9cbec02ceef655");
  // Only the header is checked, not bodyBytes: each U+FFFD in the decoded body takes three bytes
  // when encoded again, so the count need not be 553.
  EXPECT_EQ(m.header(u"content-length"), "553");
  // Text frames carry text: the binary part is decoded with replacement characters.
  EXPECT_TRUE(m.body().startsWith("--7a9cbec02ceef655\r\nContent-Type: text/plain"));
}

TEST(SipTortureValid, Unreason) {
  const SipMessage m = parsed("unreason");
  EXPECT_EQ(m.statusCode(), 200);
  // fromUtf8 decodes the literal explicitly, so the non-ASCII reason is compared as characters.
  EXPECT_EQ(m.reason(), QString::fromUtf8("= 2**3 * 5**2 но сто девяносто девять - простое"));
  EXPECT_EQ(bodyBytes(m), 154);
}

TEST(SipTortureValid, Noreason) {
  const SipMessage m = parsed("noreason");
  EXPECT_EQ(m.statusCode(), 100);
  // An empty reason phrase is legal, and the status line must parse without one.
  EXPECT_EQ(m.reason(), "");
  EXPECT_EQ(m.toTag(), "902jndnke3");
}

// RFC 4475 3.1.2 and the later sections: what this parser does with each message, and why. A
// request refused after its head was read carries the status it is answered with and the
// request as read (the user agent answers it; a refused response is dropped). Messages marked
// "accepted" parse: where RFC 4475 lets a receiver be lenient and nothing here reads the faulty
// part, they are taken.
struct Outcome {
  // Base name of the data file and also the gtest case name, so it must be unique in the table and
  // hold only letters, digits and underscores.
  const char* file;
  const char* error;  // nullptr: accepted
  int status;         // the answer to a refused request; 0: none (a response, or nothing to answer with)
  // Printed when the outcome differs, so a failure shows the rule behind the expectation.
  const char* why;
};

class SipTortureOutcome : public ::testing::TestWithParam<Outcome> {};

TEST_P(SipTortureOutcome, AsDocumented) {
  const Outcome& o = GetParam();
  const QString text = torture(o.file);
  // Without this stop, an unreadable file would be judged as if the empty text were the message.
  ASSERT_FALSE(text.isEmpty());
  try {
    const SipMessage m = parseSipMessage(text);
    EXPECT_EQ(o.error, nullptr) << o.file << " parsed; " << o.why;
    // Whatever parses goes out again and reads back the same.
    const QString wire = serializeSipMessage(m);
    // Two serialised forms are compared, not the input with the output, because the serialiser
    // normalises: lwsstart comes in with several spaces in its start line and goes out with one.
    EXPECT_EQ(serializeSipMessage(parseSipMessage(wire)), wire) << o.file;
  } catch (const SipFormatError& e) {
    EXPECT_STREQ(e.what(), o.error ? o.error : "accepted") << o.file << "; " << o.why;
    EXPECT_EQ(e.status(), o.status) << o.file;
    if (o.status == 0) {
      EXPECT_EQ(e.framed(), nullptr) << o.file;
    } else {
      // The refusal copies these from the request as read.
      ASSERT_NE(e.framed(), nullptr) << o.file;
      // A response must not be answered, so a refusal that carries a status has to carry a
      // request.
      EXPECT_TRUE(e.framed()->isRequest());
      EXPECT_FALSE(e.framed()->callId().isEmpty());
      for (const char16_t* h : {u"via", u"from", u"to", u"call-id", u"cseq"})
        EXPECT_TRUE(e.framed()->header(h)) << o.file;
    }
  }
}

// Rows come in three kinds: null error and 0 for accepted, an error with 400 or 505 for an
// answered request, an error with 0 for a message that gets no answer. The lambda at the end names
// each case after its file, so one can be run alone by filtering on, say, "ncl".
INSTANTIATE_TEST_SUITE_P(
    Rfc4475, SipTortureOutcome,
    ::testing::Values(
        // 3.1.2 invalid messages
        Outcome{"badinv01", "bad via", 400, "3.1.2.1: empty Via and Contact parameters; should answer 400"},
        Outcome{"clerr", "bad content-length", 400,
                "3.1.2.2: Content-Length beyond the body; over a message transport (a frame here) 400"},
        Outcome{"ncl", "bad content-length", 400, "3.1.2.3: negative Content-Length; should answer an error"},
        Outcome{"scalar02", "bad cseq", 400,
                "3.1.2.4: CSeq above 2**32-1; should answer 400 for it (the large Max-Forwards and expiry values "
                "alone may be taken: Max-Forwards is not read, durations are clamped by their readers)"},
        Outcome{"scalarlg", "bad cseq", 0,
                "3.1.2.5: response with CSeq above 2**32-1 (and a huge Retry-After, a 4-digit Warning); discarded"},
        Outcome{"quotbal", "bad to", 400,
                "3.1.2.6: unterminated quote in To; should answer 400 (inferring the quote is allowed, but a "
                "guess: we do not)"},
        Outcome{"ltgtruri", "bad request-uri", 400, "3.1.2.7: Request-URI in <>; reasonable always to answer 400"},
        Outcome{"lwsruri", "bad start line", 400, "3.1.2.8: LWS inside the Request-URI; should answer 400"},
        Outcome{"lwsstart", nullptr, 0,
                "3.1.2.9: several SP between start-line parts; a lenient element may ignore them, and "
                "nothing here sends them on (the serialiser writes one SP)"},
        Outcome{"trws", "bad start line", 400, "3.1.2.10: SP after the SIP version; acceptable to reject as malformed"},
        Outcome{"escruri", nullptr, 0,
                "3.1.2.11: escaped headers in the Request-URI; a lenient element may ignore them: the "
                "Request-URI is kept as written, its headers are never read and nothing is forwarded"},
        Outcome{"baddate", nullptr, 0,
                "3.1.2.12: non-GMT Date; should be rejected only where Date matters: Date is never read"},
        Outcome{"regbadct", "bad contact", 400,
                "3.1.2.13: Contact URI with an escaped header outside <>; reasonable to answer 400 (the "
                "brackets may be inferred here, in general they cannot)"},
        Outcome{"badaspec", nullptr, 0,
                "3.1.2.14: spaces inside the To <>; a lenient element may ignore them: the URI is read "
                "without them"},
        Outcome{"baddn", "bad from", 400,
                "3.1.2.15: unquoted display names with non-token characters; reasonable always to answer "
                "400 (inferring quotes would put the fault into the requests of the dialog)"},
        Outcome{"badvers", "unsupported SIP version", 505, "3.1.2.16: SIP/7.0; should answer 505"},
        Outcome{"mismatch01", "cseq method mismatch", 400,
                "3.1.2.17: CSeq method unlike the request's; any element answers 400"},
        Outcome{"mismatch02", "cseq method mismatch", 400,
                "3.1.2.18: unknown method with another CSeq method; 501 preferred, 400 acceptable: the user "
                "agent answers an unknown method 501"},
        Outcome{"bigcode", "bad start line", 0, "3.1.2.19: response code above 699; dropped"},
        // 3.2 to 3.4
        Outcome{"badbranch", nullptr, 0, "3.2.1: branch without the magic cookie is valid"},
        Outcome{"insuf", "missing to", 0, "3.3.1: no Call-ID, From, To: nothing to answer with"},
        Outcome{"unkscm", nullptr, 0, "3.3.2: unknown URI scheme in the Request-URI is valid syntax"},
        Outcome{"novelsc", nullptr, 0, "3.3.3: unknown URI schemes in headers are valid syntax"},
        Outcome{"unksm2", nullptr, 0, "3.3.4: unknown scheme in To is valid syntax"},
        Outcome{"bext01", nullptr, 0, "3.3.5: unknown Require option is the dialog layer's"},
        Outcome{"invut", nullptr, 0, "3.3.6: unknown Content-Type is valid syntax"},
        Outcome{"regaut01", nullptr, 0, "3.3.7: unknown authorization scheme is valid syntax"},
        Outcome{"multi01", nullptr, 0, "3.3.8: several values in single-value headers: the first is read"},
        Outcome{"mcl01", "bad content-length", 400, "3.3.9: several Content-Length values; should answer 400"},
        Outcome{"bcast", nullptr, 0, "3.3.10: a 200 with a broadcast Via address is valid syntax"},
        Outcome{"zeromf", nullptr, 0, "3.3.11: Max-Forwards 0 is valid"},
        Outcome{"cparam01", nullptr, 0, "3.3.12: Contact parameters without values are valid"},
        Outcome{"cparam02", nullptr, 0, "3.3.13: Contact parameters with quoted values are valid"},
        Outcome{"regescrt", nullptr, 0, "3.3.14: escaped headers in a bracketed Contact URI are valid"},
        Outcome{"sdp01", nullptr, 0, "3.3.15: unacceptable Accept is the dialog layer's"},
        Outcome{"inv2543", nullptr, 0, "3.4.1: an RFC 2543 INVITE parses"}),
    [](const auto& info) { return std::string(info.param.file); });

// Every torture message that parses can be serialised again, so that an answer copying its
// headers can always be sent.
TEST(SipTorture, WhateverParsesIsSentAgain) {
  const QDir dir(tarn::test::testDataPath(QStringLiteral("sip-torture")));
  const QStringList files = dir.entryList({QStringLiteral("*.dat")});
  // 36 rows in the table above plus the 13 messages with a test of their own. The check also keeps
  // a missing directory from passing with an empty loop; a new data file means changing both
  // totals.
  ASSERT_EQ(files.size(), 49);
  // Hides the helper parsed() in this test, which is why the loop calls parseSipMessage itself.
  int parsed = 0;
  for (const QString& file : files) {
    QFile f(dir.filePath(file));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Declared outside the try so that serialising happens after it. A SipFormatError from the
    // serialiser then counts as a failure and is not mistaken for a refused message.
    std::optional<SipMessage> m;
    try {
      m = parseSipMessage(QString::fromUtf8(f.readAll()));
    } catch (const SipFormatError&) {
      continue;
    }
    ++parsed;
    QString wire;
    EXPECT_NO_THROW(wire = serializeSipMessage(*m)) << file.toStdString();
    EXPECT_EQ(serializeSipMessage(parseSipMessage(wire)), wire) << file.toStdString();
  }
  // 49 - 17 = 32: the 13 valid messages and the 19 accepted rows.
  EXPECT_EQ(parsed, 49 - 17);  // the refused ones of the table above
}

}  // namespace
