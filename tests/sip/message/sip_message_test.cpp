/*
 * Checks the SIP parser, the message model and the serializers against literal frames, from the
 * start line down to the bytes of the body. Most frames grow from kHead: startAndHead puts a start
 * line before it, withHead adds further header lines and the blank line, and crlf gives the lines
 * their wire ends. Bodies are mostly appended after that step, so their length stays as written.
 * Refusals are read off SipFormatError: its text, its status and the request it carries. The body
 * tests compare text frames with UTF-8 frames and read messages after their source is gone.
 */
#include "app/sip/message/sip_message.h"
#include "app/sip/message/sip_message_serialize.h"

#include "tests/sip/sip_test_print.h"

#include <gtest/gtest.h>

#include <cctype>

using namespace tarn::sip;

namespace {

// Turns each LF into CRLF, so the input must use bare LF: a CRLF already in it would become CR CR
// LF. A lone CR passes through unchanged, which the carriage return cases of GrammarTable need.
QString crlf(const char* text) { return QString::fromUtf8(text).replace(QStringLiteral("\n"), QStringLiteral("\r\n")); }

// Gives the refusal's text, or "(parsed)" when nothing was thrown, so that one string comparison
// covers both outcomes. Another exception type is not caught and fails the test.
std::string parseError(const QString& text) {
  try {
    parseSipMessage(text);
  } catch (const SipFormatError& e) {
    return e.what();
  }
  return "(parsed)";
}

// The five mandatory headers, with LF ends and no closing blank line, so that callers can add
// header lines before ending the head. Tests rely on the literal values: some replace "z9hG4bK1"
// or "<sip:b@x>" in the built text, others expect the call id "c1".
const char* kHead =
    "Via: SIP/2.0/WSS a.invalid;branch=z9hG4bK1\n"
    "To: <sip:b@x>\n"
    "From: <sip:a@x>;tag=1\n"
    "Call-ID: c1\n"
    "CSeq: 1 OPTIONS\n";

struct ParseCase {
  const char* name;
  QString text;
  const char* header;          // header to read
  QStringList expectedValues;  // its values
};

// Adds nothing to the gtest base; the distinct type ties the TEST_P below to its own list of
// cases.
class ParseTable : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseTable, HeaderValues) {
  const auto& c = GetParam();
  const SipMessage m = parseSipMessage(c.text);
  EXPECT_EQ(m.headerValues(QString::fromLatin1(c.header)), c.expectedValues) << c.name;
}

// The start line and kHead, with the CSeq method of the start line's request.
std::string startAndHead(const std::string& startLine) {
  // A copy, so that the replacement below leaves kHead as it is for other tests.
  std::string head = kHead;
  // rfind with position 0 tests for the prefix "SIP/", which marks a response; there the CSeq
  // keeps OPTIONS. For a request the 7 characters of "OPTIONS" give way to the text before the
  // first space: "INVITE sip:b@x SIP/2.0" leads to "CSeq: 1 INVITE". Without this the parser would
  // refuse the frame with "cseq method mismatch".
  if (startLine.rfind("SIP/", 0) != 0) head.replace(head.find("OPTIONS"), 7, startLine.substr(0, startLine.find(' ')));
  return startLine + head;
}

// Header lines in extra need their own LF; the LF added after them makes the blank line that ends
// the head. An empty extra thus gives a complete message without a body, and a test can append a
// body to the result.
QString withHead(const char* extra, const char* startLine = "OPTIONS sip:x SIP/2.0\n") {
  return crlf((startAndHead(startLine) + extra + "\n").c_str());
}

// The cases show which headers are cut at commas. Via, Route and Allow give one value per element,
// and empty elements of Allow vanish: "INVITE, ACK,, BYE" gives three values. Contact stays whole,
// one value per line. Commas inside quotes or angle brackets do not cut, and a folded line joins
// the one before it with a single space.
INSTANTIATE_TEST_SUITE_P(
    Messages, ParseTable,
    ::testing::Values(
        ParseCase{"compact v",
                  withHead("v: SIP/2.0/WS b.invalid;branch=z9hG4bK2\n"),
                  "via",
                  {"SIP/2.0/WSS a.invalid;branch=z9hG4bK1", "SIP/2.0/WS b.invalid;branch=z9hG4bK2"}},
        ParseCase{"upper-case compact I",
                  crlf("OPTIONS sip:x SIP/2.0\nv: SIP/2.0/WS h;branch=z9hG4bKa\nt: <sip:b@x>\n"
                       "f: <sip:a@x>;tag=1\nI: upper\nCSeq: 1 OPTIONS\n\n"),
                  "call-id",
                  {"upper"}},
        ParseCase{"compact m, l, c, k, s, e, o, u, r",
                  withHead("m: <sip:m@x>\nc: text/plain\nk: timer\ns: hi\ne: gzip\no: talk\nu: refer\nr: <sip:r@x>\n"),
                  "refer-to",
                  {"<sip:r@x>"}},
        ParseCase{"two vias in one line",
                  withHead("").replace(QStringLiteral("z9hG4bK1"),
                                       QStringLiteral("z9hG4bK1, SIP/2.0/WS c.invalid;branch=z9hG4bK3")),
                  "via",
                  {"SIP/2.0/WSS a.invalid;branch=z9hG4bK1", "SIP/2.0/WS c.invalid;branch=z9hG4bK3"}},
        ParseCase{"contact with two name-addrs stays one value",
                  withHead("Contact: <sip:a@x>;expires=30, <sip:b@y>;expires=60\n"),
                  "contact",
                  {"<sip:a@x>;expires=30, <sip:b@y>;expires=60"}},
        ParseCase{"quoted comma does not split",
                  withHead("Route: \"a, b\" <sip:p1@x;lr>, <sip:p2@x,y;lr>\n"),
                  "route",
                  {"\"a, b\" <sip:p1@x;lr>", "<sip:p2@x,y;lr>"}},
        ParseCase{"escaped quote inside quotes",
                  withHead("Route: \"a\\\", b\" <sip:p1@x>, <sip:p2@x>\n"),
                  "route",
                  {"\"a\\\", b\" <sip:p1@x>", "<sip:p2@x>"}},
        ParseCase{"allow, supported and require are lists",
                  withHead("Allow: INVITE, ACK,, BYE\nSupported: path, outbound\nRequire: a,b\n"),
                  "allow",
                  {"INVITE", "ACK", "BYE"}},
        ParseCase{"folding with two spaces", withHead("Subject: first\n  second   \n"), "subject", {"first second"}},
        ParseCase{"folding with a tab", withHead("Subject: first\n\tsecond\n"), "subject", {"first second"}},
        ParseCase{"header starting with colon and line without colon are skipped",
                  withHead(": nothing\nnot a header\n\v: blank name\nX-A: 1\n"),
                  "x-a",
                  {"1"}},
        ParseCase{"mixed case name", withHead("mAx-FoRwArDs: 70\n"), "max-forwards", {"70"}},
        ParseCase{"space before colon", withHead("X-Spaced   : v\n"), "x-spaced", {"v"}},
        ParseCase{"repeated header lines keep order",
                  withHead("Contact: <sip:1@x>\nX: a\nContact: <sip:2@x>\n"),
                  "contact",
                  {"<sip:1@x>", "<sip:2@x>"}}),
    [](const auto& info) {
      // gtest accepts only letters, digits and underscores in these names, so "compact v" becomes
      // "compact_v". Names must also stay distinct after this, so two cases may not differ in
      // punctuation alone.
      std::string s = info.param.name;
      // The cast below matters because isalnum is undefined for negative values, which a plain
      // char can hold for a non-ASCII byte.
      for (char& ch : s)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return s;
    });

