// The call-flow explanation: how each reply reads as sentences, what a reply must hold, the
// query sent, and the panel's state against the stand-in server.
#include "app/callscreen/forwarding_preview.h"
#include "app/callscreen/call_ui_texts.h"
#include "app/callscreen/forwarding_preview_state.h"
#include "app/core/records/record_io.h"
#include "tests/support/qt_test_support.h"
#include "tests/types/state/signed_in_session.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QUrlQuery>

#include <gtest/gtest.h>

#include <ostream>

using namespace tarn;
using namespace tarn::call::ui;

namespace {

// "key" or "key(a=1,b=x)" with the arguments in key order, the prefix cut.
QString keyed(const QString& key, const QVariantMap& args) {
  // The cut goes by length, with no check that the key really begins with the prefix, so this
  // helper only suits keys under app.fwdpreview.
  QString out = key.mid(QStringLiteral("app.fwdpreview.").size());
  if (args.isEmpty()) return out;
  QStringList parts;
  // QVariantMap iterates in ascending key order, so expected strings list number before secs and
  // extension before target, whatever order the renderer inserted them in. An unset text comes out
  // as "number=" with nothing after it.
  for (auto it = args.begin(); it != args.end(); ++it) parts << it.key() + u'=' + it.value().toString();
  return out + u'(' + parts.join(u',') + u')';
}

// Text that is not a JSON object becomes an empty object here instead of an error, so a typo in a
// literal would look like a reply without keys.
QJsonObject parse(const char* json) { return QJsonDocument::fromJson(QByteArray(json)).object(); }

// Wraps the two varying parts in an otherwise complete reply, so a test that fails to read it can
// blame the part it passed in. The two-argument arg() fills both places in one pass, so a percent
// sign and digit inside the first text are not replaced by the second.
QString preview(const char* onArrival, const char* whileRinging = "[]") {
  return QStringLiteral(R"({"assumptions":{"in_call":false,"other_extensions":"","registered":true},
    "caller":"external","extension":"101","on_arrival":%1,
    "status":{"id":"s1","kind":"available","name":"Available","voicemail_greeting":"busy"},
    "while_ringing":%2})")
      .arg(QString::fromUtf8(onArrival), QString::fromUtf8(whileRinging));
}

ForwardingPreview read(const QString& json) {
  return ForwardingPreview::fromJson(QJsonDocument::fromJson(json.toUtf8()).object());
}

// One row of the rendering table. The name becomes part of the gtest name, so it must be unique
// and hold only letters, digits or underscores. onArrival is the text of a JSON object,
// whileRinging that of a JSON array.
struct RenderCase {
  const char* name;
  const char* onArrival;
  const char* whileRinging;
  QList<QStringList> sections;  // each: title, then the sentences
};

// gtest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// RenderCase. Without it a failure would print the struct as raw bytes.
void PrintTo(const RenderCase& c, std::ostream* os) { *os << c.name; }

class ForwardingPreviewRendering : public ::testing::TestWithParam<RenderCase> {};

TEST_P(ForwardingPreviewRendering, ReadsAsTheseSentences) {
  const RenderCase& c = GetParam();
  // Passing keyed as the text function makes the test check which sentence is chosen and with
  // which arguments, independent of any wording.
  const QList<PreviewSection> got = renderForwardingPreview(read(preview(c.onArrival, c.whileRinging)), keyed);
  // Flattened to plain string lists so that one comparison covers titles, sentences and their
  // order, and a missing or surplus section fails too.
  QList<QStringList> flat;
  for (const PreviewSection& s : got) flat << (QStringList{s.title} + s.lines);
  EXPECT_EQ(flat, c.sections);
}

