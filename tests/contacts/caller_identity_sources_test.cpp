// The app's caller lookup against the stand-in server: a colleague by the user part of a SIP
// address with the stored photo, a saved contact of either phonebook, a number known nowhere, and
// one of the computer's address book once the user allowed it to be read.
#include "app/contacts/caller_identity_sources.h"
#include "app/core/directory/device_contacts.h"
#include "app/core/directory/directory_index.h"
#include "app/core/directory/photo_cache.h"
#include "app/core/history/recents_providers.h"
#include "tests/types/state/signed_in_session.h"

#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

using namespace tarn;
using test::runTask;

namespace {

class AppCallerLookup : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(photos.isValid());
    session.signIn();
    contacts::DirectoryEntry grace;
    grace.userId = QStringLiteral("u-grace");
    grace.name = QStringLiteral("Grace Hopper");
    grace.extension = QStringLiteral("201");
    grace.hasAvatar = true;
    session.container->readNotifier(contacts::directoryIndexProvider)
        .replace(contacts::DirectoryIndex::fromEntries({grace}));
  }
  // Reads the provider anew on every call, so a lookup made after the contacts were invalidated
  // does not go through a function kept from before.
  std::optional<core::CallerIdentity> lookUp(const QString& number, const QString& name = {}) {
    const core::CallerIdentityLookup lookup = session.container->read(core::callerIdentityProvider);
    return runTask(lookup(core::CallParty{number, name}));
  }

  QTemporaryDir photos;
  std::shared_ptr<contacts::DeviceContactsSource> addressBook = std::make_shared<
      contacts::PlatformDeviceContactsSource>(nullptr, []() -> QCoro::Task<QList<platform::DeviceCard>> {
    co_return QList<platform::DeviceCard>{{"card-greta", "Greta Lindqvist", "", {"+46 70 123 45 67"}, {}, {}, {}}};
  });
  // Declared last because its overrides take photos.path() and addressBook, and members are
  // initialised in the order of declaration. At the end the session goes first, while the folder
  // still exists.
  test::SignedInSession session{{contacts::callerIdentityOverride(),
                                 contacts::photoFolderProvider.overrideWithValue(photos.path()),
                                 contacts::deviceContactsSourceProvider.overrideWithValue(addressBook)}};
};

}  // namespace

TEST_F(AppCallerLookup, AColleagueByTheUserPartOfTheAddressWithTheStoredPhoto) {
  const QByteArray png("\x89PNG grace");
  ASSERT_TRUE(contacts::ProfilePhotoStore(photos.path()).write(QStringLiteral("u-grace"), png, QStringLiteral("e1")));
  // The leading blank, the capitals of the scheme, the host and the transport parameter must all
  // fall away before "201" can match the extension.
  const std::optional<core::CallerIdentity> found = lookUp(QStringLiteral(" SIP:201@pbx.example;transport=tls"));
  ASSERT_TRUE(found);
  EXPECT_EQ(found->title, QStringLiteral("Grace Hopper"));
  EXPECT_EQ(found->avatar, png);
}

TEST_F(AppCallerLookup, ASavedContactOfEitherPhonebookAndANumberKnownNowhere) {
  std::optional<core::CallerIdentity> found = lookUp(QStringLiteral("+41 44 000 20 20"));
  ASSERT_TRUE(found);
  EXPECT_EQ(found->title, QStringLiteral("Dana Delivery"));
  ASSERT_TRUE(found->subtitle);
  EXPECT_TRUE(found->subtitle->contains(QStringLiteral("20 20")));
  EXPECT_FALSE(found->avatar);

  // An unknown number still gives an identity with a title, so a caller of the lookup has
  // something to show.
  found = lookUp(QStringLiteral("+1 555 000"));
  ASSERT_TRUE(found);
  EXPECT_FALSE(found->title.isEmpty());
  EXPECT_FALSE(found->subtitle);
  // The call's own name comes first.
  found = lookUp(QStringLiteral("+41 44 000 20 20"), QStringLiteral("Reception"));
  ASSERT_TRUE(found);
  EXPECT_EQ(found->title, QStringLiteral("Reception"));
}

TEST_F(AppCallerLookup, TheAddressBookNamesACallerOnlyOnceAllowed) {
  // Written without the blanks of the card's "+46 70 123 45 67", so the match must not depend on
  // spacing.
  const QString number = QStringLiteral("+46701234567");
  std::optional<core::CallerIdentity> found = lookUp(number);
  ASSERT_TRUE(found);
  EXPECT_NE(found->title, QStringLiteral("Greta Lindqvist"));

  EXPECT_EQ(runTask(addressBook->requestContactsAccess()), contacts::DeviceContactsAccess::granted);
  // Drops what was read before access was given. The cards may arrive later, hence the repeated
  // lookups below.
  session.container->invalidate(contacts::deviceContactsProvider);
  ASSERT_TRUE(test::waitUntil([&] {
    found = lookUp(number);
    return found && found->title == QStringLiteral("Greta Lindqvist");
  }));
}