TEST(SipParse, BareLineFeedsParseLikeCrlf) {
  const QString lf = QString::fromStdString(startAndHead("INVITE sip:b@x SIP/2.0\n")) + "Content-Length: 4\n\nv=0\n";
  // The body is appended after crlf() so that it keeps its bare LF. Converted, "v=0\r\n" would
  // have 5 bytes and the length of 4 would cut off its LF, leaving "v=0\r".
  const QString crlfText = crlf(startAndHead("INVITE sip:b@x SIP/2.0\n").c_str()) + "Content-Length: 4\r\n\r\nv=0\n";
  const SipMessage a = parseSipMessage(lf);
  const SipMessage b = parseSipMessage(crlfText);
  EXPECT_EQ(a.method(), "INVITE");
  EXPECT_EQ(a.body(), "v=0\n");
  EXPECT_EQ(a.headerValues(u"via"), b.headerValues(u"via"));
  EXPECT_EQ(a.header(u"call-id"), b.header(u"call-id"));
  EXPECT_EQ(a.body(), b.body());
}

TEST(SipParse, StartLines) {
  // Methods are case-sensitive: "invite" is another method than INVITE.
  const SipMessage lower = parseSipMessage(withHead("", "invite sip:u@x SIP/2.0\n"));
  EXPECT_EQ(lower.method(), "invite");
  EXPECT_EQ(lower.cseqMethod(), "invite");
  EXPECT_EQ(lower.requestUri(), "sip:u@x");
  EXPECT_FALSE(lower.isResponse());

  // A status line without a reason phrase, and without a space after the code, is accepted and
  // reads as an empty reason.
  const SipMessage noReason = parseSipMessage(withHead("", "SIP/2.0 180\n"));
  EXPECT_TRUE(noReason.isResponse());
  EXPECT_EQ(noReason.statusCode(), 180);
  EXPECT_EQ(noReason.reason(), "");
  // The reason runs to the end of the line, inner spaces included.
  EXPECT_EQ(parseSipMessage(withHead("", "SIP/2.0 486 Busy Here\n")).reason(), "Busy Here");

  // Each line breaks the shape in one place: a trailing space, no version, a two-digit code, a
  // code too large for 32 bits (4294967301 is 2^32 + 5 and would wrap to 5), a code below 100, a
  // status line of another version, a space in the URI, and a method that is not a token.
  for (const char* bad : {"OPTIONS sip:x SIP/2.0 \n", "OPTIONS sip:x\n", "SIP/2.0 20 OK\n", "SIP/2.0 4294967301 big\n",
                          "SIP/2.0 006 Low\n", "SIP/1.0 200 OK\n", "OPTIONS sip:a b SIP/2.0\n", "<> sip:x SIP/2.0\n"})
    EXPECT_EQ(parseError(withHead("", bad)), "bad start line") << bad;
  // A request line of the right shape but with another version has its own error text, while
  // "SIP/1.0 200 OK" above counts as a bad start line.
  EXPECT_EQ(parseError(withHead("", "OPTIONS sip:x SIP/3.0\n")), "unsupported SIP version");
  // The URI must begin with a scheme, and a scheme must begin with a letter; angle brackets belong
  // to header addresses, not to the request line.
  for (const char* bad : {"OPTIONS <sip:x> SIP/2.0\n", "OPTIONS x SIP/2.0\n", "OPTIONS 1sip:x SIP/2.0\n"})
    EXPECT_EQ(parseError(withHead("", bad)), "bad request-uri") << bad;
}

TEST(SipParse, Errors) {
  EXPECT_EQ(parseError(""), "empty SIP message");
  // Blank lines alone count as no message, not as a bad start line.
  EXPECT_EQ(parseError("\r\n\r\n"), "empty SIP message");
  // Mandatory headers in their order of testing.
  EXPECT_EQ(parseError("OPTIONS sip:x SIP/2.0\r\nFrom: a\r\n\r\n"), "missing to");
  // "To: a" has no scheme and would be "bad to" by the rules of GrammarTable, yet the missing
  // header is what gets reported. So the test for presence runs before the test of the values.
  EXPECT_EQ(parseError("OPTIONS sip:x SIP/2.0\r\nTo: a\r\n\r\n"), "missing from");
  EXPECT_EQ(parseError("OPTIONS sip:x SIP/2.0\r\nTo: a\r\nFrom: b\r\n\r\n"), "missing cseq");
  // The CSeq names the method A while the request is OPTIONS. The expected text shows that missing
  // headers are reported before a method mismatch.
  EXPECT_EQ(parseError("OPTIONS sip:x SIP/2.0\r\nTo: a\r\nFrom: b\r\nCSeq: 1 A\r\n\r\n"), "missing call-id");
  EXPECT_EQ(parseError("OPTIONS sip:x SIP/2.0\r\nTo: a\r\nFrom: b\r\nCSeq: 1 A\r\nCall-ID: c\r\n\r\n"), "missing via");
  // A Via line that holds nothing gives no value.
  EXPECT_EQ(parseError("OPTIONS sip:x SIP/2.0\r\nTo: a\r\nFrom: b\r\nCSeq: 1 A\r\nCall-ID: c\r\nVia: , ,\r\n\r\n"),
            "missing via");
}

TEST(SipParse, ContentLengthCutsTheBody) {
  // Builds a frame with the given length header and returns the body the parser keeps. The body is
  // added after withHead, so its line ends are not rewritten.
  auto body = [](const char* length, const QString& b) {
    return parseSipMessage(
               withHead(("Content-Length: " + std::string(length) + "\n").c_str(), "MESSAGE sip:x SIP/2.0\n") + b)
        .body();
  };
  // Characters beyond the stated length are dropped without an error; the opposite case, a length
  // beyond the body, is refused in the next test.
  EXPECT_EQ(body("3", "abcdef"), "abc");
  EXPECT_EQ(body(" 3 ", "abc"), "abc");
  EXPECT_EQ(body("0", "abc"), "");
  // "é" is two bytes; cutting after its first byte gives a replacement character.
  EXPECT_EQ(body("2", QString::fromUtf8("aé")), QString::fromUtf8("a\xEF\xBF\xBD"));
  // The length counts UTF-8 bytes: 1 for "a" and 2 for "é" make 3, so "z" falls off although the
  // text has only three characters.
  EXPECT_EQ(body("3", QString::fromUtf8("aéz")), QString::fromUtf8("aé"));
  // No length at all: the body as received.
  EXPECT_EQ(parseSipMessage(withHead("", "MESSAGE sip:x SIP/2.0\n") + "xyz").body(), "xyz");
}

