// The inbound blocklist: the lenient rule reader, the form's checks, the create body and the
// patch of changed fields as tables, the row texts; and against the stand-in server: every page
// read until the cursor ends (never a 51st), a create, an edit and a removal with If-Match, a
// stale version refused, a caller without the right refused, a removal whose step-up is
// cancelled, a save against each of the server's faults.
#include "app/admin/routing/blocklist/routing_blocklist.h"
#include "app/admin/routing/blocklist/routing_blocklist_state.h"

#include "app/auth/ui/step_up_dialog_state.h"
#include "app/auth/ui/step_up_prompter.h"
#include "app/core/http/api_failure.h"
#include "app/core/records/cursor_page.h"
#include "app/core/state/permission_state.h"
#include "tests/admin/routing/routing_faults.h"
#include "tests/admin/routing/routing_screens.h"
#include "tests/support/signed_in_account.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QTimeZone>

#include <gtest/gtest.h>

using namespace tarn;
using namespace tarn::admin;
using tarn::test::runTask;
using tarn::test::waitUntil;
using types::BlockAction;
using types::BlockKind;

namespace {

// Text that does not parse gives an empty object instead of an error, so a slip in one of the raw
// literals below reads as {} and not as a failure to parse.
QJsonObject json(const char* text) { return QJsonDocument::fromJson(QByteArray(text)).object(); }

// Texts as "key{name=value,…}", so that what a row shows is plain to see.
QString keyText(const QString& key, const QVariantMap& args) {
  if (args.isEmpty()) return key;
  QStringList parts;
  // QVariantMap walks its keys in ascending order, so the text does not depend on the order in
  // which the arguments were put in.
  for (auto it = args.begin(); it != args.end(); ++it) parts.append(it.key() + u'=' + it.value().toString());
  return key + u'{' + parts.join(u',') + u'}';
}

// Prints the date in the zone the value already carries, with no conversion. The row case below
// uses noon UTC, which falls on the same date in zones from UTC-12 to just short of UTC+12.
QString dateText(const QDateTime& t) { return t.toString(QStringLiteral("yyyy-MM-dd")); }

// The trailing Z is what makes the result UTC; without it Qt would read the text as local time and
// the cases would depend on the machine's zone.
QDateTime utc(const char* text) { return QDateTime::fromString(QLatin1String(text), Qt::ISODateWithMs); }

}  // namespace

// Draws the line between the two kinds of bad input: a missing field or an unknown word falls back
// to a default, while a value of the wrong JSON type in id, pattern, sip_status or version throws.
TEST(BlockRuleRecord, ReadsLenientlyButRefusesWrongKinds) {
  const BlockRule bare = BlockRule::fromJson(json(R"({"id":"r1"})"));
  EXPECT_EQ(bare.kind, BlockKind::number);
  EXPECT_FALSE(bare.pattern);
  EXPECT_EQ(bare.action, BlockAction::block);
  EXPECT_TRUE(bare.calls);
  EXPECT_FALSE(bare.sms);
  EXPECT_EQ(bare.sipStatus, 603);
  EXPECT_TRUE(bare.enabled);
  EXPECT_TRUE(bare.active);
  EXPECT_EQ(bare.source, "manual");
  EXPECT_EQ(bare.version, 1);
  EXPECT_EQ(blockRuleSubtitle(bare, keyText, dateText),
            "app.blocklist.action_block · app.blocklist.channels_calls · app.admin_blocklist.status_603");
  // A number rule is labelled by its pattern, so without one the label is empty.
  EXPECT_EQ(blockRuleLabel(bare, keyText), "");

  // "wildcard" and "ring" are text as expected, only unknown, so they become number and block. The
  // unreadable date becomes no expiry, and the null counts as missing, hence enabled. The valid
  // sms beside them must still be read.
  const BlockRule odd = BlockRule::fromJson(
      json(R"({"id":"r2","kind":"wildcard","action":"ring","expires_at":"tomorrow","enabled":null,"sms":true})"));
  EXPECT_EQ(odd.kind, BlockKind::number);
  EXPECT_EQ(odd.action, BlockAction::block);
  EXPECT_FALSE(odd.expiresAt);
  EXPECT_TRUE(odd.enabled);
  EXPECT_TRUE(odd.sms);

  // The id is the one field tried both missing and of the wrong type. The text "603" is refused
  // too: numbers are not converted from strings.
  for (const char* bad : {R"({"kind":"number"})", R"({"id":"r","pattern":5})", R"({"id":"r","sip_status":"603"})",
                          R"({"id":"r","version":"2"})", R"({"id":7})"})
    EXPECT_THROW(BlockRule::fromJson(json(bad)), core::DecodeError) << bad;
}

