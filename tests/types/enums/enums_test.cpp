#include "app/types/enums/chat_people_enums.h"
#include "app/types/enums/enum_debug.h"
#include "app/types/enums/platform_call_enums.h"
#include "app/types/enums/server_model_enums.h"
#include "app/types/enums/service_admin_enums.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <gtest/gtest.h>

#include "tests/types/enums/qstring_printer.h"

namespace tarn::types {
namespace {

// Member names as the list spells them, keyword escapes ("private_") undone.
QStringList listedMembers(const char* listed) {
  QStringList out;
  for (const QString& part : QString::fromLatin1(listed).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
    QString m = part.trimmed();
    if (m.endsWith(QLatin1Char('_'))) m.chop(1);
    out << m;
  }
  return out;
}

template <Enumeration E>
void checkEnumeration(const QString& printed, const char* listed) {
  SCOPED_TRACE(printed.toStdString());
  const QStringList expected = listedMembers(listed);
  constexpr bool wire = ServerEnumeration<E>;
  ASSERT_EQ(memberCount<E>(), expected.size() + (wire ? 1 : 0));
  EXPECT_EQ(enumName<E>(), printed);

  QSet<QString> wires;
  int i = 0;
  for (const E member : allMembers<E>()) {
    const QString name = memberName(member);
    SCOPED_TRACE(name.toStdString());
    if (i < expected.size()) {
      EXPECT_EQ(name, expected.at(i));
    }
    EXPECT_EQ(static_cast<int>(member), i);
    // Stored form: by member name, read back by the same name.
    EXPECT_EQ(fromName<E>(name), member);
    if constexpr (!wire) {
      EXPECT_EQ(toText(member), printed + QLatin1Char('.') + name);
      EXPECT_EQ(fromName<E>(toText(member)), std::nullopt);
    } else if (member == E::unknownValue) {
      EXPECT_EQ(name, QStringLiteral("$unknown"));
      EXPECT_EQ(toText(member), printed + QStringLiteral(".$unknown"));
      EXPECT_THROW(toWire(member), WireValueError);
      try {
        (void)toWire(member);
      } catch (const WireValueError& e) {
        EXPECT_STREQ(e.what(), (printed + QStringLiteral(".$unknown has no wire representation")).toUtf8().constData());
      }
    } else {
      const QString w = toWire(member);
      static const QRegularExpression kSnake(QStringLiteral("^[a-z0-9]+(_[a-z0-9]+)*$"));
      EXPECT_TRUE(kSnake.match(w).hasMatch()) << w.toStdString();
      EXPECT_FALSE(wires.contains(w)) << "wire value shared: " << w.toStdString();
      wires.insert(w);
      EXPECT_EQ(fromWire<E>(w), member);
      EXPECT_EQ(toText(member), w);
      const auto held = WireEnum<E>::fromJson(QJsonValue(w));
      EXPECT_EQ(held.value(), member);
      EXPECT_FALSE(held.isUnknown());
      EXPECT_EQ(held.toJson(), QJsonValue(w));
    }
    ++i;
  }
  EXPECT_EQ(i, memberCount<E>());
  EXPECT_EQ(fromName<E>(QStringLiteral("notAMemberOfAnything")), std::nullopt);
  EXPECT_EQ(fromName<E>(QString()), std::nullopt);

  if constexpr (wire) {
    for (const QString& odd :
         {QStringLiteral("value_from_a_newer_server"), QString(), QStringLiteral("$unknown"), QStringLiteral(" ")}) {
      EXPECT_EQ(fromWire<E>(odd), E::unknownValue) << odd.toStdString();
    }
    // An unknown value read from JSON writes back exactly as it came.
    const auto kept = WireEnum<E>::fromWire(QStringLiteral("rebooting"));
    EXPECT_TRUE(kept.isUnknown());
    EXPECT_EQ(kept.toWire(), QStringLiteral("rebooting"));
    EXPECT_EQ(kept.toJson(), QJsonValue(QStringLiteral("rebooting")));
    EXPECT_EQ(kept.toText(), printed + QStringLiteral(".$unknown"));
    EXPECT_THROW(WireEnum<E>().toJson(), WireValueError);
    EXPECT_THROW(WireEnum<E>(E::unknownValue).toWire(), WireValueError);
  }
}

struct Counts {
  int server = 0, platform = 0, chat = 0, service = 0;
};

Counts checkAll() {
  Counts c;
  int* n = nullptr;
#define TARN_ENUM(Cpp, ...) checkEnumeration<Cpp>(QStringLiteral(#Cpp), #__VA_ARGS__), ++*n;
#define TARN_ENUM_AS(Cpp, Printed, ...) checkEnumeration<Cpp>(QStringLiteral(Printed), #__VA_ARGS__), ++*n;
#define TARN_WIRE_ENUM(Cpp, ...) checkEnumeration<Cpp>(QStringLiteral(#Cpp), #__VA_ARGS__), ++*n;
  n = &c.server;
#include "app/types/enums/server_model_enums.def"
  n = &c.platform;
#include "app/types/enums/platform_call_enums.def"
  n = &c.chat;
#include "app/types/enums/chat_people_enums.def"
  n = &c.service;
#include "app/types/enums/service_admin_enums.def"
#undef TARN_ENUM
#undef TARN_ENUM_AS
#undef TARN_WIRE_ENUM
  return c;
}

TEST(Enumerations, EveryEnumerationPrintsParsesAndRoundTrips) {
  const Counts c = checkAll();
  EXPECT_EQ(c.server, 24);
  EXPECT_EQ(c.platform, 85);
  EXPECT_EQ(c.chat, 56);
  EXPECT_EQ(c.service, 75);
  EXPECT_EQ(c.server + c.platform + c.chat + c.service, 240);
}

TEST(Enumerations, ServerModelReadsAndWritesWireValues) {
  EXPECT_EQ(fromWire<TrunkState>(QStringLiteral("registration_failed")), TrunkState::registrationFailed);
  EXPECT_EQ(fromWire<TrunkState>(QStringLiteral("rebooting")), TrunkState::unknownValue);
  EXPECT_EQ(fromWire<TrunkState>(QStringLiteral("registrationFailed")), TrunkState::unknownValue);
  EXPECT_EQ(toText(TrunkState::registrationFailed), QStringLiteral("registration_failed"));
  EXPECT_EQ(toText(TrunkState::unknownValue), QStringLiteral("TrunkState.$unknown"));
  EXPECT_EQ(fromWire<BlfKind>(QStringLiteral("extension")), BlfKind::valueExtension);
  EXPECT_EQ(toWire(BlfKind::valueExtension), QStringLiteral("extension"));
  EXPECT_EQ(toWire(ClearAfterDto::value30m), QStringLiteral("30m"));
  EXPECT_EQ(toWire(ClearAfterDto::value4h), QStringLiteral("4h"));
  EXPECT_EQ(toWire(PanelAgentState::wrapUp), QStringLiteral("wrap_up"));
  EXPECT_EQ(toWire(StatusKindDto::businessTrip), QStringLiteral("business_trip"));
  EXPECT_EQ(toWire(TrunkState::notReported), QStringLiteral("not_reported"));
  EXPECT_EQ(toWire(ScreeningDto::valueExternal), QStringLiteral("external"));
  // A server member named "unknown" is a real member, distinct from the catch-all.
  EXPECT_EQ(fromWire<OfficeState>(QStringLiteral("unknown")), OfficeState::unknown);
  EXPECT_EQ(fromWire<OfficeState>(QStringLiteral("away")), OfficeState::unknownValue);
  EXPECT_EQ(toWire(NoteVisibility::private_), QStringLiteral("private"));
  EXPECT_EQ(memberName(NoteVisibility::private_), QStringLiteral("private"));
}

TEST(Enumerations, UnknownValueSurvivesReadModifyWrite) {
  QJsonObject rule{{QStringLiteral("caller"), QStringLiteral("vip_only")}, {QStringLiteral("target"), 42}};
  auto caller = WireEnum<CallerDto>::fromJson(rule.value(QStringLiteral("caller")));
  EXPECT_EQ(caller, CallerDto::unknownValue);
  QJsonObject written = rule;
  written.insert(QStringLiteral("target"), 43);
  written.insert(QStringLiteral("caller"), caller.toJson());
  EXPECT_EQ(written.value(QStringLiteral("caller")).toString(), QStringLiteral("vip_only"));

  // Non-text JSON keeps its type too.
  const auto numeric = WireEnum<CallerDto>::fromJson(QJsonValue(7));
  EXPECT_TRUE(numeric.isUnknown());
  EXPECT_EQ(numeric.toJson(), QJsonValue(7));

  // Setting a known member replaces what was read.
  caller = CallerDto::internal;
  EXPECT_EQ(caller.toJson(), QJsonValue(QStringLiteral("internal")));

  // Equality keeps unknown texts apart; the hash follows equality.
  const auto a = WireEnum<CallerDto>::fromWire(QStringLiteral("x"));
  const auto b = WireEnum<CallerDto>::fromWire(QStringLiteral("y"));
  EXPECT_NE(a, b);
  EXPECT_EQ(a, WireEnum<CallerDto>::fromWire(QStringLiteral("x")));
  EXPECT_EQ(qHash(a, 3), qHash(WireEnum<CallerDto>::fromWire(QStringLiteral("x")), 3));
  EXPECT_EQ(WireEnum<CallerDto>::fromWire(QStringLiteral("external")), WireEnum<CallerDto>(CallerDto::valueExternal));
}

TEST(Enumerations, OrdinaryTextFormsAndNames) {
  EXPECT_EQ(toText(NetState::offline), QStringLiteral("NetState.offline"));
  EXPECT_EQ(toText(MessageAction::delete_), QStringLiteral("MessageAction.delete"));
  EXPECT_EQ(fromName<MessageAction>(QStringLiteral("delete")), MessageAction::delete_);
  EXPECT_EQ(fromName<MessageAction>(QStringLiteral("delete_")), std::nullopt);
  EXPECT_EQ(toText(AssistantMode::auto_), QStringLiteral("AssistantMode.auto"));
  EXPECT_EQ(toText(AdminUserFilter::disabled), QStringLiteral("_UserFilter.disabled"));
  EXPECT_EQ(enumName<AdminConsoleTab>(), QStringLiteral("_Tab"));
  EXPECT_EQ(memberCount<AdminConsoleTab>(), 0);
  EXPECT_EQ(toText(ClearChoice::m30), QStringLiteral("ClearChoice.m30"));
  EXPECT_EQ(fromName<NetState>(QStringLiteral("Offline")), std::nullopt);

  QString logged;
  QDebug(&logged) << NetState::reconnecting << TrunkState::unknownValue;
  EXPECT_EQ(logged, QStringLiteral("NetState.reconnecting TrunkState.$unknown "));

  QSet<CallState> states{CallState::active, CallState::held, CallState::active};
  EXPECT_EQ(states.size(), 2);
}

// Orders decided by the Part that specifies each enumeration.
TEST(Enumerations, DeclarationOrderFollowsTheOwningDefinition) {
  EXPECT_EQ(static_cast<int>(CallDirection::incoming), 0);
  EXPECT_EQ(static_cast<int>(CallQuality::unknown), 0);
  EXPECT_EQ(memberCount<CallQuality>(), 4);
  EXPECT_EQ(static_cast<int>(CallState::calling), 0);
  EXPECT_EQ(static_cast<int>(SipEngineErrorKind::notStarted), 0);
  EXPECT_EQ(static_cast<int>(SipEngineErrorKind::transferFailed), 9);
  EXPECT_EQ(static_cast<int>(AddFailure::unreachable), 2);
  EXPECT_EQ(static_cast<int>(AddFailure::other), 6);
  EXPECT_EQ(static_cast<int>(InCallNotice::unsupported), 0);
  EXPECT_EQ(toText(MissedParticipantReason::noAnswer), QStringLiteral("AddFailure.noAnswer"));
  EXPECT_EQ(static_cast<int>(AppPermission::batteryOptimization), 3);
  EXPECT_EQ(static_cast<int>(SupervisorDestination::ringGroups), 11);
}

}  // namespace
}  // namespace tarn::types
