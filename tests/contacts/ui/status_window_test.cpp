// The user's own status, presence privacy and the phonebooks in the whole
// app in a real window against the stand-in server, by keyboard and by pointer. Screenshots
// (TARN_SCREENSHOT_DIR, else the output folder): tarn-status-<step>-<light|dark>-<width>.png.
#include <QtGui/QAccessible>

#include "app/contacts/my_status.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/directory/phonebook.h"
#include "app/core/directory/photo_cache.h"
#include "app/core/http/api_client.h"
#include "app/core/offline/cache_settings.h"
#include "app/core/offline/media_cache.h"
#include "app/core/state/me_profile_state.h"
#include "app/platform/state/view_model.h"
#include "app/shell/shell_navigation.h"
#include "tests/auth/ui/sign_in_window_test.h"

#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QTemporaryDir>
#include <QtCore/QUrl>
#include <QtGui/QColor>
#include <QtGui/QImage>

#include <tuple>

namespace {

using tarn::test::visibleItem;
using tarn::test::waitUntil;

class StatusWindow : public tarn::test::SignInWindowTest {
 protected:
  void SetUp() override { shotPrefix = QStringLiteral("status"); }
  tarn::platform::ProviderContainer& container() { return *tarn::platform::ViewModel::defaultContainer(); }
  QString inForce() {
    const tarn::contacts::MyStatusView v = container().read(tarn::contacts::myStatusProvider);
    return v.value ? tarn::contacts::inForceStatusId(*v.value) : QString();
  }
  void openSetting(const QString& entry, const QString& path) {
    click(QStringLiteral("shell-settings"));
    click(QStringLiteral("shell-settings-") + entry);
    ASSERT_TRUE(at(path));
    ASSERT_TRUE(settle());
  }
  QString userId() {
    const std::optional<tarn::core::MeProfile> me = container().read(tarn::types::meProfileProvider);
    return me ? me->userId : QString();
  }
  // Deletes the contact whose page is shown, by pointer through its menu and the confirmation.
  void deleteShownContact() {
    click(QStringLiteral("contact-more"));
    ASSERT_TRUE(shown(QStringLiteral("contact-delete")));
    ASSERT_TRUE(settle());
    click(QStringLiteral("contact-delete"));
    ASSERT_TRUE(shown(QStringLiteral("contact-delete-confirm")));
    ASSERT_TRUE(settle());
    click(QStringLiteral("contact-delete-confirm"));
    ASSERT_TRUE(toastSays("Contact deleted"));
  }
  void back() {
    click(QStringLiteral("page-back"));
    ASSERT_TRUE(settle());
  }
  QList<QJsonObject> requests(const QString& method, const QString& path) {
    QList<QJsonObject> out;
    for (const QJsonValue& v : server.requests())
      if (v["method"].toString() == method && v["path"].toString() == path) out.append(v.toObject());
    return out;
  }
  // Scrolls the flickable around the named item so that the item is in the window.
  void reveal(const QString& name) {
    QQuickItem* target = item(name);
    ASSERT_NE(target, nullptr) << name.toStdString();
    for (QQuickItem* p = target->parentItem(); p; p = p->parentItem()) {
      auto* content = p->property("contentItem").value<QQuickItem*>();
      if (!content || !p->property("contentY").isValid() ||
          !QByteArray(p->metaObject()->className()).contains("Flickable"))
        continue;
      const qreal y = target->mapToItem(content, QPointF(0, 0)).y();
      const qreal most = qMax(0.0, p->property("contentHeight").toReal() - p->height());
      p->setProperty("contentY", qBound(0.0, y - 16, most));
      EXPECT_TRUE(settle());
      return;
    }
  }
  // Opens an export's save dialog by keyboard and closes it unanswered (nothing is written), then
  // by pointer with `target` picked, and waits until the page says where it saved.
  void saveThroughDialog(const QString& button, const QString& dialogName, const QString& target) {
    ASSERT_NO_FATAL_FAILURE(reveal(button));
    QQuickItem* page = item(QStringLiteral("phonebook-tools"));
    ASSERT_NE(page, nullptr);
    QObject* dialog = page->findChild<QObject*>(dialogName);
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(tabTo(button, 30)) << focusName().toStdString();
    key(Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return dialog->property("visible").toBool(); }));
    QMetaObject::invokeMethod(dialog, "close");
    ASSERT_TRUE(waitUntil([&] { return !dialog->property("visible").toBool(); }));
    EXPECT_TRUE(gone(QStringLiteral("phonebook-colleagues-saved")));
    click(button);
    ASSERT_TRUE(waitUntil([&] { return dialog->property("visible").toBool(); }));
    dialog->setProperty("selectedFile", QUrl::fromLocalFile(target));
    QMetaObject::invokeMethod(dialog, "accepted");
    QMetaObject::invokeMethod(dialog, "close");
    ASSERT_TRUE(waitUntil([&] { return textOf(QStringLiteral("phonebook-colleagues-saved")).contains(target); }));
  }
  QString titleOf(const QString& name) {
    QQuickItem* i = visibleItem(window->contentItem(), name);
    return i ? i->property("title").toString() : QString();
  }
  // The demo user's grants with the right to manage the company phonebook.
  static QJsonArray phonebookAdmin() {
    return QJsonArray{QJsonObject{{"key", "users:read"}, {"reach", "company"}},
                      QJsonObject{{"key", "contacts:write"}, {"reach", "company"}}};
  }
  void replaceText(const QString& input, const QString& text) {
    click(input);
    ASSERT_TRUE(focused(input)) << focusName().toStdString();
    key(Qt::Key_A, Qt::ControlModifier);
    key(Qt::Key_Backspace);
    typeKeys(text);
  }
};

