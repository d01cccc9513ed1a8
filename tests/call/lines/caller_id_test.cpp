// The caller ID of outgoing calls: the server's numbers read strictly, the choice and the
// numbers remembered per dialled number kept in the account's slice of the secure store (the
// withhold flag never), and the choice each call presents.
#include "app/call/public/caller_id.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/accounts/account_services.h"
#include "app/core/accounts/key_store.h"
#include "app/core/accounts/secure_store.h"
#include "app/core/records/cursor_page.h"
#include "app/core/records/record.h"
#include "app/platform/state/provider.h"
#include "tests/support/qt_test_support.h"

#include <QtCore/QJsonDocument>

#include <gtest/gtest.h>

using namespace tarn::call;
using namespace tarn::core;
using tarn::platform::ProviderContainer;
using tarn::test::runTask;

namespace {

// Builds one entry in the shape the server sends. The id and label are derived from the number, so
// "+4930111" gets the id "cli-+4930111" and the label "Line +4930111"; trunk_id is present but
// null, and version is a fraction on purpose of the reading check below.
QJsonObject number(const QString& n, bool active, bool isDefault) {
  return QJsonObject{{"active", active},         {"created_at", "2026-01-01T00:00:00Z"},
                     {"id", "cli-" + n},         {"is_default", isDefault},
                     {"label", "Line " + n},     {"number", n},
                     {"trunk_id", QJsonValue()}, {"updated_at", "2026-01-02T00:00:00Z"},
                     {"user_id", "u-1"},         {"version", 3.7}};
}

// Each member is built from the one before it (keys, store, services), so their order matters. The
// containers are locals of the tests and hold a plain pointer to services; they are destroyed
// before the fixture's members.
class CallerIdTest : public ::testing::Test {
 public:
  void SetUp() override { services.setActiveAccountId(QStringLiteral("a1")); }
  // Waits until the stored preference has been loaded, so that a test neither reads the state too
  // early nor changes it while the load is still running.
  CallerIdController& controller(ProviderContainer& c) {
    CallerIdController& n = c.readNotifier(callerIdControllerProvider);
    runTask(n.loaded());
    return n;
  }
  // Reads the raw text past the controller. The key holds the account id a1 set in SetUp, so this
  // finds something only if the controller wrote into that account's own slice.
  std::optional<QString> stored() { return runTask(store.read(QStringLiteral("velk.acct.a1.cli_prefs"))); }

  std::shared_ptr<MemoryKeyStore> keys = std::make_shared<MemoryKeyStore>();
  SecureStore store{keys};
  AccountServices services{store};
};

}  // namespace

TEST(CallerIdRecords, TheServersNumbersAreReadStrictlyAndOnlyActiveOnesAreOffered) {
  const CallerIdList list = CallerIdList::fromJson(
      QJsonObject{{"items", QJsonArray{number("+4930111", true, true), number("+4930222", false, false),
                                       number("+4930333", true, false)}}});
  // The version is kept as a floating-point number: read as an integer, 3.7 would come back as 3.
  EXPECT_EQ(list.items[0].version, 3.7);
  // Of the three entries the second is inactive and drops out, so options[1] is the third entry of
  // the list. The order of the others stays.
  const QList<CallerIdOption> options = callerIdOptionsOf(list);
  ASSERT_EQ(options.size(), 2);
  EXPECT_EQ(options[0], (CallerIdOption{"+4930111", "Line +4930111", true}));
  EXPECT_EQ(options[1].number, "+4930333");

  // One required key missing from one entry fails the whole list, rather than dropping that entry.
  QJsonObject missing = number("+4930111", true, true);
  missing.remove("label");
  EXPECT_THROW(CallerIdList::fromJson(QJsonObject{{"items", QJsonArray{missing}}}), DecodeError);
  QJsonObject noTrunk = number("+4930111", true, true);
  noTrunk.remove("trunk_id");  // the only optional key
  EXPECT_NO_THROW(CallerIdList::fromJson(QJsonObject{{"items", QJsonArray{noTrunk}}}));
  // A list of the wrong type is an error too, and is not read as an empty list.
  EXPECT_THROW(CallerIdList::fromJson(QJsonObject{{"items", "none"}}), DecodeError);
}

TEST(CallerIdRecords, AnOfferedNumberIsShownWithItsLabel) {
  const QList<CallerIdOption> options{{"+4930111", "Office", true}, {"+4930222", "", false}};
  const struct {
    const char* number;
    const char* shown;
  } cases[] = {
      {"+4930111", "Office (+4930111)"},
      {"+4930222", "+4930222"},  // offered without a label
      {"+4930999", "+4930999"},  // not offered: unchanged
      {"", ""},
  };
  for (const auto& k : cases) EXPECT_EQ(callerIdLabel(options, k.number), k.shown) << k.number;
  // With no options at all, a number is shown as it is, like one that is not offered.
  EXPECT_EQ(callerIdLabel({}, "+4930111"), "+4930111");
}

