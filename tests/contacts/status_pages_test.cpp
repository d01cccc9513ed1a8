// The user's status pages and the contact books against the stand-in server, through the
// signed-in account's client chain: the quick chips and a custom status with its clear-after,
// the editor's create, update and delete with their versions, presence privacy, and contacts
// created and changed in their own book.
#include "app/contacts/contact_screens.h"
#include "app/contacts/me_header.h"
#include "app/contacts/phonebook_tools.h"
#include "app/contacts/status_screens.h"
#include "app/contacts/vip_callers.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/accounts/me_profile.h"
#include "app/core/accounts/session_store.h"
#include "app/core/directory/colleague_directory.h"
#include "app/core/directory/colleague_presence.h"
#include "app/core/directory/directory_index.h"
#include "app/core/directory/person_avatar.h"
#include "app/core/directory/photo_cache.h"
#include "app/core/offline/media_cache.h"
#include "app/core/offline/net_providers.h"
#include "app/core/support/clock_providers.h"
#include "app/platform/async/fake_clock.h"
#include "app/platform/screens/app_lifecycle.h"
#include "tests/support/devserver_process.h"
#include "tests/support/qt_test_support.h"
#include "tests/support/signed_in_account.h"

#include <QtCore/QDir>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QMap>
#include <QtCore/QTemporaryDir>
#include <QtCore/QUrl>
#include <QtCore/QUrlQuery>
#include <QtGui/QColor>
#include <QtGui/QImage>
#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>

using namespace tarn::contacts;
using namespace tarn::core;
using tarn::platform::ProviderContainer;
using tarn::test::runTask;
using tarn::test::waitUntil;

namespace {

class StatusPages : public tarn::test::SignedInServerTest {
 protected:
  QList<QJsonObject> requests(const QString& method, const QString& path) {
    QList<QJsonObject> out;
    for (const QJsonValue& v : server.requests())
      if (v["method"].toString() == method && v["path"].toString() == path) out.append(v.toObject());
    return out;
  }
  static QJsonObject bodyOf(const QJsonObject& request) {
    return QJsonDocument::fromJson(request["body_text"].toString().toUtf8()).object();
  }
  QJsonObject serverStatus() { return runTask(rawGet(QStringLiteral("/api/v1/me/status"))); }
  QCoro::Task<QJsonObject> rawGet(QString path) {
    std::shared_ptr<ApiClient> api = container.read(apiClientProvider);
    RestGroup group(api->httpClient(), api->baseUrl());
    QCoro::Task<tarn::platform::Response> sending =
        group.send(group.compose(QStringLiteral("GET"), ApiPath(path.mid(8))));
    const tarn::platform::Response reply = co_await std::move(sending);
    co_return reply.data.toObject();
  }
  void startPanel() {
    panel.setContainer(&container);
    panel.start();
    ASSERT_TRUE(waitUntil([&] { return panel.loaded(); }));
  }