TEST_F(StatusWindow, MyStatusPanelEditorAndPrivacy) {
  ASSERT_NO_FATAL_FAILURE(startSignedIn());
  window->resize(1440, 900);
  ASSERT_NO_FATAL_FAILURE(openSetting(QStringLiteral("open-my-status"), QStringLiteral("/settings/my-status")));
  ASSERT_TRUE(shown(QStringLiteral("me-status-available")));
  ASSERT_TRUE(shown(QStringLiteral("own-status")));
  screenshots(QStringLiteral("panel"));

  // Pointer: the do-not-disturb chip; keyboard: Tab to the available chip and Space.
  click(QStringLiteral("me-status-dnd"));
  ASSERT_TRUE(waitUntil([&] { return inForce() == "st-dnd"; }));
  ASSERT_TRUE(tabTo(QStringLiteral("me-status-available"), 20)) << focusName().toStdString();
  key(Qt::Key_Space);
  ASSERT_TRUE(waitUntil([&] { return inForce() == "st-available"; }));

  // The people list's own avatar shows the ring of the status in force and leads here.
  back();
  click(QStringLiteral("shell-tab-people"));
  ASSERT_TRUE(waitUntil([&] {
    QQuickItem* me = visibleItem(window->contentItem(), "people-my-status");
    return me && me->childItems().value(0) && me->childItems().value(0)->property("presence").toString() == "available";
  }));
  click(QStringLiteral("people-my-status"));
  ASSERT_TRUE(at(QStringLiteral("/settings/my-status")));
  ASSERT_TRUE(settle());

  // The own-status row opens every status; the custom one asks for its clear-after.
  ASSERT_TRUE(tabTo(QStringLiteral("own-status"), 20)) << focusName().toStdString();
  key(Qt::Key_Return);
  ASSERT_TRUE(shown(QStringLiteral("own-status-st-focus")));
  screenshots(QStringLiteral("sheet"));
  click(QStringLiteral("own-status-st-focus"));
  ASSERT_TRUE(shown(QStringLiteral("clear-h1")));
  screenshots(QStringLiteral("clear-after"));
  click(QStringLiteral("clear-h1"));
  ASSERT_TRUE(waitUntil([&] { return inForce() == "st-focus"; }));
  EXPECT_EQ(requests("PATCH", "/api/v1/me/status").size(), 3);
  const QJsonObject temporary =
      QJsonDocument::fromJson(requests("PATCH", "/api/v1/me/status").last()["body_text"].toString().toUtf8())
          .object()["temporary"]
          .toObject();
  EXPECT_EQ(temporary["status_id"].toString(), "st-focus");
  ASSERT_TRUE(waitUntil([&] {
    QQuickItem* tile = visibleItem(window->contentItem(), "own-status");
    return tile && tile->property("title").toString() == "Focus time" &&
           tile->property("subtitle").toString().contains("Until");
  }));

  // The editor: a new status by keyboard and pointer, saved, then listed.
  click(QStringLiteral("own-status"));
  click(QStringLiteral("own-status-add-custom"));
  ASSERT_TRUE(shown(QStringLiteral("custom-status-editor")));
  ASSERT_NO_FATAL_FAILURE(reveal(QStringLiteral("custom-status-save")));
  click(QStringLiteral("custom-status-save"));
  EXPECT_EQ(textOf(QStringLiteral("custom-status-error")), "Enter a status text.");
  ASSERT_NO_FATAL_FAILURE(reveal(QStringLiteral("custom-status-text-input")));
  replaceText(QStringLiteral("custom-status-text-input"), QStringLiteral("Workshop"));
  ASSERT_NO_FATAL_FAILURE(reveal(QStringLiteral("custom-status-emoji-\U0001F393")));
  click(QStringLiteral("custom-status-emoji-\U0001F393"));
  ASSERT_NO_FATAL_FAILURE(reveal(QStringLiteral("custom-status-colour-busy")));
  // The colour is a field of the form's section, named by its label for screen readers (the
  // label itself is not read a second time).
  QQuickItem* section = item(QStringLiteral("custom-status-when"));
  QQuickItem* field = item(QStringLiteral("custom-status-colour-field"));
  ASSERT_TRUE(section && field);
  EXPECT_EQ(section->property("title").toString(), "How colleagues see it");
  EXPECT_EQ(field->property("label").toString(), "Presence");
  QAccessibleInterface* colour = QAccessible::queryAccessibleInterface(item(QStringLiteral("custom-status-colour")));
  ASSERT_NE(colour, nullptr);
  EXPECT_EQ(colour->text(QAccessible::Name), "Presence");
  click(QStringLiteral("custom-status-colour-busy"));
  ASSERT_NO_FATAL_FAILURE(reveal(QStringLiteral("custom-status-clear-h4")));
  click(QStringLiteral("custom-status-clear-h4"));
  screenshots(QStringLiteral("editor"));
  ASSERT_NO_FATAL_FAILURE(reveal(QStringLiteral("custom-status-save")));
  click(QStringLiteral("custom-status-save"));
  ASSERT_TRUE(gone(QStringLiteral("custom-status-editor")));
  ASSERT_EQ(requests("POST", "/api/v1/me/statuses").size(), 1);
  const QJsonObject created =
      QJsonDocument::fromJson(requests("POST", "/api/v1/me/statuses")[0]["body_text"].toString().toUtf8()).object();
  EXPECT_EQ(created["name"].toString(), "Workshop");
  EXPECT_EQ(created["emoji"].toString(), "\U0001F393");
  EXPECT_EQ(created["presence"].toString(), "busy");
  EXPECT_EQ(created["clear_after"].toString(), "4h");
  click(QStringLiteral("own-status"));
  ASSERT_TRUE(shown(QStringLiteral("own-status-st-custom-1")));
  // Deleting the status in force is refused on the spot.
  click(QStringLiteral("own-status-edit-st-focus"));
  ASSERT_NO_FATAL_FAILURE(reveal(QStringLiteral("custom-status-delete")));
  click(QStringLiteral("custom-status-delete"));
  EXPECT_TRUE(textOf(QStringLiteral("custom-status-error")).contains("in force"));
  EXPECT_TRUE(requests("DELETE", "/api/v1/me/statuses/st-focus").isEmpty());
  key(Qt::Key_Escape);
  ASSERT_TRUE(gone(QStringLiteral("custom-status-editor")));
  back();

  // Presence privacy: an invalid choice is shown, a valid one saved at once.
  ASSERT_NO_FATAL_FAILURE(openSetting(QStringLiteral("open-privacy"), QStringLiteral("/settings/presence-privacy")));
  ASSERT_TRUE(shown(QStringLiteral("privacy-status-company")));
  click(QStringLiteral("privacy-status-department"));
  ASSERT_TRUE(shown(QStringLiteral("privacy-error")));
  EXPECT_TRUE(requests("PUT", "/api/v1/me/presence-privacy").isEmpty());
  screenshots(QStringLiteral("privacy-invalid"));
  ASSERT_TRUE(tabTo(QStringLiteral("privacy-activity-hidden"), 20)) << focusName().toStdString();
  key(Qt::Key_Space);
  ASSERT_TRUE(waitUntil([&] { return noticeText(QStringLiteral("privacy-message")) == "Saved"; }));
  EXPECT_TRUE(gone(QStringLiteral("privacy-error")));
  EXPECT_EQ(requests("PUT", "/api/v1/me/presence-privacy").size(), 1);
  screenshots(QStringLiteral("privacy-saved"));
}