TEST(CallerIdRecords, TheStoredPreferenceReadsLooselyAndWritesBack) {
  struct Case {
    const char* name;
    std::optional<QString> text;
    CallerIdPreference preference;
  };
  // Text that is no JSON object gives the empty preference. Inside an object each part is judged
  // alone: a number of 5 is left out while by_number is still read, and of the two entries in
  // by_number only the one with a text value stays.
  const Case cases[] = {
      {"missing", std::nullopt, {}},
      {"empty", QString(), {}},
      {"not JSON", QStringLiteral("{oops"), {}},
      {"not an object", QStringLiteral("[1]"), {}},
      {"number not text",
       QStringLiteral(R"({"number": 5, "by_number": {"49301": "+4930111"}})"),
       {std::nullopt, {{"49301", "+4930111"}}}},
      {"entries that are not text dropped",
       QStringLiteral(R"({"number": "+4930111", "by_number": {"1": 2, "3": "+4930333"}})"),
       {QStringLiteral("+4930111"), {{"3", "+4930333"}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(decodeCallerIdPreference(c.text), c.preference);
    // Encoding the expected preference and decoding it again must lose nothing, also for the empty
    // one.
    EXPECT_EQ(decodeCallerIdPreference(encodeCallerIdPreference(c.preference)), c.preference);
  }
  // Both keys are written even when nothing is chosen, the number as null. QJsonObject keeps its
  // keys sorted, so by_number comes first and the text can be compared exactly.
  EXPECT_EQ(encodeCallerIdPreference({std::nullopt, {}}), QStringLiteral(R"({"by_number":{},"number":null})"));
  // The digits are the key a dialled number is remembered under, so spaces, brackets, dashes and
  // the plus sign make no difference to a later lookup.
  EXPECT_EQ(digitsOnly(QStringLiteral("+49 (30) 123-45")), QStringLiteral("493012345"));
  EXPECT_TRUE(digitsOnly(QStringLiteral("reception")).isEmpty());
}

TEST_F(CallerIdTest, TheChoiceIsKeptPerAccountAndTheWithholdFlagIsNot) {
  {
    // This container lives only inside the block, while store and services outlive it. What the
    // second container finds afterwards can therefore come only from the store.
    ProviderContainer c{{accountServicesProvider.overrideWithValue(&services)}};
    CallerIdController& cli = controller(c);
    cli.setDefault(QStringLiteral("+4930333"));
    cli.rememberFor(QStringLiteral("+49 (30) 555-1"), QStringLiteral("+4930111"));
    cli.rememberFor(QStringLiteral("reception"), QStringLiteral("+4930111"));  // no digits: nothing
    cli.setWithheld(true);
    // The store is written some time after the setters return. The digits 4930555 occur only in
    // the remembered entry (key 49305551), so the wait cannot end on a write that holds just the
    // default.
    ASSERT_TRUE(tarn::test::waitFor("the preference to be stored",
                                    [&] { return stored().has_value() && stored()->contains(u"4930555"); }));
  }
  const CallerIdPreference kept = decodeCallerIdPreference(stored());
  EXPECT_EQ(kept, (CallerIdPreference{QStringLiteral("+4930333"), {{"49305551", "+4930111"}}}));
  // The raw text is searched, because a decoded preference has no place where a stored flag would
  // show.
  EXPECT_FALSE(stored()->contains(u"withheld"));

  // A new controller (a restart) loads the choice; the withhold flag starts off.
  ProviderContainer c{{accountServicesProvider.overrideWithValue(&services)}};
  CallerIdController& cli = controller(c);
  EXPECT_EQ(cli.state(), (CallerIdChoice{QStringLiteral("+4930333"), false}));
  // Written differently from the number remembered above, but both come down to the digits
  // 49305551.
  EXPECT_EQ(cli.lookupByDigits(QStringLiteral("+4930 5551")), QStringLiteral("+4930111"));
  cli.forgetAll();
  EXPECT_FALSE(cli.lookupByDigits(QStringLiteral("49305551")));
  EXPECT_EQ(cli.state().number, QStringLiteral("+4930333"));  // forgetting keeps the default
}

TEST_F(CallerIdTest, EachCallPresentsTheRememberedOrChosenNumberUnlessItIsTheDefault) {
  ProviderContainer c{{accountServicesProvider.overrideWithValue(&services)}};
  CallerIdController& cli = controller(c);
  // The third field marks the server's own default, here +4930111. It differs from the user's
  // choice set on the next line, +4930333, and the cases below depend on that difference.
  const QList<CallerIdOption> options{{"+4930111", "Main", true}, {"+4930333", "Sales", false}};
  cli.setDefault(QStringLiteral("+4930333"));
  cli.rememberFor(QStringLiteral("0301234"), QStringLiteral("+4930111"));
  cli.rememberFor(QStringLiteral("0309999"), QStringLiteral("+4930777"));
  struct Case {
    const char* name;
    QString dialled;
    // No value means the options have not arrived yet, which is not the same as a loaded list that
    // lacks the number.
    std::optional<QList<CallerIdOption>> options;
    std::optional<QString> presented;
  };
  // A remembered number goes before the chosen default, and an empty result means that the call
  // names no number itself. "030 1234" finds +4930111, which the server uses anyway, so nothing is
  // presented. 0309999 finds +4930777, which is not in the options; the result is then empty and
  // does not fall back to the chosen +4930333.
  const Case cases[] = {
      {"the chosen default", "0305555", options, QStringLiteral("+4930333")},
      {"remembered, but the server's default", "030 1234", options, std::nullopt},
      {"remembered, no longer offered", "0309999", options, std::nullopt},
      {"options still loading: unchecked", "0309999", std::nullopt, QStringLiteral("+4930777")},
      {"a name without digits: the default", "reception", options, QStringLiteral("+4930333")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(chooseCallerId(cli, c.dialled, c.options), c.presented);
  }
  // With the choice cleared and nothing remembered for 0305555, no number is left to present.
  cli.setDefault(std::nullopt);
  EXPECT_EQ(chooseCallerId(cli, QStringLiteral("0305555"), options), std::nullopt);
}
