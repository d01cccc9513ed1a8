import QtQuick
import Tarn.Chat
import Tarn.Design

// The transcript block under a voice message: Transcribe, "transcribing", the text (six lines
// until Read more), or why there is none, with Retry where a retry can help.
Column {
    id: block
    required property string mediaId
    property string initialText: ""
    property string initialStatus: ""
    spacing: 4
    // Whether there is anything to show (read by a Loader around it, whose own hiding would
    // hide this too).
    readonly property bool shown: st.shown
    visible: st.shown

    TranscriptViewState { id: st }
    // Starts once it has a media id (a bubble without a voice note has none).
    function begin() {
        if (block.mediaId === "") return
        st.mediaId = block.mediaId
        st.setInitial(block.initialText, block.initialStatus)
        st.start()
    }
    Component.onCompleted: block.begin()
    onMediaIdChanged: block.begin()

    TarnButton {
        objectName: "convo-transcribe-" + block.mediaId
        visible: st.state === "none" && st.available
        variant: "ghost"
        size: "small"
        label: Texts.t("app.convo.transcribe")
        onClicked: st.transcribe()
    }
    Row {
        objectName: "convo-transcript-pending-" + block.mediaId
        visible: st.state === "pending"
        spacing: 6
        TarnSpinner { width: 14; height: 14; anchors.verticalCenter: parent.verticalCenter }
        TarnLabel { textStyle: "caption"; color: TarnTokens.textSecondary; text: Texts.t("app.convo.transcribing") }
    }
    TarnLabel {
        objectName: "convo-transcript-" + block.mediaId
        visible: st.state === "done" && st.text !== ""
        width: Math.min(implicitWidth, 400)
        wrapMode: Text.Wrap
        maximumLineCount: st.longText && !st.expanded ? 6 : 100000
        elide: Text.ElideRight
        textStyle: "caption"
        color: TarnTokens.textSecondary
        text: st.text
    }
    TarnButton {
        objectName: "convo-transcript-more-" + block.mediaId
        visible: st.state === "done" && st.longText
        variant: "ghost"
        size: "small"
        label: Texts.t(st.expanded ? "app.convo.read_less" : "app.convo.read_more")
        onClicked: st.expanded = !st.expanded
    }
    Row {
        visible: st.failureKey !== ""
        spacing: 6
        TarnLabel {
            objectName: "convo-transcript-failed-" + block.mediaId
            anchors.verticalCenter: parent.verticalCenter
            textStyle: "caption"
            color: TarnTokens.textSecondary
            text: st.failureKey !== "" ? Texts.t(st.failureKey) : ""
        }
        TarnButton {
            objectName: "convo-transcript-retry-" + block.mediaId
            visible: st.canRetry
            variant: "ghost"
            size: "small"
            label: Texts.t("app.convo.retry")
            onClicked: st.transcribe()
        }
    }
}