  MyStatusPanelState panel;
};

TEST_F(StatusPages, QuickChipsAndACustomStatusWithItsClearAfter) {
  startPanel();
  ASSERT_EQ(panel.chips().size(), 3);
  EXPECT_TRUE(panel.chips().at(0).selected);
  EXPECT_EQ(panel.tileTitleKey(), "app.me.set_custom_status");

  panel.applyQuick(QStringLiteral("dnd"));
  ASSERT_TRUE(waitUntil([&] { return !panel.quickSaving() && panel.inForceId() == "st-dnd"; }));
  EXPECT_TRUE(panel.chips().at(2).selected);
  ASSERT_EQ(requests("PATCH", "/api/v1/me/status").size(), 1);
  EXPECT_EQ(bodyOf(requests("PATCH", "/api/v1/me/status")[0]), (QJsonObject{{"status_id", "st-dnd"}}));
  ASSERT_TRUE(waitUntil([&] { return requests("PUT", "/api/v1/me/presence").size() == 1; }));
  EXPECT_EQ(bodyOf(requests("PUT", "/api/v1/me/presence")[0]), (QJsonObject{{"status", "do_not_disturb"}}));

  // A custom status asks for its clear-after first, offering its own default.
  QString askedFor, offered;
  QObject::connect(&panel, &MyStatusPanelState::clearAfterWanted, [&](const QString& id, const QString& choice) {
    askedFor = id;
    offered = choice;
  });
  panel.pick(QStringLiteral("st-focus"));
  EXPECT_EQ(askedFor, "st-focus");
  EXPECT_EQ(offered, "h1");
  const QDateTime now = QDateTime::currentDateTime();
  panel.now = [now] { return now; };
  panel.applyWithClear(QStringLiteral("st-focus"), QStringLiteral("h1"));
  ASSERT_TRUE(waitUntil([&] { return !panel.tileSaving() && panel.inForceId() == "st-focus"; }));
  const QJsonObject temporary = bodyOf(requests("PATCH", "/api/v1/me/status").last())["temporary"].toObject();
  EXPECT_EQ(temporary["status_id"].toString(), "st-focus");
  EXPECT_EQ(temporary["duration_secs"].toInt(), 3600);
  EXPECT_EQ(panel.tileTitle(), "Focus time");
  EXPECT_FALSE(panel.inForceUntil().isEmpty());
  const QJsonObject mirror = bodyOf(requests("PUT", "/api/v1/me/presence").last());
  EXPECT_EQ(mirror["status"].toString(), "custom");
  EXPECT_EQ(mirror["status_id"].toString(), "st-focus");
  EXPECT_TRUE(mirror["until"].toString().endsWith('Z'));

  // Picking the built-in status in force again sends nothing; a refused change says so and
  // keeps what the server holds.
  panel.applyWithClear(QStringLiteral("st-focus"), QStringLiteral("never"));
  ASSERT_TRUE(waitUntil([&] { return !panel.tileSaving() && !serverStatus().contains("temporary"); }));
  const int patches = requests("PATCH", "/api/v1/me/status").size();
  server.setState({{"status.fail_patches", 1}});
  panel.pick(QStringLiteral("st-away"));
  ASSERT_TRUE(waitUntil([&] { return panel.tileFailed(); }));
  EXPECT_EQ(panel.inForceId(), "st-focus");
  EXPECT_FALSE(panel.quickFailed());
  EXPECT_EQ(requests("PATCH", "/api/v1/me/status").size(), patches + 1);
}

TEST_F(StatusPages, TheEditorCreatesChangesAndDeletesWithTheVersion) {
  startPanel();
  StatusEditorState editor;
  editor.setContainer(&container);
  bool closed = false;
  QObject::connect(&editor, &StatusEditorState::closed, [&](bool done) { closed = done; });

  editor.open(QString());
  editor.save();
  EXPECT_EQ(editor.errorKey(), "app.mystatus.err_text");
  editor.setText(QStringLiteral("  Travelling  "));
  editor.setEmoji(QStringLiteral("\u2708\uFE0F"));
  editor.setColour(QStringLiteral("away"));
  editor.setDefaultClear(QStringLiteral("today"));
  editor.save();
  ASSERT_TRUE(waitUntil([&] { return closed; }));
  EXPECT_EQ(bodyOf(requests("POST", "/api/v1/me/statuses")[0]), (QJsonObject{{"name", "Travelling"},
                                                                             {"emoji", "\u2708\uFE0F"},
                                                                             {"presence", "away"},
                                                                             {"clear_after", "today"},
                                                                             {"rules", QJsonArray()}}));
  ASSERT_TRUE(waitUntil([&] { return panel.statuses().size() == 6; }));

  // An existing status: its rules go back as read, with the version in If-Match.
  closed = false;
  editor.open(QStringLiteral("st-focus"));
  EXPECT_EQ(editor.text(), "Focus time");
  EXPECT_EQ(editor.defaultClear(), "h1");
  editor.setDefaultClear(QStringLiteral("never"));
  editor.save();
  ASSERT_TRUE(waitUntil([&] { return closed; }));
  const QJsonObject put = requests("PUT", "/api/v1/me/statuses/st-focus")[0];
  EXPECT_EQ(put["headers"].toObject()["if-match"].toString(), "\"v1\"");
  EXPECT_TRUE(bodyOf(put)["clear_after"].isNull());
  EXPECT_EQ(bodyOf(put)["rules"].toArray().size(), 1);

  // The status in force is not deleted; another one is, with its version.
  panel.applyQuick(QStringLiteral("available"));
  ASSERT_TRUE(waitUntil([&] { return !panel.quickSaving(); }));
  editor.open(QStringLiteral("st-available"));
  editor.remove();
  EXPECT_EQ(editor.errorKey(), "app.mystatus.err_delete_current");
  EXPECT_TRUE(requests("DELETE", "/api/v1/me/statuses/st-available").isEmpty());
  ASSERT_TRUE(waitUntil([&] {
    for (const StatusRow& r : panel.statuses().items())
      if (r.id == "st-focus")
        return !r.title.isEmpty() && container.read(myStatusProvider).value->statuses[4].version == 2;
    return false;
  }));
  closed = false;
  editor.open(QStringLiteral("st-focus"));
  editor.remove();
  ASSERT_TRUE(waitUntil([&] { return closed; }));
  EXPECT_EQ(requests("DELETE", "/api/v1/me/statuses/st-focus")[0]["headers"].toObject()["if-match"].toString(),
            "\"v2\"");

  // A stale version is refused and reported; the form keeps what was typed.
  editor.openOn(container.read(myStatusProvider).value->statuses.last(), false);
  StatusDefinition stale = container.read(myStatusProvider).value->statuses.last();
  stale.version = 99;
  editor.openOn(stale, false);
  editor.setText(QStringLiteral("Renamed"));
  editor.save();
  ASSERT_TRUE(waitUntil([&] { return !editor.saving() && !editor.errorKey().isEmpty(); }));
  EXPECT_EQ(editor.errorKey(), "app.mystatus.err_save");
  EXPECT_EQ(editor.text(), "Renamed");
}

TEST_F(StatusPages, PresencePrivacySavesOnlyValidChanges) {
  PresencePrivacyState privacy;
  privacy.setContainer(&container);
  privacy.start();
  ASSERT_TRUE(waitUntil([&] { return !privacy.loading(); }));
  EXPECT_EQ(privacy.statusScope(), "company");

  // The status narrowed below the activity is only shown as invalid; nothing is sent.
  privacy.choose(QStringLiteral("status"), QStringLiteral("department"));
  EXPECT_FALSE(privacy.valid());
  // A save of it would come before the valid change's, then counted as the only one.
  EXPECT_TRUE(requests("PUT", "/api/v1/me/presence-privacy").isEmpty());
  privacy.choose(QStringLiteral("activity"), QStringLiteral("hidden"));
  ASSERT_TRUE(waitUntil([&] { return !privacy.saving() && privacy.messageKey() == "app.panels.saved"; }));
  ASSERT_EQ(requests("PUT", "/api/v1/me/presence-privacy").size(), 1);
  const QJsonObject last = requests("PUT", "/api/v1/me/presence-privacy").last();
  EXPECT_EQ(last["headers"].toObject()["if-match"].toString(), "*");
  EXPECT_EQ(bodyOf(last), (QJsonObject{{"activity_scope", "hidden"}, {"status_scope", "department"}}));
  privacy.choose(QStringLiteral("activity"), QStringLiteral("hidden"));  // already saved
  EXPECT_EQ(requests("PUT", "/api/v1/me/presence-privacy").size(), 1);
  EXPECT_EQ(privacy.messageKey(), "");

  // A refused save puts the saved choice back.
  server.addFault({{"method", "PUT"}, {"path", "/api/v1/me/presence-privacy"}, {"mode", "fail"}, {"status", 403}});
  privacy.choose(QStringLiteral("status"), QStringLiteral("hidden"));
  ASSERT_TRUE(waitUntil([&] { return privacy.messageKey() == "app.panels.forbidden"; }));
  EXPECT_EQ(privacy.statusScope(), "department");
}

// A book list read again in place when it comes back after a minute or more: shown again, or
// on the app's return to the foreground while shown; sooner, or while away, it is not.
TEST_F(StatusPages, ABookBackAfterAMinuteIsReadAgainInPlace) {
  tarn::platform::FakeClock clock;
  ProviderContainer timed{{accountServicesProvider.overrideWithValue(&services),
                           clockProvider.overrideWithValue(&clock), timersProvider.overrideWithValue(&clock)}};
  ContactBookListState book;
  book.setContainer(&timed);
  book.start();
  ASSERT_TRUE(waitUntil([&] { return !book.loading() && book.count() == 3; }));
  const auto reads = [&] { return requests("GET", "/api/v1/phonebook").size(); };
  auto& lifecycle = tarn::platform::AppLifecycleHub::instance();
  const auto comeBack = [&] {
    lifecycle.post(tarn::platform::AppLifecycle::hidden);
    lifecycle.post(tarn::platform::AppLifecycle::resumed);
  };

  qsizetype before = reads();
  book.setShown(false);
  clock.advance(tarn::platform::Millis(59999));
  book.setShown(true);
  comeBack();
  // A read would be under way once the return is handled; the next step counts it.
  tarn::test::drainEvents();
  EXPECT_EQ(reads(), before);
  EXPECT_FALSE(book.refreshIfStale());

  // A minute after the load: shown again, it is read while its rows stay.
  bool refreshed = false;
  QObject::connect(&book, &ContactBookListState::refreshed, [&](bool ok) { refreshed = ok; });
  book.setShown(false);
  clock.advance(tarn::platform::Millis(1));
  book.setShown(true);
  EXPECT_EQ(book.count(), 3);
  EXPECT_FALSE(book.loading());
  ASSERT_TRUE(waitUntil([&] { return refreshed; }));
  EXPECT_EQ(reads(), before + 1);

  // The app's return a minute later reads it again; while the list is away it does not.
  refreshed = false;
  clock.advance(tarn::platform::Millis(60000));
  comeBack();
  ASSERT_TRUE(waitUntil([&] { return refreshed; }));
  EXPECT_EQ(reads(), before + 2);

  // The server back online: a list read under a minute ago stays, a stale one is read again.
  auto& backOnline = timed.readNotifier(backOnlineProvider);
  backOnline.setState(1);
  tarn::test::drainEvents();
  EXPECT_EQ(reads(), before + 2);
  refreshed = false;
  clock.advance(tarn::platform::Millis(60000));
  backOnline.setState(2);
  ASSERT_TRUE(waitUntil([&] { return refreshed; }));
  EXPECT_EQ(reads(), before + 3);

  book.setShown(false);
  clock.advance(tarn::platform::Millis(60000));
  comeBack();
  backOnline.setState(3);
  tarn::test::drainEvents();
  EXPECT_EQ(reads(), before + 3);
  // Shown again, the stale list is read once: a read while it was away would have come first.
  refreshed = false;
  book.setShown(true);
  ASSERT_TRUE(waitUntil([&] { return refreshed; }));
  EXPECT_EQ(reads(), before + 4);
}

TEST_F(StatusPages, ContactsAreWrittenInTheirOwnBook) {
  ContactBookListState company;
  company.setContainer(&container);
  company.start();
  ASSERT_TRUE(waitUntil([&] { return !company.loading() && company.count() == 3; }));
  EXPECT_EQ(company.rows().at(0).displayName, "Dana Delivery");

  ContactEditorState editor;
  editor.setContainer(&container);
  bool done = false;
  QObject::connect(&editor, &ContactEditorState::done, [&] { done = true; });
  editor.open(QStringLiteral("company"), QStringLiteral("pb-2"));
  ASSERT_TRUE(waitUntil([&] { return !editor.loading(); }));
  EXPECT_EQ(editor.book(), "company");
  editor.setField(QStringLiteral("company"), QStringLiteral("  Parcel Partners AG  "));
  editor.save();
  ASSERT_TRUE(waitUntil([&] { return done; }));
  const QJsonObject patch = requests("PATCH", "/api/v1/phonebook/pb-2")[0];
  EXPECT_EQ(patch["headers"].toObject()["if-match"].toString(), "\"v1\"");
  EXPECT_EQ(bodyOf(patch)["company"].toString(), "Parcel Partners AG");
  EXPECT_TRUE(requests("PATCH", "/api/v1/me/contacts/pb-2").isEmpty());
  ASSERT_TRUE(waitUntil([&] { return company.rows().at(0).subtitle.startsWith("Parcel Partners AG"); }));

  // A new personal contact; a number already in the book is refused and the form kept.
  done = false;
  editor.open(QStringLiteral("personal"), QString());
  editor.save();
  EXPECT_EQ(editor.nameError(), "app.contacts.err.need_name");
  EXPECT_EQ(editor.phoneError(), "app.contacts.err.phone");
  editor.setField(QStringLiteral("firstName"), QStringLiteral("Ola"));
  editor.setField(QStringLiteral("phone"), QStringLiteral("+41 79 000 40 40"));
  editor.save();
  ASSERT_TRUE(waitUntil([&] { return !editor.saving() && !editor.problemKey().isEmpty(); }));
  EXPECT_EQ(editor.problemKey(), "app.contacts.err.taken");
  editor.setField(QStringLiteral("phone"), QStringLiteral("+41 79 000 50 50"));
  editor.save();
  ASSERT_TRUE(waitUntil([&] { return done; }));
  EXPECT_EQ(requests("POST", "/api/v1/me/contacts").size(), 2);

  // The lookup by number sends the digits only.
  const auto found = runTask(
      findByNumber(container.read(apiClientProvider), ContactBook::personal, QStringLiteral("+41 (79) 000-50-50")));
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->firstName, "Ola");
  const QJsonObject lookup = requests("GET", "/api/v1/me/contacts").last();
  EXPECT_EQ(QUrlQuery(lookup["query"].toString()).queryItemValue("filter", QUrl::FullyDecoded),
            "number:eq:41790005050");

