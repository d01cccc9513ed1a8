// The status tab in the whole app, in a real window against the stand-in server: the sections a
// company administrator and a system administrator see with their tones, a failing section, and
// the three detail pages (their frame and value rows laid out as the console's), and the system
// sections joining once the system scopes arrive late; by pointer and keyboard, narrow and wide,
// light and dark.
// Screenshots: tarn-admin-status-<step>-<light|dark>-<width>.png.
#include "app/core/state/permission_state.h"
#include "app/platform/state/view_model.h"
#include "tests/auth/ui/sign_in_window_test.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtQml/QQmlComponent>

#include <algorithm>
#include <memory>

namespace {

using tarn::test::waitUntil;

QJsonObject grant(const char* key, const char* reach = "company") { return {{"key", key}, {"reach", reach}}; }

class AdminStatusWindow : public tarn::test::SignInWindowTest {
 protected:
  void SetUp() override { shotPrefix = QStringLiteral("admin-status"); }
  void openStatus(const QJsonArray& permissions) {
    server.setState(QJsonObject{{"me.profile.u-demo", QJsonObject{{"permissions", permissions}}}});
    ASSERT_NO_FATAL_FAILURE(startSignedIn());
    window->resize(1440, 900);
    ASSERT_TRUE(tarn::test::waitFor("the grants", [&] {
      return !tarn::platform::ViewModel::defaultContainer()->read(tarn::types::permissionsProvider).isEmpty();
    }));
    ASSERT_TRUE(shell->router().push(QStringLiteral("/admin?tab=status")));
    ASSERT_TRUE(shown(QStringLiteral("admin-view-status")));
    ASSERT_TRUE(shown(QStringLiteral("admin-status-trunks-summary")));
    ASSERT_TRUE(settle());
  }
};

}  // namespace

TEST_F(AdminStatusWindow, ACompanyAdministratorSeesTrunksAndCompanyCertificates) {
  ASSERT_NO_FATAL_FAILURE(openStatus({grant("trunks:read"), grant("settings:read")}));
  ASSERT_TRUE(shown(QStringLiteral("admin-status-certs-soonest")));
  EXPECT_FALSE(showsNow(QStringLiteral("admin-status-disk")));
  EXPECT_FALSE(showsNow(QStringLiteral("admin-status-storage")));
  EXPECT_TRUE(showsNow(QStringLiteral("admin-status-trunks-tone-danger")));  // a failed registration
  EXPECT_TRUE(showsNow(QStringLiteral("admin-status-certs-tone-warning")));  // 20 days left
  EXPECT_EQ(textOf(QStringLiteral("admin-status-trunks-summary")), "1 of 2 up");
  screenshots(QStringLiteral("company"));
  window->resize(1440, 900);
  ASSERT_TRUE(settle());

  // The trunks' detail by pointer, the certificates' by keyboard.
  click(QStringLiteral("admin-status-trunks"));
  ASSERT_TRUE(shown(QStringLiteral("admin-trunks-list")));
  ASSERT_TRUE(shown(QStringLiteral("admin-trunk-t-1")));
  EXPECT_TRUE(showsNow(QStringLiteral("admin-trunk-t-2")));
  screenshots(QStringLiteral("trunks"));
  key(Qt::Key_Escape);
  ASSERT_TRUE(shown(QStringLiteral("admin-status-certs")));
  ASSERT_TRUE(tabTo(QStringLiteral("admin-status-certs"), 30)) << focusName().toStdString();
  key(Qt::Key_Return);
  ASSERT_TRUE(shown(QStringLiteral("admin-cert-c-1")));
  EXPECT_TRUE(item(QStringLiteral("admin-cert-c-1"))->property("subtitle").toString().startsWith("pbx.example.com\n"));
  screenshots(QStringLiteral("certificates"));
}