TEST_F(StatusWindow, TheOwnHeaderChangesAndRemovesThePhoto) {
  // Photos are kept in a folder of the test's own (the harness keeps none by default).
  QTemporaryDir photoDir;
  testOverrides = [&] {
    return std::vector<tarn::platform::Override>{
        tarn::contacts::photoFolderProvider.overrideWithValue(photoDir.path())};
  };
  ASSERT_NO_FATAL_FAILURE(startSignedIn());
  window->resize(1440, 900);
  ASSERT_NO_FATAL_FAILURE(openSetting(QStringLiteral("open-my-status"), QStringLiteral("/settings/my-status")));
  ASSERT_TRUE(waitUntil([&] { return !textOf(QStringLiteral("my-name")).isEmpty(); }));
  EXPECT_FALSE(textOf(QStringLiteral("my-extension")).isEmpty());
  // The directory marks the demo user as without a photo: initials, and no remove row.
  EXPECT_FALSE(item(QStringLiteral("my-avatar"))->property("hasImage").toBool());
  screenshots(QStringLiteral("own-header"));

  // A picked picture: the sheet's choose row opens the picker; the picture goes up as a JPEG.
  QTemporaryDir dir;
  QImage picture(900, 600, QImage::Format_RGB32);
  picture.fill(QColor("#2a7ab0"));
  const QString file = dir.path() + "/me.png";
  ASSERT_TRUE(picture.save(file));
  click(QStringLiteral("avatar-change"));
  ASSERT_TRUE(shown(QStringLiteral("avatar-choose")));
  EXPECT_TRUE(gone(QStringLiteral("avatar-remove")));
  screenshots(QStringLiteral("own-avatar-sheet"));
  click(QStringLiteral("avatar-choose"));
  QQuickItem* page = item(QStringLiteral("my-status-page"));
  ASSERT_NE(page, nullptr);
  QObject* dialog = page->findChild<QObject*>(QStringLiteral("avatar-picture-dialog"));
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(dialog->property("visible").toBool());
  dialog->setProperty("selectedFile", QUrl::fromLocalFile(file));
  QMetaObject::invokeMethod(dialog, "accepted");
  QMetaObject::invokeMethod(dialog, "close");
  // The crop screen: zoomed by keyboard, dragged by pointer, used by keyboard.
  ASSERT_TRUE(shown(QStringLiteral("avatar-crop-viewer")));
  ASSERT_TRUE(shown(QStringLiteral("avatar-crop-use")));
  EXPECT_TRUE(requests("PUT", "/api/v1/users/" + userId() + "/avatar").isEmpty());
  screenshots(QStringLiteral("avatar-crop"));
  QQuickItem* cropped = item(QStringLiteral("avatar-crop-picture"));
  ASSERT_NE(cropped, nullptr);
  const qreal before = cropped->width();
  key(Qt::Key_Plus);
  EXPECT_GT(cropped->width(), before);
  const qreal left = cropped->x();
  {
    QQuickItem* viewer = item(QStringLiteral("avatar-crop-viewer"));
    QPoint p = viewer->mapToScene(QPointF(viewer->width() / 2, viewer->height() / 2)).toPoint();
    QTest::mousePress(window, Qt::LeftButton, {}, p);
    for (int i = 0; i < 5; ++i) {
      p += QPoint(10, 0);
      QTest::mouseMove(window, p);
      tarn::test::spin();
    }
    QTest::mouseRelease(window, Qt::LeftButton, {}, p);
  }
  EXPECT_GT(cropped->x(), left);
  screenshot(QStringLiteral("avatar-crop-moved-light-1440"));
  key(Qt::Key_Return);
  ASSERT_TRUE(gone(QStringLiteral("avatar-crop-viewer")));
  ASSERT_TRUE(waitUntil([&] { return textOf(QStringLiteral("avatar-notice")) == "Profile photo updated."; }));
  const QList<QJsonObject> puts = requests("PUT", "/api/v1/users/" + userId() + "/avatar");
  ASSERT_EQ(puts.size(), 1);
  EXPECT_EQ(puts[0]["headers"].toObject()["content-type"].toString(), "image/jpeg");
  ASSERT_TRUE(waitUntil([&] { return item(QStringLiteral("my-avatar"))->property("hasImage").toBool(); }));
  // The photo fills the avatar's circle and leaves the corners of its square clear.
  QQuickItem* photo = item(QStringLiteral("tarn-avatar-photo"));
  ASSERT_NE(photo, nullptr);
  const auto pixelAt = [&](qreal x, qreal y) {
    return QColor(window->grabWindow().pixel(photo->mapToScene(QPointF(x, y)).toPoint()));
  };
  const auto bluish = [](const QColor& c) { return c.blue() > c.red() + 80; };
  ASSERT_TRUE(waitUntil([&] { return bluish(pixelAt(photo->width() / 2, photo->height() / 2)); }));
  EXPECT_FALSE(bluish(pixelAt(3, 3)));
  EXPECT_FALSE(bluish(pixelAt(photo->width() - 3, photo->height() - 3)));
  screenshots(QStringLiteral("own-photo-saved"));

  click(QStringLiteral("avatar-change"));
  click(QStringLiteral("avatar-remove"));
  ASSERT_TRUE(waitUntil([&] { return textOf(QStringLiteral("avatar-notice")) == "Profile photo removed."; }));
  EXPECT_EQ(requests("DELETE", "/api/v1/users/" + userId() + "/avatar").size(), 1);
  ASSERT_TRUE(waitUntil([&] { return !item(QStringLiteral("my-avatar"))->property("hasImage").toBool(); }));
}

TEST_F(StatusWindow, TheStoragePageClearsTheCachesAfterAConfirmation) {
  // A media cache in a folder of the test's own (the harness keeps none by default).
  QTemporaryDir root;
  auto media = std::make_shared<tarn::core::MediaCache>(root.path(), QStringLiteral("a1"));
  media->putBytes(QStringLiteral("photo-1"), QByteArray(300 * 1024, 'x'));
  std::weak_ptr<tarn::core::MediaCache> weak = media;
  const int id = tarn::core::CacheClearRegistry::instance().add(
      [weak] {
        if (auto live = weak.lock()) live->clear();
      },
      [weak]() -> qint64 {
        auto live = weak.lock();
        return live ? live->diskBytes() : 0;
      });
  ASSERT_NO_FATAL_FAILURE(startSignedIn());
  window->resize(1440, 900);
  ASSERT_NO_FATAL_FAILURE(openSetting(QStringLiteral("open-storage"), QStringLiteral("/settings/storage")));
  const QString size = tarn::core::cacheSizeText(media->diskBytes());
  ASSERT_TRUE(waitUntil([&] { return textOf(QStringLiteral("storage-size")).contains(size); }));
  screenshots(QStringLiteral("storage"));

  // Cancel keeps everything; the confirmed clear frees it and says how much.
  click(QStringLiteral("storage-clear"));
  ASSERT_TRUE(shown(QStringLiteral("storage-confirm")));
  EXPECT_TRUE(textOf(QStringLiteral("storage-confirm-body")).contains(size));
  screenshots(QStringLiteral("storage-confirm"));
  click(QStringLiteral("storage-confirm-cancel"));
  ASSERT_TRUE(gone(QStringLiteral("storage-confirm")));
  EXPECT_GT(media->diskBytes(), 0);
  click(QStringLiteral("storage-clear"));
  click(QStringLiteral("storage-confirm-clear"));
  ASSERT_TRUE(waitUntil([&] { return textOf(QStringLiteral("storage-freed")).contains(size); }));
  EXPECT_EQ(media->diskBytes(), 0);
  EXPECT_FALSE(item(QStringLiteral("storage-clear"))->isEnabled());
  screenshots(QStringLiteral("storage-cleared"));
  tarn::core::CacheClearRegistry::instance().remove(id);
}