  const QString csv = runTask(exportCompanyCsv(container.read(apiClientProvider)));
  EXPECT_TRUE(csv.startsWith("first_name,last_name,company,phone"));
}

TEST_F(StatusPages, AContactPagesNumbersChangeRowByRow) {
  ContactPageState page;
  page.setContainer(&container);
  page.open(QStringLiteral("company"), QStringLiteral("pb-2"));
  ASSERT_TRUE(waitUntil([&] { return page.found(); }));
  EXPECT_EQ(page.numbers().items(), (QList<ContactNumber>{{"+41 44 000 20 20", "app.contacts.field.phone"}}));
  QSignalSpy inserted(&page.numbers(), &QAbstractItemModel::rowsInserted);
  QSignalSpy removed(&page.numbers(), &QAbstractItemModel::rowsRemoved);
  QSignalSpy reset(&page.numbers(), &QAbstractItemModel::modelReset);
  QSignalSpy changed(&page.numbers(), &QAbstractItemModel::dataChanged);

  ContactEditorState editor;
  editor.setContainer(&container);
  const auto save = [&](const QString& field, const QString& value) {
    bool done = false;
    QObject::connect(
        &editor, &ContactEditorState::done, &page, [&] { done = true; }, Qt::SingleShotConnection);
    editor.open(QStringLiteral("company"), QStringLiteral("pb-2"));
    ASSERT_TRUE(waitUntil([&] { return !editor.loading(); }));
    editor.setField(field, value);
    editor.save();
    ASSERT_TRUE(waitUntil([&] { return done; }));
  };
  // A mobile added is one row inserted after the phone, which stays as it is.
  save(QStringLiteral("mobile"), QStringLiteral("+41 79 000 60 60"));
  ASSERT_TRUE(waitUntil([&] { return page.numbers().size() == 2; }));
  EXPECT_EQ(page.numbers().at(1), (ContactNumber{"+41 79 000 60 60", "app.contacts.field.mobile"}));
  ASSERT_EQ(inserted.size(), 1);
  EXPECT_EQ(inserted[0][1].toInt(), 1);
  EXPECT_EQ(changed.size(), 0);
  // A phone changed is that one row changed.
  save(QStringLiteral("phone"), QStringLiteral("+41 44 000 70 70"));
  ASSERT_TRUE(waitUntil([&] { return page.numbers().at(0).number == "+41 44 000 70 70"; }));
  ASSERT_EQ(changed.size(), 1);
  EXPECT_EQ(changed[0][0].value<QModelIndex>().row(), 0);
  EXPECT_EQ(inserted.size(), 1);
  EXPECT_EQ(removed.size(), 0);
  EXPECT_EQ(reset.size(), 0);
}

