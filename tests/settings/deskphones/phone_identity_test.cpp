// Telling desk phones apart from what the LAN shows of them: MAC forms, the vendor tables (the
// MAC prefixes checked against the IEEE registry), agent strings, HTTP and SIP replies, and the
// bounded readers of plug-and-play SUBSCRIBEs, ARP lines and the /24 to sweep.
#include "app/settings/deskphones/lan_parsers.h"
#include "tests/support/qt_test_support.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>

using namespace tarn::settings;
using V = tarn::types::PhoneVendor;

namespace {

// An empty cell and a present but empty one are different answers here: none() means nothing was
// found, while some("") means a value was found and is empty, as for the "s" header further down.
std::optional<QString> none() { return std::nullopt; }
std::optional<QString> some(const char* s) { return QString::fromUtf8(s); }

TEST(Mac, FormsAndRefusals) {
  struct Case {
    const char* in;
    // What three readers make of the same input. strict wants the whole string to be one MAC,
    // inText looks for one inside other words, and arp takes colon groups that may have lost their
    // leading zeros, so 0:15:65:a:b:c is padded group by group to 0015650a0b0c.
    std::optional<QString> strict, inText, arp;
  };
  // A well-formed address can still be refused by all three: 01 and ff have the group bit (the
  // lowest of the first octet) set, and 00:00:00:12:34:56 starts with three zero octets. In the
  // last row the loose digits 12345 must not be taken for the start of the MAC.
  const Case cases[] = {
      {"80:5E:C0:A1:B2:C3", some("805ec0a1b2c3"), some("805ec0a1b2c3"), some("805ec0a1b2c3")},
      {"0015.65a1.b2c3", some("001565a1b2c3"), some("001565a1b2c3"), none()},
      {"SIP-T46U_805ec0a1b2c3", none(), some("805ec0a1b2c3"), none()},
      {"SIP-T46U 80:5e:c0:a1:b2:c3", none(), some("805ec0a1b2c3"), none()},
      {"0:15:65:a:b:c", none(), none(), some("0015650a0b0c")},
      {"01:00:5e:00:00:01", none(), none(), none()},  // multicast
      {"ff:ff:ff:ff:ff:ff", none(), none(), none()},
      {"00:00:00:12:34:56", none(), none(), none()},
      {"(incomplete)", none(), none(), none()},
      {"hello", none(), none(), none()},
      {"serial 12345 mac 00:04:13:aa:bb:cc", none(), some("000413aabbcc"), none()},
  };
  for (const Case& c : cases) {
    const QString in = QString::fromUtf8(c.in);
    EXPECT_EQ(strictMac(in), c.strict) << c.in;
    EXPECT_EQ(macInText(in), c.inText) << c.in;
    EXPECT_EQ(normaliseArpMac(in), c.arp) << c.in;
  }
  // A run of 257 hex digits gives nothing, rather than its first twelve. The group bit is not the
  // reason, since 0xaa is even.
  EXPECT_EQ(macInText(QString(257, u'a')), std::nullopt);
  // formatMac only pairs and upper-cases. It does not check the length, so an odd digit stands
  // alone at the end, without a trailing colon.
  EXPECT_EQ(formatMac(QStringLiteral("805ec0a1b2c3")), QStringLiteral("80:5E:C0:A1:B2:C3"));
  EXPECT_EQ(formatMac(QStringLiteral("805")), QStringLiteral("80:5"));
}

TEST(Mac, VendorPrefixesMatchTheIeeeRegistry) {
  // The organisation each prefix is registered to, in words the registry uses; the vendor
  // bought the maker named (ViaVideo, Siemens' handsets, Hanlong is Htek's maker).
  struct Row {
    const char* prefix;
    V vendor;
    // A null entry is a check too: the prefix must be absent from the registry, so the test fails
    // once somebody registers it and the row needs another look.
    const char* registeredTo;  // nullptr: not in the registry
  };
  const Row rows[] = {
      {"001565", V::yealink, "YEALINK"},
      {"805ec0", V::yealink, "YEALINK"},
      {"805e0c", V::yealink, "YEALINK"},
      {"249ad8", V::yealink, "YEALINK"},
      {"44dbd2", V::yealink, nullptr},
      {"000b82", V::grandstream, "Grandstream"},
      {"c074ad", V::grandstream, "Grandstream"},
      {"ec74d7", V::grandstream, "Grandstream"},
      {"0c383e", V::fanvil, "Fanvil"},
      {"00a859", V::fanvil, nullptr},
      {"000413", V::snom, "snom"},
      {"0004f2", V::poly, "Polycom"},
      {"64167f", V::poly, "Polycom"},
      {"00e0db", V::poly, "ViaVideo"},
      {"00000c", V::cisco, "Cisco"},
      {"000e08", V::cisco, "Cisco"},
      {"001fc1", V::htek, "Hanlong"},
      {"0001e3", V::gigaset, "Siemens"},
      {"7c2f80", V::gigaset, "Gigaset"},
      {"080023", V::panasonic, "Panasonic"},
      {"0080f0", V::panasonic, "Panasonic"},
      {"bcc342", V::panasonic, "Panasonic"},
  };
  // The registry comes from the machine that runs the test. Without it the whole test is skipped,
  // and the vendorFromMac checks below do not run either.
  QFile oui(QStringLiteral("/usr/share/ieee-data/oui.txt"));
  if (!oui.open(QIODevice::ReadOnly)) GTEST_SKIP() << "ieee-data is not installed (scripts/setup installs it)";
  QHash<QString, QString> registry;
  for (const QByteArray& line : oui.readAll().split('\n')) {
    const int hex = line.indexOf("(hex)");
    if (hex > 8 && line.at(2) == '-')
      registry.insert(QString::fromLatin1(line.left(8)).remove(u'-').toLower(),
                      QString::fromUtf8(line.mid(hex + 5)).trimmed());
  }
  // Guards against a file that opens but parses to little or nothing: the rows expecting an absent
  // prefix would then pass without proving anything.
  ASSERT_GT(registry.size(), 10000);
  for (const Row& r : rows) {
    const QString prefix = QString::fromLatin1(r.prefix);
    // Six more digits make the prefix a full MAC of twelve, the length vendorFromMac insists on.
    EXPECT_EQ(vendorFromMac(prefix + QStringLiteral("a1b2c3").left(6)), r.vendor) << r.prefix;
    if (r.registeredTo)
      EXPECT_TRUE(registry.value(prefix).contains(QLatin1String(r.registeredTo), Qt::CaseInsensitive))
          << r.prefix << " is registered to " << registry.value(prefix).toStdString();
    else
      EXPECT_FALSE(registry.contains(prefix))
          << r.prefix << " is now registered to " << registry.value(prefix).toStdString();
  }
  // One digit short and one too many are refused although the prefix is known; the third has the
  // right length but a prefix in no table.
  EXPECT_EQ(vendorFromMac(some("805ec0a1b2c")), std::nullopt);
  EXPECT_EQ(vendorFromMac(some("805ec0a1b2c3d")), std::nullopt);
  EXPECT_EQ(vendorFromMac(some("a0b1c2d3e4f5")), std::nullopt);
}

TEST(Vendor, AgentStrings) {
  struct Case {
    const char* in;
    std::optional<V> vendor;
    std::optional<QString> model, version;
  };
  // The rows pin how the words are split. The model may be glued to the maker (snom370),
  // underscores become spaces and the -UA tail goes (VVX_411-UA gives VVX 411), and a version ends
  // at the next space (11.0 beta gives 11.0). With no separate version, as in SPA504G-7.6.2, the
  // digits stay in the model.
  const Case cases[] = {
      {"Yealink SIP-T46S 66.86.0.15", V::yealink, some("SIP-T46S"), some("66.86.0.15")},
      {"snom370/8.7.3.25", V::snom, some("370"), some("8.7.3.25")},
      {"PolycomVVX-VVX_411-UA/6.4.3.5018", V::poly, some("VVX 411"), some("6.4.3.5018")},
      {"Cisco/SPA504G-7.6.2", V::cisco, some("SPA504G-7.6.2"), none()},
      {"Cisco-CP7841/11.0 beta", V::cisco, some("CP7841"), some("11.0")},
      {"poly edge e220 8.1", V::poly, some("edge"), none()},
      {"Yealink", V::yealink, none(), none()},
      {"Grandstream GXP2170 1.0.11.23", V::grandstream, some("GXP2170"), some("1.0.11.23")},
      {"Asterisk PBX 20", std::nullopt, none(), none()},
      {"", std::nullopt, none(), none()},
  };
  for (const Case& c : cases) {
    const AgentParts got = parseAgentString(QString::fromUtf8(c.in));
    EXPECT_EQ(got.vendor, c.vendor) << c.in;
    EXPECT_EQ(got.model, c.model) << c.in;
    EXPECT_EQ(got.version, c.version) << c.in;
  }
  // Two separate bounds. At 258 characters the whole string is refused, vendor included; a model
  // word of 65 characters is dropped, not shortened.
  EXPECT_EQ(parseAgentString(QStringLiteral("Yealink ") + QString(250, u'x')).vendor, std::nullopt);
  EXPECT_EQ(parseAgentString(QStringLiteral("Yealink ") + QString(65, u'x')).model, std::nullopt);
}

TEST(Vendor, HttpAnswers) {
  using H = QHash<QString, QString>;
  struct Case {
    H headers;
    const char* body;
    std::optional<V> vendor;
    std::optional<QString> model;
  };
  // Header names are given in lower case. The maker may stand in the Server header, in the realm
  // of a login challenge or in the page title, where the tag may have attributes and any case, and
  // runs of spaces and line breaks are evened out. VVX alone is enough for poly, but here the
  // model is 411 without the VVX.
  const Case cases[] = {
      {H{{"server", "Yealink SIP-T54W 96.86.0.70"}}, "", V::yealink, some("SIP-T54W")},
      {H{{"www-authenticate", "Digest realm=\"Gigaset N510 IP PRO\", nonce=\"x\""}}, "", V::gigaset, some("N510")},
      {H{}, "<html><head><title>VVX 411 web</title></head></html>", V::poly, some("411")},
      {H{}, "<TITLE class=x>\n  Fanvil   X4U\r\n </TITLE>", V::fanvil, some("X4U")},
      {H{{"server", "nginx"}}, "<title>Router</title>", std::nullopt, none()},
  };
  for (const Case& c : cases) {
    const auto got = detectFromHttp(c.headers, QString::fromUtf8(c.body));
    // No result compares as no vendor, and the model is read only when there is a result to read
    // it from.
    EXPECT_EQ(got ? std::optional<V>(got->vendor) : std::nullopt, c.vendor) << c.body;
    if (got) {
      EXPECT_EQ(got->model, c.model) << c.body;
    }
  }
  // The opening tag starts at 16380 and so straddles the 16384th character: such a late title is
  // not found. A long title near the start is cut to 128 characters instead of being refused.
  EXPECT_EQ(htmlTitle(QString(16380, u' ') + QStringLiteral("<title>Snom D785</title>")), std::nullopt);
  EXPECT_EQ(htmlTitle(QStringLiteral("<title>") + QString(200, u'a') + QStringLiteral("</title>"))->size(), 128);
}

TEST(Vendor, SipRepliesAreBounded) {
  const QString reply = QStringLiteral("SIP/2.0 200 OK\r\nVia: x\r\nUser-Agent: Fanvil X6U 2.12.1\r\n\r\n");
  const auto got = parseSipReply(reply);
  ASSERT_TRUE(got);
  EXPECT_EQ(got->vendor, V::fanvil);
  EXPECT_EQ(got->model, some("X6U"));
  // Without a User-Agent the Server header is read, and the maker's name counts even in the middle
  // of the text.
  EXPECT_EQ(parseSipReply(QStringLiteral("SIP/2.0 200 OK\r\nServer: Linux Yealink-based box\r\n"))->vendor, V::yealink);
  // The status line and 63 pads fill 64 lines, so the Server header added next is the 65th and
  // goes unread.
  QString late = QStringLiteral("SIP/2.0 200 OK\r\n");
  for (int i = 0; i < 63; ++i) late += QStringLiteral("X-Pad: %1\r\n").arg(i);
  EXPECT_TRUE(parseSipReply(late + QStringLiteral("Server: snom D785/10.1\r\n")) == std::nullopt);
  // The Server header stands near the start, yet one character over 8192 refuses the whole reply:
  // an over-long message is not cut and read anyway.
  QString long_ = QStringLiteral("SIP/2.0 200 OK\r\nServer: snom D785/10.1\r\nX: ");
  EXPECT_TRUE(parseSipReply(long_ + QString(8192 - long_.size(), u'a')).has_value());
  EXPECT_FALSE(parseSipReply(long_ + QString(8193 - long_.size(), u'a')).has_value());
  // A request is not a reply, even with a Server header that names a maker.
  EXPECT_FALSE(parseSipReply(QStringLiteral("OPTIONS sip:x SIP/2.0\r\nServer: snom\r\n")).has_value());
}

// Builds a phone's plug-and-play request. Extra headers go in before Content-Length, so each must
// end with its own CRLF or it would merge with that line. The MAC is lower case in the request
// line, From and To, and upper case only in the Contact's instance id, which lets a test replace
// that one alone.
QString subscribe(const QString& extraHeaders, const char* contactName = "Contact", const char* eventName = "Event") {
  return QStringLiteral(
             "SUBSCRIBE sip:MAC%3a805ec0a1b2c3@224.0.1.75 SIP/2.0\r\n"
             "Via: SIP/2.0/UDP 192.168.77.30:5060;branch=z9hG4bK1\r\n"
             "From: <sip:MAC%3a805ec0a1b2c3@224.0.1.75>;tag=1\r\n"
             "To: <sip:MAC%3a805ec0a1b2c3@224.0.1.75>\r\n"
             "Call-ID: 1@192.168.77.30\r\nCSeq: 1 SUBSCRIBE\r\n") +
         QString::fromLatin1(eventName) +
         QStringLiteral(": ua-profile;profile-type=\"device\";vendor=\"Yealink\"\r\n") +
         QString::fromLatin1(contactName) +
         QStringLiteral(
             ": <sip:192.168.77.30:5060>;+sip.instance=\"<urn:uuid:00000000-0000-1000-8000-805EC0A1B2C3>\"\r\n") +
         extraHeaders + QStringLiteral("Content-Length: 0\r\n\r\n");
}

TEST(Pnp, SubscribeIsReadWithBounds) {
  const auto a = parsePnpSubscribe(subscribe(QStringLiteral("User-Agent: Yealink SIP-T46U 108.86.0.20\r\n")));
  ASSERT_TRUE(a);
  EXPECT_EQ(a->mac, QStringLiteral("805ec0a1b2c3"));
  EXPECT_EQ(a->vendor, V::yealink);
  EXPECT_EQ(a->model, some("SIP-T46U"));
  EXPECT_EQ(a->version, some("108.86.0.20"));
  // Compact names, no User-Agent.
  const auto compact = parsePnpSubscribe(subscribe({}, "m", "o"));
  ASSERT_TRUE(compact);
  // The Event header still says vendor="Yealink" and the MAC has a Yealink prefix, but the vendor
  // is filled from the User-Agent only.
  EXPECT_EQ(compact->vendor, std::nullopt);
  EXPECT_FALSE(parsePnpSubscribe(subscribe({}).replace(QStringLiteral("ua-profile"), QStringLiteral("presence"))));
  // The search is case-sensitive, so only the Contact's MAC becomes a multicast one. The good MAC
  // left in the request line does not stand in for it.
  EXPECT_FALSE(
      parsePnpSubscribe(subscribe({}).replace(QStringLiteral("805EC0A1B2C3>"), QStringLiteral("01005E000001>"))));
  // Both words are ten characters with their space, so only the case of the method changes, and
  // that alone refuses the message.
  EXPECT_FALSE(parsePnpSubscribe(QStringLiteral("subscribe ") + subscribe({}).mid(10)));

  // 64 head lines pass, 65 fail; 8192 characters pass, 8193 fail.
  const int baseLines =
      static_cast<int>(subscribe({}).split(QStringLiteral("\r\n\r\n")).first().split(QStringLiteral("\r\n")).size());
  QString pad;
  // The head has 9 lines without extras, so i runs from 9 to 63 and adds 55, which makes 64.
  // Counting them keeps the test right when subscribe() gains a line.
  for (int i = baseLines; i < 64; ++i) pad += QStringLiteral("X-Pad: %1\r\n").arg(i);
  EXPECT_TRUE(parsePnpSubscribe(subscribe(pad)));
  EXPECT_FALSE(parsePnpSubscribe(subscribe(pad + QStringLiteral("X-Pad: last\r\n"))));
  const QString base = subscribe({});
  // The padding comes after the blank line and is body, so the bound is on the whole message and
  // not just its head. A body that contradicts Content-Length: 0 is no reason to refuse.
  EXPECT_TRUE(parsePnpSubscribe(base + QString(8192 - base.size(), u'b')));
  EXPECT_FALSE(parsePnpSubscribe(base + QString(8193 - base.size(), u'b')));
}

TEST(Pnp, TortureMessagesNeverAnnounceAPhone) {
  const QDir dir(tarn::test::testDataPath(QStringLiteral("sip-torture")));
  const QStringList files = dir.entryList({QStringLiteral("*.dat")});
  // The exact count makes a missing or incomplete folder fail here, where the loop would otherwise
  // pass over nothing.
  ASSERT_EQ(files.size(), 49);
  for (const QString& name : files) {
    QFile f(dir.filePath(name));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = decodeDatagram(f.readAll());
    // As they are, and posing as a SUBSCRIBE: none carries the ua-profile event.
    EXPECT_FALSE(parsePnpSubscribe(text)) << name.toStdString();
    // Swaps the first word for SUBSCRIBE, so that the refusal cannot rest on the method alone.
    EXPECT_FALSE(parsePnpSubscribe(QStringLiteral("SUBSCRIBE ") + text.section(u' ', 1))) << name.toStdString();
  }
  QFile ws(dir.filePath(QStringLiteral("wsinv.dat")));
  ASSERT_TRUE(ws.open(QIODevice::ReadOnly));
  const QStringList lines = QString::fromUtf8(ws.readAll()).split(QStringLiteral("\r\n"));
  EXPECT_EQ(sipHeaderValue(lines, QStringLiteral("call-id")), some("wsinv.ndaksdj@192.0.2.1"));
  EXPECT_EQ(sipHeaderValue(lines, QStringLiteral("content-length")), some("150"));
  // Values come back as the text they were, leading zeros included.
  EXPECT_EQ(sipHeaderValue(lines, QStringLiteral("max-forwards")), some("0068"));
  EXPECT_EQ(sipHeaderValue(lines, QStringLiteral("s")), some(""));
  EXPECT_EQ(sipHeaderValue(lines, QStringLiteral("to")), some(""));  // folded: the value's rest is on the next line
}

TEST(Pnp, GateLimitsSendersAndMacs) {
  std::chrono::milliseconds now{100000};
  // The gate reads its time from this lambda, which sees the test's own variable, so a minute
  // passes by adding to it and nothing sleeps.
  PnpGate gate([&] { return now; });
  for (int i = 0; i < 20; ++i) EXPECT_TRUE(gate.acceptPnpSource(QStringLiteral("192.168.77.30")));
  EXPECT_FALSE(gate.acceptPnpSource(QStringLiteral("192.168.77.30")));  // the 21st
  EXPECT_TRUE(gate.acceptPnpSource(QStringLiteral("192.168.77.31")));
  // The sender's 20 earlier times are now too old to count against it.
  now += std::chrono::seconds(61);
  EXPECT_TRUE(gate.acceptPnpSource(QStringLiteral("192.168.77.30")));
  // The number is written as six hex digits, so 0 to 255 give 256 different MACs, from
  // 805ec0000000 to 805ec00000ff.
  for (int i = 0; i < 256; ++i) EXPECT_TRUE(gate.acceptPnpMac(QStringLiteral("805ec0%1").arg(i, 6, 16, QChar(u'0'))));
  EXPECT_FALSE(gate.acceptPnpMac(QStringLiteral("805ec0ffffff")));  // the 257th
  EXPECT_TRUE(gate.acceptPnpMac(QStringLiteral("805ec0000000")));   // one already seen
  // One count for both limits: the refused sender and the refused MAC.
  EXPECT_EQ(gate.dropped(), 2);
  // Over 1024 senders, those with only old times are forgotten.
  for (int i = 0; i < 1100; ++i) gate.acceptPnpSource(QStringLiteral("10.0.%1.%2").arg(i / 250).arg(i % 250));
  now += std::chrono::seconds(61);
  // This call is itself recorded, so 1 is what is left when all the earlier senders are gone.
  gate.acceptPnpSource(QStringLiteral("10.9.9.9"));
  EXPECT_EQ(gate.trackedSources(), 1);
}

TEST(Lan, SubnetsAddressesAndArp) {
  EXPECT_TRUE(isPrivateIPv4(QStringLiteral("172.31.0.1")));
  // 172.32 is just past the private 172.16 to 172.31 range. Loopback, link-local and the carrier
  // range 100.64 do not count as private either, nor does anything that is not four proper octets.
  for (const char* a : {"172.32.0.1", "127.0.0.1", "169.254.1.1", "100.64.0.1", "8.8.8.8", "192.168.1", "192.168.1.256",
                        "192.168.01.1000", "a.b.c.d"})
    EXPECT_FALSE(isPrivateIPv4(QString::fromLatin1(a))) << a;
  EXPECT_EQ(subnet24(some("192.168.1.20")), some("192.168.1"));
  const auto subnet =
      buildLanSubnet({QStringLiteral("8.8.4.4"), QStringLiteral("192.168.1.255"), QStringLiteral("192.168.1.10")});
  ASSERT_TRUE(subnet);
  EXPECT_EQ(subnet->prefix, QStringLiteral("192.168.1"));
  // Hosts 1 to 254 without the machine's own .10 make 253. The public address is passed over, and
  // .255 does not end the search.
  EXPECT_EQ(subnet->hosts.size(), 253);
  EXPECT_FALSE(subnet->hosts.contains(QStringLiteral("192.168.1.10")));
  EXPECT_EQ(subnet->hosts.first(), QStringLiteral("192.168.1.1"));
  EXPECT_EQ(subnet->hosts.last(), QStringLiteral("192.168.1.254"));
  // Private, but .0 and .255 are no host addresses, so there is no subnet to sweep.
  EXPECT_FALSE(buildLanSubnet({QStringLiteral("10.0.0.0"), QStringLiteral("10.0.0.255")}));

  // Two layouts in one text, the kernel's table and the lines of the arp command, with both kinds
  // of line ending. The heading and the rows with a zero, broadcast or incomplete address yield no
  // entry, and the rest keep their order.
  const QString table = QStringLiteral(
      "IP address       HW type     Flags       HW address            Mask     Device\n"
      "192.168.77.20    0x1         0x2         80:5e:c0:a1:b2:c3     *        v0\n"
      "192.168.77.21    0x1         0x0         00:00:00:00:00:00     *        v0\n"
      "192.168.77.255   0x1         0x2         ff:ff:ff:ff:ff:ff     *        v0\n"
      "? (192.168.77.22) at 0:4:13:a:b:c [ether] on v0\n"
      "? (192.168.77.23) at (incomplete) on v0\r\n");
  const QList<std::pair<QString, QString>> want{{QStringLiteral("192.168.77.20"), QStringLiteral("805ec0a1b2c3")},
                                                {QStringLiteral("192.168.77.22"), QStringLiteral("0004130a0b0c")}};
  EXPECT_EQ(parseArpTable(table), want);
}

TEST(Lan, OptionsProbeAndDatagrams) {
  int n = 0;
  const QString text = buildSipOptions(QStringLiteral("192.168.77.20"), QStringLiteral("0.0.0.0"), 40000,
                                       [&] { return QStringLiteral("tok%1").arg(++n); });
  // The numbered tokens show that three are drawn, in this order: branch, From tag, Call-ID.
  // Drawing them in another order changes the text.
  EXPECT_EQ(text, QStringLiteral("OPTIONS sip:192.168.77.20 SIP/2.0\r\n"
                                 "Via: SIP/2.0/UDP 0.0.0.0:40000;branch=z9hG4bKtok1;rport\r\n"
                                 "Max-Forwards: 70\r\n"
                                 "From: <sip:discovery@0.0.0.0>;tag=tok2\r\n"
                                 "To: <sip:192.168.77.20>\r\n"
                                 "Call-ID: tok3@0.0.0.0\r\n"
                                 "CSeq: 1 OPTIONS\r\n"
                                 "Accept: application/sdp\r\n"
                                 "Content-Length: 0\r\n\r\n"));
  const QString token = randomToken();
  EXPECT_EQ(token.size(), 10);
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-z]{10}$")).match(token).hasMatch());
  // One more than the 8192 the parsers accept: cutting at 8192 would make an over-long datagram
  // look like one that fits.
  EXPECT_EQ(decodeDatagram(QByteArray(9000, 'a')).size(), 8193);
  // The literal is split because b is a hex digit and would otherwise be read as part of the \xff
  // escape. The byte is not valid UTF-8 and becomes the replacement character.
  EXPECT_EQ(decodeDatagram(QByteArray("a\xff"
                                      "b")),
            QStringLiteral("a\uFFFDb"));
}

}  // namespace
