#include "app/call/engine/call_records.h"
#include "app/call/media/call_errors.h"

#include <gtest/gtest.h>

#include "tests/support/record_checks.h"
#include "tests/types/enums/qstring_printer.h"

using namespace tarn::call;
using namespace std::chrono_literals;
using tarn::test::expectValueRecord;

namespace {
const QDateTime kRetry = QDateTime::fromMSecsSinceEpoch(1700000000000);
}  // namespace

TEST(CallRecords, TextForms) {
  tarn::test::expectTextForms({
      {MediaState{true, false}.toString(), "MediaState(muted: true, videoOff: false)"},
      {MediaState{}.toString(), "MediaState(muted: false, videoOff: false)"},
      {RegistrationStatus{}.toString(), "RegistrationStatus(unregistered)"},
      {RegistrationStatus{RegistrationState::failed, RegistrationError::forbidden, kRetry}.toString(),
       "RegistrationStatus(failed forbidden)"},
      {HandoverReport{HandoverTrigger::networkChange, HandoverOutcome::recovered, 1250ms, 2}.toString(),
       "HandoverReport(networkChange recovered 1250 ms, 2 restarts)"},
      {HandoverReport{HandoverTrigger::mediaFailure, HandoverOutcome::failed, 0ms, 0}.toString(),
       "HandoverReport(mediaFailure failed 0 ms, 0 restarts)"},
      {AudioEndpoint{QStringLiteral("bt-1"), AudioEndpointType::bluetooth, QStringLiteral("Buds")}.toString(),
       "AudioEndpoint(bluetooth, bt-1)"},
      {SipEngineException(SipEngineErrorKind::microphoneUnavailable, QStringLiteral("no track")).toString(),
       "SipEngineException(microphoneUnavailable)"},
      {CallFeatureException(CallFeature::park).toString(), "CallFeatureException(park)"},
      // A forbidden transfer with the server's detail.
      {CallFeatureException(CallFeature::blindTransfer, true, QStringLiteral("Transfers are off")).toString(),
       "CallFeatureException(blindTransfer unsupported: Transfers are off)"},
      {CallFeatureException(CallFeature::record, false, QStringLiteral("busy"), QStringLiteral("VELK-REC-DECLINED"))
           .toString(),
       "CallFeatureException(record: busy)"},
      {HandoverException(QStringLiteral("VELK-PULL-DEVICE-UNAVAILABLE")).toString(),
       "HandoverException(VELK-PULL-DEVICE-UNAVAILABLE)"},
      {HandoverException().toString(), "HandoverException(null)"},
      {PlaybackException(PlaybackProblem::codec, QStringLiteral("RIFF")).toString(), "PlaybackException(codec, RIFF)"},
      {PlaybackException(PlaybackProblem::empty).toString(), "PlaybackException(empty)"},
  });
}

TEST(CallRecords, ExceptionsCarryTheirTextFormAsWhat) {
  EXPECT_STREQ(CallFeatureException(CallFeature::conference, true).what(),
               "CallFeatureException(conference unsupported)");
  EXPECT_STREQ(PlaybackException(PlaybackProblem::notAudio).what(), "PlaybackException(notAudio)");
  EXPECT_STREQ(SipEngineException(SipEngineErrorKind::invalidState, QStringLiteral("session closed")).what(),
               "SipEngineException(invalidState): session closed");
}

TEST(CallRecords, EqualityAndHashTakeEveryField) {
  expectValueRecord(MediaState{true, true}, {MediaState{false, true}, MediaState{true, false}});
  const RegistrationStatus reg{RegistrationState::failed, RegistrationError::server, kRetry};
  expectValueRecord(reg, {{RegistrationState::registering, RegistrationError::server, kRetry},
                          {RegistrationState::failed, std::nullopt, kRetry},
                          {RegistrationState::failed, RegistrationError::notFound, kRetry},
                          {RegistrationState::failed, RegistrationError::server, std::nullopt},
                          {RegistrationState::failed, RegistrationError::server, kRetry.addSecs(1)}});
  const HandoverReport report{HandoverTrigger::networkChange, HandoverOutcome::recovered, 900ms, 1};
  expectValueRecord(report, {{HandoverTrigger::mediaFailure, HandoverOutcome::recovered, 900ms, 1},
                             {HandoverTrigger::networkChange, HandoverOutcome::failed, 900ms, 1},
                             {HandoverTrigger::networkChange, HandoverOutcome::recovered, 901ms, 1},
                             {HandoverTrigger::networkChange, HandoverOutcome::recovered, 900ms, 2}});
  const AudioEndpoint ep{QStringLiteral("a"), AudioEndpointType::speaker, QStringLiteral("Speaker")};
  expectValueRecord(ep, {{QStringLiteral("b"), AudioEndpointType::speaker, QStringLiteral("Speaker")},
                         {QStringLiteral("a"), AudioEndpointType::earpiece, QStringLiteral("Speaker")},
                         {QStringLiteral("a"), AudioEndpointType::speaker, QStringLiteral("Loud")}});
  expectValueRecord(SipEngineException(SipEngineErrorKind::holdFailed),
                    {SipEngineException(SipEngineErrorKind::videoFailed)});
  const auto m = QStringLiteral("m"), c = QStringLiteral("c");
  expectValueRecord(
      CallFeatureException(CallFeature::park, true, m, c),
      {CallFeatureException(CallFeature::record, true, m, c), CallFeatureException(CallFeature::park, false, m, c),
       CallFeatureException(CallFeature::park, true, std::nullopt, c),
       CallFeatureException(CallFeature::park, true, m, QStringLiteral("d"))});
  expectValueRecord(HandoverException(c), {HandoverException(), HandoverException(m)});
  expectValueRecord(PlaybackException(PlaybackProblem::codec, m),
                    {PlaybackException(PlaybackProblem::player, m), PlaybackException(PlaybackProblem::codec)});
}

TEST(CallRecords, AudioEndpointFromHostMap) {
  const QVariantMap full{{"id", "bt-1"}, {"type", "wiredHeadset"}, {"name", "Desk set"}};
  EXPECT_EQ(AudioEndpoint::fromMap(full),
            (AudioEndpoint{QStringLiteral("bt-1"), AudioEndpointType::wiredHeadset, QStringLiteral("Desk set")}));
  // A type that names none of the six, or is no text, is unknown; the name defaults to empty.
  EXPECT_EQ(AudioEndpoint::fromMap({{"id", "x"}, {"type", "hdmi"}}),
            (AudioEndpoint{QStringLiteral("x"), AudioEndpointType::unknown, QString()}));
  EXPECT_EQ(AudioEndpoint::fromMap({{"id", "x"}, {"type", 3}})->type, AudioEndpointType::unknown);
  EXPECT_FALSE(AudioEndpoint::fromMap({{"type", "speaker"}}).has_value());
  EXPECT_FALSE(AudioEndpoint::fromMap({{"id", 12}}).has_value());
}