TEST_F(StatusPages, TheBookListHandsOnItsContactsAndFollowsTheHitsList) {
  ContactBookListState company;
  company.setContainer(&container);
  company.start();
  ASSERT_TRUE(waitUntil([&] { return !company.loading() && company.count() == 3; }));
  const ContactPick first = company.rowAt(0);
  EXPECT_EQ(first.book, "company");
  EXPECT_EQ(first.contactId, company.rows().at(0).id);
  EXPECT_EQ(first.displayName, "Dana Delivery");
  EXPECT_EQ(company.rowAt(3), ContactPick{});
  EXPECT_EQ(company.rowAt(-1), ContactPick{});

  // The integrations' hits join the rows as their list changes; a hit is no contact to open.
  tarn::platform::KeyedListModel<ExternalRow> hits([](const ExternalRow& r) { return r.key; }, {});
  company.setHits(&hits);
  hits.setItems({{"CRM-c1", "c1", "Berta Blum", "CRM", "+4144", "CRM"}});
  ASSERT_EQ(company.count(), 4);
  const int hitRow = company.rows().indexOf(QStringLiteral("external:CRM-c1"));
  ASSERT_GE(hitRow, 0);
  EXPECT_EQ(company.rowAt(hitRow), ContactPick{});
  hits.setItems({{"CRM-c1", "c1", "Berta Blum-Bauer", "CRM", "+4144", "CRM"}});
  EXPECT_EQ(company.rows().at(company.rows().indexOf(QStringLiteral("external:CRM-c1"))).displayName,
            "Berta Blum-Bauer");
  hits.setItems({});
  EXPECT_EQ(company.count(), 3);
  company.setHits(nullptr);
  EXPECT_EQ(company.hitsObject(), nullptr);
}

TEST_F(StatusPages, PhotosAreKeptInFilesNamedByAHashOfTheUserId) {
  QTemporaryDir dir;
  const auto photosIn = [&](ProviderContainer& c) -> ProfilePhotoCache& {
    return c.readNotifier(profilePhotoCacheProvider);
  };
  ProviderContainer first{
      {accountServicesProvider.overrideWithValue(&services), photoFolderProvider.overrideWithValue(dir.path())}};
  photosIn(first).ensure(QStringLiteral("u-ines"));
  ASSERT_TRUE(waitUntil([&] { return !first.read(profilePhotoCacheProvider).value("u-ines").url.isEmpty(); }));
  const QString file = QUrl(first.read(profilePhotoCacheProvider).value("u-ines").url).toLocalFile();
  EXPECT_EQ(QFileInfo(file).fileName(), photoFileKey("u-ines") + ".img");
  EXPECT_EQ(photoFileKey("u-ines").size(), 64);
  EXPECT_NE(photoFileKey("a.b"), photoFileKey("a_b"));
  EXPECT_TRUE(QFile::exists(dir.path() + "/" + photoFileKey("u-ines") + ".etag"));

  // The next start shows the stored photo and asks with its entity tag; 304 keeps it.
  server.clearRequests();
  ProviderContainer second{
      {accountServicesProvider.overrideWithValue(&services), photoFolderProvider.overrideWithValue(dir.path())}};
  photosIn(second).ensure(QStringLiteral("u-ines"));
  ASSERT_TRUE(waitUntil([&] { return requests("GET", "/api/v1/users/u-ines/avatar").size() == 1; }));
  EXPECT_EQ(requests("GET", "/api/v1/users/u-ines/avatar")[0]["headers"].toObject()["if-none-match"].toString(),
            "\"p1\"");
  ASSERT_TRUE(waitUntil([&] { return !second.read(profilePhotoCacheProvider).value("u-ines").url.isEmpty(); }));
  EXPECT_EQ(QUrl(second.read(profilePhotoCacheProvider).value("u-ines").url).toLocalFile(), file);
  const QString shownFirst = second.read(profilePhotoCacheProvider).value("u-ines").url;

  // A directory change asks again for everyone shown; a new picture keeps its file but changes
  // the address, so an avatar on screen loads it again. An unchanged one keeps its address.
  server.clearRequests();
  second.readNotifier(directoryRefreshCounter).bump();
  ASSERT_TRUE(waitUntil([&] { return requests("GET", "/api/v1/users/u-ines/avatar").size() == 1; }));
  // Another person's photo asked for after it: its answer comes after the first one's.
  runTask(photosIn(second).forceRefresh(QStringLiteral("u-alex")));
  EXPECT_EQ(second.read(profilePhotoCacheProvider).value("u-ines").url, shownFirst);
  server.setState({{"avatars.version", 2}});
  second.readNotifier(directoryRefreshCounter).bump();
  ASSERT_TRUE(waitUntil([&] { return second.read(profilePhotoCacheProvider).value("u-ines").url != shownFirst; }));
  EXPECT_EQ(QUrl(second.read(profilePhotoCacheProvider).value("u-ines").url).toLocalFile(), file);
  EXPECT_EQ(second.read(profilePhotoCacheProvider).value("u-ines").etag, "\"p2\"");

  // The photo removed on the server: initials again, and the files go.
  server.setState({{"avatars.missing", QJsonArray{"u-ines"}}});
  runTask(photosIn(second).forceRefresh(QStringLiteral("u-ines")));
  EXPECT_TRUE(second.read(profilePhotoCacheProvider).value("u-ines").url.isEmpty());
  EXPECT_FALSE(QFile::exists(file));
}