TEST(BlockRuleRecord, RowTexts) {
  struct Case {
    const char* rule;
    const char* label;
    const char* subtitle;
  };
  // The status shows only where calls are blocked: case a silences and so has none, and case b
  // covers SMS alone, so its 486 is left out. The parts keep a fixed order: action, channels,
  // status, then number, state, source or note.
  const Case cases[] = {
      {R"({"id":"a","kind":"prefix","pattern":"+44","action":"silence"})", "app.blocklist.prefix_of{prefix=+44}",
       "app.blocklist.action_silence · app.blocklist.channels_calls"},
      {R"({"id":"b","pattern":"+4930123","calls":false,"sms":true,"sip_status":486})", "+4930123",
       "app.blocklist.action_block · app.blocklist.channels_sms"},
      {R"({"id":"c","kind":"anonymous","sip_status":486,"sms":true,"did":"+4930555"})",
       "app.admin_blocklist.kind_anonymous",
       "app.blocklist.action_block · app.blocklist.channels_both · app.admin_blocklist.status_486 · "
       "app.admin_blocklist.did_text{did=+4930555}"},
      // Disabled wins over ended, ended over the expiry; an unknown status shows as 603.
      {R"({"id":"d","pattern":"123","enabled":false,"active":false,"sip_status":500,"note":"n"})", "123",
       "app.blocklist.action_block · app.blocklist.channels_calls · app.admin_blocklist.status_603 · "
       "app.admin_blocklist.disabled · n"},
      {R"({"id":"e","pattern":"123","active":false,"expires_at":"2026-01-01T00:00:00Z","source":"history"})", "123",
       "app.blocklist.action_block · app.blocklist.channels_calls · app.admin_blocklist.status_603 · "
       "app.blocklist.ended · app.admin_blocklist.from_history"},
      {R"({"id":"f","pattern":"123","sip_status":403,"expires_at":"2030-06-01T12:00:00Z"})", "123",
       "app.blocklist.action_block · app.blocklist.channels_calls · app.admin_blocklist.status_403 · "
       "app.blocklist.until_text{when=2030-06-01}"},
  };
  for (const Case& c : cases) {
    const BlockRule r = BlockRule::fromJson(json(c.rule));
    EXPECT_EQ(blockRuleLabel(r, keyText), QString::fromUtf8(c.label)) << c.rule;
    EXPECT_EQ(blockRuleSubtitle(r, keyText, dateText), QString::fromUtf8(c.subtitle)) << c.rule;
  }
}

TEST(BlockRuleRecord, UrlAndRights) {
  // Every slash at the end of the base goes, not just one, or the path would start with a doubled
  // slash.
  EXPECT_EQ(inboundBlocklistUrl("https://pbx.example//"), "https://pbx.example/api/v1/inbound-blocklist");
  EXPECT_EQ(inboundBlocklistUrl("https://pbx.example"), "https://pbx.example/api/v1/inbound-blocklist");
  BlockRule r;
  r.version = 7;
  // The header value is a quoted entity tag: version 7 becomes v7 with the double quotes as part
  // of the value.
  EXPECT_EQ(ifMatchOptions(r).value(0).second, "\"v7\"");

  types::PermissionState wide;
  // nullopt stands for a right without limits; a set, as further down, narrows it to the
  // departments named.
  wide.scopes = {{QStringLiteral("dial_plans:read"), std::nullopt}, {QStringLiteral("dial_plans:write"), std::nullopt}};
  EXPECT_TRUE(canEditBlocklist(wide));
  types::PermissionState departments = wide;
  // Reading stays unlimited here, so the refusal comes from the write right alone: editing needs
  // it for the whole company, and one department is not enough.
  departments.scopes[QStringLiteral("dial_plans:write")] = QSet<QString>{QStringLiteral("dep-1")};
  EXPECT_FALSE(canEditBlocklist(departments));
}

