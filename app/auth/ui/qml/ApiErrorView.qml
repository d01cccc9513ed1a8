pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Design
import Tarn.Platform

// Shown by a list or detail screen in place of its content after a failed load: `failure` is
// the load's ApiFailure flags ({forbidden, unauthorized, unreachable, routeMissing, …}),
// `message` the screen's own words for it ("" none), `retried` the screen's retry. Which view
// shows is the state's decision (ApiErrorViewState).
Item {
    id: view
    property string message: ""
    property var failure: ({})
    signal retried()
    objectName: view.s ? view.s.viewKey : "api-error"
    implicitWidth: 360
    implicitHeight: empty.implicitHeight
    readonly property var s: host.state

    ScreenStateHost { id: host; screen: "ApiErrorView"; config: ({message: view.message, failure: view.failure}) }

    TarnEmptyState {
        id: empty
        anchors.fill: parent
        icon: !view.s ? TarnIcons.error
            : view.s.icon === "session" ? TarnIcons.lock
            : view.s.icon === "forbidden" ? TarnIcons.shieldCheck
            : view.s.icon === "outdated" ? TarnIcons.warning : TarnIcons.error
        title: !view.s ? "" : (view.s.titleKey !== "" ? Texts.t(view.s.titleKey) : view.s.title)
        message: view.s && view.s.bodyKey !== "" ? Texts.t(view.s.bodyKey) : ""
        action: Component {
            TarnButton {
                objectName: view.s && view.s.signIn ? "api-error-sign-in" : "hub-retry"
                variant: view.s && view.s.signIn ? "primary" : "secondary"
                label: Texts.t(view.s && view.s.signIn ? "app.session.sign_in" : "app.hub.retry")
                Accessible.name: label
                onClicked: {
                    if (view.s && view.s.signIn) view.s.signInAgain()
                    else view.retried()
                }
            }
        }
    }
}
