// The recipients file in the host's shared folder: off by default (nothing is ever touched),
// and while a host turns it on, written 2 s after the people index settles, for a full sign-in
// only, removed at an account switch or a sign-out, and never written again from the index the
// switch left behind.
#include "app/call/lines/recipients_export.h"
#include "app/auth/auth_controller.h"
#include "app/auth/auth_providers.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/accounts/account_services.h"
#include "app/core/accounts/key_store.h"
#include "app/core/accounts/secure_store.h"
#include "app/core/support/clock_providers.h"
#include "app/platform/async/fake_clock.h"
#include "tests/support/qt_test_support.h"

#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

using namespace tarn::call;
using namespace std::chrono_literals;
using tarn::contacts::DirectoryEntry;
using tarn::contacts::DirectoryIndex;
using tarn::platform::ProviderContainer;

namespace {

// Extensions follow the order of the names given: the first gets 200, the second 201. This shows
// later whether a person keeps their own number once the list is sorted.
DirectoryIndex indexOf(const QStringList& names) {
  QList<DirectoryEntry> entries;
  for (const QString& name : names) {
    DirectoryEntry e;
    e.userId = QStringLiteral("u-") + name.toLower();
    e.name = name;
    e.extension = QString::number(200 + entries.size());
    entries << e;
  }
  return DirectoryIndex::fromEntries(entries);
}

// The container is handed plain pointers to services, auth and clock. It and the exporter are
// declared last and so destroyed first, while what they point to still exists.
class RecipientsExport : public ::testing::Test {
 protected:
  // The active account and a full sign-in are in place before the exporter is read from its
  // provider, so it starts in that state. The export folder is the subfolder x, which the
  // temporary directory does not contain at first; the exporter has to create it.
  void start(bool enabled) {
    services.setActiveAccountId(QStringLiteral("a1"));
    container = std::make_unique<ProviderContainer>(std::vector<tarn::platform::Override>{
        tarn::core::accountServicesProvider.overrideWithValue(&services),
        tarn::auth::authControllerProvider.overrideWithValue(&auth),
        tarn::core::timersProvider.overrideWithValue(static_cast<tarn::platform::TimerService*>(&clock)),
        tarn::contacts::recipientsExportEnabledProvider.overrideWithValue(enabled),
        tarn::contacts::sharedExportFolderProvider.overrideWithValue(std::optional<QString>(folder.path() + "/x"))});
    signIn(false);
    exporter = container->read(recipientsExporterProvider);
  }
  // Replaces the sign-in state in the container. With deviceOnly the user counts as signed in, but
  // not fully.
  void signIn(bool deviceOnly) {
    tarn::auth::AuthSignedIn in{QStringLiteral("demo@example.com")};
    in.deviceOnly = deviceOnly;
    container->readNotifier(tarn::auth::authStateProvider).setState(in);
  }
  // Replaces the whole index, as a directory reload would, and so starts the exporter's wait when
  // there are names in it.
  void people(const QStringList& names) {
    container->readNotifier(tarn::contacts::directoryIndexProvider).replace(indexOf(names));
  }
  QString file() const { return folder.path() + QStringLiteral("/x/recipients.json"); }
  // Gives the names in the order of the file. A missing file also gives an empty list, so the
  // tests ask QFile::exists when they mean that there is no file.
  QStringList written() const {
    QFile f(file());
    if (!f.open(QIODevice::ReadOnly)) return {};
    QStringList names;
    for (const QJsonValue& p : QJsonDocument::fromJson(f.readAll()).object().value("people").toArray())
      names << p.toObject().value("n").toString();
    return names;
  }