// The current time is passed in, so the expiry cases have a fixed edge and do not depend on the
// clock.
TEST(BlockRuleForm, ValidateTable) {
  const QDateTime now = utc("2026-12-29T10:00:00Z");
  struct Case {
    BlockKind kind;
    const char* pattern;
    bool calls;
    bool sms;
    std::optional<QDateTime> expiry;
    // The message key expected back; empty means the draft passes.
    const char* key;
  };
  // The edges: a prefix is a plus and at most 15 digits, the first not zero, so +123456789012345
  // passes and one digit more fails. A number may hold spaces but no hyphen. An expiry equal to
  // now is already too late; 60 seconds on is accepted.
  const Case cases[] = {
      {BlockKind::number, "0049 89 12", true, false, {}, ""},
      {BlockKind::number, "12-34", true, false, {}, "admin_blocklist.pattern_invalid"},
      {BlockKind::prefix, " +49 ", true, false, {}, ""},
      {BlockKind::prefix, "49", true, false, {}, "blocklist.err_prefix"},
      {BlockKind::prefix, "+0", true, false, {}, "blocklist.err_prefix"},
      {BlockKind::prefix, "+1234567890123456", true, false, {}, "blocklist.err_prefix"},
      {BlockKind::prefix, "+123456789012345", true, false, {}, ""},
      {BlockKind::number, "4930123", false, true, {}, ""},
      {BlockKind::number, "4930123", false, false, {}, "blocklist.err_channels"},
      {BlockKind::anonymous, "", false, true, {}, "blocklist.err_channels"},  // SMS does not count
      {BlockKind::anonymous, "", true, false, now, "blocklist.err_until"},
      {BlockKind::anonymous, "", true, false, now.addSecs(60), ""},
  };
  for (const Case& c : cases) {
    BlockRuleDraft d;
    d.kind = c.kind;
    d.pattern = QString::fromUtf8(c.pattern);
    d.calls = c.calls;
    d.sms = c.sms;
    d.expiresAt = c.expiry;
    // The kind is printed as well because the anonymous cases all have an empty pattern.
    EXPECT_EQ(validateBlockRule(d, now), QLatin1String(c.key)) << c.pattern << " " << int(c.kind);
  }
}

// The draft is filled with values that do not fit an anonymous rule, as when the kind is switched
// after typing: the pattern must be dropped and SMS turned off, whatever the draft says.
TEST(BlockRuleForm, CreateBody) {
  BlockRuleDraft anon;
  anon.kind = BlockKind::anonymous;
  anon.pattern = QStringLiteral("123456");
  anon.sms = true;
  anon.did = QStringLiteral("   ");
  anon.note = QStringLiteral("  night  ");
  // The zone is one hour ahead of UTC, so 03:04 here must go out as 02:04Z.
  anon.expiresAt = QDateTime(QDate(2027, 1, 2), QTime(3, 4), QTimeZone(3600));
  const QJsonObject body = blockRuleCreateBody(anon);
  EXPECT_FALSE(body.contains("pattern"));
  EXPECT_FALSE(body.contains("did"));
  // Compared with a JSON false and not through toBool(), which would also give false if the field
  // were absent.
  EXPECT_EQ(body["sms"], QJsonValue(false));
  EXPECT_EQ(body["note"], "night");
  EXPECT_EQ(body["source"], "manual");
  EXPECT_EQ(body["sip_status"], 603);
  EXPECT_EQ(body["expires_at"], "2027-01-02T02:04:00.000Z");
  EXPECT_EQ(body["kind"], "anonymous");
  // Catches a field that is sent without being named above. The body is const, so the lookups
  // before this add no members to it.
  EXPECT_EQ(body.size(), 9);
}

