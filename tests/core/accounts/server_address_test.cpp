/*
 * Checks how text typed as a server address becomes a host, a scheme or an error, and how the
 * functions around that check treat the same kinds of input. One table runs accepted and refused
 * texts through validateServerAddress; the later tests take the step from text to full URL, the
 * short form for display, and the choice between typed text, a chosen scheme and a locked server.
 * One rule runs through them: plain http is accepted for loopback hosts and refused elsewhere. The
 * functions are called directly, with no window or server.
 */
#include "app/core/accounts/server_address.h"

#include <gtest/gtest.h>

using namespace tarn::core;
using E = ServerAddressError;

TEST(ServerAddress, ValidationTable) {
  // An accepted row fills host and leaves error empty; a refused row does the reverse. An accepted
  // row with no scheme means that the text named none, so the result must leave it open rather
  // than fill in https.
  struct Case {
    const char* text;
    std::optional<const char*> host;
    std::optional<E> error;
    std::optional<const char*> scheme;
  } cases[] = {
      {"PBX.Example.com", "pbx.example.com", {}, {}},
      {"pbx.example.com:8443", "pbx.example.com:8443", {}, {}},
      {"https://pbx.example.com/path?q=1", "pbx.example.com", {}, "https"},
      {"  pbx.example  ", "pbx.example", {}, {}},
      {"", {}, E::empty, {}},
      {"pbx example", {}, E::space, {}},
      {"ftp://pbx.example", {}, E::scheme, {}},
      {"pbx.example:0", {}, E::port, {}},
      {"pbx.example:65536", {}, E::port, {}},
      {"pbx.example:123456", {}, E::port, {}},
      {"pbx.example:80a", {}, E::port, {}},
      {"user@pbx.example", {}, E::path, {}},
      {"pbx\\example", {}, E::path, {}},
      {"a:b:c", {}, E::invalid, {}},
      {"[::1]:8443", "[::1]:8443", {}, {}},
      {"[fe80::1%eth0]", {}, E::invalid, {}},
      {"[::1", {}, E::invalid, {}},
      {"256.1.1.1", {}, E::invalid, {}},
      {"1.2.3", {}, E::invalid, {}},
      {"-pbx.example", {}, E::invalid, {}},
      {"pbx-.example", {}, E::invalid, {}},
      {"pbx.example.", {}, E::invalid, {}},
      // Plain http only to this computer.
      {"http://localhost:8080", "localhost:8080", {}, "http"},
      {"http://127.0.0.1:8080", "127.0.0.1:8080", {}, "http"},
      {"http://[::1]:8080", "[::1]:8080", {}, "http"},
      {"http://pbx.example", {}, E::scheme, {}},
      {"HTTP://10.0.0.1", {}, E::scheme, {}},
  };
  for (const auto& c : cases) {
    const ServerAddress a = validateServerAddress(QString::fromUtf8(c.text));
    SCOPED_TRACE(c.text);
    EXPECT_EQ(a.host, c.host ? std::optional<QString>(QString::fromUtf8(*c.host)) : std::nullopt);
    EXPECT_EQ(a.error, c.error);
    // The scheme is compared for accepted texts only. A refused row leaves its scheme column empty
    // without claiming anything about the result's scheme.
    if (!c.error) {
      EXPECT_EQ(a.scheme, c.scheme ? std::optional<QString>(QString::fromUtf8(*c.scheme)) : std::nullopt);
    }
  }
  // ftp and remote http both give the scheme error, so insecureScheme is what tells them apart and
  // lets the message point to https.
  const ServerAddress insecure = validateServerAddress(QStringLiteral("http://pbx.example"));
  EXPECT_TRUE(insecure.insecureScheme);
  EXPECT_TRUE(serverAddressErrorText(insecure).contains(QLatin1String("https")));
  EXPECT_FALSE(validateServerAddress(QStringLiteral("ftp://x")).insecureScheme);
}

