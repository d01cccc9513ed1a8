// The computer's address book as the app reads it: the entries as contacts, the search over
// them, the consent kept between runs, the sync record's reading and the sync's clean-up at
// start, which on this desktop never turns the sync on.
#include "app/core/directory/device_contacts.h"
#include "app/contacts/contact_screens.h"
#include "app/contacts/contact_sync.h"
#include "app/core/accounts/account_providers.h"
#include "tests/support/qt_test_support.h"

#include <gtest/gtest.h>

using namespace tarn::contacts;
using tarn::core::AccountServices;
using tarn::core::MemoryKeyStore;
using tarn::core::SecureStore;
using tarn::platform::DeviceCard;
using tarn::test::runTask;
using tarn::test::waitUntil;

namespace {

TEST(DeviceContacts, EntriesBecomeContactsOfTheDeviceBookSortedByName) {
  // The first card holds a padded number, a blank one and then two more. Blanks are skipped after
  // trimming, so " +41 1 " becomes the phone, "+41 2" the mobile, and "+41 3" lands in neither
  // field.
  const QList<DeviceCard> cards{
      {"c-1",
       "  zoe Ziegler ",
       "Acme",
       {" +41 1 ", "", "+41 2", "+41 3"},
       {"z@a.example", "y@a.example"},
       "Zoe",
       "Ziegler"},
      {"c-2", "No Number", "Acme", {" "}, {}, {}, {}},
      {"c-3", "", "Bakery", {"+41 4"}, {}, {}, {}},
      {"", "", "", {"+41 5"}, {}, {}, {}},
      {"c-5", "adam", "", {"+41 6"}, {}, {}, {}},
  };
  // The expected order ignores case: "adam" comes before "Bakery", where a plain comparison of
  // character codes would put the capital B first.
  const QList<BookContact> got = deviceBookContacts(cards);
  QStringList names, ids;
  for (const BookContact& c : got) {
    EXPECT_EQ(c.book, ContactBook::device);
    names.append(c.displayName);
    ids.append(c.id);
  }
  // The one without a number is left out; the name falls back to the company, then the number;
  // an entry without an id is named by its place among those collected.
  EXPECT_EQ(names, (QStringList{"+41 5", "adam", "Bakery", "zoe Ziegler"}));
  // The id "2" is counted from 0 before sorting and without the dropped card: c-1 is 0, c-3 is 1,
  // the entry without an id is 2, although it stood at index 3 in the input.
  EXPECT_EQ(ids, (QStringList{"2", "c-5", "c-3", "c-1"}));
  const BookContact& zoe = got.last();
  EXPECT_EQ(zoe.phone, "+41 1");
  EXPECT_EQ(zoe.mobile, "+41 2");
  EXPECT_EQ(zoe.email, "z@a.example");
  EXPECT_EQ(zoe.firstName, "Zoe");
  EXPECT_EQ(zoe.company, "Acme");
  EXPECT_EQ(zoe.version, 0);
}

TEST(DeviceContacts, TheSearchMatchesTextOrTheDigitsOfTheFirstNumber) {
  BookContact c;
  c.book = ContactBook::device;
  c.displayName = "Greta Lindqvist";
  c.company = "Harbour";
  c.email = "greta@harbour.example";
  c.phone = "+49 (0)123 456";
  c.mobile = "+46 70 999";
  // The copy differs from c in the missing phone alone, so the two "70999" rows show that the
  // mobile is searched only when there is no phone.
  BookContact mobileOnly = c;
  mobileOnly.phone.clear();
  // For the digit rows the phone reduces to 490123456, which contains 0123 whether the query is
  // typed "0123" or "(0)123". The query "-" has neither matching text nor digits; it must not
  // match, although an empty digit string is contained in every number.
  const struct {
    const char* query;
    const BookContact& contact;
    bool matches;
  } cases[] = {
      {"", c, true},     {"  ", c, true},     {"LIND", c, true},   {"harbour", c, true},        {"greta@", c, true},
      {"0123", c, true}, {"(0)123", c, true}, {"70999", c, false}, {"70999", mobileOnly, true}, {"nobody", c, false},
      {"-", c, false},
  };
  for (const auto& t : cases) EXPECT_EQ(deviceContactMatches(t.contact, t.query), t.matches) << t.query;
}

TEST(DeviceContacts, TheConsentIsAskedOnceAndKeptForTheComputer) {
  // The key store plays the part of what outlives the process: both SecureStore objects below are
  // built over it, so the second one sees the consent written through the first.
  auto keys = std::make_shared<MemoryKeyStore>();
  SecureStore store{keys};
  int reads = 0;
  // The reader counts its calls through a reference, so the counter has to outlive both sources
  // that are given the reader.
  const auto reader = [&reads]() -> QCoro::Task<QList<DeviceCard>> {
    ++reads;
    co_return QList<DeviceCard>{{"c-1", "Ann", "", {"+41 1"}, {}, {}, {}}};
  };
  PlatformDeviceContactsSource first(&store, reader);
  EXPECT_TRUE(first.supported());
  EXPECT_EQ(runTask(first.accessStatus()), DeviceContactsAccess::notAsked);
  // Asking for the status must not open the address book. The count is checked before access is
  // requested, because later steps do read.
  EXPECT_EQ(reads, 0);
  EXPECT_EQ(runTask(first.requestContactsAccess()), DeviceContactsAccess::granted);
  EXPECT_EQ(runTask(first.accessStatus()), DeviceContactsAccess::granted);
  EXPECT_EQ(runTask(first.listContacts()).size(), 1);
  // Another run over the same store: granted at once.
  SecureStore again{keys};
  PlatformDeviceContactsSource second(&again, reader);
  EXPECT_EQ(runTask(second.accessStatus()), DeviceContactsAccess::granted);

  // The inert source answers without a store or a reader: a request ends in unsupported rather
  // than granted, and the list is empty instead of an error.
  InertDeviceContactsSource inert;
  EXPECT_FALSE(inert.supported());
  EXPECT_EQ(runTask(inert.requestContactsAccess()), DeviceContactsAccess::unsupported);
  EXPECT_TRUE(runTask(inert.listContacts()).isEmpty());
}

TEST(ContactSync, TheStoredRecordIsReadLeniently) {
  // Damage is dropped entry by entry: u2 has an empty "c", u3 lacks "f" and u4 is no object, so
  // they go, while u5 stays and loses just its "e", which is a number. An empty "g" reads like an
  // absent one.
  const struct {
    std::optional<QString> text;
    SyncRecord record;
  } cases[] = {
      {std::nullopt, {}},
      {"", {}},
      {"not json", {}},
      {"[1,2]", {}},
      {R"({"g":"","p":{}})", {}},
      {R"({"g":"grp","p":{"u1":{"c":"d1","f":"x","e":"t1"},"u2":{"c":"","f":"x"},"u3":{"c":"d3"},)"
       R"("u4":"no","u5":{"c":"d5","f":"y","e":7}}})",
       {QStringLiteral("grp"), {{"u1", {"d1", "x", QStringLiteral("t1")}}, {"u5", {"d5", "y", std::nullopt}}}}},
  };
  for (const auto& t : cases) EXPECT_EQ(parseSyncRecord(t.text), t.record) << t.text.value_or("<none>").toStdString();
  // Picked by position: this must stay the row with the filled record, or the round trip below
  // would prove nothing about entries.
  const SyncRecord kept = cases[5].record;
  EXPECT_EQ(parseSyncRecord(syncRecordJson(kept)), kept);
}

TEST(ContactSync, OnThisDesktopTheStartTurnsALeftoverSyncOffAndKeepsItsRecord) {
  auto keys = std::make_shared<MemoryKeyStore>();
  SecureStore store{keys};
  const QString record = QStringLiteral(R"({"p":{"u1":{"c":"d1","f":"x"}}})");
  // The leftovers are written before the container exists, since the clean-up runs when the
  // controller is first created.
  runTask(store.write(kContactSyncEnabledKey, QStringLiteral("1")));
  runTask(store.write(kContactSyncStateKey, record));
  runTask(store.write(kChannelSyncEnabledKey, QStringLiteral("1")));
  runTask(store.write(kChannelSyncWrittenKey, QStringLiteral("1")));
  AccountServices services{store};
  tarn::platform::ProviderContainer container{{tarn::core::accountServicesProvider.overrideWithValue(&services)}};
  // Listening creates the controller and so begins its start work, which finishes later. The
  // vanished switch is the sign to wait for before the record is compared.
  auto sub = container.listen(contactSyncControllerProvider, [](const ContactSyncState&) {});
  ASSERT_TRUE(waitUntil([&] { return !runTask(store.read(kContactSyncEnabledKey)).has_value(); }));
  EXPECT_EQ(runTask(store.read(kContactSyncStateKey)), record);
  EXPECT_EQ(container.read(contactSyncControllerProvider), ContactSyncState{});

  // Turning it on is refused and changes nothing.
  EXPECT_FALSE(runTask(container.readNotifier(contactSyncControllerProvider).setEnabled(true)));
  EXPECT_EQ(container.read(contactSyncControllerProvider), ContactSyncState{});
  EXPECT_EQ(runTask(store.read(kContactSyncStateKey)), record);

  // The channel sync: its switch goes; the host does not implement "remove", so its marker stays.
  auto& channel = container.readNotifier(androidContactSyncControllerProvider);
  EXPECT_FALSE(runTask(channel.setEnabled(true)));
  // Turning the channel sync off reports success even though the marker of written contacts
  // remains.
  EXPECT_TRUE(runTask(channel.setEnabled(false)));
  EXPECT_FALSE(runTask(store.read(kChannelSyncEnabledKey)).has_value());
  EXPECT_EQ(runTask(store.read(kChannelSyncWrittenKey)), QStringLiteral("1"));
}

}  // namespace