TEST(BlockRuleForm, PatchCarriesOnlyTheChanges) {
  // The milliseconds in the expiry matter: an untouched draft must keep them, or the "nothing"
  // case would send a changed expiry.
  const BlockRule stored = BlockRule::fromJson(json(
      R"({"id":"r","kind":"number","pattern":"+4930123","sms":true,"note":"old","did":"+4930555",
          "expires_at":"2027-03-01T08:30:00.250Z","version":4})"));
  struct Case {
    const char* name;
    std::function<void(BlockRuleDraft&)> change;
    const char* patch;
  };
  // Clearing differs by field: the did goes out as empty text, the expiry as null. A change to
  // prefix sends the pattern again though it is the same. Expiries are compared as instants, so
  // 03:30:00.250 at UTC-5 equals the stored 08:30:00.250Z.
  const Case cases[] = {
      {"nothing", [](BlockRuleDraft&) {}, "{}"},
      {"note", [](BlockRuleDraft& d) { d.note = QStringLiteral(" new "); }, R"({"note":"new"})"},
      {"blank text changes", [](BlockRuleDraft& d) { d.pattern = QStringLiteral(" +4930123 "); }, "{}"},
      {"did cleared", [](BlockRuleDraft& d) { d.did.clear(); }, R"({"did":""})"},
      {"to anonymous",
       [](BlockRuleDraft& d) {
         d.kind = BlockKind::anonymous;
         // The stored rule has SMS on and the draft asks for it again, yet the patch must turn it
         // off, since an anonymous rule covers calls only.
         d.sms = true;
       },
       R"({"kind":"anonymous","sms":false})"},
      {"to prefix", [](BlockRuleDraft& d) { d.kind = BlockKind::prefix; }, R"({"kind":"prefix","pattern":"+4930123"})"},
      {"expiry cleared", [](BlockRuleDraft& d) { d.expiresAt.reset(); }, R"({"expires_at":null})"},
      {"expiry in another zone, same instant",
       [](BlockRuleDraft& d) { d.expiresAt = utc("2027-03-01T08:30:00.250Z").toOffsetFromUtc(-5 * 3600); }, "{}"},
      {"expiry a minute on", [](BlockRuleDraft& d) { d.expiresAt = utc("2027-03-01T08:31:00Z"); },
       R"({"expires_at":"2027-03-01T08:31:00.000Z"})"},
      {"switches",
       [](BlockRuleDraft& d) {
         // Each value differs from what the stored rule got by default: enabled, block, calls on
         // and 603.
         d.enabled = false;
         d.action = BlockAction::silence;
         d.calls = false;
         d.sipStatus = 404;
       },
       R"({"enabled":false,"action":"silence","calls":false,"sip_status":404})"},
  };
  for (const Case& c : cases) {
    // A fresh draft for each case, so one change never leaks into the next.
    BlockRuleDraft d = draftOf(stored);
    c.change(d);
    // Parsed objects are compared, so the order of members in the expected text does not matter.
    EXPECT_EQ(blockRulePatch(stored, d), json(c.patch)) << c.name;
  }
}

// --- against the stand-in server

namespace {

class BlocklistServer : public tarn::test::SignedInServerTest {
 protected:
  // Builds the whole list of rights anew, so a key from an earlier call is gone unless it is named
  // again.
  void grant(std::initializer_list<const char*> keys) {
    QJsonArray permissions;
    for (const char* k : keys) permissions.append(QJsonObject{{"key", k}, {"reach", "company"}});
    server.setState({{"me.profile.u-demo", QJsonObject{{"permissions", permissions}}}});
  }
  InboundBlocklistApi& blocklist() { return container.read(core::apiClientProvider)->group<InboundBlocklistApi>(); }
  // The recorded requests with this method, in the server's order, counted since the last
  // clearRequests().
  QJsonArray sent(const char* method) {
    QJsonArray out;
    for (const QJsonValue& r : server.requests())
      if (r["method"].toString() == QLatin1String(method)) out.append(r);
    return out;
  }
  // Runs a call that must be refused and hands back its error. Another type of exception passes
  // through; if nothing is thrown, the test is marked failed and a default error returned, so the
  // caller's check still runs.
  static core::ApiError failureOf(std::function<void()> call) {
    try {
      call();
    } catch (const core::ApiError& e) {
      return e;
    }
    ADD_FAILURE() << "no failure";
    return {};
  }
};

}  // namespace

