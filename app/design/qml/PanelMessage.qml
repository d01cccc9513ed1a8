pragma ComponentBehavior: Bound
import QtQuick

// A panel's failure: the error panel with the message and, when the panel can retry, the
// shared retry button. `retry` is asked for only while `canRetry` holds.
TarnErrorPanel {
    id: panel
    retryLabel: Texts.t("app.panels.retry")
}