TEST_F(StatusPages, OnePhotoLoadPerPersonAndAFailedOneIsTriedAgainAfterTwentySeconds) {
  QTemporaryDir dir;
  ProviderContainer c{
      {accountServicesProvider.overrideWithValue(&services), photoFolderProvider.overrideWithValue(dir.path())}};
  ProfilePhotoCache& photos = c.readNotifier(profilePhotoCacheProvider);
  QDateTime now = QDateTime::fromString("2026-03-02T10:00:00Z", Qt::ISODate);
  photos.now = [&] { return now; };
  const auto asked = [&] { return requests("GET", "/api/v1/users/u-ines/avatar").size(); };
  server.clearRequests();
  server.addFault(
      QJsonObject{{"path", "/api/v1/users/u-ines/avatar"}, {"mode", "fail"}, {"status", 503}, {"count", 1}});
  // Twenty avatars of one person at once: one request.
  for (int i = 0; i < 20; ++i) photos.ensure(QStringLiteral("u-ines"));
  ASSERT_TRUE(waitUntil([&] { return c.read(profilePhotoCacheProvider).contains("u-ines"); }));
  // Another person's photo asked for after them: any further ask of theirs and the failure's
  // answer come first.
  runTask(photos.forceRefresh(QStringLiteral("u-alex")));
  EXPECT_EQ(asked(), 1);
  EXPECT_TRUE(c.read(profilePhotoCacheProvider).value("u-ines").url.isEmpty());  // initials
  // The failure is not tried again before 20 s, however often the person is shown.
  struct Step {
    int afterMs;
    int requests;
  };
  for (const Step& step : {Step{10'000, 1}, Step{19'999, 1}, Step{20'000, 2}, Step{25'000, 2}}) {
    now = QDateTime::fromString("2026-03-02T10:00:00Z", Qt::ISODate).addMSecs(step.afterMs);
    for (int i = 0; i < 5; ++i) photos.ensure(QStringLiteral("u-ines"));
    ASSERT_TRUE(waitUntil([&] { return asked() == step.requests; })) << step.afterMs;
  }
  // The retry found the photo; a loaded photo is never fetched again through ensure.
  ASSERT_TRUE(waitUntil([&] { return !c.read(profilePhotoCacheProvider).value("u-ines").url.isEmpty(); }));
  now = now.addSecs(3600);
  photos.ensure(QStringLiteral("u-ines"));
  runTask(photos.forceRefresh(QStringLiteral("u-alex")));
  EXPECT_EQ(asked(), 2);
}

// An avatar known only by a number or SIP address: the directory names whose photo it is, and
// the cache loads it once for every avatar of that person; a number nobody owns shows initials
// and asks for nothing; a picture the screen has of its own wins.
TEST_F(StatusPages, AnAvatarByNumberShowsTheColleaguesPhotoThroughTheDirectory) {
  QTemporaryDir dir;
  ProviderContainer c{
      {accountServicesProvider.overrideWithValue(&services), photoFolderProvider.overrideWithValue(dir.path())}};
  const auto asked = [&] { return requests("GET", "/api/v1/users/u-ines/avatar").size(); };
  server.clearRequests();
  std::vector<std::unique_ptr<PersonAvatarState>> avatars;
  const auto avatar = [&](const QString& address, const QString& picture = {}) -> PersonAvatarState& {
    auto a = std::make_unique<PersonAvatarState>();
    a->setContainer(&c);
    a->setAddress(address);
    a->setPicture(picture);
    a->start();
    avatars.push_back(std::move(a));
    return *avatars.back();
  };
  // Before the directory is in, nobody is known: initials, nothing asked.
  PersonAvatarState& early = avatar(QStringLiteral("sip:204@pbx.demo.test;transport=ws"));
  EXPECT_TRUE(early.photoKey().isEmpty());
  EXPECT_TRUE(early.image().isEmpty());
  // The directory comes in: Inès has extension 204.
  runTask(loadColleaguesOrEmpty(c));
  ASSERT_EQ(c.read(directoryIndexProvider).byNumber.value("204"), QStringLiteral("u-ines"));
  EXPECT_EQ(early.photoKey(), QStringLiteral("u-ines"));
  // Twenty avatars of the same colleague in one go, by address and by user id: one load.
  for (int i = 0; i < 10; ++i) avatar(QStringLiteral(" 204 "));
  for (int i = 0; i < 10; ++i) {
    auto byId = std::make_unique<PersonAvatarState>();
    byId->setContainer(&c);
    byId->setUserId(QStringLiteral("u-ines"));
    byId->start();
    avatars.push_back(std::move(byId));
  }
  // Every avatar shows what the cache holds for the colleague once it is in.
  const auto allShowTheCachedPhoto = [&] {
    const QString url = c.read(profilePhotoCacheProvider).value("u-ines").url;
    return !url.isEmpty() &&
           std::all_of(avatars.begin(), avatars.end(), [&](const auto& a) { return a->image() == url; });
  };
  ASSERT_TRUE(waitUntil(allShowTheCachedPhoto));
  // A telephone number that is nobody's extension: initials and no request of its own (the
  // answer of a later request is the barrier).
  PersonAvatarState& stranger = avatar(QStringLiteral("tel:+442079460000"));
  runTask(c.readNotifier(profilePhotoCacheProvider).forceRefresh(QStringLiteral("u-alex")));
  EXPECT_TRUE(stranger.photoKey().isEmpty());
  EXPECT_TRUE(stranger.image().isEmpty());
  EXPECT_EQ(asked(), 1);
  EXPECT_EQ(requests("GET", "/api/v1/users/u-alex/avatar").size(), 1);
  EXPECT_EQ(early.image(), c.read(profilePhotoCacheProvider).value("u-ines").url);
  // The screen's own picture of the person wins over the directory's photo.
  PersonAvatarState& stored = avatar(QStringLiteral("204"), QStringLiteral("data:image/png;base64,AA=="));
  EXPECT_EQ(stored.image(), QStringLiteral("data:image/png;base64,AA=="));
}

TEST_F(StatusPages, PhonebookExportGoesWhereChosenAndFeedsComeAndGo) {
  PhonebookToolsState tools;
  tools.setContainer(&container);
  QString shownPath;
  QObject::connect(&tools, &PhonebookToolsState::feedCreated, [&](const QString& path) { shownPath = path; });
  tools.start();
  ASSERT_TRUE(waitUntil([&] { return !tools.feedsLoading(); }));
  EXPECT_EQ(tools.feedCount(), 0);

  QTemporaryDir dir;
  const QString target = dir.path() + "/chosen.csv";
  tools.exportTo(QUrl::fromLocalFile(target));
  ASSERT_TRUE(waitUntil([&] { return !tools.busy(); }));
  EXPECT_EQ(tools.exportedTo(), target);
  QFile file(target);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray csv = file.readAll();
  EXPECT_TRUE(csv.startsWith("first_name,last_name,company,phone\r\n"));
  EXPECT_TRUE(csv.contains("Dana,Delivery,Parcel Partners"));
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"chosen.csv"});  // nothing beside it
  tools.exportTo(QUrl::fromLocalFile(dir.path() + "/missing/folder/x.csv"));
  ASSERT_TRUE(waitUntil([&] { return !tools.busy(); }));
  EXPECT_EQ(tools.problemKey(), "app.phonebook_tools.failed");

  tools.addFeed(QStringLiteral("  Lobby phones "), QStringLiteral("snom"));
  ASSERT_TRUE(waitUntil([&] { return tools.feedCount() == 1; }));
  EXPECT_TRUE(shownPath.contains("key="));
  EXPECT_EQ(bodyOf(requests("POST", "/api/v1/phonebook/feeds")[0]),
            (QJsonObject{{"name", "Lobby phones"}, {"vendor", "snom"}}));
  tools.revokeFeed(tools.feeds().at(0).id);
  ASSERT_TRUE(waitUntil([&] { return tools.feedCount() == 0; }));

  server.setState({{"phonebook.forbidden", true}});
  PhonebookToolsState refused;
  refused.setContainer(&container);
  refused.start();
  ASSERT_TRUE(waitUntil([&] { return refused.unavailable(); }));
}

