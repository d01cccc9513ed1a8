import QtQuick
import Tarn.Design
import Tarn.Shell

Window {
    id: window
    objectName: "app-window"
    width: 1100
    height: 720
    minimumWidth: 360
    minimumHeight: 480
    visible: true
    title: Shell.texts.windowTitle
    color: TarnTokens.background
    onWidthChanged: TarnTheme.windowWidth = width
    Component.onCompleted: TarnTheme.windowWidth = width

    // The room the page leaves for the store notice. A notice that comes or goes while the
    // pointer is over the page floats over its top instead, and takes its place once the pointer
    // leaves, so nothing moves under the pointer.
    property real storeRoom: 0
    Binding {
        target: window
        property: "storeRoom"
        value: storeNotice.height
        when: !pageHover.hovered || noticeHover.hovered
        restoreMode: Binding.RestoreNone
    }
    // Why this run keeps the sign-in in memory only (the system key store did not answer);
    // loaded only then, so that the first frame does not wait for it.
    Loader {
        id: storeNotice
        z: 1
        active: Shell.status.storeNotice !== ""
        width: window.width
        height: active && item ? implicitHeight : 0
        HoverHandler { id: noticeHover }
        sourceComponent: TarnStatusStrip {
            objectName: "store-notice"
            width: parent ? parent.width : 0
            severity: "warning"
            wraps: true
            message: Shell.texts.text(Shell.status.storeNotice, Shell.texts.textRevision)
        }
    }
    // Files dropped on the window (outside a room, whose own zone takes them) go to the share
    // screen.
    DropArea {
        objectName: "app-window-drop"
        anchors.fill: root
        enabled: AppLock.shellShown
        onEntered: (drag) => drag.accepted = drag.hasUrls
        onDropped: (drop) => {
            if (!drop.hasUrls) return
            Shell.navigation.shareDroppedUrls(drop.urls)
            drop.acceptProposedAction()
        }
    }
    RootChain {
        id: root
        objectName: "app-root"
        anchors { top: parent.top; topMargin: window.storeRoom; left: parent.left; right: parent.right; bottom: parent.bottom }
        router: Shell.navigation.router
        visible: AppLock.shellShown
        HoverHandler { id: pageHover }
    }
    // While the app is locked nothing of the shell shows: the lock screen, or a call's own panel.
    // Both load when first shown, not before the first frame (the call screen alone is some
    // forty files); the call screen is the page its feature brings for "locked-call".
    Loader {
        id: lockGate
        objectName: "app-lock-gate"
        anchors.fill: root
        active: AppLock.lockScreenShown
        source: "qrc:/Tarn/Shell/AppLockScreen.qml"
        onLoaded: (lockGate.item as Item).forceActiveFocus()
    }
    // Locked while a call rings or runs: the call screen alone (answer, decline, its controls).
    Loader {
        id: lockedCall
        objectName: "app-lock-call"
        anchors.fill: root
        active: AppLock.callScreenShown
        source: Shell.navigation.featurePage("locked-call")
        onLoaded: (lockedCall.item as Item).forceActiveFocus()
    }
    // The question before an account is removed or every account signed out (one per window),
    // made while one waits (it closes at once); not part of the first frame.
    Loader {
        objectName: "account-confirm-host"
        active: Shell.accounts.accountActions.confirming !== ""
        source: "qrc:/Tarn/Auth/AccountConfirmDialog.qml"
    }
}
