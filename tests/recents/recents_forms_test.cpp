// The block sheet's state without a server: the until picker and what an existing
// rule lets the user change.
#include "app/recents/call_block_form.h"
#include "tests/support/qt_test_support.h"

#include <QtCore/QJsonDocument>

#include <ctime>

#include <gtest/gtest.h>

using namespace tarn::recents;

namespace {
CallBlock storedRule(const char* json) { return CallBlock::fromJson(QJsonDocument::fromJson(json).object()); }
}  // namespace

TEST(CallBlockFormState, TheUntilIsPickedAsALocalDayAndTimeAndADismissedPickKeepsIt) {
  CallBlockForm form({});
  form.begin(quickBlockDraft(QStringLiteral("+1 555 0100"), tarn::types::BlockSource::manual));
  EXPECT_TRUE(form.untilText().isEmpty());
  const QDate today = QDate::currentDate();
  const auto iso = [](const QDate& d) { return d.toString(Qt::ISODate); };
  // Nothing is set while the picker is not open.
  form.chooseUntil(iso(today.addDays(5)), 9, 30);
  EXPECT_FALSE(form.currentDraft().until.has_value());
  // Without an until the picker starts tomorrow and offers today to ten years on.
  form.pickUntil();
  EXPECT_EQ(form.picking(), QStringLiteral("until"));
  EXPECT_EQ(form.pickFrom(), iso(today));
  EXPECT_EQ(form.pickTo(), iso(today.addDays(3650)));
  EXPECT_EQ(form.pickStart(), iso(today.addDays(1)));
  // A day the picker does not offer, or no day at all, changes nothing and leaves it open.
  for (const QString& bad : {iso(today.addDays(-1)), iso(today.addDays(3651)), QStringLiteral("soon"), QString()}) {
    form.chooseUntil(bad, 9, 30);
    EXPECT_EQ(form.picking(), QStringLiteral("until")) << bad.toStdString();
    EXPECT_FALSE(form.currentDraft().until.has_value());
  }
  form.chooseUntil(iso(today.addDays(5)), 9, 30);
  EXPECT_TRUE(form.picking().isEmpty());
  ASSERT_TRUE(form.currentDraft().until.has_value());
  EXPECT_EQ(*form.currentDraft().until, QDateTime(today.addDays(5), QTime(9, 30)));
  EXPECT_FALSE(form.untilText().isEmpty());
  EXPECT_FALSE(form.untilText().contains(QStringLiteral(":00:")));  // hour and minute only

  // The next pick starts at that day and time; leaving it keeps the until.
  form.pickUntil();
  EXPECT_EQ(form.pickStart(), iso(today.addDays(5)));
  EXPECT_EQ(form.pickHour(), 9);
  EXPECT_EQ(form.pickMinute(), 30);
  form.cancelPick();
  EXPECT_TRUE(form.picking().isEmpty());
  EXPECT_EQ(*form.currentDraft().until, QDateTime(today.addDays(5), QTime(9, 30)));
  form.clearUntil();
  EXPECT_FALSE(form.currentDraft().until.has_value());
}

TEST(CallBlockFormState, AStoredEndInUtcIsShownAndPickedInLocalTime) {
  // A zone half an hour off UTC, so that the local minute differs from the stored one.
  const QByteArray zone = qgetenv("TZ");
  qputenv("TZ", "Asia/Kolkata");
  tzset();
  const QDateTime end(QDate::currentDate().addDays(20), QTime(14, 45), Qt::UTC);
  CallBlockForm form({});
  const QByteArray json = QStringLiteral(R"({"id": "cb-2", "kind": "number", "pattern": "12", "calls": true,
      "sms": false, "expires_at": "%1", "version": 1})")
                              .arg(end.toString(Qt::ISODate))
                              .toUtf8();
  form.edit(storedRule(json.constData()));
  EXPECT_TRUE(form.untilText().contains(QStringLiteral(":15"))) << form.untilText().toStdString();
  form.pickUntil();
  EXPECT_EQ(form.pickStart(), end.toLocalTime().date().toString(Qt::ISODate));
  EXPECT_EQ(form.pickHour(), 20);
  EXPECT_EQ(form.pickMinute(), 15);
  if (zone.isNull())
    qunsetenv("TZ");
  else
    qputenv("TZ", zone);
  tzset();
}

TEST(CallBlockFormState, AnExistingRuleKeepsItsNumberAndAnEndInThePastStartsThePickerToday) {
  CallBlockForm form({});
  form.edit(storedRule(R"({"id": "cb-1", "kind": "number", "pattern": "12", "calls": true, "sms": false,
      "expires_at": "2020-01-01T10:00:00Z", "version": 4})"));
  EXPECT_FALSE(form.isNew());
  form.setNumber(QStringLiteral("+1 555 0199"));
  EXPECT_EQ(form.number(), QStringLiteral("12"));  // never edited
  form.pickUntil();
  EXPECT_EQ(form.pickStart(), QDate::currentDate().toString(Qt::ISODate));
  form.cancelPick();
  // The stored pattern is not checked again; the past end is.
  form.save();
  EXPECT_EQ(form.errorKey(), QStringLiteral("app.blocklist.err_until"));
  EXPECT_FALSE(form.saving());
  form.clearUntil();
  EXPECT_TRUE(form.errorKey().isEmpty());
  // A new rule begun afterwards is new again, with its checks from the next save on.
  form.begin(quickBlockDraft(QStringLiteral("12"), tarn::types::BlockSource::manual));
  EXPECT_TRUE(form.isNew());
  EXPECT_TRUE(form.errorKey().isEmpty());
  form.save();
  EXPECT_EQ(form.errorKey(), QStringLiteral("app.blocklist.err_number"));
}
