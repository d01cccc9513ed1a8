#include "app/types/enums/text_form.h"
#include "app/types/enums/platform_call_enums.h"
#include "app/types/enums/server_model_enums.h"
#include "app/types/enums/service_admin_enums.h"
#include "app/types/enums/value_record.h"
#include "app/types/enums/version_number.h"

#include <QSet>

#include <gtest/gtest.h>

#include "tests/types/enums/qstring_printer.h"

namespace tarn::types {
namespace {

// Records shaped like those of the owning subsystems, built only from the shared mechanism.
struct SipAccountConfig {
  QString user, domain, wsUri;
  SecretText password;
  QString toString() const {
    return TextForm(u"SipAccountConfig").add(user + u'@' + domain + QLatin1String(" via ") + wsUri).add(password).str();
  }
  auto fields() const { return std::tie(user, domain, wsUri, password); }
  TARN_VALUE_RECORD(SipAccountConfig)
};

struct PushTokens {
  std::optional<SecretText> voip, alert;
  ApnsEnvironment environment = ApnsEnvironment::production;
  QString toString() const {
    return TextForm(u"PushTokens")
        .add(voip ? kRedacted.toString() : QStringLiteral("none"))
        .add(alert ? QStringLiteral("alert ") + kRedacted : QStringLiteral("no alert"))
        .add(environment)
        .str();
  }
};

struct RegStatus {
  RegState state = RegState::unregistered;
  std::optional<RegFailure> failure;
  std::optional<int> sipStatus, expires;
  QString toString() const {
    return TextForm(u"RegStatus", u" ")
        .add(state)
        .addOptional(failure)
        .addOptional(sipStatus)
        .addOptional(u"expires=", expires)
        .str();
  }
};

struct CaptionLine {
  CaptionSpeaker speaker = CaptionSpeaker::you;
  int seq = 0;
  QString text;
  std::optional<QString> language;
  QList<QString> tags;
  auto fields() const { return std::tie(speaker, seq, text, language, tags); }
  TARN_VALUE_RECORD(CaptionLine)
};

TEST(TextForm, SecretFieldsNeverPrint) {
  const QString secret = QStringLiteral("hunter2-s3cret");
  const SipAccountConfig config{QStringLiteral("201"), QStringLiteral("pbx.example"),
                                QStringLiteral("wss://pbx.example/ws"), SecretText(secret)};
  const QString text = config.toString();
  EXPECT_EQ(text, QStringLiteral("SipAccountConfig(201@pbx.example via wss://pbx.example/ws, <redacted>)"));
  EXPECT_FALSE(text.contains(secret));
  EXPECT_EQ(textOf(SecretText(secret)), QStringLiteral("<redacted>"));
  EXPECT_EQ(textOf(std::optional<SecretText>(SecretText(secret))), QStringLiteral("<redacted>"));
  EXPECT_EQ(textOf(QList<SecretText>{SecretText(secret), SecretText(secret)}),
            QStringLiteral("[<redacted>, <redacted>]"));
  EXPECT_EQ(SecretText(secret).toString(), QStringLiteral("<redacted>"));
  EXPECT_EQ(SecretText(secret).reveal(), secret);
}

TEST(TextForm, OptionalPartsAreLeftOutWithTheirSeparator) {
  const PushTokens none;
  EXPECT_EQ(none.toString(), QStringLiteral("PushTokens(none, no alert, production)"));
  const PushTokens both{SecretText(QStringLiteral("aa11")), SecretText(QStringLiteral("bb22")),
                        ApnsEnvironment::sandbox};
  EXPECT_EQ(both.toString(), QStringLiteral("PushTokens(<redacted>, alert <redacted>, sandbox)"));

  EXPECT_EQ(RegStatus{}.toString(), QStringLiteral("RegStatus(unregistered)"));
  EXPECT_EQ((RegStatus{RegState::failed, RegFailure::authRejected, 403, std::nullopt}.toString()),
            QStringLiteral("RegStatus(failed authRejected 403)"));
  EXPECT_EQ((RegStatus{RegState::registered, std::nullopt, 200, 3600}.toString()),
            QStringLiteral("RegStatus(registered 200 expires=3600)"));
  EXPECT_EQ(TextForm(u"NativeDialRequest").str(), QStringLiteral("NativeDialRequest()"));
}

TEST(TextForm, PartsPrintPlainly) {
  EXPECT_EQ(textOf(true), QStringLiteral("true"));
  EXPECT_EQ(textOf(qint64(-5)), QStringLiteral("-5"));
  EXPECT_EQ(textOf(1.5), QStringLiteral("1.5"));
  EXPECT_EQ(textOf(2.0), QStringLiteral("2"));
  EXPECT_EQ(textOf(CallState::held), QStringLiteral("held"));  // bare member name inside a record
  EXPECT_EQ(textOf(WireEnum<TrunkState>(TrunkState::registrationFailed)), QStringLiteral("registrationFailed"));
  EXPECT_EQ(textOf(std::optional<int>()), QStringLiteral("null"));
  EXPECT_EQ(textOf(QList<AudioRoute>{AudioRoute::earpiece, AudioRoute::speaker}),
            QStringLiteral("[earpiece, speaker]"));
  EXPECT_EQ(TextForm(u"MediaState").add(u"muted: ", true).add(u"videoOff: ", false).str(),
            QStringLiteral("MediaState(muted: true, videoOff: false)"));
}

TEST(TextForm, StyledRunsAndSipMessages) {
  EXPECT_EQ(styledRunText(false, false, false, QStringLiteral("x")), QStringLiteral("(x)"));
  EXPECT_EQ(styledRunText(true, true, true, QStringLiteral("x")), QStringLiteral("bic(x)"));
  EXPECT_EQ(styledRunText(true, false, true, QStringLiteral("a b")), QStringLiteral("bc(a b)"));

  EXPECT_EQ(sipRequestText(QStringLiteral("INVITE"), QStringLiteral("314 INVITE")),
            QStringLiteral("INVITE (cseq 314)"));
  EXPECT_EQ(sipRequestText(QStringLiteral("OPTIONS"), std::nullopt), QStringLiteral("OPTIONS (cseq 0)"));
  EXPECT_EQ(sipRequestText(QStringLiteral("BYE"), QStringLiteral("junk BYE")), QStringLiteral("BYE (cseq 0)"));
  EXPECT_EQ(sipResponseText(180, QStringLiteral("Ringing"), QStringLiteral("1 invite")),
            QStringLiteral("180 Ringing (INVITE)"));
  EXPECT_EQ(sipResponseText(200, QStringLiteral("OK"), QStringLiteral("7")), QStringLiteral("200 OK ()"));
  EXPECT_EQ(sipResponseText(408, QStringLiteral("Request Timeout"), std::nullopt),
            QStringLiteral("408 Request Timeout ()"));
}

TEST(ValueRecord, EqualityAndHashFollowEveryField) {
  const CaptionLine a{CaptionSpeaker::them, 3, QStringLiteral("hello"), QStringLiteral("en"), {QStringLiteral("x")}};
  CaptionLine b = a;
  EXPECT_EQ(a, b);
  EXPECT_EQ(qHash(a, 7), qHash(b, 7));
  b.language.reset();
  EXPECT_NE(a, b);
  b = a;
  b.tags.append(QStringLiteral("y"));
  EXPECT_NE(a, b);
  b = a;
  b.speaker = CaptionSpeaker::you;
  EXPECT_NE(a, b);
  QSet<CaptionLine> set{a, b, a};
  EXPECT_EQ(set.size(), 2);

  const SipAccountConfig c1{QStringLiteral("u"), QStringLiteral("d"), QStringLiteral("w"),
                            SecretText(QStringLiteral("p1"))};
  SipAccountConfig c2 = c1;
  EXPECT_EQ(c1, c2);
  c2.password = SecretText(QStringLiteral("p2"));
  EXPECT_NE(c1, c2);
  EXPECT_EQ(c1.toString(), c2.toString());
}

TEST(ValueRecord, VersionNumbersIgnoreTrailingZeros) {
  const VersionNumber v20({2, 0}), v2({2}), v201({2, 0, 1}), v21({2, 1}), v120({1, 2, 0}), v12({1, 2});
  EXPECT_EQ(v20, v2);
  EXPECT_EQ(qHash(v20, 1), qHash(v2, 1));
  EXPECT_NE(v201, v21);
  EXPECT_EQ(v120, v12);
  EXPECT_EQ(VersionNumber({0, 0}), VersionNumber({0}));
  EXPECT_EQ(VersionNumber({0, 0}).significantParts(), QList<int>{0});
  EXPECT_NE(VersionNumber({1, 0, 2}), VersionNumber({1, 2}));
  EXPECT_EQ(v120.toString(), QStringLiteral("1.2.0"));
  QSet<VersionNumber> set{v20, v2, v201};
  EXPECT_EQ(set.size(), 2);
}

}  // namespace
}  // namespace tarn::types