TEST(SipParse, ContentLengthTheBodyCannotBeCutByIsOneClearError) {
  // One message per frame: a shorter body is not waited for.
  EXPECT_EQ(parseError(withHead("Content-Length: 10\n") + "abc"), "bad content-length");
  // The head ends the frame here, so even one missing byte is an error.
  EXPECT_EQ(parseError(withHead("Content-Length: 1\n")), "bad content-length");
  EXPECT_EQ(parseError(withHead("Content-Length: x\n") + "abc"), "bad content-length");
  EXPECT_EQ(parseError(withHead("Content-Length: -1\n") + "abc"), "bad content-length");
  // A second length is refused even when both agree and fit the body, and the compact "l" counts
  // as the same header.
  EXPECT_EQ(parseError(withHead("Content-Length: 3\nl: 3\n") + "abc"), "bad content-length");
  EXPECT_EQ(parseError(withHead("Content-Length: 3\nContent-Length: 2\n") + "abc"), "bad content-length");
}

// Grammar faults in the headers the stack reads, each beside its nearest valid form. A request
// refused for one carries status 400 and the request as read; a response carries neither.
struct GrammarCase {
  const char* name;
  const char* header;  // replaces kHead's line of the same name, or is added
  const char* error;   // nullptr: parses
};

class GrammarTable : public ::testing::TestWithParam<GrammarCase> {};

// Builds a frame whose header under test occurs once: kHead's line of that name is taken out and
// the given line goes to the end. The line must hold a colon; without one the name would be empty,
// the search would match the first LF, and the Via line would be erased.
QString withHeader(const char* line, const char* startLine) {
  const std::string l = line;
  // The colon stays in the name so that it matches whole names only.
  const std::string name = l.substr(0, l.find(':') + 1);
  std::string head = startAndHead(startLine);
  const auto at = head.find("\n" + name);
  // at is the LF before the line, so the line starts at at + 1. The count, next LF minus at,
  // covers the line with its own LF; one less would leave a blank line and end the head early.
  if (at != std::string::npos) head.erase(at + 1, head.find('\n', at + 1) - at);
  // "{NUL}" stands for a NUL, which a C string cannot hold.
  return crlf((head + l + "\n\n").c_str()).replace(QStringLiteral("{NUL}"), QChar(0));
}

TEST_P(GrammarTable, RefusedWithTheRequestAsRead) {
  const GrammarCase& c = GetParam();
  // Each case runs once as a request and once as a response, since the same header rules hold for
  // both but what the error carries differs.
  for (const char* startLine : {"OPTIONS sip:x SIP/2.0\n", "SIP/2.0 200 OK\n"}) {
    const QString text = withHeader(c.header, startLine);
    const bool request = startLine[0] == 'O';
    try {
      const SipMessage m = parseSipMessage(text);
      // Reached only when the parser accepted the frame, so a case that names an error fails here.
      EXPECT_EQ(c.error, nullptr) << c.name;
      // What the parser accepts, the serializer must be able to write. The macro catches an
      // exception itself, so a failure here does not land in the handler below and pass for a
      // parse error.
      EXPECT_NO_THROW(serializeSipMessage(m)) << c.name;
    } catch (const SipFormatError& e) {
      // For a case that should parse, the comparison with "(parsed)" cannot match and the failure
      // shows the actual error text.
      EXPECT_STREQ(e.what(), c.error ? c.error : "(parsed)") << c.name;
      EXPECT_EQ(e.status(), request ? 400 : 0) << c.name;
      EXPECT_EQ(e.framed() != nullptr, request) << c.name;
      // EXPECT does not stop the test, so the null check is repeated before the pointer is used.
      if (request && e.framed()) {
        EXPECT_EQ(e.framed()->callId(), u"c1");
      }
    }
  }
}

// Valid and refused forms stand side by side. 4294967295 is the largest 32-bit CSeq, and one more
// is refused. An empty parameter or list element is an error in Via and Contact, unlike in Allow.
// A "?" part is accepted inside angle brackets but not in a bare address. An escaped NUL may stand
// in a quoted string; a carriage return may not, escaped or not.
INSTANTIATE_TEST_SUITE_P(
    Headers, GrammarTable,
    ::testing::Values(
        GrammarCase{"via params", "Via: SIP/2.0/WS a.invalid;branch=z9hG4bK1;rport;received=1.2.3.4", nullptr},
        GrammarCase{"via spaced params", "Via: SIP/2.0/WS a.invalid ; branch = z9hG4bK1 ;rport", nullptr},
        GrammarCase{"via empty param", "Via: SIP/2.0/WS a.invalid;;branch=z9hG4bK1", "bad via"},
        GrammarCase{"via trailing semicolon", "Via: SIP/2.0/WS a.invalid;branch=z9hG4bK1;", "bad via"},
        GrammarCase{"via empty element", "Via: SIP/2.0/WS a.invalid;branch=z9hG4bK1,,SIP/2.0/WS b", "bad via"},
        GrammarCase{"via only parameters", "Via: SIP/2.0/WS a.invalid;branch=z9hG4bK1, ;x", "bad via"},
        GrammarCase{"cseq largest", "CSeq: 4294967295 OPTIONS", nullptr},
        GrammarCase{"cseq above 32 bits", "CSeq: 4294967296 OPTIONS", "bad cseq"},
        GrammarCase{"cseq without method", "CSeq: 1", "bad cseq"},
        GrammarCase{"cseq without number", "CSeq: OPTIONS", "bad cseq"},
        GrammarCase{"cseq with more", "CSeq: 1 OPTIONS again", "bad cseq"},
        GrammarCase{"to quoted name with <", "To: \"a <b>\" <sip:b@x>", nullptr},
        GrammarCase{"to token name", "To: Bob Example <sip:b@x>", nullptr},
        GrammarCase{"to name beyond ascii", "To: J\xc3\xb6rg <sip:b@x>", nullptr},
        GrammarCase{"bare to address with params", "To: sip:b@x;tag=2", nullptr},
        GrammarCase{"to unterminated quote", "To: \"Bob <sip:b@x>", "bad to"},
        GrammarCase{"to comma in name", "To: Example, Bob <sip:b@x>", "bad to"},
        GrammarCase{"to text after quoted name", "To: \"Bob\" x <sip:b@x>", "bad to"},
        GrammarCase{"to unclosed bracket", "To: <sip:b@x", "bad to"},
        GrammarCase{"to text after bracket", "To: <sip:b@x> junk", "bad to"},
        GrammarCase{"to no scheme", "To: bob", "bad to"},
        GrammarCase{"header in a bare to address", "To: sip:b@x?Subject=hi", "bad to"},
        GrammarCase{"from empty param", "From: <sip:a@x>;;tag=1", "bad from"},
        GrammarCase{"contact wildcard", "Contact: *", nullptr},
        GrammarCase{"contact quoted param", "Contact: <sip:c@x>;+sip.instance=\"<urn:uuid:1;a>\";reg-id=1", nullptr},
        GrammarCase{"contact header in brackets", "Contact: <sip:c@x?Route=%3Csip:y%3E>", nullptr},
        GrammarCase{"contact two bindings", "Contact: <sip:c@x>;expires=1, \"D\" <sip:d@x>", nullptr},
        GrammarCase{"contact empty params", "Contact: \"Joe\" <sip:c@x>;;;;", "bad contact"},
        GrammarCase{"contact empty binding", "Contact: <sip:c@x>, , <sip:d@x>", "bad contact"},
        GrammarCase{"contact unclosed quoted param", "Contact: <sip:c@x>;p=\"v", "bad contact"},
        GrammarCase{"contact header outside brackets", "Contact: sip:c@x?Route=%3Csip:y%3E", "bad contact"},
        GrammarCase{"nul escaped in quotes", "Subject: \"a\\{NUL}b\"", nullptr},
        GrammarCase{"nul outside quotes", "Subject: a{NUL}b", "unsafe character"},
        GrammarCase{"nul in a name", "X-{NUL}: a", "unsafe character"},
        GrammarCase{"bare carriage return", "Subject: a\rb", "unsafe character"},
        GrammarCase{"escaped carriage return", "Subject: \"a\\\rb\"", "unsafe character"}),
    [](const auto& info) {
      // The same rule for test names as in the other tables: punctuation and spaces become
      // underscores, and the results must differ.
      std::string s = info.param.name;
      for (char& ch : s)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return s;
    });

