// The eSIM records and the pure rules of the eSIM screens: names, states, byte amounts, dates,
// refusals and what the list rows and the detail page show of a record.
#include "app/extensions/esim/my_esims.h"
#include "app/extensions/esim/esim_screens.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>

#include <gtest/gtest.h>

#include "tests/types/enums/qstring_printer.h"

using namespace tarn;
using namespace tarn::extensions;

namespace {

// Keys in extra replace those of the base record or are added to it. A key can't be taken out this
// way, so a test for a missing one removes it afterwards. The base has no data, label or number.
QJsonObject esimJson(QJsonObject extra = {}) {
  QJsonObject o{{"countries", QJsonArray{"DE", "FR"}},
                {"extension", QJsonObject{{"id", "x1"}, {"number", "201"}}},
                {"id", "8949000000000000001"},
                {"install", QJsonObject{{"available", true}}},
                {"kind", "sponsored"},
                {"state", "active"}};
  for (auto it = extra.begin(); it != extra.end(); ++it) o.insert(it.key(), it.value());
  return o;
}

}  // namespace

TEST(MyEsimRules, FormatEsimBytes) {
  // Units step by 1000 and negative amounts read as zero. Below 100 one decimal is kept and a zero
  // decimal dropped: 12340 is 12.34 KB and prints "12.3 KB". The unit is chosen before rounding,
  // so 999999 gives "1000 KB" and not "1 MB". TB is the largest unit, hence "10000 TB".
  const struct {
    qint64 bytes;
    const char* text;
  } cases[] = {{-5, "0 B"},           {0, "0 B"},           {999, "999 B"},
               {1000, "1 KB"},        {1536, "1.5 KB"},     {999999, "1000 KB"},
               {123456789, "123 MB"}, {5000000000, "5 GB"}, {10000000000000000, "10000 TB"},
               {99950, "100 KB"},     {12340, "12.3 KB"}};
  for (const auto& c : cases) EXPECT_EQ(formatEsimBytes(c.bytes), QString::fromUtf8(c.text)) << c.bytes;
}

TEST(MyEsimRules, RefusalsOfServerCodes) {
  const struct {
    std::optional<QString> code;
    EsimInstallRefusal install;
    EsimDataRefusal data;
  } cases[] = {
      {QStringLiteral("VELK-MYESIM-ALREADY-ISSUED"), EsimInstallRefusal::alreadyIssued, EsimDataRefusal::failed},
      {QStringLiteral("VELK-MYESIM-REVOKED"), EsimInstallRefusal::revoked, EsimDataRefusal::failed},
      {QStringLiteral("VELK-MYESIM-EXPIRED"), EsimInstallRefusal::expired, EsimDataRefusal::failed},
      {QStringLiteral("VELK-MYESIM-NO-PROFILE"), EsimInstallRefusal::noProfile, EsimDataRefusal::failed},
      {QStringLiteral("VELK-MYESIM-RATE-LIMITED"), EsimInstallRefusal::rateLimited, EsimDataRefusal::failed},
      {QStringLiteral("VELK-MYESIM-NOT-FOUND"), EsimInstallRefusal::notFound, EsimDataRefusal::notFound},
      {QStringLiteral("VELK-MYESIM-DATA-UNAVAILABLE"), EsimInstallRefusal::failed, EsimDataRefusal::unavailable},
      {QStringLiteral("VELK-MYESIM-DATA-RATE-LIMITED"), EsimInstallRefusal::failed, EsimDataRefusal::rateLimited},
      {QStringLiteral("VELK-OTHER"), EsimInstallRefusal::failed, EsimDataRefusal::failed},
      {std::nullopt, EsimInstallRefusal::failed, EsimDataRefusal::failed},
  };
  // Each code goes through both readers. A code that belongs to the other action must fall back to
  // failed; only the not-found code means the same to both.
  for (const auto& c : cases) {
    EXPECT_EQ(esimInstallRefusalOfCode(c.code), c.install) << c.code.value_or("none").toStdString();
    EXPECT_EQ(esimDataRefusalOfCode(c.code), c.data) << c.code.value_or("none").toStdString();
  }
  // Both actions share the text for a record not found, while a rate limit on the data switch has
  // a text of its own.
  EXPECT_EQ(esimInstallRefusalTextKey(EsimInstallRefusal::notFound), "app.myesim.why_not_found");
  EXPECT_EQ(esimDataRefusalTextKey(EsimDataRefusal::notFound), "app.myesim.why_not_found");
  EXPECT_EQ(esimDataRefusalTextKey(EsimDataRefusal::rateLimited), "app.myesim.data_err_rate_limited");
}