TEST(ServerAddress, Normalize) {
  EXPECT_EQ(normalizeServerUrl(QStringLiteral("pbx.example/")), QStringLiteral("https://pbx.example"));
  // Every trailing slash goes, not just one, while the port and the loopback http scheme stay.
  EXPECT_EQ(normalizeServerUrl(QStringLiteral("http://127.0.0.1:8080//")), QStringLiteral("http://127.0.0.1:8080"));
  EXPECT_EQ(normalizeServerUrl(QStringLiteral("ftp://pbx.example")), std::nullopt);
  EXPECT_EQ(normalizeServerUrl(QStringLiteral("http://pbx.example:8080")), std::nullopt);
  EXPECT_EQ(normalizeServerUrl(QStringLiteral("  ")), std::nullopt);
}

TEST(ServerAddress, HostPortDisplay) {
  // 443 is the default port of https and is dropped; 8080 is not the default of http, so it stays.
  EXPECT_EQ(serverHostPort(QStringLiteral("https://pbx.example:443")), "pbx.example");
  EXPECT_EQ(serverHostPort(QStringLiteral("http://pbx.example:8080")), "pbx.example:8080");
  EXPECT_EQ(serverHostPort(QStringLiteral("https://[::1]:8443")), "[::1]:8443");
  EXPECT_EQ(serverHostPort(QStringLiteral("https://[::1]")), "[::1]");
  EXPECT_EQ(serverHostPort(QStringLiteral("not a url")), "");
}

TEST(ServerAddress, EffectiveUrl) {
  // The fields are changed step by step from here on, so each expectation also depends on the
  // values left by the lines before it.
  ServerFieldInputs in{
      QStringLiteral("pbx.example:8443"), std::nullopt, QStringLiteral("https://pbx.example:8443"), {}};
  EXPECT_EQ(effectiveServerUrl(in), "https://pbx.example:8443");
  in.fieldText = QStringLiteral("localhost:8080");
  in.currentBaseUrl = QStringLiteral("https://localhost:8080");
  // The chosen scheme beats the https of currentBaseUrl, although that URL has the same host and
  // port.
  in.chosenScheme = QStringLiteral("http");
  EXPECT_EQ(effectiveServerUrl(in), "http://localhost:8080");
  EXPECT_EQ(validServerUrl(in), QStringLiteral("http://localhost:8080"));
  in.fieldText = QStringLiteral("pbx.example");
  EXPECT_EQ(validServerUrl(in), std::nullopt);  // http to a host that is not loopback
  in.chosenScheme.reset();
  EXPECT_EQ(validServerUrl(in), QStringLiteral("https://pbx.example"));
  in.fieldText = QStringLiteral("bad host");
  EXPECT_EQ(validServerUrl(in), std::nullopt);
  // The field still holds "bad host" here: a locked server wins whatever was typed.
  in.lockedServer = QStringLiteral("https://locked.example");
  EXPECT_EQ(effectiveServerUrl(in), "https://locked.example");
}

TEST(ServerAddress, Ipv6LiteralsAreRfc4291FormsWithoutAZone) {
  struct Case {
    const char* text;
    bool valid;
  };
  const Case cases[] = {
      {"::1", true},
      {"fe80::1", true},
      {"2001:db8:0:0:8:800:200c:417a", true},
      {"::ffff:192.0.2.128", true},
      {"", false},
      {":::", false},
      {"1::2::3", false},
      {"12345::1", false},
      {"fe80::1%eth0", false},
      {"192.0.2.1", false},
      {"::1 ", false},
  };
  // The literal is passed without brackets and is not trimmed: "::1 " fails, whereas
  // validateServerAddress accepts spaces around a host.
  for (const Case& c : cases) EXPECT_EQ(isIpv6Literal(QString::fromLatin1(c.text)), c.valid) << c.text;
  // %25 is the URL-encoded percent sign, so a zone is refused in its encoded form too.
  EXPECT_EQ(validateServerAddress(QStringLiteral("https://[fe80::1%25eth0]")).error, ServerAddressError::invalid);
  EXPECT_FALSE(validateServerAddress(QStringLiteral("https://[::1]:8443")).error);
}