// Without the right to manage the company phonebook: a company contact's page has no edit
// button and its menu only blocks (on its own page, the window being narrow), the tab's new contact goes to the user's
// own book, the settings do not list the phonebook tools and their page says they are not available. A personal contact
// is deleted from its menu after a confirmation: by keyboard the dialog is left with Escape, by pointer it is
// confirmed.
TEST_F(StatusWindow, ACompanyContactIsReadOnlyWithoutTheRightAndAPersonalOneIsDeletedAfterAsking) {
  ASSERT_NO_FATAL_FAILURE(startSignedIn());
  window->resize(1440, 900);
  click(QStringLiteral("shell-tab-people"));
  // Narrow: a contact opens as its own page.
  window->resize(420, 900);
  click(QStringLiteral("contacts-book-company"));
  ASSERT_TRUE(shown(QStringLiteral("contact-company-pb-2")));
  click(QStringLiteral("contact-company-pb-2"));
  ASSERT_TRUE(waitUntil([&] { return textOf(QStringLiteral("contact-name")) == "Dana Delivery"; }));
  ASSERT_TRUE(shown(QStringLiteral("contact-more")));
  EXPECT_FALSE(showsNow(QStringLiteral("contact-edit")));
  click(QStringLiteral("contact-more"));
  ASSERT_TRUE(shown(QStringLiteral("contact-block")));
  EXPECT_FALSE(showsNow(QStringLiteral("contact-delete")));
  screenshots(QStringLiteral("contact-read-only"));
  key(Qt::Key_Escape);
  ASSERT_TRUE(gone(QStringLiteral("tarn-action-sheet")));
  back();
  ASSERT_TRUE(at(QStringLiteral("/home")));
  click(QStringLiteral("contact-add"));
  ASSERT_TRUE(at(QStringLiteral("/contacts/personal/new")));
  back();
  ASSERT_TRUE(at(QStringLiteral("/home")));
  // The settings do not list the tools; their page, reached anyway, says they are not available.
  click(QStringLiteral("shell-settings"));
  ASSERT_TRUE(shown(QStringLiteral("shell-settings-open-storage")));
  EXPECT_FALSE(showsNow(QStringLiteral("shell-settings-open-phonebook-tools")));
  key(Qt::Key_Escape);
  ASSERT_TRUE(gone(QStringLiteral("shell-settings-open-storage")));
  ASSERT_TRUE(shell->router().push(QStringLiteral("/settings/company-phonebook")));
  ASSERT_TRUE(shown(QStringLiteral("phonebook-unavailable")));
  screenshots(QStringLiteral("phonebook-unavailable"));
  back();

  // A personal contact with a phone and a mobile: a call button on each number row.
  std::shared_ptr<tarn::core::ApiClient> api = container().read(tarn::core::apiClientProvider);
  const tarn::contacts::BookContact saved = tarn::test::runTask(tarn::contacts::createContact(
      api,
      tarn::contacts::ContactFormValues{
          QStringLiteral("+41 79 000 60 60"), QStringLiteral("Vera"), QStringLiteral("Vogt"), QStringLiteral("Vogt AG"),
          QStringLiteral("+41 79 000 61 61"), QStringLiteral("vera@example.com"), QStringLiteral("Prefers mornings")},
      tarn::contacts::ContactBook::personal));
  ASSERT_TRUE(at(QStringLiteral("/home")));
  click(QStringLiteral("contacts-book-personal"));
  ASSERT_TRUE(shown(QStringLiteral("contact-personal-") + saved.id));
  click(QStringLiteral("contact-personal-") + saved.id);
  ASSERT_TRUE(waitUntil([&] { return textOf(QStringLiteral("contact-name")) == "Vera Vogt"; }));
  EXPECT_EQ(textOf(QStringLiteral("contact-subtitle")), "Vogt AG · In my contacts");
  EXPECT_EQ(titleOf(QStringLiteral("contact-number-1")), "+41 79 000 61 61");
  EXPECT_TRUE(shown(QStringLiteral("contact-call-1")));
  EXPECT_EQ(titleOf(QStringLiteral("contact-email-row")), "vera@example.com");
  EXPECT_EQ(titleOf(QStringLiteral("contact-notes-row")), "Prefers mornings");
  ASSERT_TRUE(shown(QStringLiteral("contact-edit")));
  screenshots(QStringLiteral("contact-personal"));

  // Keyboard: the menu's delete asks; Escape leaves the dialog and nothing is sent.
  item(QStringLiteral("contact-more"))->forceActiveFocus(Qt::TabFocusReason);
  ASSERT_TRUE(focused(QStringLiteral("contact-more")));
  key(Qt::Key_Space);
  ASSERT_TRUE(shown(QStringLiteral("contact-delete")));
  ASSERT_TRUE(waitUntil([&] { return focused(QStringLiteral("contact-block")); })) << focusName().toStdString();
  key(Qt::Key_Down);
  ASSERT_TRUE(waitUntil([&] { return focused(QStringLiteral("contact-delete")); })) << focusName().toStdString();
  key(Qt::Key_Return);
  ASSERT_TRUE(shown(QStringLiteral("contact-delete-dialog")));
  ASSERT_TRUE(waitUntil([&] { return focused(QStringLiteral("contact-delete-cancel")); })) << focusName().toStdString();
  EXPECT_EQ(textOf(QStringLiteral("contact-delete-body")), "Vera Vogt is removed from this phonebook.");
  screenshots(QStringLiteral("contact-delete"));
  key(Qt::Key_Escape);
  ASSERT_TRUE(gone(QStringLiteral("contact-delete-dialog")));
  EXPECT_TRUE(requests("DELETE", "/api/v1/me/contacts/" + saved.id).isEmpty());

  // Pointer: confirmed, the contact goes with its version and the page leaves.
  ASSERT_NO_FATAL_FAILURE(deleteShownContact());
  ASSERT_TRUE(at(QStringLiteral("/home")));
  ASSERT_TRUE(gone(QStringLiteral("contact-personal-") + saved.id));
  const QList<QJsonObject> deleted = requests("DELETE", "/api/v1/me/contacts/" + saved.id);
  ASSERT_EQ(deleted.size(), 1);
  EXPECT_EQ(deleted[0]["headers"].toObject()["if-match"].toString(), "\"v1\"");
}