// The right to manage the company phonebook is a "contacts:write" grant not limited to
// departments; a contact is editable in the user's own book always, in the company book only
// with that right (not while it is still being read), in the device's book never.
TEST(PhonebookRights, TheWriteGrantBeyondDepartmentsAndWhatItMakesEditable) {
  const auto grant = [](const char* key, const char* reach) {
    tarn::core::PermissionGrant g;
    g.key = QString::fromLatin1(key);
    g.reach = QString::fromLatin1(reach);
    return g;
  };
  struct Case {
    QList<tarn::core::PermissionGrant> grants;
    bool expected;
  };
  const std::vector<Case> cases{
      {{grant("contacts:write", "company")}, true},
      {{grant("users:read", "company"), grant("contacts:write", "system")}, true},
      {{grant("contacts:write", "departments")}, false},
      {{grant("contacts:read", "company"), grant("phonebook:write", "company")}, false},
      {{}, false},
  };
  for (std::size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(grantsCompanyPhonebook(cases[i].grants), cases[i].expected) << i;

  EXPECT_TRUE(contactEditable(ContactBook::personal, std::nullopt));
  EXPECT_TRUE(contactEditable(ContactBook::personal, false));
  EXPECT_TRUE(contactEditable(ContactBook::company, true));
  EXPECT_FALSE(contactEditable(ContactBook::company, false));
  EXPECT_FALSE(contactEditable(ContactBook::company, std::nullopt));
  EXPECT_FALSE(contactEditable(ContactBook::device, true));
}

TEST(PhonebookImportRules, FileChecksAndErrorReasons) {
  const QByteArray bom("\xEF\xBB\xBF");
  EXPECT_EQ(decodeCsvBytes(bom + "first_name\r\n"), decodeCsvBytes("first_name\r\n"));
  EXPECT_EQ(decodeCsvBytes(bom + bom + bom + bom + "first_name\r\n"), decodeCsvBytes("first_name\r\n"));
  EXPECT_EQ(*decodeCsvBytes("Zoë,Ünal"), QString::fromUtf8("Zoë,Ünal"));
  EXPECT_FALSE(decodeCsvBytes("a,\xC3(,b").has_value());  // malformed UTF-8
  EXPECT_TRUE(decodeCsvBytes(QByteArray(kMaxCsvBytes, 'a')).has_value());
  EXPECT_FALSE(decodeCsvBytes(QByteArray(kMaxCsvBytes + 1, 'a')).has_value());
  EXPECT_TRUE(isCsvFileName("Staff.CSV"));
  EXPECT_FALSE(isCsvFileName("staff.csv.txt"));
  EXPECT_FALSE(isCsvFileName("staff.txt"));
  const std::pair<const char*, const char*> reasons[] = {{"required", "app.phonebook_tools.err_required"},
                                                         {"no_name", "app.phonebook_tools.err_no_name"},
                                                         {"columns", "app.phonebook_tools.err_columns"},
                                                         {"duplicate", "app.phonebook_tools.err_other"},
                                                         {"", "app.phonebook_tools.err_other"}};
  for (const auto& [code, key] : reasons) EXPECT_EQ(importErrorReasonKey(code), key) << code;
  // Numbers are truncated; a missing key, or a count past int, is refused.
  QJsonObject report{{"applied", false},
                     {"created", 2.9},
                     {"dry_run", true},
                     {"errors", QJsonArray{}},
                     {"errors_truncated", false},
                     {"failed", 0},
                     {"skip_invalid", true},
                     {"total", 2},
                     {"unchanged", 0},
                     {"updated", 0},
                     {"valid", true}};
  EXPECT_EQ(PhonebookImportReport::fromJson(report).created, 2);
  report.insert("failed", 3e10);
  EXPECT_THROW(PhonebookImportReport::fromJson(report), std::exception);
  report.insert("failed", 0);
  report.remove("unchanged");
  EXPECT_THROW(PhonebookImportReport::fromJson(report), std::exception);
}

TEST_F(StatusPages, PhonebookImportPreviewsThenAppliesTheChosenRows) {
  PhonebookToolsState tools;
  tools.setContainer(&container);
  PhonebookCsvImport& import = *tools.csvImport();
  QTemporaryDir dir;
  const auto write = [&](const QString& name, const QByteArray& bytes) {
    QFile f(dir.path() + "/" + name);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return QUrl::fromLocalFile(f.fileName());
  };
  // Refused before any request: not named .csv, or not UTF-8.
  import.importFrom(write("staff.txt", "first_name,last_name,company,phone\r\n"));
  ASSERT_TRUE(waitUntil([&] { return !tools.busy(); }));
  EXPECT_EQ(tools.problemKey(), "app.phonebook_tools.invalid");
  import.importFrom(write("bad.csv", "first_name,last_name,company,phone\r\nZo\xFF,,,1\r\n"));
  ASSERT_TRUE(waitUntil([&] { return !tools.busy(); }));
  EXPECT_EQ(tools.problemKey(), "app.phonebook_tools.invalid");
  EXPECT_TRUE(requests("POST", "/api/v1/phonebook/import").isEmpty());

  // A dry run with two good rows (one new, one changed) and six bad ones: the preview offers the
  // valid rows and lists the first five errors.
  QByteArray csv =
      "\xEF\xBB\xBF"
      "first_name,last_name,company,phone\r\nNia,New,,+41 44 000 90 90\r\n"
      "Dana,Dispatch,Parcel Partners,+41 44 000 20 20\r\n";
  for (int i = 0; i < 6; ++i) csv += ",,,+41 44 000 00 0" + QByteArray::number(i) + "\r\n";
  import.importFrom(write("Staff.CSV", csv));
  ASSERT_TRUE(waitUntil([&] { return import.previewShown(); }));
  EXPECT_EQ(import.previewTotal(), 8);
  EXPECT_EQ(import.previewCreated(), 1);
  EXPECT_EQ(import.previewUpdated(), 1);
  EXPECT_EQ(import.previewFailed(), 6);
  EXPECT_EQ(import.previewApply(), "validRows");
  ASSERT_EQ(import.previewErrors().size(), 5);
  EXPECT_EQ(import.previewErrors()[0].toMap()["row"].toInt(), 4);
  EXPECT_EQ(import.previewErrors()[0].toMap()["reasonKey"].toString(), "app.phonebook_tools.err_no_name");
  const QJsonObject dry = requests("POST", "/api/v1/phonebook/import")[0];
  EXPECT_EQ(QUrlQuery(dry["query"].toString()).queryItemValue("dry_run"), "true");
  EXPECT_EQ(QUrlQuery(dry["query"].toString()).queryItemValue("skip_invalid"), "true");

  // Cancelling sends nothing more: the next file's preview is the second request.
  import.answerPreview("cancel");
  EXPECT_FALSE(import.previewShown());

  import.importFrom(write("Staff.CSV", csv));
  ASSERT_TRUE(waitUntil([&] { return import.previewShown(); }));
  EXPECT_EQ(requests("POST", "/api/v1/phonebook/import").size(), 2);
  import.answerPreview("validRows");
  ASSERT_TRUE(waitUntil([&] { return import.imported(); }));
  EXPECT_EQ(import.importedCreated(), 1);
  EXPECT_EQ(import.importedUpdated(), 1);
  const QJsonObject real = requests("POST", "/api/v1/phonebook/import")[2];
  EXPECT_EQ(QUrlQuery(real["query"].toString()).queryItemValue("dry_run"), "false");
  EXPECT_EQ(QUrlQuery(real["query"].toString()).queryItemValue("skip_invalid"), "true");
  const QString exported = runTask(exportCompanyCsv(container.read(apiClientProvider)));
  EXPECT_TRUE(exported.contains("Nia,New,,+41 44 000 90 90"));
  EXPECT_TRUE(exported.contains("Dana,Dispatch,Parcel Partners"));

  // Only unchanged rows: only cancel is offered; a clean file imports all rows.
  import.importFrom(write("same.csv", "first_name,last_name,company,phone\r\nNia,New,,+41 44 000 90 90\r\n"));
  ASSERT_TRUE(waitUntil([&] { return import.previewShown(); }));
  EXPECT_EQ(import.previewUnchanged(), 1);
  EXPECT_EQ(import.previewApply(), "");
  import.answerPreview("all");  // not offered: taken as a cancel
  import.importFrom(write("one.csv", "first_name,last_name,company,phone\r\nOli,Other,,+41 44 000 91 91\r\n"));
  ASSERT_TRUE(waitUntil([&] { return import.previewShown(); }));
  EXPECT_EQ(requests("POST", "/api/v1/phonebook/import").size(), 5);  // nothing between the two previews
  EXPECT_EQ(import.previewApply(), "all");
  import.answerPreview("all");
  ASSERT_TRUE(waitUntil([&] { return import.imported(); }));
  EXPECT_EQ(
      QUrlQuery(requests("POST", "/api/v1/phonebook/import").last()["query"].toString()).queryItemValue("skip_invalid"),
      "false");
}

TEST(OwnAvatarRules, CropEncodeAndTheServerLine) {
  // A wide picture gives its centre square.
  QImage wide(300, 100, QImage::Format_RGB32);
  wide.fill(Qt::red);
  for (int y = 0; y < 100; ++y)
    for (int x = 100; x < 200; ++x) wide.setPixelColor(x, y, Qt::blue);
  const QImage square = centreSquare(wide, 64);
  EXPECT_EQ(square.size(), QSize(64, 64));
  EXPECT_EQ(square.pixelColor(2, 32), QColor(Qt::blue));
  EXPECT_EQ(square.pixelColor(61, 32), QColor(Qt::blue));
  EXPECT_TRUE(centreSquare(QImage()).isNull());

  // A 2048 px noise picture does not fit 1 MiB even at quality 30: it is halved until it fits.
  // A plain square fits at once, at its size.
  QImage noise(2048, 2048, QImage::Format_RGB32);
  quint32 seed = 7;
  for (int y = 0; y < noise.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(noise.scanLine(y));
    for (int x = 0; x < noise.width(); ++x) line[x] = (seed = seed * 1664525u + 1013904223u) | 0xff000000u;
  }
  const QByteArray noisy = encodeAvatarJpeg(noise);
  ASSERT_FALSE(noisy.isEmpty());
  EXPECT_LE(noisy.size(), kMaxAvatarBytes);
  EXPECT_LT(QImage::fromData(noisy).width(), 2048);
  const QByteArray plain = encodeAvatarJpeg(centreSquare(wide));
  EXPECT_EQ(QImage::fromData(plain).size(), QSize(kAvatarSide, kAvatarSide));

  const std::pair<const char*, const char*> hosts[] = {{"https://pbx.example.com:8443/velk", "pbx.example.com"},
                                                       {"pbx.example.com", "pbx.example.com"},
                                                       {"not a url", "not a url"}};
  for (const auto& [url, host] : hosts) EXPECT_EQ(serverHostOf(url), host) << url;
}

TEST_F(StatusPages, AnOwnPhotoUploadedOrRemovedReachesThePhotoCache) {
  QTemporaryDir dir;
  ProviderContainer c{
      {accountServicesProvider.overrideWithValue(&services), photoFolderProvider.overrideWithValue(dir.path())}};
  ProfilePhotoCache& photos = c.readNotifier(profilePhotoCacheProvider);
  photos.ensure(QStringLiteral("u-demo"));
  ASSERT_TRUE(waitUntil([&] { return !c.read(profilePhotoCacheProvider).value("u-demo").url.isEmpty(); }));
  const QString before = c.read(profilePhotoCacheProvider).value("u-demo").url;
  QImage picture(40, 30, QImage::Format_RGB32);
  picture.fill(Qt::green);
  const QByteArray jpeg = encodeAvatarJpeg(centreSquare(picture));
  runTask(uploadMyAvatar(c.read(apiClientProvider), QStringLiteral("u-demo"), jpeg));
  ASSERT_EQ(requests("PUT", "/api/v1/users/u-demo/avatar").size(), 1);
  EXPECT_EQ(requests("PUT", "/api/v1/users/u-demo/avatar")[0]["headers"].toObject()["content-type"].toString(),
            "image/jpeg");
  runTask(photos.forceRefresh(QStringLiteral("u-demo")));
  const CachedPhoto after = c.read(profilePhotoCacheProvider).value("u-demo");
  EXPECT_NE(after.url, before);  // the same file, a new address
  QFile file(QUrl(after.url).toLocalFile());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), jpeg);
  file.close();

  // The storage page's clear counts the photo files and removes them and the shown photos.
  EXPECT_GE(CacheClearRegistry::instance().totalBytes(), jpeg.size());
  CacheClearRegistry::instance().clearAll();
  EXPECT_TRUE(c.read(profilePhotoCacheProvider).isEmpty());
  EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());

  runTask(removeMyAvatar(c.read(apiClientProvider), QStringLiteral("u-demo")));
  runTask(photos.forceRefresh(QStringLiteral("u-demo")));
  EXPECT_TRUE(c.read(profilePhotoCacheProvider).value("u-demo").url.isEmpty());
}