TEST_F(BlocklistServer, ListsEveryPageButNeverAFiftyFirst) {
  grant({"dial_plans:read"});
  QJsonArray many;
  for (int i = 0; i < 450; ++i) many.append(QJsonObject{{"id", QStringLiteral("r-%1").arg(i)}, {"pattern", "123"}});
  // With this entry the server holds 451: pages of 200, 200 and 51. The text is dropped by the
  // reader, not by the server, which leaves 450 rules from three requests.
  many.append(QStringLiteral("not a rule"));  // skipped
  server.setState({{"blocklist.rules", many}});
  const QList<BlockRule> all = runTask(blocklist().listAll());
  ASSERT_EQ(all.size(), 450);
  EXPECT_EQ(all.front().id, "r-0");
  EXPECT_EQ(all.back().id, "r-449");
  const QJsonArray pages = sent("GET");
  ASSERT_EQ(pages.size(), 3);
  // The first request has no cursor; the next one passes on the cursor the server gave, o200 after
  // 200 entries.
  EXPECT_EQ(pages[0]["query"].toString(), "limit=200&sort=created_at");
  EXPECT_EQ(pages[1]["query"].toString(), "limit=200&sort=created_at&cursor=o200");

  // Without this the three requests above would be counted with the fifty below.
  server.clearRequests();
  // The server now never ends its list, so only the reader's own limit stops the loop, after 50
  // requests.
  server.setState({{"blocklist.endless", true}});
  EXPECT_EQ(runTask(blocklist().listAll()).size(), 50);
  EXPECT_EQ(sent("GET").size(), 50);
}

TEST_F(BlocklistServer, CreateEditAndRemoveWithTheVersion) {
  grant({"dial_plans:read", "dial_plans:write"});
  BlockRuleDraft d;
  d.kind = BlockKind::prefix;
  d.pattern = QStringLiteral(" +33 ");
  d.sms = true;
  const BlockRule made = runTask(blocklist().create(d));
  EXPECT_EQ(made.pattern, "+33");
  EXPECT_EQ(made.version, 1);

  BlockRuleDraft edited = draftOf(made);
  edited.note = QStringLiteral("France");
  // Takes the rule as it was read besides the draft: it supplies both the version for If-Match and
  // the values the draft is compared with.
  const BlockRule changed = runTask(blocklist().update(made, edited));
  EXPECT_EQ(changed.note, "France");
  EXPECT_EQ(changed.version, 2);
  const QJsonObject patch = sent("PATCH").at(0).toObject();
  EXPECT_EQ(patch["headers"]["if-match"].toString(), "\"v1\"");
  EXPECT_EQ(QJsonDocument::fromJson(patch["body_text"].toString().toUtf8()).object(), json(R"({"note":"France"})"));

  // The first read is stale now: refused, and nothing is removed.
  EXPECT_EQ(failureOf([&] { runTask(blocklist().remove(made)); }).status, 412);
  // This copy has version 2, which the server holds since the edit, so the removal goes through
  // where version 1 got a 412.
  runTask(blocklist().remove(changed));
  const QList<BlockRule> left = runTask(blocklist().listAll());
  for (const BlockRule& r : left) EXPECT_NE(r.id, made.id);
}

TEST_F(BlocklistServer, WithoutTheRightNothingIsRead) {
  grant({"users:read"});
  EXPECT_EQ(failureOf([&] { runTask(blocklist().listAll()); }).status, 403);
  grant({"dial_plans:read"});
  BlockRuleDraft d;
  // A plain number, so that the 403 is about the missing write right and not about the input.
  d.pattern = QStringLiteral("4930123");
  EXPECT_EQ(failureOf([&] { runTask(blocklist().create(d)); }).status, 403);
}