// A phonebook administrator: a company contact's page has its edit button, the form saves the
// contact in its own book and the page shows it changed.
TEST_F(StatusWindow, PhonebookAndTheContactEditor) {
  server.setState(QJsonObject{{"me.profile.u-demo", QJsonObject{{"permissions", phonebookAdmin()}}}});
  ASSERT_NO_FATAL_FAILURE(startSignedIn());
  window->resize(1440, 900);
  click(QStringLiteral("shell-tab-people"));
  click(QStringLiteral("contacts-book-company"));
  ASSERT_TRUE(shown(QStringLiteral("contact-company-pb-2")));
  screenshots(QStringLiteral("phonebook"));

  // A company contact opens on its page beside the list (the window is wide); its form opens
  // from the edit button.
  click(QStringLiteral("contact-company-pb-2"));
  ASSERT_TRUE(shown(QStringLiteral("contact-page")));
  EXPECT_TRUE(at(QStringLiteral("/home")));
  ASSERT_TRUE(waitUntil([&] { return textOf(QStringLiteral("contact-name")) == "Dana Delivery"; }));
  EXPECT_EQ(textOf(QStringLiteral("contact-subtitle")), "Parcel Partners · In the company phonebook");
  EXPECT_EQ(titleOf(QStringLiteral("contact-number-0")), "+41 44 000 20 20");
  ASSERT_TRUE(shown(QStringLiteral("contact-edit")));
  screenshot(QStringLiteral("contact-pane-light-1440"));
  click(QStringLiteral("contact-edit"));
  ASSERT_TRUE(at(QStringLiteral("/contacts/company/pb-2/edit")));
  ASSERT_TRUE(waitUntil([&] { return textOf(QStringLiteral("contact-first")) == "Dana"; }));
  EXPECT_EQ(textOf(QStringLiteral("contact-book")), "In the company phonebook");
  screenshots(QStringLiteral("contact-editor"));
  ASSERT_NO_FATAL_FAILURE(reveal(QStringLiteral("contact-company-input")));
  replaceText(QStringLiteral("contact-company-input"), QStringLiteral("Parcel Partners AG"));
  click(QStringLiteral("contact-save-button"));
  // Back beside the list, the page reads the contact again.
  ASSERT_TRUE(at(QStringLiteral("/home")));
  ASSERT_EQ(requests("PATCH", "/api/v1/phonebook/pb-2").size(), 1);
  ASSERT_TRUE(waitUntil([&] { return textOf(QStringLiteral("contact-subtitle")).startsWith("Parcel Partners AG"); }))
      << textOf(QStringLiteral("contact-subtitle")).toStdString();
  click(QStringLiteral("contact-close"));
  ASSERT_TRUE(gone(QStringLiteral("contact-page")));
  ASSERT_TRUE(waitUntil([&] {
    QQuickItem* row = visibleItem(window->contentItem(), "contact-company-pb-2");
    return row && row->property("subtitle").toString().startsWith("Parcel Partners AG");
  }));

  // The tab's new contact goes to the company book while it is shown.
  click(QStringLiteral("contact-add"));
  ASSERT_TRUE(at(QStringLiteral("/contacts/company/new")));
  back();
  ASSERT_TRUE(at(QStringLiteral("/home")));

  // A new personal contact: the errors show after the first attempt, then it is saved.
  click(QStringLiteral("contacts-book-personal"));
  ASSERT_TRUE(shown(QStringLiteral("contact-personal-me-1")));
  click(QStringLiteral("contact-add"));
  ASSERT_TRUE(at(QStringLiteral("/contacts/personal/new")));
  // The last save's toast is still up: it stands above the form's bottom bar, not over Save
  // (it moves there once the new page's bar is known, a frame after the page is built).
  EXPECT_TRUE(showsNow(QStringLiteral("tarn-toast")));
  ASSERT_TRUE(waitUntil([&] {
    QQuickItem* toast = visibleItem(window->contentItem(), "tarn-toast");
    QQuickItem* save = visibleItem(window->contentItem(), "contact-save-button");
    return save &&
           (!toast || toast->mapToScene(QPointF(0, toast->height())).y() <= save->mapToScene(QPointF(0, 0)).y());
  }));
  click(QStringLiteral("contact-save-button"));
  ASSERT_TRUE(waitUntil([&] { return item(QStringLiteral("contact-phone"))->property("error").toString() != ""; }))
      << "focus " << focusName().toStdString() << ", at " << location().toStdString();
  screenshots(QStringLiteral("contact-new-errors"));
  replaceText(QStringLiteral("contact-first-input"), QStringLiteral("Ola"));
  replaceText(QStringLiteral("contact-phone-input"), QStringLiteral("+41 79 000 50 50"));
  key(Qt::Key_Tab);
  click(QStringLiteral("contact-save-button"));
  ASSERT_TRUE(at(QStringLiteral("/home")));
  ASSERT_EQ(requests("POST", "/api/v1/me/contacts").size(), 1);
  EXPECT_TRUE(requests("POST", "/api/v1/phonebook").isEmpty());
  ASSERT_TRUE(shown(QStringLiteral("contact-personal-me-2")));

  // The phonebook tools: a feed added by pointer shows its address once.
  ASSERT_NO_FATAL_FAILURE(
      openSetting(QStringLiteral("open-phonebook-tools"), QStringLiteral("/settings/company-phonebook")));
  ASSERT_TRUE(shown(QStringLiteral("phonebook-feeds-none")));
  click(QStringLiteral("phonebook-feed-add"));
  clickAndType(QStringLiteral("phonebook-feed-name-input"), QStringLiteral("Lobby"));
  click(QStringLiteral("phonebook-feed-vendor-snom"));
  click(QStringLiteral("phonebook-feed-save"));
  ASSERT_TRUE(waitUntil([&] { return textOf(QStringLiteral("phonebook-feed-path")).contains("key="); }));
  screenshots(QStringLiteral("phonebook-feed-path"));
  click(QStringLiteral("phonebook-feed-done"));
  ASSERT_TRUE(shown(QStringLiteral("phonebook-feed-feed-1")));
  screenshots(QStringLiteral("phonebook-tools"));

  // The CSV import: the file handed to the open dialog is previewed, then its valid rows applied.
  QTemporaryDir dir;
  QFile csv(dir.path() + "/staff.csv");
  ASSERT_TRUE(csv.open(QIODevice::WriteOnly));
  csv.write("first_name,last_name,company,phone\r\nNia,New,,+41 44 000 90 90\r\n,,,+41 44 000 00 01\r\n");
  csv.close();
  click(QStringLiteral("phonebook-import"));
  QQuickItem* page = item(QStringLiteral("phonebook-tools"));
  ASSERT_NE(page, nullptr);
  QObject* dialog = page->findChild<QObject*>(QStringLiteral("phonebook-import-dialog"));
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(dialog->property("visible").toBool());
  dialog->setProperty("selectedFile", QUrl::fromLocalFile(csv.fileName()));
  QMetaObject::invokeMethod(dialog, "accepted");
  QMetaObject::invokeMethod(dialog, "close");
  ASSERT_TRUE(waitUntil([&] { return textOf(QStringLiteral("phonebook-preview-counts")).contains("1 with errors"); }));
  EXPECT_TRUE(textOf(QStringLiteral("phonebook-preview-errors")).startsWith("Row 3: "));
  screenshots(QStringLiteral("phonebook-import-preview"));
  click(QStringLiteral("phonebook-import-apply-valid"));
  ASSERT_TRUE(waitUntil([&] { return textOf(QStringLiteral("phonebook-imported")).contains("1 new"); }));
  EXPECT_EQ(requests("POST", "/api/v1/phonebook/import").size(), 2);
  screenshots(QStringLiteral("phonebook-imported"));
}

}  // namespace

