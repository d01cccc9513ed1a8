// The block sheet's state without a server: the until picker's two steps and what an existing
// rule lets the user change.
#include "app/recents/call_block_form.h"
#include "tests/support/qt_test_support.h"

#include <QtCore/QJsonDocument>

#include <gtest/gtest.h>

using namespace tarn::recents;

namespace {
CallBlock storedRule(const char* json) { return CallBlock::fromJson(QJsonDocument::fromJson(json).object()); }
}  // namespace

TEST(CallBlockFormState, TheUntilIsPickedByDayThenTimeAndADismissedStepKeepsIt) {
  CallBlockForm form({});
  form.begin(quickBlockDraft(QStringLiteral("+1 555 0100"), tarn::types::BlockSource::manual));
  EXPECT_TRUE(form.untilText().isEmpty());
  // Without an until the picker starts tomorrow; a time step needs a day first.
  form.chooseTime(9, 30);
  EXPECT_FALSE(form.currentDraft().until.has_value());
  form.pickUntil();
  EXPECT_EQ(form.picking(), QStringLiteral("date"));
  EXPECT_EQ(form.pickDay(), 1);
  form.chooseDay(5);
  EXPECT_EQ(form.picking(), QStringLiteral("time"));
  form.chooseTime(9, 30);
  EXPECT_TRUE(form.picking().isEmpty());
  ASSERT_TRUE(form.currentDraft().until.has_value());
  EXPECT_EQ(*form.currentDraft().until, QDateTime(QDate::currentDate().addDays(5), QTime(9, 30)));
  EXPECT_FALSE(form.untilText().isEmpty());
  EXPECT_FALSE(form.untilText().contains(QStringLiteral(":00:")));  // hour and minute only

  // The next pick starts at that day; leaving it at the time step keeps the until.
  form.pickUntil();
  EXPECT_EQ(form.pickDay(), 5);
  form.chooseDay(7);
  EXPECT_EQ(form.pickHour(), 9);
  EXPECT_EQ(form.pickMinute(), 30);
  form.cancelPick();
  EXPECT_EQ(*form.currentDraft().until, QDateTime(QDate::currentDate().addDays(5), QTime(9, 30)));
  form.clearUntil();
  EXPECT_FALSE(form.currentDraft().until.has_value());
}

TEST(CallBlockFormState, AnExistingRuleKeepsItsNumberAndAnEndInThePastStartsThePickerToday) {
  CallBlockForm form({});
  form.edit(storedRule(R"({"id": "cb-1", "kind": "number", "pattern": "12", "calls": true, "sms": false,
      "expires_at": "2020-01-01T10:00:00Z", "version": 4})"));
  EXPECT_FALSE(form.isNew());
  form.setNumber(QStringLiteral("+1 555 0199"));
  EXPECT_EQ(form.number(), QStringLiteral("12"));  // never edited
  form.pickUntil();
  EXPECT_EQ(form.pickDay(), 0);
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
