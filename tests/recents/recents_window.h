#pragma once
// The fixture of the calls and keypad tabs' window tests: the whole app signed in against the
// stand-in server, with a recording CallPlacer where the call engine installs its own.
#include "tests/auth/ui/sign_in_window_test.h"

#include "app/call/phone/call_placer.h"
#include "app/call/phone/call_services.h"
#include "app/call/phone/deferred_dialer.h"
#include "app/call/phone/phone_controller.h"
#include "app/call/public/captions.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/directory/favourites.h"
#include "app/core/directory/phonebook.h"
#include "app/core/history/call_blocks.h"
#include "app/core/history/recents_providers.h"
#include "app/core/support/flavor.h"
#include "app/platform/channels/channels.h"
#include "app/platform/screens/app_lifecycle.h"
#include "app/platform/state/view_model.h"
#include "app/recents/call_detail.h"
#include "app/recents/calls_hub_state.h"
#include "app/recents/tray_feed.h"
#include "app/shell/links.h"
#include "app/shell/single_instance.h"
#include "tests/chat/room/pulse_null_sink.h"
#include "tests/recents/history_records.h"

#include <QtCore/QPointer>
#include <QtCore/QSignalBlocker>
#include <QtCore/QtEndian>
#include <QtGui/QAccessible>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>

#include <cmath>
#include <thread>

namespace tarn::recents::test {

using tarn::test::waitUntil;

class RecordingPlacer : public tarn::recents::CallPlacer {
 public:
  QStringList dialled;
  bool readyNow = true;  // false: the line is still starting
  bool ready() const override { return readyNow; }
  QStringList callIds() const override { return calls_; }
  bool failing = false;  // a dial makes no call and the phone reports an error
  bool hasActionError() const override { return failing; }
  QStringList videoDialled;
  QCoro::Task<void> dial(QString number, bool video) override {
    dialled.append(number);
    if (failing) co_return;
    if (video) videoDialled.append(number);
    calls_.append(QStringLiteral("c%1").arg(calls_.size()));
    co_return;
  }
  QCoro::Task<void> hangUp(QString id) override {
    calls_.removeAll(id);
    co_return;
  }

 private:
  QStringList calls_;
};

class RecentsWindow : public tarn::test::SignInWindowTest {
 protected:
  void SetUp() override { shotPrefix = QStringLiteral("recents"); }
  void signIn() {
    start();
    window->resize(1440, 860);
    QQuickItem* email = item("signin-email");
    ASSERT_NE(email, nullptr);
    email->setProperty("text", QStringLiteral("demo@example.com"));
    item("signin-password")->setProperty("text", QStringLiteral("demo"));
    // The call engine's place: the recording placer.
    auto* root = tarn::platform::ViewModel::defaultContainer();
    ASSERT_NE(root, nullptr);
    root->readNotifier(tarn::recents::installedCallPlacerProvider).setState(placer);
    click("signin-submit");
    ASSERT_TRUE(waitUntil([&] { return shell->router().location() == "/home"; }, std::chrono::seconds(15)));
  }
  QString display() { return textOf("dialer-number"); }
  void rightClick(const QString& name) {
    clickOn(name, Qt::RightButton, [](QQuickItem* row) { return QPointF(row->width() / 3, row->height() - 20); });
  }
  QString titleOf(const QString& name) {
    QQuickItem* i = item(name);
    return i ? i->property("title").toString() : QString();
  }
  int rowCount() {
    QQuickItem* list = item("calls-list");
    return list ? list->property("count").toInt() : -1;
  }
  // The keys of the calls list's rows, top to bottom.
  QStringList rowKeys() {
    QQuickItem* list = item("calls-list");
    auto* model = list ? qobject_cast<QAbstractItemModel*>(list->property("model").value<QObject*>()) : nullptr;
    QStringList keys;
    const int role = model ? model->roleNames().key("rowKey", -1) : -1;
    for (int i = 0; model && i < model->rowCount(); ++i) keys << model->index(i, 0).data(role).toString();
    return keys;
  }

  // A pointer pressed on the named item and moved sideways by `fraction` of its width in small
  // steps, still down: let go with release().
  struct Drag {
    QPoint from;
    QPoint to;
  };
  Drag pressAndDrag(const QString& name, double fraction) {
    QQuickItem* target = item(name);
    EXPECT_NE(target, nullptr) << name.toStdString();
    if (!target) return {};
    EXPECT_TRUE(steady(name));
    const qreal w = target->width();
    const QPoint from = target->mapToScene(QPointF(w * (fraction > 0 ? 0.3 : 0.7), target->height() / 2)).toPoint();
    const QPoint to = from + QPoint(qRound(w * fraction), 0);
    QTest::mousePress(window, Qt::LeftButton, {}, from);
    moveSteps(from, to);
    return {from, to};
  }
  // Lets go where the drag went, or after moving back to where it began (`back`).
  void release(const Drag& drag, bool back = false) {
    if (back) moveSteps(drag.to, drag.from);
    QTest::mouseRelease(window, Qt::LeftButton, {}, back ? drag.from : drag.to);
    tarn::test::spin();
  }
  void swipe(const QString& name, double fraction) { release(pressAndDrag(name, fraction)); }
  void moveSteps(QPoint from, QPoint to) {
    constexpr int kSteps = 12;
    for (int i = 1; i <= kSteps; ++i) {
      QTest::mouseMove(window, from + (to - from) * i / kSteps);
      tarn::test::spin();
    }
  }
  qreal sceneX(const QString& name) {
    QQuickItem* i = item(name);
    return i ? i->mapToScene(QPointF(0, 0)).x() : -1;
  }
  // The form of a new contact, opened with the call's number, saved under this first name.
  void saveNewContact(const QString& firstName, const QString& number) {
    ASSERT_TRUE(shown("contact-editor"));
    ASSERT_TRUE(waitUntil([&] { return textOf("contact-phone-input") == number; }))
        << textOf("contact-phone-input").toStdString();
    clickAndType("contact-first-input", firstName);
    click("contact-save-button");
    ASSERT_TRUE(gone("contact-editor"));
  }
  // The calls list's row at `index` takes the keyboard, and the menu key opens its menu.
  void menuByKeyboard(int index) {
    QQuickItem* list = item("calls-list");
    ASSERT_NE(list, nullptr);
    list->setProperty("currentIndex", index);
    list->forceActiveFocus();
    ASSERT_TRUE(waitUntil([&] { return list->hasActiveFocus(); }));
    key(Qt::Key_Menu);
  }
  // The SMS feature's sheet opened for the number, closed again.
  void textSheetFor(const QString& number) {
    ASSERT_TRUE(shown("sms-new-sheet"));
    EXPECT_EQ(item("sms-new-to")->property("text").toString(), number);
    click("sms-new-cancel");
    ASSERT_TRUE(gone("sms-new-sheet"));
  }
  // The swipe area whose action stop has the keyboard.
  QString swipeOfFocus() {
    QQuickItem* f = window->activeFocusItem();
    return f && f->parentItem() ? f->parentItem()->objectName() : QString();
  }

  std::shared_ptr<RecordingPlacer> placer = std::make_shared<RecordingPlacer>();
  int readinessAsks = 0;  // how often a deferred dial asked whether the line is ready
};

// The demo user may make Jira issues for the whole company.
inline QJsonObject jiraProfile() {
  return QJsonObject{
      {QStringLiteral("permissions"), QJsonArray{QJsonObject{{QStringLiteral("key"), QStringLiteral("jira:issues")},
                                                             {QStringLiteral("reach"), QStringLiteral("company")}}}}};
}

}  // namespace tarn::recents::test
