import QtQuick
import Tarn.Ai
import Tarn.Design

// The chat room's AI assists, in the room's part slot ("room-ai"): a draft reply, a summary and
// a translation (the last two also on the device), the device's reply suggestions, and their
// sheets. The room hands in its screen and its composer; a chosen text comes back as `used`.
Item {
    id: part
    property QtObject screen: null
    property Item composer: null
    signal used(string text)
    signal toast(string key)
    readonly property bool offered: aiState.offered
    readonly property bool deviceSummarises: aiState.deviceSummarises
    readonly property bool anyOpen: deviceResult.opened || aiSheet.opened
    // Esc: the device's result first, then the assist's sheet.
    function closeTop() {
        if (deviceResult.opened) deviceResult.close()
        else if (aiSheet.opened) aiSheet.close()
    }
    function draft(messageId: string) { aiState.draft(messageId) }
    function summarize() { aiState.summarize() }
    function summarizeThread(rootId: string) { aiState.summarizeThread(rootId) }
    function translate(messageId: string) { aiState.translate(messageId) }
    function suggest() { repliesState.suggest() }
    function messageActions(actions: list<string>): list<string> { return aiState.messageActions(actions) }
    // The attach sheet's entries of the assists, then of the suggestions.
    function attachItems(): list<var> {
        const out = []
        const ai = aiState.attachItems()
        for (let i = 0; i < ai.length; ++i) out.push(ai[i])
        const replies = repliesState.attachItems()
        for (let i = 0; i < replies.length; ++i) out.push(replies[i])
        return out
    }

    RoomAiState { id: aiState; screen: part.screen; youText: Texts.t("app.chat.you") }
    OnDeviceAiResultDialog { id: deviceResult; onClosed: if (part.composer) part.composer.forceActiveFocus() }
    AiResultSheet {
        id: aiSheet
        ai: aiState
        restoreFocus: part.composer
        onUsed: (text) => part.used(text)
    }
    Connections {
        target: aiState
        function onResultReady() { aiSheet.open() }
        function onDeviceResult(text, titleKey) { deviceResult.show(text, titleKey) }
        function onToast(key) { part.toast(key) }
    }
    // Replies suggested by the device's own model (offered only where it has one).
    RoomRepliesState { id: repliesState; screen: part.screen; youText: Texts.t("app.chat.you") }
    ReplySuggestionsSheet {
        id: repliesSheet
        replies: repliesState
        restoreFocus: part.composer
        onChosen: (text) => part.used(text)
    }
    Connections {
        target: repliesState
        function onRepliesReady() { repliesSheet.open() }
        function onToast(key) { part.toast(key) }
    }
}