TEST(SipParse, RequestFaultsAfterTheStartLineAreAnswerable) {
  // The CSeq method must be the request's own; a refused ACK is still refused (the agent does
  // not answer it).
  for (const char* line : {"INVITE sip:x SIP/2.0\n", "ACK sip:x SIP/2.0\n"}) {
    // Uses kHead directly, because startAndHead would change the CSeq to the start line's method
    // and remove the mismatch under test.
    const std::string text = std::string(line) + kHead + "\n";
    try {
      parseSipMessage(crlf(text.c_str()));
      FAIL() << line;
    } catch (const SipFormatError& e) {
      EXPECT_STREQ(e.what(), "cseq method mismatch");
      // ASSERT leaves the test here, so the next line does not use a null pointer.
      ASSERT_TRUE(e.framed());
      // section takes the text before the first space, which is the method: "INVITE" or "ACK".
      EXPECT_EQ(e.framed()->method(), QString::fromLatin1(line).section(u' ', 0, 0));
    }
  }
  // A start line fault with headers missing has nothing to answer with.
  try {
    parseSipMessage(QStringLiteral("OPTIONS sip:x SIP/7.0\r\nTo: <sip:a@x>\r\n\r\n"));
    FAIL();
  } catch (const SipFormatError& e) {
    EXPECT_STREQ(e.what(), "unsupported SIP version");
    EXPECT_EQ(e.status(), 0);
  }
  // The UTF-8 frame is held to the same length rule.
  const QByteArray shortBody =
      crlf(startAndHead("OPTIONS sip:x SIP/2.0\n").c_str()).toUtf8() + "Content-Length: 5\r\n\r\nabc";
  // The length says 5 and the frame holds 3 bytes after the head, as in the text cases of the test
  // before.
  EXPECT_THROW(parseSipMessage(shortBody), SipFormatError);
}

TEST(SipParse, SizeLimit) {
  const QString base = withHead("X-Pad: ");
  // Pad the header so that the whole frame has exactly the limit's length.
  QString exact = crlf((std::string("OPTIONS sip:x SIP/2.0\n") + kHead + "X-Pad: ").c_str());
  // Takes off 4 for the CRLF CRLF still to come, so the frame ends up exactly at the limit. The
  // pad is plain ASCII, one unit per character.
  exact += QString(kMaxSipMessageLength - exact.size() - 4, u'a');
  exact += u"\r\n\r\n";
  ASSERT_EQ(exact.size(), 65535);
  // The value's expected size is the whole frame less the final 4 characters, what stands before
  // the header, and the 7 characters of "X-Pad: ".
  EXPECT_EQ(parseSipMessage(exact).header(u"x-pad")->size(), exact.size() - 4 - exact.indexOf(u"X-Pad: ") - 7);
  // One character more, here as a body, takes the frame to 65536 and over the limit.
  EXPECT_EQ(parseError(exact + QStringLiteral("a")), "SIP message too large");
}

TEST(SipMessageModel, HeaderOrderAndCaseAndValues) {
  SipMessage m = SipMessage::request("register", "sip:x");
  EXPECT_EQ(m.method(), "register");  // methods are case-sensitive
  EXPECT_EQ(m.statusCode(), 0);
  // addHeader appends a value, and names compare without regard to case: "Via" and "via" are one
  // header with two values, placed where the first was added.
  m.addHeader(u"Via", "v1");
  m.addHeader(u"FROM", "f");
  m.addHeader(u"via", "v2");
  // For a name not yet present, setHeader adds it at the end.
  m.setHeader(u"X-New", "n");
  m.setHeader(u"From", "f2");  // keeps its place
  EXPECT_EQ(m.headerNames(), (QStringList{"via", "from", "x-new"}));
  EXPECT_EQ(m.headerValues(u"VIA"), (QStringList{"v1", "v2"}));
  EXPECT_EQ(m.header(u"from"), "f2");
  // An absent header gives an empty optional from header() and an empty list from headerValues().
  EXPECT_FALSE(m.header(u"absent"));
  EXPECT_TRUE(m.headerValues(u"absent").isEmpty());
  // setHeader replaces every value of the name, not just the first: v1 and v2 both go.
  m.setHeader(u"via", "only");
  EXPECT_EQ(m.headerValues(u"via"), QStringList{"only"});
}

TEST(SipMessageModel, CSeq) {
  SipMessage m = SipMessage::request("INVITE", "sip:x");
  // Without a CSeq both reads give neutral values instead of throwing.
  EXPECT_EQ(m.cseqNumber(), 0);
  EXPECT_EQ(m.cseqMethod(), "");
  // Spaces around and between the two parts are skipped, and the method keeps its case.
  m.setHeader(u"cseq", "  42   invite ");
  EXPECT_EQ(m.cseqNumber(), 42);
  EXPECT_EQ(m.cseqMethod(), "invite");
  // The model takes a malformed value that the parser would refuse; a number that cannot be read
  // gives 0.
  m.setHeader(u"cseq", "x INVITE");
  EXPECT_EQ(m.cseqNumber(), 0);
  m.setHeader(u"cseq", "7");
  EXPECT_EQ(m.cseqMethod(), "");
}

TEST(SipMessageModel, TextForm) {
  // A request is described with its CSeq number and a response with its CSeq method, so each row
  // gives two texts. In "x BYE" the two parts are read separately: the number falls back to 0
  // while the method is still BYE.
  const struct {
    std::optional<const char*> cseq;
    const char* request;
    const char* response;
  } cases[] = {
      {"314 INVITE", "INVITE (cseq 314)", "180 Ringing (INVITE)"},
      {std::nullopt, "INVITE (cseq 0)", "180 Ringing ()"},
      {"7", "INVITE (cseq 7)", "180 Ringing ()"},
      {"x BYE", "INVITE (cseq 0)", "180 Ringing (BYE)"},
  };
  for (const auto& c : cases) {
    SipMessage invite = SipMessage::request("INVITE", "sip:bob@example.org");
    SipMessage ringing = SipMessage::response(180, "Ringing");
    // The row with nullopt leaves the header out altogether, which is not the same as setting an
    // empty value.
    if (c.cseq) {
      invite.setHeader(u"CSeq", *c.cseq);
      ringing.setHeader(u"CSeq", *c.cseq);
    }
    EXPECT_EQ(describeSipMessage(invite), QString::fromUtf8(c.request));
    EXPECT_EQ(describeSipMessage(ringing), QString::fromUtf8(c.response));
  }
  // The first CSeq value counts.
  SipMessage ringing = SipMessage::response(180, "Ringing");
  ringing.setHeader(u"cseq", "2 OPTIONS");
  ringing.addHeader(u"cseq", "3 BYE");
  EXPECT_EQ(describeSipMessage(ringing), "180 Ringing (OPTIONS)");
}