TEST_F(StatusPages, VipCallersAreWrittenWithTheirEntityTag) {
  VipCallersNotifier& vip = container.readNotifier(vipCallersProvider);
  ASSERT_TRUE(waitUntil([&] { return container.read(vipCallersProvider).loaded; }));
  EXPECT_TRUE(runTask(vip.toggle(QStringLiteral("+41 79 000 40 40"))));
  EXPECT_EQ(container.read(vipCallersProvider).callers, QStringList{"+41790004040"});
  const QString firstTag = requests("PUT", "/api/v1/me/vip-callers")[0]["headers"].toObject()["if-match"].toString();
  EXPECT_NE(firstTag, "*");  // the tag of the load, never a blind write
  EXPECT_TRUE(runTask(vip.toggle(QStringLiteral("+41790004040"))));
  EXPECT_TRUE(container.read(vipCallersProvider).callers.isEmpty());
  const QString secondTag = requests("PUT", "/api/v1/me/vip-callers")[1]["headers"].toObject()["if-match"].toString();
  EXPECT_NE(secondTag, firstTag);
  // A refusal puts the list back.
  server.addFault({{"method", "PUT"}, {"path", "/api/v1/me/vip-callers"}, {"mode", "fail"}, {"status", 412}});
  EXPECT_FALSE(runTask(vip.toggle(QStringLiteral("10012"))));
  EXPECT_TRUE(container.read(vipCallersProvider).callers.isEmpty());
}

}  // namespace

