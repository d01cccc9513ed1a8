// A document's More menu: which entries it offers for the account's Google link.
#include "app/chat/media/document_view.h"

#include <gtest/gtest.h>

namespace {

tarn::chat::GoogleIntegrationStatus google(bool available, bool connected, bool needsReconnect, bool drive) {
  tarn::chat::GoogleIntegrationStatus s;
  s.available = available;
  s.connected = connected;
  s.needsReconnect = needsReconnect;
  s.drive = drive;
  // Gmail stays on in every status built here, so the row with drive false shows that a Gmail
  // grant alone adds no "drive" entry.
  s.gmail = true;
  return s;
}

TEST(DocumentMenu, DriveOnlyWithALinkedAccountThatHasItAndOpenUnlessHidden) {
  struct Case {
    bool hideOpen;
    std::optional<tarn::chat::GoogleIntegrationStatus> status;
    // Compared as a whole list, so the order of the entries counts too.
    QStringList entries;
  };
  // The first row has every condition met; rows four to seven each flip one flag of it (available,
  // connected, needsReconnect, drive), and each flip alone drops "drive". hideOpen removes only
  // "open".
  const Case cases[] = {
      {false, google(true, true, false, true), {"open", "with", "drive"}},
      {true, google(true, true, false, true), {"with", "drive"}},
      {false, std::nullopt, {"open", "with"}},
      {false, google(false, true, false, true), {"open", "with"}},
      {false, google(true, false, false, true), {"open", "with"}},
      {false, google(true, true, true, true), {"open", "with"}},
      {false, google(true, true, false, false), {"open", "with"}},
      {true, std::nullopt, {"with"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(tarn::chat::media::documentMenuEntries(c.hideOpen, c.status), c.entries)
        << c.hideOpen << " " << c.status.has_value();
}

}  // namespace