TEST(SipSerialize, CanonicalNamesOrderAndLength) {
  SipMessage m = SipMessage::request("INVITE", "sip:b@x");
  m.addHeader(u"via", "SIP/2.0/WSS h.invalid;branch=z9hG4bKa");
  m.addHeader(u"max-forwards", "70");
  m.addHeader(u"call-id", "c");
  m.addHeader(u"cseq", "1 INVITE");
  // This value does not reach the wire. The serializer works out the length itself and writes it
  // as the last header: 2 here, not 999.
  m.addHeader(u"content-length", "999");
  m.addHeader(u"www-authenticate", "w");
  m.addHeader(u"sip-etag", "e");
  m.addHeader(u"sip-if-match", "i");
  m.addHeader(u"p-asserted-identity", "<sip:p@x>");
  // Empty parts between hyphens are kept: "x--odd-" is written "X--Odd-", with each non-empty part
  // capitalized. Call-ID, CSeq, WWW-Authenticate, SIP-ETag and SIP-If-Match have spellings this
  // simple rule would not give.
  m.addHeader(u"x--odd-", "o");
  // Added last but written second, directly after the first Via, since the values of a name stay
  // together.
  m.addHeader(u"via", "SIP/2.0/WSS g.invalid;branch=z9hG4bKb");
  // One character but two UTF-8 bytes, so a length counted in characters would come out as 1.
  m.setBody(QString::fromUtf8("é"));
  EXPECT_EQ(serializeSipMessage(m), QString::fromUtf8("INVITE sip:b@x SIP/2.0\r\n"
                                                      "Via: SIP/2.0/WSS h.invalid;branch=z9hG4bKa\r\n"
                                                      "Via: SIP/2.0/WSS g.invalid;branch=z9hG4bKb\r\n"
                                                      "Max-Forwards: 70\r\n"
                                                      "Call-ID: c\r\n"
                                                      "CSeq: 1 INVITE\r\n"
                                                      "WWW-Authenticate: w\r\n"
                                                      "SIP-ETag: e\r\n"
                                                      "SIP-If-Match: i\r\n"
                                                      "P-Asserted-Identity: <sip:p@x>\r\n"
                                                      "X--Odd-: o\r\n"
                                                      "Content-Length: 2\r\n\r\né"));
}

TEST(SipSerialize, UnsafeCharacters) {
  // In a reason phrase the unsafe characters do not cause a refusal; CR, LF and NUL each become a
  // space, which gives two spaces before "Unavailable" and one before "x".
  SipMessage r = SipMessage::response(480, QString("Temporarily\r\nUnavailable") + QChar(0) + "x");
  EXPECT_TRUE(serializeSipMessage(r).startsWith("SIP/2.0 480 Temporarily  Unavailable x\r\n"));

  SipMessage m = SipMessage::request("OPTIONS", "sip:x");
  // A line feed in a header value is refused, because written out it would start a new line in the
  // head. The error names the header in lower case, whatever case it was added with.
  m.addHeader(u"Subject", "a\nb");
  try {
    (void)serializeSipMessage(m);
    FAIL();
  } catch (const SipFormatError& e) {
    EXPECT_STREQ(e.what(), "unsafe value in header subject");
  }
  // The same danger in the request URI: the CRLF would put a Via line of the caller's choosing
  // into the head.
  SipMessage bad = SipMessage::request("OPTIONS", "sip:x\r\nVia: evil");
  EXPECT_THROW((void)serializeSipMessage(bad), SipFormatError);
  // Header names are tested as well as values.
  SipMessage badName = SipMessage::request("OPTIONS", "sip:x");
  badName.addHeader(u"X\r\nEvil", "v");
  EXPECT_THROW((void)serializeSipMessage(badName), SipFormatError);
}

TEST(SipSerialize, RoundTrip) {
  // Already in the form the serializer writes, with full header names and Content-Length last, so
  // the output can be compared with the input character by character.
  const QString text = crlf(
      "SIP/2.0 200 OK\nVia: SIP/2.0/WSS h.invalid;branch=z9hG4bKa;rport=1\n"
      "From: <sip:a@x>;tag=1\nTo: <sip:b@x>;tag=2\nCall-ID: c\nCSeq: 2 REGISTER\n"
      "Contact: <sip:a@h.invalid;transport=ws>;expires=600\nContent-Length: 0\n\n");
  const SipMessage m = parseSipMessage(text);
  EXPECT_EQ(serializeSipMessage(m), text);
  EXPECT_EQ(serializeSipMessage(parseSipMessage(serializeSipMessage(m))), text);
}

TEST(SipHelpers, HeaderParam) {
  // With the last argument true, parameters inside the angle brackets are passed over: they belong
  // to the URI, so "out" is found and not "in".
  EXPECT_EQ(headerParam(QString("<sip:a@x;tag=in>;tag=out"), u"tag", true), "out");
  EXPECT_EQ(tagParam(QString("<sip:a@x;tag=in>;tag=out")), "out");
  // A tag inside the brackets alone counts as no tag.
  EXPECT_FALSE(tagParam(QString("<sip:a@x;tag=in>")));
  // Without brackets, what follows the semicolon belongs to the header, not to the URI.
  EXPECT_EQ(tagParam(QString("sip:a@x;tag=bare")), "bare");
  // Parameter names match in any case, and the quotes around a value are taken off.
  EXPECT_EQ(headerParam(QString("Digest realm=\"r\";Nonce=\"a b\""), u"nonce"), "a b");
  EXPECT_EQ(headerParam(QString("SIP/2.0/WS h;BRANCH=z9hG4bKx;rport"), u"branch"), "z9hG4bKx");
  // The first match wins, even when a later list element has the parameter too.
  EXPECT_EQ(headerParam(QString("x;expires=30, <sip:b>;expires=60"), u"expires"), "30");
  EXPECT_EQ(headerParam(QString("a;tag = spaced"), u"tag"), "spaced");
  // The whole name must match, so "tagx" does not answer for "tag". In the next line a parameter
  // with an empty value counts as absent.
  EXPECT_FALSE(headerParam(QString("a;tagx=1"), u"tag"));
  EXPECT_FALSE(headerParam(QString("a;tag="), u"tag"));
  EXPECT_FALSE(headerParam(std::nullopt, u"tag"));
  // The name is literal text, not a pattern.
  EXPECT_FALSE(headerParam(QString("a;tXg=1"), u"t.g"));
  SipMessage m =
      parseSipMessage(withHead("").replace(QStringLiteral("<sip:b@x>"), QStringLiteral("<sip:b@x>;tag=remote")));
  EXPECT_EQ(m.toTag(), "remote");
  EXPECT_EQ(topViaBranch(m), "z9hG4bK1");
}