TEST_F(AdminStatusWindow, ASystemAdministratorSeesEverySectionAndAFailingOne) {
  server.addFault(QJsonObject{
      {"method", "GET"}, {"path", "/api/v1/system/storage/status"}, {"mode", "fail"}, {"status", 503}, {"count", 1}});
  ASSERT_NO_FATAL_FAILURE(
      openStatus({grant("trunks:read"), grant("settings:read"), grant("system.settings:read", "system")}));
  ASSERT_TRUE(shown(QStringLiteral("admin-status-disk-/var/log")));
  ASSERT_TRUE(shown(QStringLiteral("admin-status-backup-error-verify")));
  ASSERT_TRUE(shown(QStringLiteral("admin-status-storage-error")));
  EXPECT_TRUE(showsNow(QStringLiteral("admin-status-disk-tone-danger")));  // 5 percent free
  EXPECT_TRUE(showsNow(QStringLiteral("admin-status-backup-tone-danger")));
  screenshots(QStringLiteral("system"));
  window->resize(1440, 900);
  ASSERT_TRUE(settle());

  // A pull to refresh makes every card anew: the storage answers this time.
  dragDown(QStringLiteral("admin-status-list"), 20, 12);
  ASSERT_TRUE(shown(QStringLiteral("admin-status-storage-health")));
  ASSERT_TRUE(shown(QStringLiteral("admin-status-storage-copy-failed-d-nas")));
  EXPECT_TRUE(showsNow(QStringLiteral("admin-status-storage-tone-warning")));

  click(QStringLiteral("admin-status-backup"));
  ASSERT_TRUE(shown(QStringLiteral("admin-backups-list")));
  ASSERT_TRUE(shown(QStringLiteral("admin-backup-b-1")));
  EXPECT_EQ(item(QStringLiteral("admin-backup-b-1"))->property("subtitle").toString(), "VERIFY-HASH");
  EXPECT_EQ(item(QStringLiteral("admin-backup-b-2"))->property("extraLine").toString(), "1.0 MB");
  screenshots(QStringLiteral("backups"));
  click(QStringLiteral("admin-status-detail-back"));
  ASSERT_TRUE(shown(QStringLiteral("admin-status-list")));
}

TEST_F(AdminStatusWindow, SystemSectionsJoinWhenTheSystemScopesArriveLate) {
  ASSERT_NO_FATAL_FAILURE(openStatus({grant("trunks:read"), grant("settings:read")}));
  ASSERT_TRUE(shown(QStringLiteral("admin-status-certs-soonest")));
  EXPECT_FALSE(showsNow(QStringLiteral("admin-status-disk")));
  EXPECT_FALSE(showsNow(QStringLiteral("admin-status-backup")));
  const auto reads = [&](const char* path) {
    int n = 0;
    for (const QJsonValue& r : server.requests()) n += r["path"].toString() == QLatin1String(path) ? 1 : 0;
    return n;
  };
  EXPECT_EQ(reads("/api/v1/system/certificates"), 0);
  const int trunkReads = reads("/api/v1/dashboard/trunks");

  // The grant at system reach comes after the page was built: no pull, no reopening.
  server.control("POST", QStringLiteral("admin/grants"),
                 QJsonObject{{"user", "u-demo"},
                             {"permissions", QJsonArray{grant("trunks:read"), grant("settings:read"),
                                                        grant("system.settings:read", "system")}}});
  ASSERT_TRUE(shown(QStringLiteral("admin-status-disk-/var/log")));
  ASSERT_TRUE(shown(QStringLiteral("admin-status-backup-error-verify")));
  ASSERT_TRUE(shown(QStringLiteral("admin-status-storage-health")));
  // The certificates card now asks for both lists; the trunks card keeps what it had.
  EXPECT_TRUE(waitUntil([&] { return reads("/api/v1/system/certificates") == 1; }));
  EXPECT_EQ(reads("/api/v1/dashboard/trunks"), trunkReads);
  screenshots(QStringLiteral("late-system"));
  window->resize(1440, 900);
  ASSERT_TRUE(settle());

  // The new backups card opens by keyboard.
  ASSERT_TRUE(tabTo(QStringLiteral("admin-status-backup"), 40)) << focusName().toStdString();
  key(Qt::Key_Return);
  ASSERT_TRUE(shown(QStringLiteral("admin-backup-b-1")));
}