  QTemporaryDir folder;
  tarn::platform::FakeClock clock;
  std::shared_ptr<tarn::core::MemoryKeyStore> keys = std::make_shared<tarn::core::MemoryKeyStore>();
  tarn::core::SecureStore store{keys};
  tarn::core::AccountServices services{store};
  tarn::auth::AuthController auth{services};
  std::unique_ptr<ProviderContainer> container;
  std::shared_ptr<RecipientsExporter> exporter;
};

TEST(RecipientsFile, PeopleByNameWithTheirNumbersAndNoFileWithoutAFolder) {
  // Given as Zoe, Ada, Max, they have the extensions 200, 201 and 202. Sorted by name, Ada comes
  // first and still has 201.
  const QList<tarn::contacts::ExportPerson> people = recipientsOfIndex(indexOf({"Zoe", "Ada", "Max"}));
  ASSERT_EQ(people.size(), 3);
  EXPECT_EQ(people.front().name, QStringLiteral("Ada"));
  EXPECT_EQ(people.front().numbers, QStringList{QStringLiteral("201")});
  EXPECT_EQ(people.back().id, QStringLiteral("u-zoe"));
  // Neither an absent nor an empty folder gives a path; otherwise the empty one would lead to
  // "/recipients.json" at the root.
  EXPECT_EQ(recipientsFilePath(std::nullopt), std::nullopt);
  EXPECT_EQ(recipientsFilePath(QString()), std::nullopt);
  EXPECT_EQ(recipientsFilePath(QStringLiteral("/shared")), QStringLiteral("/shared/recipients.json"));
}

TEST_F(RecipientsExport, OffItTouchesNothing) {
  start(false);
  people({"Ada", "Max"});
  // Far longer than the 2 s wait, so a write that had been planned would have happened by now.
  clock.advance(10s);
  // A switch is what removes the file when the export is on, so this covers the removing side too.
  services.setActiveAccountId(QStringLiteral("a2"));
  EXPECT_FALSE(QFile::exists(file()));
  // A missing file alone would not show an attempt to remove one, so the exporter's own count is
  // checked as well.
  EXPECT_EQ(exporter->operationsRun(), 0);
}

TEST_F(RecipientsExport, WrittenOnceTheIndexSettlesForAFullSignInOnly) {
  start(true);
  people({"Ada"});
  // The first index arrives at 0 s and the second at 1.5 s. At 3 s only 1.5 s have passed since
  // the second, so there is no file yet; at 3.5 s the full 2 s are over and the file holds the
  // second index.
  clock.advance(1500ms);
  people({"Ada", "Max"});  // the wait starts again
  clock.advance(1500ms);
  EXPECT_FALSE(QFile::exists(file()));
  clock.advance(500ms);
  EXPECT_EQ(written(), (QStringList{"Ada", "Max"}));
  // No temporary file is left beside the finished one.
  EXPECT_FALSE(QFile::exists(file() + ".tmp"));
  // An index without names starts nothing.
  people({});
  // The wait would be over by now, and the file still holds the earlier names: an empty index does
  // not empty the file.
  clock.advance(3s);
  EXPECT_EQ(written(), (QStringList{"Ada", "Max"}));
  // Signed in with a device only: not written.
  signIn(true);
  // A third name makes the difference visible: if this index were written, Zoe would appear in the
  // file.
  people({"Ada", "Max", "Zoe"});
  clock.advance(3s);
  EXPECT_EQ(written(), (QStringList{"Ada", "Max"}));
}

TEST_F(RecipientsExport, RemovedAtASwitchOrASignOutAndTheOldIndexNeverWrittenAgain) {
  start(true);
  people({"Ada", "Max"});
  clock.advance(2s);
  // The file must exist here, or the checks below that it is gone would prove nothing.
  ASSERT_TRUE(QFile::exists(file()));
  // Another account: the file goes at once, and a write waiting for the old index does not come.
  people({"Ada", "Max", "Zoe"});
  // The index with Zoe has just started its 2 s wait, so the switch comes while a write is
  // pending. The clock does not move before the next check, so the removal itself does not wait.
  services.setActiveAccountId(QStringLiteral("a2"));
  EXPECT_FALSE(QFile::exists(file()));
  // Goes past the moment at which the pending write would have been due.
  clock.advance(3s);
  EXPECT_FALSE(QFile::exists(file()));
  // The new account's people.
  people({"Kim"});
  // An index that arrives after the switch starts a wait of its own, so the export goes on for the
  // new account.
  clock.advance(2s);
  EXPECT_EQ(written(), QStringList{"Kim"});
  // Signed out: removed.
  container->readNotifier(tarn::auth::authStateProvider).setState(tarn::auth::AuthSignedOut{});
  // Checked without moving the clock: like the switch, the sign-out removes the file at once.
  EXPECT_FALSE(QFile::exists(file()));
}

}  // namespace
