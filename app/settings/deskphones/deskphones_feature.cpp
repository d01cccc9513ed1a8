// The LAN phones page as the console's desk-phones tab (the console shows the page another
// feature brings under "admin-desk-phones"), and English texts for the keys the shipped
// catalogue lacks.
#include "app/registry/feature_registry.h"

namespace {

// Builds the whole table anew on each call and keeps no state. Names in braces, such as {vendor}
// in not_provisionable or {time} in reboot_text, stay in the texts as they are; nothing here fills
// them in. Whoever rewords a text must keep these names letter for letter, or the value has no
// place to go. The keys are plain strings as well, so the compiler does not notice a misspelt one.
QHash<QString, QString> lanTexts() {
  // Decodes a literal as UTF-8, so letters outside ASCII come out right as long as this source is
  // saved as UTF-8. Adjacent literals are joined before the call, which is how plain_link spans
  // two source lines and is still one text.
  const auto t = [](const char* s) { return QString::fromUtf8(s); };
  // Key first, text second. A QHash holds one text per key, so listing a key twice does not give
  // it two texts. The scanning text writes .x after {subnet} itself, so the value has to be the
  // first three octets without a final dot: 192.168.1, 40 and 254 give "Scanning 192.168.1.x: 40
  // of 254". Limits named in the texts, such as 2 to 8 digits, are words alone; no check stands
  // behind them in this table.
  return {
      {t("app.lan_phones.intro"), t("Find desk phones on this network and provision them onto an extension.")},
      {t("app.lan_phones.scan"), t("Scan this network")},
      {t("app.lan_phones.scanning"), t("Scanning {subnet}.x: {done} of {total}")},
      {t("app.lan_phones.listen"), t("Listen for phones that start up")},
      {t("app.lan_phones.listen_hint"), t("Hears the plug-and-play requests of phones without a configuration")},
      {t("app.lan_phones.scan_label"), t("Scan a label")},
      {t("app.lan_phones.enter_mac"), t("Enter a MAC address")},
      {t("app.lan_phones.found_count"), t("Found: {count}")},
      {t("app.lan_phones.empty"), t("No phones found yet.")},
      {t("app.lan_phones.not_lan"), t("This computer is not on a wired or Wi-Fi network.")},
      {t("app.lan_phones.no_address"), t("This computer has no private network address to scan from.")},
      {t("app.lan_phones.via_pnp"), t("Announced itself (plug and play)")},
      {t("app.lan_phones.via_server"), t("Known to the server")},
      {t("app.lan_phones.via_label"), t("Added by its MAC")},
      {t("app.lan_phones.via_mdns"), t("Found by mDNS")},
      {t("app.lan_phones.via_arp"), t("Found in the ARP table")},
      {t("app.lan_phones.via_probe"), t("Answered a probe")},
      {t("app.lan_phones.status_new"), t("New")},
      {t("app.lan_phones.status_known"), t("Known")},
      {t("app.lan_phones.unknown_vendor"), t("Unknown phone")},
      {t("app.lan_phones.pick_phone"), t("Pick a phone from the list")},
      {t("app.lan_phones.claim_title"), t("Provision phone")},
      {t("app.lan_phones.known_text"), t("The server knows this phone already.")},
      {t("app.lan_phones.not_provisionable"), t("{vendor} phones are set up by hand.")},
      {t("app.lan_phones.vendor"), t("Vendor")},
      {t("app.lan_phones.vendor_pick"), t("Pick the phone's vendor.")},
      {t("app.lan_phones.existing"), t("Existing extension")},
      {t("app.lan_phones.new_ext"), t("New extension")},
      {t("app.lan_phones.search"), t("Search extensions")},
      {t("app.lan_phones.no_extensions"), t("No extensions match.")},
      {t("app.lan_phones.number"), t("Number")},
      {t("app.lan_phones.name"), t("Name")},
      {t("app.lan_phones.user"), t("User")},
      {t("app.lan_phones.user_none"), t("No user")},
      {t("app.lan_phones.mac_label"), t("MAC address")},
      {t("app.lan_phones.mac_hint"), t("On the label under the phone, e.g. 80:5E:C0:A1:B2:C3")},
      {t("app.lan_phones.mac_field_hint"), t("12 hex digits")},
      {t("app.lan_phones.mac_invalid"), t("That is not a MAC address.")},
      {t("app.lan_phones.number_required"), t("Give a number of 2 to 8 digits.")},
      {t("app.lan_phones.choose_extension"), t("Choose an extension.")},
      {t("app.lan_phones.provision"), t("Provision")},
      {t("app.lan_phones.err_claimed"), t("Another administrator has claimed this phone.")},
      {t("app.lan_phones.err_mac_required"), t("The server needs the phone's MAC address.")},
      {t("app.lan_phones.deliver_title"), t("Get the configuration to the phone")},
      {t("app.lan_phones.notify_hint"), t("The phone asked for its configuration: answer it directly.")},
      {t("app.lan_phones.send_notify"), t("Send to the phone")},
      {t("app.lan_phones.notify_confirm_title"), t("Send to this phone?")},
      {t("app.lan_phones.notify_confirm_text"), t("The answer goes to {address} (MAC {mac}) on this network.")},
      {t("app.lan_phones.notify_sent"), t("Sent to the phone")},
      {t("app.lan_phones.manual_title"), t("Or set it up by hand")},
      {t("app.lan_phones.manual_steps"),
       t("Enter the provisioning URL in the phone's web page, or in DHCP option 66.")},
      {t("app.lan_phones.url_label"), t("Provisioning URL")},
      {t("app.lan_phones.login_label"), t("Login")},
      {t("app.lan_phones.plain_link"),
       t("This link is not encrypted: what the phone fetches from it, its SIP password among it, can be read on "
         "the way. Use it only on a network you trust.")},
      {t("app.lan_phones.open_web"), t("Open the phone's web page")},
      {t("app.lan_phones.reboot_title"), t("Reboot the phone")},
      {t("app.lan_phones.reboot_text"), t("Reboot it before {time} to pick up its configuration.")},
      {t("app.lan_phones.reboot_text_no_window"), t("Reboot it to pick up its configuration.")},
      {t("app.lan_phones.option66_label"), t("DHCP option 66")},
      {t("app.lan_phones.progress_title"), t("Progress")},
      {t("app.lan_phones.downloaded"), t("Configuration downloaded")},
      {t("app.lan_phones.registered"), t("Phone registered")},
      {t("app.lan_phones.waiting"), t("Waiting")},
      {t("app.lan_phones.done"), t("The phone is ready.")},
      {t("app.lan_phones.copy"), t("Copy")},
      {t("app.lan_phones.copied"), t("Copied")},
      {t("app.lan_phones.show"), t("Show")},
      {t("app.lan_phones.hide"), t("Hide")},
      {t("app.lan_phones.cancel"), t("Cancel")},
      {t("app.lan_phones.ok"), t("OK")},
      {t("app.lan_phones.label_title"), t("Scan the phone's label")},
      {t("app.lan_phones.label_none"), t("No MAC address in that code.")},
      {t("app.lan_phones.camera_denied"), t("The camera may not be used.")},
      {t("app.lan_phones.camera_unavailable"), t("No camera is available.")},
  };
}

}  // namespace

// The two registrations are independent of each other: the texts go in under a language, the page
// under a sheet name.
TARN_FEATURE(deskphones) {
  // Hands over the function, not a finished table, so this line itself builds no strings; a call
  // of lanTexts() does. The function depends on nothing outside itself and may be called any
  // number of times. The texts are added for en alone.
  r.texts().add(QStringLiteral("en"), &lanTexts);
  // Both arguments are names resolved at run time. The sheet name has to stay equal to the one the
  // console uses, and the qrc path has to match the place of the QML file in the resources; after
  // a rename of either, the build still succeeds.
  r.addSheet(QStringLiteral("admin-desk-phones"), QStringLiteral("qrc:/Tarn/Settings/LanPhonesPage.qml"));
}
