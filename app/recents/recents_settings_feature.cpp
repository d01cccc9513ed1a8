// The call keys, starred and blocklist pages with their entries in the settings.
#include "app/core/history/recents_providers.h"
#include "app/platform/state/provider.h"
#include "app/registry/feature_registry.h"

TARN_FEATURE(recentsSettings) {
  // Opened for another saved account, the blocklist reads that account's rules.
  r.run().addAccountScoped(
      [] { return std::vector<tarn::platform::Override>{tarn::recents::callBlocksProvider.fresh()}; });
  r.addRoute({QStringLiteral("/settings/call-keys"), QStringLiteral("qrc:/Tarn/Recents/CallKeysScreen.qml"), false});
  r.addRoute({QStringLiteral("/settings/starred"), QStringLiteral("qrc:/Tarn/Recents/StarredPanel.qml"), false});
  r.addRoute({QStringLiteral("/settings/vip"), QStringLiteral("qrc:/Tarn/Recents/StarredPanel.qml"), false});
  r.addRoute({QStringLiteral("/settings/blocklist"), QStringLiteral("qrc:/Tarn/Recents/CallBlocksScreen.qml"), false});
  r.settingsRows().add({QStringLiteral("open-call-keys"), QStringLiteral("app.callkeys.title"),
                        QStringLiteral("/settings/call-keys"), 110});
  r.settingsRows().add(
      {QStringLiteral("open-starred"), QStringLiteral("app.starred.title"), QStringLiteral("/settings/starred"), 112});
  r.settingsRows().add({QStringLiteral("open-blocklist"), QStringLiteral("app.blocklist.title"),
                        QStringLiteral("/settings/blocklist"), 113});
  r.texts().add(QStringLiteral("en"), [] {
    return QHash<QString, QString>{
        {QStringLiteral("app.callkeys.title"), QStringLiteral("Call keys")},
        {QStringLiteral("app.callkeys.settings_hint"), QStringLiteral("Keyboard keys for the call screen")},
        {QStringLiteral("app.callkeys.hint"),
         QStringLiteral("While the call screen shows a call, these keys act on it. Tap a row to change its key.")},
        {QStringLiteral("app.callkeys.op_answer"), QStringLiteral("Answer")},
        {QStringLiteral("app.callkeys.op_hangup"), QStringLiteral("Hang up")},
        {QStringLiteral("app.callkeys.op_mute"), QStringLiteral("Mute")},
        {QStringLiteral("app.callkeys.op_hold"), QStringLiteral("Hold")},
        {QStringLiteral("app.callkeys.op_transfer"), QStringLiteral("Transfer")},
        {QStringLiteral("app.callkeys.op_keypad"), QStringLiteral("Keypad")},
        {QStringLiteral("app.callkeys.op_video"), QStringLiteral("Video")},
        {QStringLiteral("app.callkeys.digit"), QStringLiteral("Keypad {digit}")},
        {QStringLiteral("app.callkeys.reset"), QStringLiteral("Reset all keys")},
        {QStringLiteral("app.callkeys.cancel"), QStringLiteral("Cancel")},
        {QStringLiteral("app.callkeys.save"), QStringLiteral("Save")},
        {QStringLiteral("app.callkeys.saved"), QStringLiteral("Call keys saved")},
        {QStringLiteral("app.callkeys.save_failed"), QStringLiteral("The call keys could not be saved.")},
        {QStringLiteral("app.callkeys.load_failed"), QStringLiteral("The call keys could not be loaded.")},
        {QStringLiteral("app.callkeys.problem_invalid"), QStringLiteral("Use one letter or digit.")},
        {QStringLiteral("app.callkeys.problem_reserved"), QStringLiteral("This key is reserved.")},
        {QStringLiteral("app.callkeys.problem_taken"), QStringLiteral("Another action already uses this key.")},
        {QStringLiteral("app.starred.title"), QStringLiteral("Starred")},
        {QStringLiteral("app.starred.hint"), QStringLiteral("Desk keys, favourites and VIP callers")},
        {QStringLiteral("app.starred.intro"),
         QStringLiteral("Your desk keys, favourite colleagues and numbers, and VIP callers in one place.")},
        {QStringLiteral("app.starred.add_hint"), QStringLiteral("Add a number")},
        {QStringLiteral("app.starred.add"), QStringLiteral("Add to favourites")},
        {QStringLiteral("app.starred.add_invalid"), QStringLiteral("This is not a phone number.")},
        {QStringLiteral("app.starred.pick"), QStringLiteral("Pick a colleague")},
        {QStringLiteral("app.starred.no_team"), QStringLiteral("The colleague list could not be loaded.")},
        {QStringLiteral("app.starred.filter.all"), QStringLiteral("All")},
        {QStringLiteral("app.starred.filter.favourites"), QStringLiteral("Favourites")},
        {QStringLiteral("app.starred.filter.vip"), QStringLiteral("VIP")},
        {QStringLiteral("app.starred.filter.keys"), QStringLiteral("Keys")},
        {QStringLiteral("app.starred.config_forbidden"), QStringLiteral("Desk keys are not set up for your account.")},
        {QStringLiteral("app.starred.empty_title"), QStringLiteral("Nothing starred yet")},
        {QStringLiteral("app.starred.empty"), QStringLiteral("Add a number or pick a colleague.")},
        {QStringLiteral("app.starred.speed_dial"), QStringLiteral("Speed dial")},
        {QStringLiteral("app.starred.desk_key"), QStringLiteral("Desk key")},
        {QStringLiteral("app.starred.fav_add"), QStringLiteral("Add {name} to favourites")},
        {QStringLiteral("app.starred.fav_remove"), QStringLiteral("Remove {name} from favourites")},
        {QStringLiteral("app.starred.vip_add"), QStringLiteral("Mark {name} as VIP")},
        {QStringLiteral("app.starred.vip_remove"), QStringLiteral("Remove the VIP mark of {name}")},
        {QStringLiteral("app.starred.call"), QStringLiteral("Call {name}")},
        {QStringLiteral("app.starred.save_failed"), QStringLiteral("The change could not be saved.")},
        {QStringLiteral("app.starred.refresh"), QStringLiteral("Refresh")},
        {QStringLiteral("app.blocklist.lead"),
         QStringLiteral("Calls and text messages from these numbers do not reach you. Tap a rule to change it.")},
        {QStringLiteral("app.blocklist.edit_title"), QStringLiteral("Change the block")},
        {QStringLiteral("app.blocklist.empty_title"), QStringLiteral("No blocked numbers")},
        {QStringLiteral("app.blocklist.empty"), QStringLiteral("Numbers you block show here.")},
        {QStringLiteral("app.blocklist.err_load"), QStringLiteral("The blocked numbers could not be loaded.")},
        {QStringLiteral("app.blocklist.prefix_of"), QStringLiteral("Numbers starting with {prefix}")},
        {QStringLiteral("app.blocklist.prefix"), QStringLiteral("Prefix")},
        {QStringLiteral("app.blocklist.channels_sms"), QStringLiteral("Text messages")},
        {QStringLiteral("app.blocklist.channels_calls"), QStringLiteral("Calls")},
        {QStringLiteral("app.blocklist.channels_both"), QStringLiteral("Calls and text messages")},
        {QStringLiteral("app.blocklist.ended"), QStringLiteral("Ended")},
        {QStringLiteral("app.blocklist.until_text"), QStringLiteral("Until {when}")},
        {QStringLiteral("app.blocklist.remove"), QStringLiteral("Remove the block")},
        {QStringLiteral("app.blocklist.remove_question"), QStringLiteral("Remove the block of {rule}?")},
        {QStringLiteral("app.blocklist.remove_cancel"), QStringLiteral("Keep it")},
        {QStringLiteral("app.blocklist.removed"), QStringLiteral("Block removed")},
        {QStringLiteral("app.blocklist.saved"), QStringLiteral("Block saved")},
        {QStringLiteral("app.panels.sign_in_needed"), QStringLiteral("Sign in with your user account to see this.")},
        {QStringLiteral("app.panels.load_failed"), QStringLiteral("This could not be loaded.")}};
  });
}
