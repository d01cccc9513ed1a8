// The user's own status pages: the status panel with the editor and presence privacy, with their
// settings entries and texts, the header's button with the user's own avatar, and the photo's
// crop sheet.
#include "app/contacts/my_status.h"
#include "app/platform/state/provider.h"
#include "app/registry/feature_registry.h"

// The pages are tied to the app by strings alone: sheet names, route paths, qrc locations and text
// keys. The compiler checks none of them, so a renamed path or key has to be changed at each place
// that spells it. A page's path stands both in its route and in its settings row, and the row's
// title key stands again in the text table below. The models in status_screens.cpp hand out keys
// of the same table, for example app.mystatus.err_save after a failed write, so an entry that
// seems unused here may be needed there.
TARN_FEATURE(myStatus) {
  // Opened for another saved account, the forwarding page reads that account's statuses.
  r.run().addAccountScoped(
      [] { return std::vector<tarn::platform::Override>{tarn::contacts::myStatusProvider.fresh()}; });
  // In the home screen's header: the user's picture with the ring of the status in force.
  r.addSheet(QStringLiteral("header-me"), QStringLiteral("qrc:/Tarn/Contacts/MeAvatarButton.qml"));
  // The crop sheet of a new photo, which the chat rooms use for theirs too.
  r.addSheet(QStringLiteral("avatar-crop"), QStringLiteral("qrc:/Tarn/Contacts/AvatarCropSheet.qml"));
  // The settings row open-my-status below spells this same path. Change the two together, or the
  // row leads to a path that this block no longer registers. The qrc location is independent of
  // the path: moving the QML file touches this line and leaves the settings row as it is.
  r.addRoute({QStringLiteral("/settings/my-status"), QStringLiteral("qrc:/Tarn/Contacts/MyStatusPage.qml"), false});
  // Paired in the same way with the settings row open-privacy. Presence privacy has a route of its
  // own instead of being a section of the status page, so it can be opened directly, and a server
  // that does not offer it leaves the status page unaffected.
  r.addRoute({QStringLiteral("/settings/presence-privacy"),
              QStringLiteral("qrc:/Tarn/Contacts/PresencePrivacyPage.qml"), false});
  // The second string is a text key and not the words on screen: app.team.my_status is found in
  // the table below, where it reads "My status". To reword the row, change the table entry; to
  // change the key, change both places. The third string must stay equal to the path of the route
  // registered above.
  r.settingsRows().add({QStringLiteral("open-my-status"), QStringLiteral("app.team.my_status"),
                        QStringLiteral("/settings/my-status"), 120});
  // The title key app.panels.privacy and the key app.privacy.title both read "Presence privacy"
  // but are separate entries in the table. Rewording one leaves the other as it was, so a new name
  // for this feature has to be entered twice to stay the same in both places.
  r.settingsRows().add({QStringLiteral("open-privacy"), QStringLiteral("app.panels.privacy"),
                        QStringLiteral("/settings/presence-privacy"), 121});
  // The texts are handed over as a function that builds the table, not as a finished table. The
  // function captures nothing and returns a new hash by value, so it depends on no object of this
  // block and can be called at any later time. A table for a further language needs the same keys,
  // with the placeholders in braces spelled exactly as they are here.
  r.texts().add(QStringLiteral("en"), [] {
    // A repeated key would compile, and the later entry would win. Several entries follow strings
    // in status_screens.cpp: the endings never, m30, h1, h4, today, week and custom after
    // app.mystatus.clear_ are the names in kClearChoices, and those after app.privacy.scope. are
    // the values of scopes(). The format shown in custom_end describes kEndFormat, which
    // applyWithClear() parses strictly, so change them together. The 60 in err_text_long is
    // written out, while text_hint takes {count}, so the former does not follow a changed limit by
    // itself.
    return QHash<QString, QString>{
        {QStringLiteral("app.team.my_status"), QStringLiteral("My status")},
        {QStringLiteral("app.desktop.tray.status_menu"), QStringLiteral("Status")},
        {QStringLiteral("app.desktop.tray.st.available"), QStringLiteral("Available")},
        {QStringLiteral("app.desktop.tray.st.away"), QStringLiteral("Away")},
        {QStringLiteral("app.desktop.tray.st.lunch"), QStringLiteral("Lunch")},
        {QStringLiteral("app.desktop.tray.st.business_trip"), QStringLiteral("Business trip")},
        {QStringLiteral("app.desktop.tray.st.dnd"), QStringLiteral("Do not disturb")},
        {QStringLiteral("app.desktop.tray.dnd_1h"), QStringLiteral("1 hour")},
        {QStringLiteral("app.desktop.tray.dnd_tomorrow"), QStringLiteral("Until tomorrow")},
        {QStringLiteral("app.desktop.tray.dnd_manual"), QStringLiteral("Until I turn it off")},
        {QStringLiteral("app.me.status_label"), QStringLiteral("Your status")},
        {QStringLiteral("app.me.your_status"), QStringLiteral("Your status")},
        {QStringLiteral("app.me.set_custom_status"), QStringLiteral("Set a custom status")},
        {QStringLiteral("app.team.my_status_failed"), QStringLiteral("Your status could not be changed.")},
        {QStringLiteral("app.team.status.available"), QStringLiteral("Available")},
        {QStringLiteral("app.team.status.away"), QStringLiteral("Away")},
        {QStringLiteral("app.team.status.do_not_disturb"), QStringLiteral("Do not disturb")},
        {QStringLiteral("app.team.status.lunch"), QStringLiteral("At lunch")},
        {QStringLiteral("app.team.status.business_trip"), QStringLiteral("On a business trip")},
        {QStringLiteral("app.team.status.available_mobile"), QStringLiteral("Available on mobile")},
        {QStringLiteral("app.mystatus.until"), QStringLiteral("Until {time}")},
        {QStringLiteral("app.mystatus.statuses"), QStringLiteral("All statuses")},
        {QStringLiteral("app.mystatus.add_custom"), QStringLiteral("Add a custom status")},
        {QStringLiteral("app.mystatus.edit_named"), QStringLiteral("Edit {name}")},
        {QStringLiteral("app.mystatus.new_title"), QStringLiteral("New status")},
        {QStringLiteral("app.mystatus.edit_title"), QStringLiteral("Edit status")},
        {QStringLiteral("app.mystatus.clear_title"), QStringLiteral("Clear after")},
        {QStringLiteral("app.mystatus.clear_never"), QStringLiteral("Don't clear")},
        {QStringLiteral("app.mystatus.clear_m30"), QStringLiteral("30 minutes")},
        {QStringLiteral("app.mystatus.clear_h1"), QStringLiteral("1 hour")},
        {QStringLiteral("app.mystatus.clear_h4"), QStringLiteral("4 hours")},
        {QStringLiteral("app.mystatus.clear_today"), QStringLiteral("Today")},
        {QStringLiteral("app.mystatus.clear_week"), QStringLiteral("This week")},
        {QStringLiteral("app.mystatus.clear_custom"), QStringLiteral("Choose a date and time")},
        {QStringLiteral("app.mystatus.custom_end"), QStringLiteral("Ends at (yyyy-mm-dd hh:mm)")},
        {QStringLiteral("app.mystatus.apply"), QStringLiteral("Set status")},
        {QStringLiteral("app.mystatus.cancel"), QStringLiteral("Cancel")},
        {QStringLiteral("app.avatar.title"), QStringLiteral("Profile photo")},
        {QStringLiteral("app.avatar.change"), QStringLiteral("Change profile photo")},
        {QStringLiteral("app.avatar.choose"), QStringLiteral("Choose a picture")},
        {QStringLiteral("app.avatar.remove"), QStringLiteral("Remove the photo")},
        {QStringLiteral("app.avatar.saved"), QStringLiteral("Profile photo updated.")},
        {QStringLiteral("app.avatar.removed"), QStringLiteral("Profile photo removed.")},
        {QStringLiteral("app.avatar.failed"), QStringLiteral("The profile photo could not be changed.")},
        {QStringLiteral("app.avatar.profile"), QStringLiteral("Your profile")},
        {QStringLiteral("app.avatar.crop_hint"),
         QStringLiteral("Drag the picture and zoom it until the square shows what you want.")},
        {QStringLiteral("app.avatar.crop_title"), QStringLiteral("Crop the photo")},
        {QStringLiteral("app.avatar.cancel"), QStringLiteral("Cancel")},
        {QStringLiteral("app.avatar.use"), QStringLiteral("Use photo")},
        {QStringLiteral("app.forms.status.what"), QStringLiteral("What's your status?")},
        {QStringLiteral("app.forms.status.when"), QStringLiteral("How colleagues see it")},
        {QStringLiteral("app.mystatus.text"), QStringLiteral("Status text")},
        {QStringLiteral("app.mystatus.text_hint"), QStringLiteral("Up to {count} characters")},
        {QStringLiteral("app.mystatus.emoji"), QStringLiteral("Emoji")},
        {QStringLiteral("app.mystatus.colour"), QStringLiteral("Presence")},
        {QStringLiteral("app.mystatus.colour_available"), QStringLiteral("Available")},
        {QStringLiteral("app.mystatus.colour_away"), QStringLiteral("Away")},
        {QStringLiteral("app.mystatus.colour_busy"), QStringLiteral("Busy")},
        {QStringLiteral("app.mystatus.default_clear"), QStringLiteral("Clear after, offered first")},
        {QStringLiteral("app.mystatus.save"), QStringLiteral("Save")},
        {QStringLiteral("app.mystatus.delete"), QStringLiteral("Delete status")},
        {QStringLiteral("app.mystatus.err_text"), QStringLiteral("Enter a status text.")},
        {QStringLiteral("app.mystatus.err_text_long"), QStringLiteral("The text is longer than 60 characters.")},
        {QStringLiteral("app.mystatus.err_emoji"), QStringLiteral("Use up to four emoji, without letters or digits.")},
        {QStringLiteral("app.mystatus.err_save"), QStringLiteral("The status could not be saved.")},
        {QStringLiteral("app.mystatus.err_delete_current"),
         QStringLiteral("This status is in force. Choose another one before deleting it.")},
        {QStringLiteral("app.panels.privacy"), QStringLiteral("Presence privacy")},
        {QStringLiteral("app.privacy.title"), QStringLiteral("Presence privacy")},
        {QStringLiteral("app.privacy.intro"),
         QStringLiteral("Choose who sees your status and when you were last active.")},
        {QStringLiteral("app.privacy.status"), QStringLiteral("Who sees my status")},
        {QStringLiteral("app.privacy.activity"), QStringLiteral("Who sees my activity")},
        {QStringLiteral("app.privacy.scope.company"), QStringLiteral("Everyone in the company")},
        {QStringLiteral("app.privacy.scope.department"), QStringLiteral("My department")},
        {QStringLiteral("app.privacy.scope.hidden"), QStringLiteral("Nobody")},
        {QStringLiteral("app.privacy.footnote"),
         QStringLiteral("Administrators and your assistants always see your status.")},
        {QStringLiteral("app.privacy.err.activity_wider"),
         QStringLiteral("Your activity cannot be shown to more people than your status.")},
        {QStringLiteral("app.privacy.unavailable"), QStringLiteral("This server does not offer presence privacy.")},
        {QStringLiteral("app.panels.forbidden"), QStringLiteral("You are not allowed to change this.")},
        {QStringLiteral("app.panels.invalid"), QStringLiteral("The server refused this choice.")},
        {QStringLiteral("app.panels.load_failed"), QStringLiteral("This could not be loaded.")},
        {QStringLiteral("app.panels.retry"), QStringLiteral("Retry")},
        {QStringLiteral("app.panels.saved"), QStringLiteral("Saved")},
        {QStringLiteral("app.devicednd.title"), QStringLiteral("Follow the desktop's do not disturb")},
        {QStringLiteral("app.devicednd.hint"),
         QStringLiteral("While do not disturb is on, your status is set to the status below.")},
        {QStringLiteral("app.devicednd.no_status"),
         QStringLiteral("You have no do-not-disturb status yet. Add one under My status.")},
        {QStringLiteral("app.devicednd.status"), QStringLiteral("Status to set")},
        {QStringLiteral("app.devicednd.status_default"), QStringLiteral("Do not disturb (default)")},
        {QStringLiteral("app.devicednd.restore"), QStringLiteral("Restore my status afterwards")},
        {QStringLiteral("app.devicednd.restore_hint"),
         QStringLiteral("When do not disturb ends, the status from before comes back.")},
    };
  });
}