TEST(SipHelpers, NameAddrUriAndSplit) {
  EXPECT_EQ(nameAddrUri(u"\"A\" <sip:a@x;transport=ws>;tag=1"), "sip:a@x;transport=ws");
  EXPECT_EQ(nameAddrUri(u"  sip:a@x ;tag=1"), "sip:a@x");
  // With no closing bracket there is no URI to take out, and the text comes back unchanged.
  EXPECT_EQ(nameAddrUri(u"<sip:unterminated"), "<sip:unterminated");
  // Commas cut only outside quotes and angle brackets; the pieces are trimmed and empty ones
  // dropped, which leaves four of the five.
  EXPECT_EQ(splitHeaderList(u"a, \"b,c\", <d,e>,, f "), (QStringList{"a", "\"b,c\"", "<d,e>", "f"}));
  // The backslash keeps the inner quote from closing the string, so the comma after it is still
  // quoted.
  EXPECT_EQ(splitHeaderList(u"\"q\\\",x\", y"), (QStringList{"\"q\\\",x\"", "y"}));
  EXPECT_TRUE(splitHeaderList(u" , ").isEmpty());
}

}  // namespace

namespace {

// Fields as "name=value" joined by " | ", in order.
QString fieldList(const SipMessage& m) {
  QStringList out;
  for (const auto& f : m.fields()) out.append(f.name.toString() + u'=' + f.value.toString());
  return out.join(QStringLiteral(" | "));
}

}  // namespace

TEST(SipParse, ValuesOfOneNameStayTogetherInTheOrderNamesFirstCame) {
  const struct {
    const char* name;
    const char* extra;     // header lines after the common head
    const char* expected;  // fields after the common head's, in order
  } cases[] = {
      {"a name coming back joins its first value", "X-A: 1\nX-B: 2\nX-A: 3\n", "x-a=1 | x-a=3 | x-b=2"},
      {"case does not matter", "X-Mixed: 1\nX-Other: 2\nx-MIXED: 3\n", "x-mixed=1 | x-mixed=3 | x-other=2"},
      {"compact and full forms are one name", "Subject: a\nX-B: 2\ns: b\nm: <sip:1@x>\nContact: <sip:2@x>\n",
       "subject=a | subject=b | x-b=2 | contact=<sip:1@x> | contact=<sip:2@x>"},
      {"lists split in place", "Allow: A, B\nX-B: 2\nAllow: C\n", "allow=A | allow=B | allow=C | x-b=2"},
      {"adjacent repeats", "X-A: 1\nX-A: 2\nX-B: 3\n", "x-a=1 | x-a=2 | x-b=3"},
  };
  for (const auto& c : cases) {
    const SipMessage m = parseSipMessage(withHead(c.extra));
    const QString all = fieldList(m);
    // What kHead yields as fields. It ends in a separator, so each row has to add at least one
    // field.
    const QString head = QStringLiteral(
        "via=SIP/2.0/WSS a.invalid;branch=z9hG4bK1 | to=<sip:b@x> | from=<sip:a@x>;tag=1 | "
        "call-id=c1 | cseq=1 OPTIONS | ");
    EXPECT_EQ(all, head + QString::fromLatin1(c.expected)) << c.name;
  }
  // A Via coming back after other names joins the first Via.
  const SipMessage via = parseSipMessage(withHead("v: SIP/2.0/WS b.invalid;branch=z9hG4bK2\n"));
  EXPECT_EQ(via.headerNames(), (QStringList{"via", "to", "from", "call-id", "cseq"}));
  // Index 1 lies directly after the first Via, although this line came last in the frame.
  EXPECT_EQ(via.fields()[1].value, u"SIP/2.0/WS b.invalid;branch=z9hG4bK2");
}

TEST(SipParse, ManyDistinctNamesKeepTheirOrder) {
  // Enough names that a name's first value is no longer searched one by one.
  std::string extra;
  for (int i = 0; i < 300; ++i) extra += "X-" + std::to_string(i) + ": v" + std::to_string(i) + "\n";
  // Adds second values to a name from the start, the middle and the end of the long list; "x-7"
  // also differs in case from its first line.
  extra += "x-7: again\nX-299: last\nX-0: first\n";
  const SipMessage m = parseSipMessage(withHead(extra.c_str()));
  QStringList names = m.headerNames();
  // Five names from kHead and 300 numbered ones; the three repeats add no names.
  ASSERT_EQ(names.size(), 305);
  EXPECT_EQ(names.mid(0, 5), (QStringList{"via", "to", "from", "call-id", "cseq"}));
  for (int i = 0; i < 300; ++i) ASSERT_EQ(names[5 + i], QStringLiteral("x-%1").arg(i));
  EXPECT_EQ(m.headerValues(u"X-7"), (QStringList{"v7", "again"}));
  EXPECT_EQ(m.headerValues(u"x-299"), (QStringList{"v299", "last"}));
  EXPECT_EQ(m.headerValues(u"x-0"), (QStringList{"v0", "first"}));
  // Repeats do count as fields: 5 + 300 + 3.
  EXPECT_EQ(m.fields().size(), 308u);
  // The wire form reads back the same.
  EXPECT_EQ(fieldList(parseSipMessage(serializeSipMessage(m))), fieldList(m) + QStringLiteral(" | content-length=0"));
}

TEST(SipParse, TypedHeaders) {
  // Mixes compact names, a bare address, a folded-case parameter name and a body longer than its
  // length, to show that the typed reads see through the spelling.
  const SipMessage m = parseSipMessage(
      crlf("SIP/2.0 200 OK\n"
           "v: SIP/2.0/WSS h.invalid;rport=1;BRANCH=z9hG4bKtop, SIP/2.0/WSS g.invalid;branch=z9hG4bKnext\n"
           "f: \"A, Example\" <sip:a@x;tag=uri>;tag=from-tag\n"
           "t: sip:b@x;tag=to-tag\n"
           "i: call-1@h\n"
           "CSeq: 9 register\n"
           "m: <sip:a@h.invalid;transport=ws>;expires=600;+sip.instance=\"<urn:uuid:1>\", sip:other@y;expires=30\n"
           "Contact: *\n"
           "l: 4\n\nbody and more"));
  // The branch of the topmost Via, with the parameter name matched in any case.
  EXPECT_EQ(m.viaBranch(), u"z9hG4bKtop");
  // The URI keeps the parameters inside its brackets, including its own "tag=uri", while the
  // header's tag comes from outside them.
  EXPECT_EQ(m.from().uri, u"sip:a@x;tag=uri");
  EXPECT_EQ(m.from().tag, u"from-tag");
  // In the bare form the URI ends at the first semicolon, and the tag belongs to the header.
  EXPECT_EQ(m.to().uri, u"sip:b@x");
  EXPECT_EQ(m.to().tag, u"to-tag");
  EXPECT_EQ(m.toTag(), "to-tag");
  EXPECT_EQ(m.callId(), u"call-1@h");
  EXPECT_EQ(m.cseqNumber(), 9);
  EXPECT_EQ(m.cseqMethod(), "register");
  EXPECT_EQ(m.contentLength(), 4);
  EXPECT_EQ(m.body(), "body");
  // The first Contact line holds two bindings and the second a wildcard. contacts() goes by
  // binding, while headerValues("contact") has one value per line.
  ASSERT_EQ(m.contacts().size(), 3);
  EXPECT_EQ(m.contactUri(), u"sip:a@h.invalid;transport=ws");
  EXPECT_EQ(m.contacts()[0].expires, u"600");
  EXPECT_EQ(m.contacts()[1].uri, u"sip:other@y");
  EXPECT_EQ(m.contacts()[1].expires, u"30");
  EXPECT_EQ(m.contacts()[2].uri, u"*");
  EXPECT_FALSE(m.contacts()[2].expires);

  const SipMessage bare = parseSipMessage(withHead(""));
  EXPECT_FALSE(bare.to().tag);
  EXPECT_FALSE(bare.contactUri());
  // No length header is told apart from a length of 0.
  EXPECT_FALSE(bare.contentLength());
}