TEST(MyEsimRules, RefusalKnownBeforeAnyRequest) {
  const struct {
    bool available;
    std::optional<QString> reason;
    std::optional<EsimInstallRefusal> refusal;
  } cases[] = {{false, QStringLiteral("already_issued"), EsimInstallRefusal::alreadyIssued},
               {false, QStringLiteral("revoked"), EsimInstallRefusal::revoked},
               {false, QStringLiteral("expired"), EsimInstallRefusal::expired},
               {false, QStringLiteral("no_profile"), EsimInstallRefusal::noProfile},
               {false, QStringLiteral("lost"), EsimInstallRefusal::failed},
               {false, std::nullopt, std::nullopt},
               {true, QStringLiteral("revoked"), std::nullopt}};
  // Availability is tested first, so a leftover reason on an available code is ignored. An
  // unavailable record without a reason gives no refusal in advance, whereas an unknown reason
  // such as "lost" gives failed.
  for (const auto& c : cases)
    EXPECT_EQ(esimInstallRefusalOfRecord(MyEsimInstall{c.available, {}, {}, c.reason}), c.refusal)
        << c.reason.value_or("none").toStdString();
}

// The name is the first of label, number and id that is not blank. The label of two spaces is
// therefore passed over for the number.
TEST(MyEsimRules, NamesStatesAndKinds) {
  MyEsim e = MyEsim::fromJson(esimJson({{"label", "  "}, {"number", "+4915100"}}));
  EXPECT_EQ(esimDisplayName(e), "+4915100");
  // An empty number is skipped like a blank label, which leaves the id.
  e.number = QString();
  EXPECT_EQ(esimDisplayName(e), "8949000000000000001");
  // A label wins over the other two and is shown without its outer spaces.
  e.label = QStringLiteral(" Work phone ");
  EXPECT_EQ(esimDisplayName(e), "Work phone");

  // The last row is a state the app has no text for: it is shown as installed in the neutral tone,
  // so a new server state does not leave the row empty.
  const struct {
    const char* state;
    const char* key;
    const char* tone;
  } states[] = {{"ready_to_install", "app.myesim.state_ready_to_install", "info"},
                {"installed", "app.myesim.state_installed", "neutral"},
                {"active", "app.myesim.state_active", "success"},
                {"suspended", "app.myesim.state_suspended", "warning"},
                {"porting", "app.myesim.state_installed", "neutral"}};
  for (const auto& s : states) {
    EXPECT_EQ(esimStateTextKey(QString::fromUtf8(s.state)), QString::fromUtf8(s.key));
    EXPECT_EQ(esimStateTone(QString::fromUtf8(s.state)), QString::fromUtf8(s.tone));
  }
  EXPECT_EQ(esimKindTextKey("sponsored"), "app.myesim.kind_sponsored");
  // Every kind but "sponsored" reads as company, which also covers values the app does not know.
  EXPECT_EQ(esimKindTextKey("anything"), "app.myesim.kind_company");
}

TEST(MyEsimRules, DatesInLocalTimeOrAsTheyCame) {
  // The time is built as local and sent through UTC, so the expected text does not depend on the
  // time zone of the machine running the test.
  const QDateTime local(QDate(2026, 3, 7), QTime(9, 5));
  EXPECT_EQ(formatEsimDate(local.toUTC().toString(Qt::ISODate)), "2026-03-07 09:05");
  // Text that is no date comes back unchanged.
  EXPECT_EQ(formatEsimDate("next week"), "next week");
}