namespace {

class PeopleExtrasWindow : public StatusWindow {
 protected:
  QStringList starredContacts() {
    QStringList out;
    for (const QJsonValue& v : server.state().value("favourites.items.u-demo").toArray())
      if (v["kind"].toString() == "contact") out.append(v["id"].toString());
    return out;
  }
};

TEST_F(PeopleExtrasWindow, IntegrationHitsAndContactQuickActions) {
  ASSERT_NO_FATAL_FAILURE(startSignedIn());
  window->resize(1440, 900);
  click(QStringLiteral("shell-tab-people"));

  // Nobody in the directory is called Dana: the integration's hit follows the empty state.
  clickAndType(QStringLiteral("contacts-search"), QStringLiteral("dana"));
  ASSERT_TRUE(shown(QStringLiteral("people-empty")));
  ASSERT_TRUE(shown(QStringLiteral("contact-external-Northwind CRM-crm-1")));
  EXPECT_EQ(item(QStringLiteral("contact-external-Northwind CRM-crm-1"))->property("subtitle").toString(),
            "Northwind · +15550123 · Northwind CRM");
  ASSERT_TRUE(shown(QStringLiteral("contact-external-call-crm-1")));
  screenshots(QStringLiteral("people-external"));
  // A search the integration knows nothing of says so.
  click(QStringLiteral("contacts-search"));
  ASSERT_TRUE(focused(QStringLiteral("contacts-search")));
  key(Qt::Key_A, Qt::ControlModifier);
  typeKeys(QStringLiteral("zzz"));
  ASSERT_TRUE(shown(QStringLiteral("contacts-external-empty")));
  EXPECT_EQ(textOf(QStringLiteral("contacts-external-empty")), "Nothing found in the connected systems.");
  key(Qt::Key_A, Qt::ControlModifier);
  key(Qt::Key_Backspace);

  // Keyboard: the menu key on a company contact opens its quick actions; Return stars it.
  click(QStringLiteral("contacts-book-company"));
  ASSERT_TRUE(shown(QStringLiteral("contact-company-pb-2")));
  click(QStringLiteral("contact-company-pb-2"));
  ASSERT_TRUE(waitUntil([&] { return textOf(QStringLiteral("contact-name")) == "Dana Delivery"; }));
  click(QStringLiteral("contact-close"));
  ASSERT_TRUE(gone(QStringLiteral("contact-page")));
  ASSERT_TRUE(shown(QStringLiteral("contact-company-pb-2")));
  QQuickItem* list = item(QStringLiteral("contacts-book"));
  ASSERT_NE(list, nullptr);
  list->forceActiveFocus();
  ASSERT_TRUE(waitUntil([&] { return list->hasActiveFocus(); }));
  const int row = [&] {
    for (int i = 0; i < 50; ++i) {
      list->setProperty("currentIndex", i);
      auto* current = list->property("currentItem").value<QQuickItem*>();
      if (current && current->property("contactId").toString() == "pb-2") return i;
    }
    return -1;
  }();
  ASSERT_GE(row, 0);
  key(Qt::Key_Menu);
  ASSERT_TRUE(shown(QStringLiteral("contact-quick-open-pb-2")));
  ASSERT_TRUE(shown(QStringLiteral("contact-quick-open-pb-2")));
  ASSERT_TRUE(shown(QStringLiteral("contact-quick-fav-pb-2")));
  EXPECT_EQ(item(QStringLiteral("contact-quick-fav-pb-2"))->property("title").toString(), "Add to favourites");
  screenshot(QStringLiteral("contact-quick-actions-light-1440"));
  ASSERT_TRUE(tabTo(QStringLiteral("contact-quick-fav-pb-2")));
  key(Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return starredContacts() == QStringList{"pb-2"}; }));
  ASSERT_TRUE(waitUntil([&] { return visibleItem(window->contentItem(), "tarn-toast-slot-area") != nullptr; }));

  // Pointer: a long press opens the same sheet, now offering to unstar; every look of it.
  for (const bool dark : {false, true}) {
    tarn::design::TarnThemeQml::instance().setDark(dark);
    for (const int width : {420, 1440}) {
      window->resize(width, 860);
      ASSERT_TRUE(shown(QStringLiteral("contact-company-pb-2")));
      pressAndHold(QStringLiteral("contact-company-pb-2"), QStringLiteral("contact-quick-fav-pb-2"));
      EXPECT_EQ(item(QStringLiteral("contact-quick-fav-pb-2"))->property("title").toString(), "Remove from favourites");
      screenshot(QStringLiteral("contact-quick-actions-starred-%1-%2").arg(dark ? "dark" : "light").arg(width));
      key(Qt::Key_Escape);
      ASSERT_TRUE(gone(QStringLiteral("contact-quick-open-pb-2")));
    }
  }
  tarn::design::TarnThemeQml::instance().setDark(false);

  // The sheet's block entry fills the blocklist's sheet with the row's phone.
  window->resize(1440, 900);
  ASSERT_TRUE(shown(QStringLiteral("contact-company-pb-2")));
  pressAndHold(QStringLiteral("contact-company-pb-2"), QStringLiteral("contact-quick-block-pb-2"));
  ASSERT_TRUE(settle());
  click(QStringLiteral("contact-quick-block-pb-2"));
  ASSERT_TRUE(shown(QStringLiteral("block-editor")));
  ASSERT_TRUE(waitUntil([&] { return textOf(QStringLiteral("block-number")).contains("+41 44 000 20 20"); }))
      << textOf(QStringLiteral("block-number")).toStdString();
  screenshot(QStringLiteral("contact-quick-block"));
  key(Qt::Key_Escape);
  ASSERT_TRUE(gone(QStringLiteral("block-editor")));
  pressAndHold(QStringLiteral("contact-company-pb-2"), QStringLiteral("contact-quick-fav-pb-2"));
  click(QStringLiteral("contact-quick-fav-pb-2"));
  ASSERT_TRUE(waitUntil([&] { return starredContacts().isEmpty(); }));
}