// The rows pin the fallbacks. For a mobile that does not ring, own_did has its own sentence, and
// otherwise reason wins over dial_plan_reason; a refused call prefers them the other way round.
// Unknown words still render: kind "teleport" gives result.unknown, target "pager" gives
// target.busy, and when "sometimes" gives when.always. An empty while_ringing list adds no
// section. In the last row no_answer without after_secs takes the plain sentence with secs=0, and
// a nested outcome is folded into one argument, its steps and result joined by "; ".
INSTANTIATE_TEST_SUITE_P(
    Cases, ForwardingPreviewRendering,
    ::testing::Values(
        RenderCase{"RingWithoutMobile",
                   R"({"result":{"kind":"ring","extension":"101"},"steps":[]})",
                   "[]",
                   {{"arrival", "result.ring(extension=101)"}}},
        RenderCase{"RingWithoutExtension",
                   R"({"result":{"kind":"ring"},"steps":[]})",
                   "[]",
                   {{"arrival", "result.ring(extension=)"}}},
        RenderCase{"MobileRings",
                   R"({"result":{"kind":"ring","extension":"101","mobile":{"confirm":true,"delay_secs":7,
                       "rings":true,"number":"+1555","reason":"ignored"}},"steps":[]})",
                   "[]",
                   {{"arrival", "result.ring(extension=101)", "result.mobile_rings(number=+1555,secs=7)"}}},
        RenderCase{"MobileOnItsOwnNumber",
                   R"({"result":{"kind":"ring","extension":"101","mobile":{"confirm":false,"delay_secs":0,
                       "rings":false,"reason":"own_did","dial_plan_reason":"x"}},"steps":[]})",
                   "[]",
                   {{"arrival", "result.ring(extension=101)", "result.mobile_own_did"}}},
        RenderCase{"MobileNotRingingUsesTheDialPlanReasonWithoutAReason",
                   R"({"result":{"kind":"ring","extension":"101","mobile":{"confirm":false,"delay_secs":0,
                       "rings":false,"dial_plan_reason":"no_mobile_calls"}},"steps":[]})",
                   "[]",
                   {{"arrival", "result.ring(extension=101)", "result.mobile_no(reason=no_mobile_calls)"}}},
        RenderCase{"MobileNotRingingPrefersTheReason",
                   R"({"result":{"kind":"ring","extension":"101","mobile":{"confirm":false,"delay_secs":0,
                       "rings":false,"reason":"night","dial_plan_reason":"plan"}},"steps":[]})",
                   "[]",
                   {{"arrival", "result.ring(extension=101)", "result.mobile_no(reason=night)"}}},
        RenderCase{"RefusedPrefersTheDialPlanReason",
                   R"({"result":{"kind":"refused","reason":"r","dial_plan_reason":"d"},"steps":[]})",
                   "[]",
                   {{"arrival", "result.refused(reason=d)"}}},
        RenderCase{"RefusedWithNoReason",
                   R"({"result":{"kind":"refused"},"steps":[]})",
                   "[]",
                   {{"arrival", "result.refused(reason=)"}}},
        RenderCase{"CallOut",
                   R"({"result":{"kind":"call_out","number":"+4930"},"steps":[]})",
                   "[]",
                   {{"arrival", "result.call_out(number=+4930)"}}},
        RenderCase{"Unavailable",
                   R"({"result":{"kind":"unavailable","sip_status":480},"steps":[]})",
                   "[]",
                   {{"arrival", "result.unavailable"}}},
        RenderCase{"VoicemailWithoutExtension",
                   R"({"result":{"kind":"voicemail"},"steps":[]})",
                   "[]",
                   {{"arrival", "result.voicemail(extension=)"}}},
        RenderCase{
            "UnknownResult", R"({"result":{"kind":"teleport"},"steps":[]})", "[]", {{"arrival", "result.unknown"}}},
        RenderCase{"StepsThenResult",
                   R"({"result":{"kind":"voicemail","extension":"101"},"steps":[
                       {"extension":"101","target":{"kind":"mobile","number":"+1555"},"when":"busy","status":"x"},
                       {"extension":"102","target":{"kind":"voicemail"},"when":"sometimes"},
                       {"extension":"103","target":{"kind":"pager"},"when":"not_registered"}]})",
                   "[]",
                   {{"arrival", "step(extension=101,target=target.mobile(number=+1555),when=when.busy)",
                     "step(extension=102,target=target.voicemail(number=),when=when.always)",
                     "step(extension=103,target=target.busy(number=),when=when.not_registered)",
                     "result.voicemail(extension=101)"}}},
        RenderCase{"WhileRinging",
                   R"({"result":{"kind":"busy"},"steps":[]})",
                   R"([{"trigger":"busy","after_secs":15,"target":{"kind":"voicemail"},
                        "outcome":{"result":{"kind":"unavailable"},"steps":[]}},
                       {"trigger":"no_answer","target":{"kind":"voicemail"},
                        "outcome":{"result":{"kind":"voicemail"},"steps":[
                          {"extension":"101","target":{"kind":"voicemail"},"when":"no_answer"}]}},
                       {"trigger":"no_answer","after_secs":20,"target":{"kind":"external","number":"9"},
                        "outcome":{"result":{"kind":"call_out","number":"9"},"steps":[]}}])",
                   {{"arrival", "result.busy"},
                    {"while_ringing", "ringing.busy(outcome=result.unavailable,secs=15)",
                     "ringing.no_answer_plain(outcome=step(extension=101,target=target.voicemail(number=),when="
                     "when.no_answer); result.voicemail(extension=),secs=0)",
                     "ringing.no_answer(outcome=result.call_out(number=9),secs=20)"}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Reading is strict about structure but not about vocabulary: an unknown kind still reads, as the
// rendering table shows, while a missing required key or a value of the wrong JSON type throws at
// whatever depth it sits.
TEST(ForwardingPreviewRecord, ARequiredKeyMissingOrOfAnotherKindIsUnreadable) {
  // The accepted reply comes first to show that the surrounding envelope reads well, so the throws
  // below come from the one defect in each text. sip_status may be left out, as here, but if
  // present it must be a number.
  EXPECT_NO_THROW(read(preview(R"({"result":{"kind":"busy"},"steps":[]})")));
  const char* broken[] = {
      R"({"result":{"kind":"busy"}})",                                                    // no steps
      R"({"result":{},"steps":[]})",                                                      // no kind
      R"({"result":{"kind":"ring","mobile":{"rings":true,"confirm":true}},"steps":[]})",  // no delay
      R"({"result":{"kind":"ring","sip_status":"486"},"steps":[]})",                      // text for a number
      R"({"result":{"kind":"busy"},"steps":[{"extension":"1","when":"always"}]})",        // no target
  };
  for (const char* onArrival : broken) EXPECT_THROW(read(preview(onArrival)), core::DecodeError) << onArrival;
  // preview() always writes a status, so the key is taken out of a parsed reply that is otherwise
  // complete.
  QJsonObject noStatus = QJsonDocument::fromJson(preview(R"({"result":{"kind":"busy"},"steps":[]})").toUtf8()).object();
  noStatus.remove(QStringLiteral("status"));
  EXPECT_THROW(ForwardingPreview::fromJson(noStatus), core::DecodeError);
}

TEST(ForwardingPreviewRecord, WritesItsKeysInOrderAndRefusesAnUnsetMember) {
  // The mobile part leaves out its number and reasons, so the round trip below also covers
  // optional members that are unset.
  const ForwardingPreview p = read(preview(
      R"({"result":{"kind":"ring","extension":"101","ring_timeout_secs":20,
          "mobile":{"confirm":false,"delay_secs":3,"rings":true}},"steps":[]})"));
  // QJsonObject keeps its keys sorted, which puts assumptions before while_ringing in the compact
  // text.
  const QByteArray written = QJsonDocument(p.toJson()).toJson(QJsonDocument::Compact);
  EXPECT_EQ(ForwardingPreview::fromJson(p.toJson()), p);
  EXPECT_LT(written.indexOf("\"assumptions\""), written.indexOf("\"while_ringing\""));
  PreviewTarget target;
  // A kind of unknownValue has no word to write, so toJson must throw and not produce a target
  // that looks valid. The test leaves the type of the exception open.
  target.kind = types::TargetDtoKind::unknownValue;
  EXPECT_ANY_THROW(target.toJson());
}