TEST(SipMessageModel, TypedHeadersFollowChangesAndCopies) {
  // Held in an optional so that it can be destroyed while its copy lives on.
  std::optional<SipMessage> original = parseSipMessage(withHead("Contact: <sip:c@x>\n"));
  SipMessage m = *original;
  original.reset();  // the copy's values stay readable on their own
  EXPECT_EQ(m.callId(), u"c1");
  EXPECT_EQ(m.from().tag, u"1");
  EXPECT_EQ(m.contactUri(), u"sip:c@x");

  // The typed reads below must give the new values, so nothing read before these changes may still
  // be returned.
  m.setHeader(u"Call-ID", "c2");
  m.setHeader(u"to", "<sip:b@x>;tag=t2");
  m.addHeader(u"via", "SIP/2.0/WS later.invalid;branch=z9hG4bKlater");  // not the top one
  // The model does not compare this method with the request's OPTIONS, as the parser would.
  m.setHeader(u"cseq", "5 bye");
  m.addHeader(u"contact", "<sip:d@x>");
  EXPECT_EQ(m.callId(), u"c2");
  EXPECT_EQ(m.to().tag, u"t2");
  EXPECT_EQ(m.viaBranch(), u"z9hG4bK1");
  EXPECT_EQ(m.cseqNumber(), 5);
  EXPECT_EQ(m.cseqMethod(), "bye");
  ASSERT_EQ(m.contacts().size(), 2);
  EXPECT_EQ(m.contacts()[1].uri, u"sip:d@x");

  // Takes away both Via values at once, with the name matched in any case.
  m.removeHeader(u"VIA");
  m.removeHeader(u"contact");
  m.removeHeader(u"from");
  EXPECT_FALSE(m.viaBranch());
  EXPECT_FALSE(m.contactUri());
  // An absent From still gives an address that can be read, with an empty URI and no tag.
  EXPECT_FALSE(m.from().tag);
  EXPECT_TRUE(m.from().uri.isEmpty());
  EXPECT_EQ(m.header(u"call-id"), "c2");
}