// My contacts in letter groups (Latin, then Greek, then Cyrillic, then "#"), pulled down or
// refreshed with F5 in place (the rows stay; a failure says so); a contact opens beside the list
// when wide, by keyboard and by pointer, and as its own page when narrow.
TEST_F(PeopleExtrasWindow, TheBooksAreInLetterGroupsRefreshInPlaceAndOpenAContactBesideTheList) {
  ASSERT_NO_FATAL_FAILURE(startSignedIn());
  window->resize(1440, 900);
  std::shared_ptr<tarn::core::ApiClient> api = container().read(tarn::core::apiClientProvider);
  QStringList ids;
  for (const auto& [first, last, phone] :
       std::initializer_list<std::tuple<const char*, const char*, const char*>>{{"Zoë", "Zahn", "+41 79 000 71 01"},
                                                                                {"Ёлка", "Ель", "+41 79 000 71 02"},
                                                                                {"Émile", "Ernst", "+41 79 000 71 03"},
                                                                                {"Ωmega", "Desk", "+41 79 000 71 04"},
                                                                                {"123", "Lobby", "+41 79 000 71 05"}}) {
    const tarn::contacts::BookContact c = tarn::test::runTask(tarn::contacts::createContact(
        api,
        tarn::contacts::ContactFormValues{
            QString::fromUtf8(phone), QString::fromUtf8(first), QString::fromUtf8(last), {}, {}, {}, {}},
        tarn::contacts::ContactBook::personal));
    ids.append(c.id);
  }
  click(QStringLiteral("shell-tab-people"));
  click(QStringLiteral("contacts-book-personal"));
  ASSERT_TRUE(shown(QStringLiteral("contact-personal-") + ids.last()));
  // Each group's letter heads it, and the groups follow in their scripts' order.
  const QStringList letters = {"E", "P", "Z", "Ω", "Е", "#"};
  qreal above = -1;
  for (const QString& letter : letters) {
    QQuickItem* heading = visibleItem(window->contentItem(), "contacts-letter-" + letter);
    ASSERT_NE(heading, nullptr) << letter.toStdString();
    const qreal y = heading->mapToScene(QPointF(0, 0)).y();
    EXPECT_GT(y, above) << letter.toStdString();
    above = y;
  }
  EXPECT_EQ(textOf(QStringLiteral("contacts-letter-Ω")), "Ω");
  screenshots(QStringLiteral("letter-groups"));

  // Keyboard: into the list, Return opens the first contact beside it; Escape closes it.
  QQuickItem* list = item(QStringLiteral("contacts-book"));
  ASSERT_NE(list, nullptr);
  list->forceActiveFocus(Qt::TabFocusReason);
  ASSERT_TRUE(waitUntil([&] { return list->property("currentIndex").toInt() == 0; }));
  key(Qt::Key_Return);
  ASSERT_TRUE(shown(QStringLiteral("contact-page")));
  ASSERT_TRUE(waitUntil([&] { return textOf(QStringLiteral("contact-name")) == "Émile Ernst"; }));
  EXPECT_TRUE(at(QStringLiteral("/home")));
  EXPECT_TRUE(item(QStringLiteral("contact-close")) != nullptr);
  screenshot(QStringLiteral("contact-beside-light-1440"));
  key(Qt::Key_Escape);
  ASSERT_TRUE(gone(QStringLiteral("contact-page")));

  // Pointer: a row opens its contact beside the list, marked as the one shown; the close button closes it.
  click(QStringLiteral("contact-personal-") + ids.first());
  ASSERT_TRUE(waitUntil([&] { return textOf(QStringLiteral("contact-name")) == "Zoë Zahn"; }));
  EXPECT_TRUE(at(QStringLiteral("/home")));
  click(QStringLiteral("contact-close"));
  ASSERT_TRUE(gone(QStringLiteral("contact-page")));

  // Narrow: the row opens the contact's own page.
  window->resize(420, 900);
  ASSERT_TRUE(shown(QStringLiteral("contact-personal-") + ids.first()));
  click(QStringLiteral("contact-personal-") + ids.first());
  ASSERT_TRUE(at(QStringLiteral("/contacts/personal/") + ids.first()));
  ASSERT_TRUE(waitUntil([&] { return textOf(QStringLiteral("contact-name")) == "Zoë Zahn"; }));
  back();
  ASSERT_TRUE(at(QStringLiteral("/home")));
  window->resize(1440, 900);

  // Pulled down: the book is read again while its rows stay.
  const auto reads = [&] { return requests("GET", "/api/v1/me/contacts").size(); };
  const auto refreshing = [&] { return item(QStringLiteral("contacts-refresh"))->property("refreshing").toBool(); };
  ASSERT_TRUE(shown(QStringLiteral("contact-personal-") + ids.first()));
  qsizetype before = reads();
  ASSERT_NO_FATAL_FAILURE(dragDown(QStringLiteral("contacts-book"), 40, 16));
  ASSERT_TRUE(waitUntil([&] { return reads() > before; }));
  EXPECT_FALSE(showsNow(QStringLiteral("people-skeleton")));
  ASSERT_TRUE(waitUntil([&] { return !refreshing(); }));
  EXPECT_TRUE(shown(QStringLiteral("contact-personal-") + ids.first()));

  // F5 with the book unreachable: the toast, and the rows stay.
  server.addFault(QJsonObject{{"method", "GET"}, {"path", "/api/v1/me/contacts"}, {"mode", "fail"}, {"status", 503}});
  before = reads();
  key(Qt::Key_F5);
  ASSERT_TRUE(toastSays("The list could not be refreshed."));
  EXPECT_FALSE(refreshing());
  EXPECT_TRUE(shown(QStringLiteral("contact-personal-") + ids.first()));
  screenshot(QStringLiteral("book-refresh-failed-light-1440"));

  // An integration's hit for the search sits in the letter group of its name, after the contact
  // of the same letter; it only calls, a tap opens nothing.
  click(QStringLiteral("contacts-book-company"));
  ASSERT_TRUE(shown(QStringLiteral("contacts-letter-D")));
  clickAndType(QStringLiteral("contacts-search"), QStringLiteral("dana"));
  const QString hit = QStringLiteral("contact-external-Northwind CRM-crm-1");
  ASSERT_TRUE(shown(hit));
  ASSERT_TRUE(shown(QStringLiteral("contact-company-pb-2")));
  EXPECT_EQ(item(hit)->property("subtitle").toString(), "Northwind · +15550123 · Northwind CRM");
  EXPECT_GT(item(hit)->mapToScene(QPointF(0, 0)).y(),
            item(QStringLiteral("contact-company-pb-2"))->mapToScene(QPointF(0, 0)).y());
  EXPECT_FALSE(showsNow(QStringLiteral("contacts-letter-R")));
  ASSERT_TRUE(shown(QStringLiteral("contact-external-call-crm-1")));
  screenshots(QStringLiteral("book-with-hits"));
  click(hit);
  // A page it opened would lie over the search, whose click next could not reach it.
  EXPECT_FALSE(showsNow(QStringLiteral("contact-page")));
  click(QStringLiteral("contacts-search"));
  key(Qt::Key_A, Qt::ControlModifier);
  key(Qt::Key_Backspace);
  ASSERT_TRUE(gone(hit));

  // Ctrl+R in the company book reads that book.
  ASSERT_TRUE(shown(QStringLiteral("contacts-letter-R")));
  const qsizetype company = requests("GET", "/api/v1/phonebook").size();
  key(Qt::Key_R, Qt::ControlModifier);
  ASSERT_TRUE(waitUntil([&] { return requests("GET", "/api/v1/phonebook").size() > company; }));
  ASSERT_TRUE(waitUntil([&] { return !refreshing(); }));
  EXPECT_TRUE(shown(QStringLiteral("contact-company-pb-2")));
  // Back to the colleagues and again to the company book: shown as it was, not read again;
  // from my contacts to the company book it is read again.
  const qsizetype shownBook = requests("GET", "/api/v1/phonebook").size();
  click(QStringLiteral("contacts-team"));
  ASSERT_TRUE(gone(QStringLiteral("contact-company-pb-2")));
  click(QStringLiteral("contacts-book-company"));
  EXPECT_TRUE(showsNow(QStringLiteral("contact-company-pb-2")));
  click(QStringLiteral("contacts-book-personal"));
  click(QStringLiteral("contacts-book-company"));
  ASSERT_TRUE(waitUntil([&] { return requests("GET", "/api/v1/phonebook").size() > shownBook; }));
  // Once that read is answered, one read in all: the way back to the company book read nothing.
  ASSERT_TRUE(shown(QStringLiteral("contact-company-pb-2")));
  EXPECT_EQ(requests("GET", "/api/v1/phonebook").size(), shownBook + 1);

  // A contact deleted beside the list: the page closes and its row goes (once the failure's
  // toast has gone from over the menu).
  ASSERT_TRUE(
      waitUntil([&] { return visibleItem(window->contentItem(), "tarn-toast") == nullptr; }, std::chrono::seconds(15)));
  click(QStringLiteral("contacts-book-personal"));
  ASSERT_TRUE(shown(QStringLiteral("contact-personal-") + ids.last()));
  click(QStringLiteral("contact-personal-") + ids.last());
  ASSERT_TRUE(waitUntil([&] { return textOf(QStringLiteral("contact-name")) == "123 Lobby"; }));
  ASSERT_NO_FATAL_FAILURE(deleteShownContact());
  ASSERT_TRUE(gone(QStringLiteral("contact-page")));
  ASSERT_TRUE(gone(QStringLiteral("contact-personal-") + ids.last()));
  EXPECT_TRUE(at(QStringLiteral("/home")));
  EXPECT_EQ(requests("DELETE", "/api/v1/me/contacts/" + ids.last()).size(), 1);
}

}  // namespace

