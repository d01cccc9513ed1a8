pragma Singleton
import QtQml
import Tarn.Registry

// The one text lookup of every screen: `Texts.t("app.some.key")` or, with arguments,
// `Texts.t("app.some.key", {name: person.name})`. It reads the catalogue's revision, so every
// binding that calls it is evaluated again when the texts change (language, server texts).
QtObject {
    function t(key: string, args): string {
        if (key === "")
            return ""
        return ShellServices.text(key, ShellServices.textRevision, args || {})
    }
}
