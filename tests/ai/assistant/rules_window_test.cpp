// The rules editor and its sheet in the whole app against the stand-in server: the rules as the
// server keeps them (one of a condition this client does not know, kept and shown raw), moved
// by dragging and by keyboard, switched off, swiped away, one added from the sheet before the
// catch-all, the save with every place renumbered, and a stale save that keeps the list.
// Screenshots: tarn-rules-*.png.
#include "app/shell/shell_navigation.h"
#include "tests/auth/ui/sign_in_window_test.h"

#include "app/ai/assistant/rules_state.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

using tarn::test::waitUntil;

namespace {

class RulesWindow : public tarn::test::SignInWindowTest {
 protected:
  void SetUp() override { shotPrefix = QStringLiteral("rules"); }
  void open() {
    server.control("POST", "assistant/rules",
                   {{"version", 4},
                    {"rules", QJsonArray{QJsonObject{{"action", "ring_me"}, {"condition", "vip"}, {"position", 1}},
                                         QJsonObject{{"action", "take_message"}, {"condition", "moon_phase"}},
                                         QJsonObject{{"action", "send_to_voicemail"},
                                                     {"condition", "intent"},
                                                     {"condition_arg", "delivery"},
                                                     {"enabled", false}},
                                         QJsonObject{{"action", "take_message"}, {"condition", "any"}}}}});
    ASSERT_NO_FATAL_FAILURE(startSignedIn());
    window->resize(1440, 860);
    ASSERT_TRUE(shell->navigation()->push(QStringLiteral("/assistant/customise")));
    ASSERT_TRUE(shown("assistant-rules-row"));
    click("assistant-rules-row");
    ASSERT_TRUE(shown("assistant-rule-3"));
  }
  QString when(int i) { return item(QStringLiteral("assistant-rule-%1").arg(i))->property("title").toString(); }
  QJsonArray savedRules() {
    QJsonArray out;
    for (const QJsonValue& v : server.requests())
      if (v.toObject().value("path").toString() == "/api/v1/me/assistant/rules" &&
          v.toObject().value("method").toString() == "PUT")
        out = QJsonDocument::fromJson(v.toObject().value("body_text").toString().toUtf8())
                  .object()
                  .value("rules")
                  .toArray();
    return out;
  }
};

}  // namespace

TEST(AssistantRuleSheet, WhatItCanAddAndTheRuleItGives) {
  tarn::ai::AssistantRuleSheetState form;
  EXPECT_TRUE(form.canAdd());
  EXPECT_EQ(form.built().condition, "unknown");
  EXPECT_EQ(form.built().conditionArg, "");
  form.setCondition("specific_number");
  EXPECT_FALSE(form.canAdd());
  form.setNumber("   ");
  EXPECT_FALSE(form.canAdd());
  form.setNumber("  0123 ");
  EXPECT_TRUE(form.canAdd());
  EXPECT_EQ(form.built().conditionArg, "0123");
  form.setCondition("vip");
  EXPECT_EQ(form.built().conditionArg, "");
  form.setCondition("intent");
  EXPECT_TRUE(form.canAdd());
  EXPECT_EQ(form.built().conditionArg, "delivery");
  form.setAction("ring_colleague");
  EXPECT_FALSE(form.canAdd());
  EXPECT_FALSE(form.rule().isValid());
  form.setExtension(" 204 ");
  EXPECT_EQ(form.built().actionArg, "204");
  form.setAction("ring_me");
  EXPECT_EQ(form.built().actionArg, "");
  form.setCondition("not_offered");
  EXPECT_EQ(form.condition(), "intent");
  form.reset();
  EXPECT_EQ(form.condition(), "unknown");
  EXPECT_EQ(form.action(), "take_message");
}