TEST(MyEsimRecords, StrictReadersAndTruncatedByteCounts) {
  // JSON numbers may carry a fraction: 1536.9 is cut to 1536, not rounded up to 1537. The total of
  // 5000000000 does not fit in 32 bits, so the counts have to be 64 bits wide.
  const MyEsim e = MyEsim::fromJson(esimJson(
      {{"data", QJsonObject{{"data_enabled", false}, {"remaining_bytes", 1536.9}, {"total_bytes", 5000000000.0}}}}));
  ASSERT_TRUE(e.data);
  EXPECT_EQ(e.data->remaining(), 1536);
  EXPECT_EQ(e.data->total(), 5000000000);
  // An explicit null for data reads the same as a record without the key.
  EXPECT_FALSE(MyEsim::fromJson(esimJson({{"data", QJsonValue()}})).data);
  QJsonObject missing = esimJson();
  // Only optional keys may be absent. A missing install or a string in place of the countries
  // array must throw, so no half-read record gets through.
  missing.remove("install");
  EXPECT_THROW(MyEsim::fromJson(missing), core::DecodeError);
  EXPECT_THROW(MyEsim::fromJson(esimJson({{"countries", "DE"}})), core::DecodeError);
  // Writing and reading back must give an equal record, so a field added to one side has to be
  // added to the other.
  EXPECT_EQ(MyEsim::fromJson(e.toJson()), e);
}

TEST(MyEsimRecords, TheInstallCodeNeverShowsInItsTextForm) {
  // The secret part occurs in three fields: the activation code, the matching id and the QR
  // payload. Leaving just one of them unmasked would make the search below find it.
  const EsimInstallCode code = EsimInstallCode::fromJson(QJsonObject{{"activation_code", "LPA:1$smdp.example$SECRET-1"},
                                                                     {"id", "e1"},
                                                                     {"issued_at", "2026-01-01T00:00:00Z"},
                                                                     {"matching_id", "SECRET-1"},
                                                                     {"qr_payload", "LPA:1$smdp.example$SECRET-1"},
                                                                     {"smdp_address", "smdp.example"}});
  // The full value is still there for the screen, but only through an explicit reveal().
  EXPECT_EQ(code.activationCode.reveal(), "LPA:1$smdp.example$SECRET-1");
  EXPECT_FALSE(code.toString().contains("SECRET")) << code.toString().toStdString();
  EXPECT_TRUE(code.toString().contains("<redacted>"));
}

TEST(MyEsimScreens, ListRowsAndDetailFacts) {
  // The number is left out of the subtitle when it is the title; data zero of five GB.
  const MyEsim e = MyEsim::fromJson(esimJson(
      {{"number", "+4915100"},
       {"data", QJsonObject{{"data_enabled", false}, {"remaining_bytes", 0}, {"total_bytes", 5000000000.0}}}}));
  // A remaining amount of zero is still an amount: the row shows "0 B" and doesn't treat it as
  // having no data.
  const MyEsimRow row = myEsimRow(e);
  EXPECT_EQ(row.title, "+4915100");
  EXPECT_EQ(row.number, "");
  EXPECT_EQ(row.dataLeft, "0 B");
  EXPECT_EQ(row.dataTotal, "5 GB");
  EXPECT_TRUE(row.dataOff);

  MyEsimDetailState sponsored;
  // open() takes the record directly, so these checks need neither a container nor a server.
  sponsored.open(e);
  // The switch needs a sponsored record with data. It shows here although data is off, since the
  // user must be able to turn it on again.
  EXPECT_TRUE(sponsored.showsDataSwitch());
  // The record has no last-seen time, which gets a text of its own.
  EXPECT_EQ(sponsored.lastSeenKey(), "app.myesim.last_seen_never");
  EXPECT_EQ(sponsored.countries(), "DE, FR");
  EXPECT_EQ(sponsored.installRefusalKey(), "");

  MyEsimDetailState company;
  company.open(MyEsim::fromJson(
      esimJson({{"kind", "company"},
                {"install", QJsonObject{{"available", false}, {"reason", "lost"}}},
                {"data", QJsonObject{{"data_enabled", true}, {"remaining_bytes", 1}, {"total_bytes", 2}}}})));
  EXPECT_TRUE(company.hasData());
  // Data amounts are shown for a company record too, but its switch stays hidden.
  EXPECT_FALSE(company.showsDataSwitch());
  // The refusal comes from the record itself, before any request: the unknown reason "lost" maps
  // to failed.
  EXPECT_EQ(company.installRefusalKey(), "app.myesim.why_failed");

  MyEsimDetailState noData;
  // The base record is sponsored but has no data, so there is nothing to switch.
  noData.open(MyEsim::fromJson(esimJson()));
  EXPECT_FALSE(noData.hasData());
  EXPECT_FALSE(noData.showsDataSwitch());
}
