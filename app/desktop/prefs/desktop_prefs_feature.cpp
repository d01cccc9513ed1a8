// The desktop options page with its settings entry and texts.
#include "app/registry/feature_registry.h"

// Adds the desktop options page to the app: its route, the settings row that leads to it and its
// English texts. The path "/settings/desktop" stands in both the route and the row and must stay
// the same in both, or the row leads to no page.
TARN_FEATURE(desktopPrefs) {
  r.addRoute({QStringLiteral("/settings/desktop"), QStringLiteral("qrc:/Tarn/Desktop/DesktopPrefsPage.qml"), false});
  r.settingsRows().add({QStringLiteral("open-desktop-options"), QStringLiteral("app.desktop.extras.hotkeys"),
                        QStringLiteral("/settings/desktop"), 114});
  // The texts are handed over as a function that builds the table. The hot key hint repeats the
  // letters set in kDesktopHotKeys in desktop_shell.cpp, so a changed key needs a changed hint
  // here. {number} and {name} are shown to the user as the placeholders to type.
  r.texts().add(QStringLiteral("en"), [] {
    return QHash<QString, QString>{
        {QStringLiteral("app.desktop.extras.focus"), QStringLiteral("Bring TarnPhone forward on incoming calls")},
        {QStringLiteral("app.desktop.extras.auto_answer"), QStringLiteral("Auto-answer incoming calls")},
        {QStringLiteral("app.desktop.extras.auto_answer_hint"),
         QStringLiteral("Answers at once when no other call is going.")},
        {QStringLiteral("app.desktop.extras.intercom_auto_answer"),
         QStringLiteral("Answer intercom calls automatically")},
        {QStringLiteral("app.desktop.extras.intercom_auto_answer_hint"),
         QStringLiteral("An intercom call connects without a click, when no other call is going. Off: it rings like "
                        "any call.")},
        {QStringLiteral("app.desktop.extras.hotkeys"), QStringLiteral("Global hotkeys")},
        {QStringLiteral("app.desktop.extras.hotkeys_hint"),
         QStringLiteral("Ctrl+Shift+A answer, H hang up, M mute, P show the phone.")},
        {QStringLiteral("app.desktop.extras.headset"), QStringLiteral("Headset buttons")},
        {QStringLiteral("app.desktop.extras.headset_hint"),
         QStringLiteral("The hook answers or ends a call, the mute button mutes.")},
        {QStringLiteral("app.desktop.extras.crm_url"), QStringLiteral("Open a link when a call is answered")},
        {QStringLiteral("app.desktop.extras.crm_url_hint"),
         QStringLiteral("https://crm.example.com/search?phone={number}")},
        {QStringLiteral("app.desktop.extras.crm_url_invalid"),
         QStringLiteral("Use an http or https link; {number} and {name} are filled in.")}};
  });
}