namespace {

// The colleague list is saved to the file picked in the save dialog.
TEST_F(StatusWindow, TheColleagueListIsSavedWhereChosen) {
  // The exports sit on the phonebook tools, which the settings list for administrators only.
  server.setState(
      {{"directory.generated", 100}, {"me.profile.u-demo", QJsonObject{{"permissions", phonebookAdmin()}}}});
  ASSERT_NO_FATAL_FAILURE(startSignedIn());
  window->resize(1440, 900);
  ASSERT_NO_FATAL_FAILURE(
      openSetting(QStringLiteral("open-phonebook-tools"), QStringLiteral("/settings/company-phonebook")));
  QTemporaryDir dir;
  const QString target = dir.path() + "/colleagues.json";
  ASSERT_NO_FATAL_FAILURE(saveThroughDialog(QStringLiteral("phonebook-colleagues-export"),
                                            QStringLiteral("phonebook-colleagues-dialog"), target));
  QFile file(target);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QJsonArray people = QJsonDocument::fromJson(file.readAll()).object()["people"].toArray();
  // Every seventh generated colleague has no extension and is no colleague row.
  EXPECT_EQ(people.size(), 100 - 100 / 7);
  ASSERT_NO_FATAL_FAILURE(reveal(QStringLiteral("phonebook-colleagues-saved")));
  screenshots(QStringLiteral("colleagues-saved"));

  // An integration hit whose number is a saved contact's opens that contact's page.
  std::shared_ptr<tarn::core::ApiClient> api = container().read(tarn::core::apiClientProvider);
  tarn::contacts::ContactFormValues dana;
  dana.firstName = QStringLiteral("Dana");
  dana.lastName = QStringLiteral("Delivery");
  dana.phone = QStringLiteral("+15550123");
  const tarn::contacts::BookContact saved =
      tarn::test::runTask(tarn::contacts::createContact(api, dana, tarn::contacts::ContactBook::personal));
  ASSERT_TRUE(shell->navigation()->go(QStringLiteral("/home?tab=people")));
  ASSERT_TRUE(at(QStringLiteral("/home?tab=people")));
  ASSERT_TRUE(settle());
  clickAndType(QStringLiteral("contacts-search"), QStringLiteral("dana"));
  ASSERT_TRUE(shown(QStringLiteral("contact-external-link-crm-1")));
  click(QStringLiteral("contact-external-link-crm-1"));
  ASSERT_TRUE(waitUntil([&] { return location() == "/contacts/personal/" + saved.id; }));
}

// The people file (colleague names and the group rooms' titles) is saved where chosen: the
// dialog opened by keyboard, then by pointer with a file picked.
TEST_F(StatusWindow, ThePeopleFileIsSavedWhereChosenByKeyboardAndPointer) {
  server.setState(QJsonObject{{"me.profile.u-demo", QJsonObject{{"permissions", phonebookAdmin()}}}});
  ASSERT_NO_FATAL_FAILURE(startSignedIn());
  window->resize(420, 900);
  ASSERT_NO_FATAL_FAILURE(
      openSetting(QStringLiteral("open-phonebook-tools"), QStringLiteral("/settings/company-phonebook")));
  QTemporaryDir dir;
  const QString target = dir.path() + "/people.json";
  ASSERT_NO_FATAL_FAILURE(
      saveThroughDialog(QStringLiteral("phonebook-people-export"), QStringLiteral("phonebook-people-dialog"), target));
  QFile file(target);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QJsonObject saved = QJsonDocument::fromJson(file.readAll()).object();
  EXPECT_EQ(saved["rooms"]["room-ops"]["t"].toString(), QStringLiteral("Ops"));
  EXPECT_FALSE(saved["rooms"].toObject().contains("room-dm-ann"));
  EXPECT_FALSE(saved["people"].toObject().isEmpty());
  ASSERT_NO_FATAL_FAILURE(reveal(QStringLiteral("phonebook-colleagues-saved")));
  screenshots(QStringLiteral("people-saved"));
}

}  // namespace