// The console's detail page keeps its body at most 720 px wide and centred, the full width when
// narrow; its title ends in an ellipsis after two lines; a value row's long value shrinks and
// wraps at the row's end instead of pushing its label out.
TEST_F(AdminStatusWindow, TheDetailPageAndItsValueRowsKeepTheirLayout) {
  ASSERT_NO_FATAL_FAILURE(openStatus({grant("trunks:read"), grant("settings:read")}));
  click(QStringLiteral("admin-status-trunks"));
  ASSERT_TRUE(shown(QStringLiteral("admin-trunk-t-1")));
  for (const int width : {1440, 420}) {
    window->resize(width, 900);
    ASSERT_TRUE(settle());
    QQuickItem* list = item(QStringLiteral("admin-trunks-list"));
    QQuickItem* page = item(QStringLiteral("admin-status-detail"));
    ASSERT_TRUE(list && page);
    const QRectF body = list->mapRectToScene(QRectF(0, 0, list->width(), list->height()));
    const QRectF frame = page->mapRectToScene(QRectF(0, 0, page->width(), page->height()));
    EXPECT_NEAR(body.width(), std::min(frame.width(), 720.0), 0.5) << width;
    EXPECT_NEAR(body.center().x(), frame.center().x(), 0.5) << width;
    if (width == 420) {
      EXPECT_NEAR(body.width(), frame.width(), 0.5);
    }
  }
  key(Qt::Key_Escape);
  ASSERT_TRUE(shown(QStringLiteral("admin-status-trunks")));

  QQmlComponent component(engine.get());
  component.setData(R"(
import QtQuick
import Tarn.Design
Item {
    width: 420; height: 600
    ConsoleDetailPage {
        objectName: "probe-page"
        width: 420; height: 300
        title: "A detail page whose title is far too long to be shown whole on two lines of a narrow window, "
            + "so that it has to end in an ellipsis after its second line instead of growing the bar"
    }
    Column {
        y: 300; width: 300
        ValueRow { objectName: "probe-short"; label: "Started"; value: "12:04"; key: "probe-short-value" }
        ValueRow { objectName: "probe-long"; label: "Hang-up reason"; key: "probe-long-value"
            value: "The far end refused the call because its mailbox was full and no other route was configured" }
        ValueRow { objectName: "probe-long-label"; label: "A label that is much longer than the row is wide"
            value: "yes"; key: "probe-long-label-value" }
    }
})",
                    QUrl(QStringLiteral("qrc:/tests/DetailProbe.qml")));
  ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
  std::unique_ptr<QQuickItem> probe(qobject_cast<QQuickItem*>(component.create(engine->rootContext())));
  ASSERT_TRUE(probe);
  probe->setParentItem(window->contentItem());
  ASSERT_TRUE(settle());

  QQuickItem* title = tarn::test::visibleItem(probe.get(), QStringLiteral("probe-page-title"));
  ASSERT_TRUE(title);
  EXPECT_TRUE(title->property("truncated").toBool());
  EXPECT_LE(title->property("lineCount").toInt(), 2);

  struct Case {
    const char* row;
    bool wraps;
  };
  for (const Case& c : {Case{"probe-short", false}, Case{"probe-long", true}, Case{"probe-long-label", false}}) {
    QQuickItem* row = tarn::test::visibleItem(probe.get(), QLatin1String(c.row));
    QQuickItem* value = tarn::test::visibleItem(probe.get(), QLatin1String(c.row) + QStringLiteral("-value"));
    ASSERT_TRUE(row && value) << c.row;
    QQuickItem* label = row->childItems().value(0);
    ASSERT_TRUE(label) << c.row;
    EXPECT_NEAR(value->x() + value->width(), row->width(), 0.5) << c.row;  // at the end
    EXPECT_GE(value->x() - (label->x() + label->width()), 11.5) << c.row;  // the gap
    EXPECT_GE(label->width(), std::min(label->implicitWidth(), row->width() / 3) - 0.5) << c.row;
    EXPECT_EQ(value->property("lineCount").toInt() > 1, c.wraps) << c.row;
  }
}