namespace {

// A frame as a UTF-8 socket hands it over: head in canonical form, body as raw bytes.
QByteArray utf8Frame(const QByteArray& body, const char* extraHead = "") {
  QByteArray head = crlf((startAndHead("MESSAGE sip:x SIP/2.0\n") + extraHead).c_str()).toUtf8();
  return head + "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

struct BodyCase {
  const char* name;
  QByteArray bytes;
  // Selects the checks: valid UTF-8 survives the way through text, other bytes do not.
  bool utf8;  // valid UTF-8
};

class SipBodyTable : public ::testing::TestWithParam<BodyCase> {};

TEST_P(SipBodyTable, BytesAreKeptAndLengthCountsThem) {
  const auto& c = GetParam();
  const QByteArray frame = utf8Frame(c.bytes);
  const SipMessage m = parseSipMessage(frame);
  EXPECT_EQ(m.bodyBytes(), c.bytes);
  EXPECT_EQ(m.contentLength(), c.bytes.size());
  // Out again byte for byte, also when the body is not UTF-8.
  EXPECT_EQ(serializeSipMessageUtf8(m), frame);
  EXPECT_EQ(parseSipMessage(serializeSipMessageUtf8(m)).bodyBytes(), c.bytes);
  // The text view of the body is its bytes decoded, with replacement characters where they are not
  // UTF-8.
  EXPECT_EQ(m.body(), QString::fromUtf8(c.bytes));
  if (c.utf8) {
    // The text frame of the same bytes reads the same and writes the same.
    const SipMessage t = parseSipMessage(QString::fromUtf8(frame));
    EXPECT_EQ(t.bodyBytes(), c.bytes);
    EXPECT_EQ(t.body(), m.body());
    EXPECT_EQ(serializeSipMessage(t), QString::fromUtf8(frame));
    EXPECT_EQ(serializeSipMessageUtf8(t), frame);
    EXPECT_EQ(serializeSipMessage(m), QString::fromUtf8(frame));
  } else {
    // As text the body carries replacement characters, and the length stated is that text's.
    const QString text = serializeSipMessage(m);
    const SipMessage again = parseSipMessage(text);
    EXPECT_EQ(again.body(), m.body());
    EXPECT_EQ(again.contentLength(), m.body().toUtf8().size());
  }
}

// The literal "a\xFF\xFE" ends before the "b" because a hex escape takes in every hex digit that
// follows. The NUL case gives its size of 5, since a plain C string would stop after "a". In a
// body, NUL and CR are allowed, unlike in a header.
INSTANTIATE_TEST_SUITE_P(SipBodies, SipBodyTable,
                         ::testing::Values(BodyCase{"ascii", "v=0\r\ns=-\r\n", true},
                                           BodyCase{"two, three and four byte characters",
                                                    "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80\r\n", true},
                                           BodyCase{"invalid bytes",
                                                    "a\xFF\xFE"
                                                    "b\xC3",
                                                    false},
                                           BodyCase{"overlong and lone continuation", "\xC0\xAF-\x80-\xED\xA0\x80",
                                                    false},
                                           BodyCase{"NUL and CR inside", QByteArray("a\0b\rc", 5), true}),
                         [](const auto& info) {
                           std::string n = info.param.name;
                           for (char& ch : n)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n;
                         });

TEST(SipBody, ContentLengthCutsBytesAlike) {
  // The same cut from a UTF-8 frame and from the text it decodes to.
  struct Cut {
    const char* length;
    QByteArray body;
    QByteArray expected;
  };
  for (const Cut& c : {Cut{"3", "abcdef", "abc"}, Cut{"3", "abc", "abc"}, Cut{"0", "abc", ""},
                       Cut{"2", "a\xC3\xA9", "a\xC3"}, Cut{"3", "a\xC3\xA9z", "a\xC3\xA9"}}) {
    // The length is written by hand, because utf8Frame would state the body's real size and leave
    // nothing to cut.
    const QByteArray frame =
        crlf((startAndHead("MESSAGE sip:x SIP/2.0\n") + "Content-Length: " + c.length + "\n\n").c_str()).toUtf8() +
        c.body;
    const SipMessage fromBytes = parseSipMessage(frame);
    const SipMessage fromText = parseSipMessage(QString::fromUtf8(frame));
    EXPECT_EQ(fromBytes.bodyBytes(), c.expected) << c.length;
    // Holds for "a\xC3" as well: the text frame must keep the lone first byte of "é". Bytes made
    // from the decoded text would instead be those of the replacement character.
    EXPECT_EQ(fromText.bodyBytes(), c.expected) << c.length;
    EXPECT_EQ(fromBytes.body(), QString::fromUtf8(c.expected)) << c.length;
    EXPECT_EQ(fromText.body(), fromBytes.body()) << c.length;
  }
}

TEST(SipBody, ATextFrameKeepsItsBodyWhateverIsReadFirstAndHoweverTheFrameChanges) {
  // Parsed from the frame itself (its body shared) and from a view of it (copied): alike in
  // every order of reads, also once the caller has changed or dropped its frame.
  enum Read { text, bytes, wire, utf8Wire };
  // 10 is the whole body, twice three characters and a CRLF; 4 cuts it to "v=0\r".
  for (const char* length : {"10", "4"}) {
    const QString frame =
        crlf((startAndHead("MESSAGE sip:x SIP/2.0\n") + "Content-Length: " + length + "\n\n").c_str()) +
        QStringLiteral("v=0\r\ns=-\r\n");
    // The reference is parsed from a view, and frame stays unchanged throughout.
    const SipMessage expected = parseSipMessage(QStringView(frame));
    // The first read may build a form that later reads use, so each kind of read comes first once.
    for (const auto& order : {std::vector{text, bytes, wire, utf8Wire}, std::vector{bytes, text, utf8Wire, wire},
                              std::vector{wire, utf8Wire, bytes, text}, std::vector{utf8Wire, text}}) {
      QString own = frame;
      // Gives own a buffer of its own. Otherwise it would share frame's, which stays alive and
      // unchanged, and a message left pointing into the caller's buffer would go unnoticed.
      own.detach();
      const SipMessage m = parseSipMessage(own);
      own.fill(u'x');
      // Copied after the overwriting but before the caller's string is dropped, so the copy has to
      // live through the clearing.
      const SipMessage copy = m;
      own.clear();
      for (Read r : order) {
        switch (r) {
          case text:
            EXPECT_EQ(copy.body(), expected.body()) << length;
            break;
          case bytes:
            EXPECT_EQ(copy.bodyBytes(), expected.bodyBytes()) << length;
            break;
          case wire:
            EXPECT_EQ(serializeSipMessage(copy), serializeSipMessage(expected)) << length;
            break;
          case utf8Wire:
            EXPECT_EQ(serializeSipMessageUtf8(copy), serializeSipMessageUtf8(expected)) << length;
            break;
        }
      }
      // The original must still read right after its copy has been read in any order.
      EXPECT_EQ(m.body(), expected.body());
    }
  }
}

TEST(SipBody, TextSetIsSentAsItsUtf8) {
  SipMessage m = SipMessage::request("MESSAGE", "sip:b@x");
  m.addHeader(u"call-id", "c");
  // 11 bytes in UTF-8: two letters, two characters of two bytes each, a space and one character of
  // four bytes.
  const QString text = QString::fromUtf8("gr\xC3\xBC\xC3\x9F \xF0\x9F\x98\x80");
  m.setBody(text);
  EXPECT_EQ(m.body(), text);
  EXPECT_EQ(m.bodyBytes(), text.toUtf8());
  const QString wire = serializeSipMessage(m);
  EXPECT_TRUE(wire.endsWith(QStringLiteral("Content-Length: 11\r\n\r\n") + text));
  EXPECT_EQ(serializeSipMessageUtf8(m), wire.toUtf8());
  // The bytes of the first text have been read by now; they must be replaced, not returned again.
  m.setBody(QStringLiteral("v=0"));
  EXPECT_EQ(m.bodyBytes(), "v=0");
  EXPECT_TRUE(serializeSipMessage(m).endsWith(u"Content-Length: 3\r\n\r\nv=0"));
}

TEST(SipBody, BodyOutlivesTheFrameAndTheOriginal) {
  std::optional<SipMessage> original;
  {
    QByteArray frame = utf8Frame("caf\xC3\xA9");
    original = parseSipMessage(frame);
    // Were the body still a bare reference into this buffer, it would now read as a run of "x".
    frame.fill('x');  // the caller reuses its buffer
  }
  const SipMessage copy = *original;
  original.reset();
  EXPECT_EQ(copy.bodyBytes(), "caf\xC3\xA9");
  EXPECT_EQ(copy.body(), QString::fromUtf8("caf\xC3\xA9"));

  // An ASCII body of a text frame: its bytes are made when first asked for, in a copy as well.
  std::optional<SipMessage> text = parseSipMessage(QString::fromUtf8(utf8Frame("hello")));
  const SipMessage textCopy = *text;
  text.reset();
  EXPECT_EQ(textCopy.bodyBytes(), "hello");
  EXPECT_EQ(textCopy.body(), "hello");
}

TEST(SipBody, Utf8FrameHeadReadsAsItsText) {
  // Non-ASCII and invalid bytes in the head: every line still cut where the text form cuts it.
  for (const char* extra : {"Subject: caf\xC3\xA9 \xF0\x9F\x98\x80\nX-\xC3\xA9: 1\nContact: <sip:c@x>\n",
                            "Subject: \xFF\xFE\nContact: <sip:c@x>\n"}) {
    const QByteArray frame = utf8Frame("body", extra);
    const SipMessage a = parseSipMessage(frame);
    const SipMessage b = parseSipMessage(QString::fromUtf8(frame));
    EXPECT_EQ(serializeSipMessage(a), serializeSipMessage(b));
    EXPECT_EQ(a.headerValues(u"subject"), b.headerValues(u"subject"));
    // Contact follows the non-ASCII lines, so a mix-up between byte and character positions would
    // show here.
    EXPECT_EQ(a.contactUri(), u"sip:c@x");
    EXPECT_EQ(a.bodyBytes(), "body");
  }
  // A frame without a head is refused in the byte form too, even with text after the blank lines.
  EXPECT_THROW(parseSipMessage(QByteArray("\r\n\r\nbody")), SipFormatError);
  EXPECT_THROW(parseSipMessage(QByteArray()), SipFormatError);
}

TEST(SipBody, Utf8FrameLimitIsOnTheDecodedText) {
  // Two bytes a character: more bytes than the limit, as text within it.
  QByteArray frame = utf8Frame("", "X-Pad: \n");
  // Position + 7 is just behind "X-Pad: ". The 66000 letters are replaced in pairs, which gives
  // 33000 characters of two bytes each.
  frame.insert(frame.indexOf("X-Pad: ") + 7, QByteArray(2 * 33000, 'a').replace("aa", "\xC3\xA9"));
  // These two checks make sure the frame lies between the limits, above in bytes and within in
  // characters; otherwise the test would prove nothing.
  ASSERT_GT(frame.size(), kMaxSipMessageLength);
  ASSERT_LE(QString::fromUtf8(frame).size(), kMaxSipMessageLength);
  EXPECT_EQ(parseSipMessage(frame).header(u"x-pad")->size(), 33000);
  // The body alone fills the limit, and the head takes the frame over it.
  const QByteArray tooLong = utf8Frame(QByteArray(kMaxSipMessageLength, 'a'));
  try {
    parseSipMessage(tooLong);
    FAIL();
  } catch (const SipFormatError& e) {
    EXPECT_STREQ(e.what(), "SIP message too large");
  }
}

}  // namespace