TEST(ForwardingPreviewQuery, SendsTheCallerAndFlagsAndLeavesOutANoneStatus) {
  // Joins the pairs in the order given and skips those without a value, which is how an unset
  // status shows up as an absent status_id.
  const auto textOf = [](const core::OptionalPairs& pairs) {
    QStringList out;
    for (const auto& [k, v] : pairs)
      if (v) out << k + u'=' + *v;
    return out.join(u'&');
  };
  EXPECT_EQ(textOf(forwardingPreviewQuery({})), "caller=external&registered=true&in_call=false");
  // The initializer holds true and then false, yet the text reads registered=false before
  // in_call=true: the pairs follow the query's order, not that of the members. The space in "s 1"
  // is still plain, so this step does no percent-encoding.
  EXPECT_EQ(textOf(forwardingPreviewQuery({types::CallerDto::internal, true, false, QStringLiteral("s 1")})),
            "caller=internal&status_id=s 1&registered=false&in_call=true");
}

// ---- the panel against the stand-in server ----

QStringList queries(test::SignedInSession& s) {
  QStringList out;
  for (const QJsonValue& q : s.server.state().value(QStringLiteral("fwdpreview.queries")).toArray())
    out << QUrlQuery(q.toString()).toString(QUrl::FullyDecoded);
  return out;
}

QStringList lines(const ForwardingPreviewState& state) {
  // Turns each section into "title:line|line", going through the same variant maps that sections()
  // hands to its users.
  QStringList out;
  for (const QVariant& section : state.sections()) {
    const QVariantMap m = section.toMap();
    out << m.value(QStringLiteral("title")).toString() + u':' +
               m.value(QStringLiteral("lines")).toStringList().join(u'|');
  }
  return out;
}

// A failed request counts as settled too, so callers check failed() separately. Waiting on this
// right after a setter relies on the setter raising loading before it returns; otherwise the wait
// could end on the old sections.
bool settled(const ForwardingPreviewState& state) { return !state.loading(); }