namespace {

TEST_F(StatusPages, TheColleagueListIsSavedWhereChosenAndNothingIsWrittenWhenItCannotBe) {
  PhonebookToolsState tools;
  tools.setContainer(&container);
  QTemporaryDir dir;
  const QString target = dir.path() + "/colleagues.json";
  // The list is read for the export when nothing has loaded it yet.
  tools.exportColleaguesTo(QUrl::fromLocalFile(target));
  ASSERT_TRUE(waitUntil([&] { return !tools.colleaguesSaving() && !tools.colleaguesSavedTo().isEmpty(); }));
  EXPECT_EQ(tools.colleaguesSavedTo(), target);
  EXPECT_FALSE(tools.colleaguesFailed());
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"colleagues.json"});
  QFile file(target);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QJsonObject saved = QJsonDocument::fromJson(file.readAll()).object();
  EXPECT_EQ(saved["v"].toInt(), 1);
  QMap<QString, QJsonObject> byId;
  for (const QJsonValue& p : saved["people"].toArray()) byId.insert(p["id"].toString(), p.toObject());
  ASSERT_TRUE(byId.contains("u-ines"));
  EXPECT_EQ(byId["u-ines"]["n"].toString(), QString::fromUtf8("In\u00e8s Moreau"));
  EXPECT_EQ(byId["u-ines"]["x"].toArray(), (QJsonArray{"204", "+33612345678"}));
  EXPECT_EQ(byId["u-bram"]["x"].toArray(), (QJsonArray{"212"}));
  EXPECT_FALSE(byId.contains("u-lobby"));  // no extension: not a colleague row

  // A folder that is not there: a failure, and no file anywhere.
  tools.exportColleaguesTo(QUrl::fromLocalFile(dir.path() + "/missing/folder/x.json"));
  ASSERT_TRUE(waitUntil([&] { return !tools.colleaguesSaving() && tools.colleaguesFailed(); }));
  EXPECT_TRUE(tools.colleaguesSavedTo().isEmpty());
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot),
            QStringList{"colleagues.json"});
}

TEST_F(StatusPages, ThePeopleFileHasTheColleaguesAndTheRoomsThatAreNotDirectChats) {
  PhonebookToolsState tools;
  tools.setContainer(&container);
  QTemporaryDir dir;
  const QString target = dir.path() + "/people.json";
  tools.exportPeopleTo(QUrl::fromLocalFile(target));
  ASSERT_TRUE(waitUntil([&] { return !tools.colleaguesSaving() && !tools.colleaguesSavedTo().isEmpty(); }));
  EXPECT_FALSE(tools.colleaguesFailed());
  QFile file(target);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QJsonObject saved = QJsonDocument::fromJson(file.readAll()).object();
  EXPECT_EQ(saved["v"].toInt(), 1);
  // No picture file goes with a single file.
  EXPECT_EQ(saved["people"]["u-ines"].toObject(),
            (QJsonObject{{"n", QString::fromUtf8("In\u00e8s Moreau")}, {"p", false}}));
  EXPECT_EQ(saved["rooms"]["room-ops"].toObject(), (QJsonObject{{"t", "Ops"}, {"g", true}}));
  EXPECT_FALSE(saved["rooms"].toObject().contains("room-dm-ann"));
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"people.json"});

  // The rooms cannot be read: nothing is written.
  server.addFault(QJsonObject{{"method", "GET"}, {"path", "/api/v1/chat/rooms"}, {"status", 500}, {"count", 10}});
  const QString second = dir.path() + "/again.json";
  tools.exportPeopleTo(QUrl::fromLocalFile(second));
  ASSERT_TRUE(waitUntil([&] { return !tools.colleaguesSaving() && tools.colleaguesFailed(); }));
  EXPECT_FALSE(QFile::exists(second));
}

TEST_F(StatusPages, TheTrayChoosesAStatusById) {
  // Before the status has loaded nothing is sent.
  EXPECT_FALSE(runTask(setStatusById(container, QStringLiteral("st-away"))));
  startPanel();
  EXPECT_FALSE(runTask(setStatusById(container, QStringLiteral("st-nowhere"))));
  EXPECT_TRUE(requests("PATCH", "/api/v1/me/status").isEmpty());

  EXPECT_TRUE(runTask(setStatusById(container, QStringLiteral("st-away"))));
  ASSERT_EQ(requests("PATCH", "/api/v1/me/status").size(), 1);
  EXPECT_EQ(bodyOf(requests("PATCH", "/api/v1/me/status")[0]), (QJsonObject{{"status_id", "st-away"}}));
  EXPECT_EQ(serverStatus()["current_status_id"].toString(), "st-away");
  ASSERT_TRUE(waitUntil([&] { return panel.inForceId() == "st-away"; }));
  ASSERT_EQ(requests("PUT", "/api/v1/me/presence").size(), 1);
  EXPECT_EQ(bodyOf(requests("PUT", "/api/v1/me/presence")[0]), (QJsonObject{{"status", "away"}}));
}

}  // namespace