TEST_F(RulesWindow, RulesAreMovedSwitchedRemovedAddedAndSavedWhole) {
  ASSERT_NO_FATAL_FAILURE(open());
  EXPECT_EQ(when(1), "moon_phase");  // unknown: kept and shown raw
  EXPECT_EQ(when(2), "The caller wants: Delivery");
  EXPECT_FALSE(item("assistant-rules-save")->isEnabled());
  ASSERT_NO_FATAL_FAILURE(screenshots("list"));

  // By keyboard: the third rule to the top.
  ASSERT_TRUE(tabTo("assistant-rule-2", 30)) << focusName().toStdString();
  key(Qt::Key_Up, Qt::ControlModifier);
  key(Qt::Key_Up, Qt::ControlModifier);
  ASSERT_TRUE(waitUntil([&] { return when(0) == "The caller wants: Delivery"; }));
  EXPECT_TRUE(item("assistant-rules-save")->isEnabled());
  // By pointer: drag the (now) second rule's handle one row down.
  QQuickItem* handle = item("assistant-rule-handle-1");
  ASSERT_NE(handle, nullptr);
  const QPointF from = handle->mapToScene(QPointF(handle->width() / 2, handle->height() / 2));
  const qreal row = item("assistant-rule-1")->height();
  QTest::mousePress(window, Qt::LeftButton, {}, from.toPoint());
  for (int i = 1; i <= 5; ++i) QTest::mouseMove(window, (from + QPointF(0, row * i / 5.0)).toPoint());
  QTest::mouseRelease(window, Qt::LeftButton, {}, (from + QPointF(0, row)).toPoint());
  ASSERT_TRUE(waitUntil([&] { return when(2) == "The caller is a VIP"; })) << when(1).toStdString();
  // Switch the first one on, swipe "moon_phase" away... by the Delete key.
  click("assistant-rule-switch-0");
  ASSERT_TRUE(tabTo("assistant-rule-1", 30));
  key(Qt::Key_Delete);
  ASSERT_TRUE(gone("assistant-rule-3"));

  // Add one from the sheet: a colleague needs an extension first.
  click("assistant-rules-add");
  ASSERT_TRUE(shown("assistant-rule-done"));
  QQuickItem* action = item("assistant-rule-action");
  QMetaObject::invokeMethod(action, "activated", Q_ARG(int, 2));
  ASSERT_TRUE(shown("assistant-rule-extension"));
  EXPECT_FALSE(item("assistant-rule-done")->isEnabled());
  ASSERT_NO_FATAL_FAILURE(clickAndType("assistant-rule-extension", "204"));
  ASSERT_TRUE(waitUntil([&] { return item("assistant-rule-done")->isEnabled(); }));
  ASSERT_NO_FATAL_FAILURE(screenshots("sheet"));
  click("assistant-rule-done");
  ASSERT_TRUE(shown("assistant-rule-3"));
  EXPECT_EQ(when(2), "The caller is unknown");
  EXPECT_EQ(when(3), "Any other call");

  // A stale save keeps the list and says so; the list is the user's until reopened.
  server.control("POST", "assistant/rules", {{"version", 9}, {"rules", QJsonArray{}}});
  click("assistant-rules-save");
  ASSERT_TRUE(shown("assistant-rules-error"));
  EXPECT_TRUE(textOf("assistant-rules-error").startsWith("Changed on another device"));
  EXPECT_TRUE(showsNow("assistant-rule-3"));
  EXPECT_TRUE(item("assistant-rules-save")->isEnabled());
  const QJsonArray sent = savedRules();
  ASSERT_EQ(sent.size(), 4);
  QStringList order;
  for (int i = 0; i < sent.size(); ++i) {
    const QJsonObject r = sent[i].toObject();
    order << r.value("condition").toString();
    EXPECT_EQ(r.value("position").toInt(), i + 1);
    EXPECT_TRUE(r.value("enabled").isBool());
    EXPECT_TRUE(r.value("condition_arg").isString());
  }
  EXPECT_EQ(order, (QStringList{"intent", "vip", "unknown", "any"}));
  EXPECT_TRUE(sent[0].toObject().value("enabled").toBool());
  EXPECT_EQ(sent[2].toObject().value("action_arg").toString(), "204");
  ASSERT_NO_FATAL_FAILURE(screenshots("stale"));
}