TEST_F(BlocklistServer, AFailedSaveKeepsTheFormAndChangesNothing) {
  grant({"dial_plans:read", "dial_plans:write"});
  const QList<BlockRule> rules = runTask(blocklist().listAll());
  ASSERT_FALSE(rules.isEmpty());
  const BlockRule rule = rules.front();
  for (const tarn::test::RoutingFault& f : tarn::test::routingFaults()) {
    // A new form for each fault, so no message or typed text is left over from the one before.
    BlockRuleFormState form;
    form.setContainer(&container);
    bool closed = false;
    QObject::connect(&form, &BlockRuleFormState::closed, [&] { closed = true; });
    form.openRule(rule);
    form.setNote(QStringLiteral("changed"));
    tarn::test::withFault(server, f, "PATCH", QStringLiteral("/api/v1/inbound-blocklist/") + rule.id, [&] {
      form.save();
      // The flag must be up as soon as save() returns, since it is what the second press meets. A
      // failed ASSERT leaves only this lambda; the checks after it still run.
      ASSERT_TRUE(form.saving()) << f.name;
      form.save();  // a second press while saving sends nothing
      ASSERT_TRUE(waitUntil([&] { return !form.saving(); }, tarn::test::kRoutingFaultWait)) << f.name;
    });
    // The form stays open, says what went wrong and keeps the typed note, so the user can try
    // again.
    EXPECT_FALSE(closed) << f.name;
    EXPECT_FALSE(form.messageKey().isEmpty()) << f.name;
    EXPECT_EQ(form.note(), "changed") << f.name;
  }
  // A second press would have gone past its fault and saved.
  EXPECT_EQ(runTask(blocklist().listAll()).front().note, rule.note);
}

TEST_F(BlocklistServer, ARemovalWhoseStepUpIsCancelledRemovesNothing) {
  grant({"dial_plans:read", "dial_plans:write"});
  // Makes the server ask for a step-up before the removal, which is the dialog cancelled below.
  server.setState({{"admin.reauth_required", true}});
  tarn::test::RoutingScreens screens(services, server, false);
  auth::StepUpPrompter prompter;
  prompter.setContainer(&screens.container());
  prompter.setHosted(true);
  // Declared after the screens and the prompter, so it is destroyed first, while the pointers it
  // was given still hold.
  BlocklistTabState tab;
  tab.setContainer(&screens.container());
  tab.setScreen(&prompter, nullptr);
  tab.start();
  ASSERT_TRUE(waitUntil([&] { return tab.phase() == u"list"; }));
  QStringList toasts;
  QObject::connect(&tab, &RoutingPageState::toast, [&](const QString& key, const QVariantMap&) { toasts.append(key); });
  // Drops the requests made by loading the list, so the check at the end sees only what the
  // removal caused.
  server.clearRequests();
  tab.remove(QStringLiteral("ib-anon"));
  // Two questions stand before the request: the tab's own confirmation, answered yes here, and
  // then the step-up.
  ASSERT_TRUE(waitUntil([&] { return tab.confirming(); }));
  tab.answerConfirm(true);
  ASSERT_TRUE(waitUntil([&] { return prompter.dialogState() != nullptr; }));
  prompter.dialogState()->cancel();
  ASSERT_TRUE(waitUntil([&] { return prompter.dialogState() == nullptr; }));
  // The wait above ends as soon as the dialog is gone. This gives a late toast or request its
  // chance to appear before the checks that there is none.
  tarn::test::spin();
  EXPECT_TRUE(toasts.isEmpty());
  for (const QJsonValue& r : server.requests()) EXPECT_NE(r["method"].toString(), "DELETE");
  // Asks the server again and not the tab, whose list could still show a rule that had been
  // removed.
  bool kept = false;
  for (const BlockRule& r : runTask(blocklist().listAll())) kept = kept || r.id == u"ib-anon";
  EXPECT_TRUE(kept);
}