TEST(ForwardingPreviewPanel, AsksForEachSetOfAssumptionsAndRecoversFromAFailure) {
  test::SignedInSession s;
  s.signIn();
  // The panel takes its texts from the app-wide function, not from an argument as
  // renderForwardingPreview does, so keyed has to be installed before the first reply is rendered.
  installAppText(keyed);
  ForwardingPreviewState panel;
  panel.setContainer(s.container.get());
  panel.start();
  // Checked without running the event loop: start() must raise loading itself, before any answer
  // can arrive.
  EXPECT_TRUE(panel.loading());
  ASSERT_TRUE(test::waitUntil([&] { return settled(panel); }));
  EXPECT_FALSE(panel.failed());
  EXPECT_EQ(lines(panel),
            (QStringList{"arrival:result.ring(extension=101)|result.mobile_rings(number=+15550100,secs=5)",
                         "while_ringing:ringing.no_answer(outcome=result.voicemail(extension=101),secs=20)"}));

  // Offline is sent as registered=false, so the answer now contains the not_registered step, and
  // the while_ringing section is gone.
  panel.setOffline(true);
  EXPECT_TRUE(panel.offline());
  ASSERT_TRUE(test::waitUntil([&] { return settled(panel); }));
  EXPECT_EQ(lines(panel), (QStringList{"arrival:step(extension=101,target=target.voicemail(number=),"
                                       "when=when.not_registered)|result.voicemail(extension=101)"}));

  // The test never takes this setting back, yet a later request succeeds, so the failure does not
  // last.
  s.server.setState(QJsonObject{{QStringLiteral("fwdpreview.fail"), 1}});
  panel.setCaller(QStringLiteral("internal"));
  ASSERT_TRUE(test::waitUntil([&] { return settled(panel); }));
  EXPECT_TRUE(panel.failed());
  // A failure drops the previous explanation, because those sentences belong to other assumptions
  // than the ones now selected.
  EXPECT_TRUE(panel.sections().isEmpty());

  // The controls stay usable; the next change asks again and succeeds.
  panel.setOffline(false);
  // Follows the previous change without a wait, so two requests may overlap. What is shown in the
  // end must belong to the latest assumptions, here the answer with the busy step.
  panel.setInCall(true);
  ASSERT_TRUE(test::waitUntil([&] { return settled(panel) && !panel.failed(); }));
  EXPECT_EQ(lines(panel), (QStringList{"arrival:step(extension=101,target=target.mobile(number=+15550100),"
                                       "when=when.busy)|result.call_out(number=+15550100)"}));
  // An unknown caller is ignored and the previous choice stays. No wait is needed since the setter
  // decides this at once.
  panel.setCaller(QStringLiteral("nobody"));
  EXPECT_EQ(panel.caller(), "internal");

  // Going back to the first assumptions asks again: the earlier explanation was dropped.
  panel.setCaller(QStringLiteral("external"));
  panel.setInCall(false);
  ASSERT_TRUE(test::waitUntil([&] { return settled(panel) && !panel.failed(); }));
  panel.setStatusId(QStringLiteral("lunch"));
  ASSERT_TRUE(test::waitUntil([&] { return settled(panel); }));
  const QStringList asked = queries(s);
  EXPECT_EQ(asked.first(), "caller=external&registered=true&in_call=false");
  // Two is exact: one request from start() and one from setInCall(false) just above. Each other
  // change in between leaves the caller, registered or in_call different from the first set.
  EXPECT_EQ(asked.count("caller=external&registered=true&in_call=false"), 2) << asked.join(u'\n').toStdString();
  EXPECT_EQ(asked.last(), "caller=external&status_id=lunch&registered=true&in_call=false");
  // The text function is shared by the whole process, so it is reset here to keep later tests from
  // reading keyed output.
  installAppText({});
}

TEST(ForwardingPreviewPanel, ShowsFailedWhileSignedOutAndForAnUnreadableReply) {
  test::SignedInSession s;
  ForwardingPreviewState panel;
  panel.setContainer(s.container.get());
  // Nobody is signed in yet: the panel must end up failed instead of loading for ever, and no
  // query may reach the server.
  panel.start();
  ASSERT_TRUE(test::waitUntil([&] { return settled(panel); }));
  EXPECT_TRUE(panel.failed());
  EXPECT_TRUE(queries(s).isEmpty());

  s.signIn();
  // This reply is valid JSON but lacks required keys such as steps and status, so the request
  // succeeds and the decoding fails.
  s.server.setState(QJsonObject{{QStringLiteral("fwdpreview.reply"), parse(R"({"caller":"external"})")}});
  panel.setInCall(true);
  // failed() is still true from the signed-out attempt, so settling alone proves nothing; a
  // recorded query shows that the new request really went out.
  ASSERT_TRUE(test::waitUntil([&] { return settled(panel) && !queries(s).isEmpty(); }));
  EXPECT_TRUE(panel.failed());
}

}  // namespace
