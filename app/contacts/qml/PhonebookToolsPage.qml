pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Dialogs
import Tarn.Contacts
import Tarn.Design

// Route "/settings/company-phonebook": the company phonebook's CSV export, saved where the user
// chooses, and the feeds desk phones fetch it from. A new feed's address is shown once.
Item {
    id: root
    objectName: "phonebook-tools"
    property var route

    PhonebookToolsState {
        id: tools
        onFeedCreated: (path) => {
            addSheet.close()
            pathSheet.path = path
            pathSheet.open()
        }
    }
    Component.onCompleted: tools.start()

    FileDialog {
        id: saveDialog
        objectName: "phonebook-export-dialog"
        fileMode: FileDialog.SaveFile
        defaultSuffix: "csv"
        nameFilters: ["CSV (*.csv)"]
        currentFile: "company-phonebook.csv"
        title: Texts.t("app.phonebook_tools.export")
        onAccepted: tools.exportTo(saveDialog.selectedFile)
    }

    FileDialog {
        id: colleaguesDialog
        objectName: "phonebook-colleagues-dialog"
        fileMode: FileDialog.SaveFile
        defaultSuffix: "json"
        nameFilters: ["JSON (*.json)"]
        currentFile: "recipients.json"
        title: Texts.t("app.phonebook_tools.colleagues_export")
        onAccepted: tools.exportColleaguesTo(colleaguesDialog.selectedFile)
    }

    FileDialog {
        id: peopleDialog
        objectName: "phonebook-people-dialog"
        fileMode: FileDialog.SaveFile
        defaultSuffix: "json"
        nameFilters: ["JSON (*.json)"]
        currentFile: "people.json"
        title: Texts.t("app.phonebook_tools.people_export")
        onAccepted: tools.exportPeopleTo(peopleDialog.selectedFile)
    }

    FileDialog {
        id: openDialog
        objectName: "phonebook-import-dialog"
        fileMode: FileDialog.OpenFile
        nameFilters: ["CSV (*.csv *.CSV)", "* (*)"]
        title: Texts.t("app.phonebook_tools.import")
        onAccepted: tools.csvImport.importFrom(openDialog.selectedFile)
    }

    SimplePage {
        anchors.fill: parent
        title: Texts.t("app.phonebook_tools.title")

        TarnEmptyState {
            objectName: "phonebook-unavailable"
            width: parent.width
            visible: tools.unavailable
            icon: TarnIcons.people
            title: Texts.t("app.phonebook_tools.unavailable_title")
            message: Texts.t("app.phonebook_tools.unavailable_body")
        }
        Column {
            width: parent.width
            spacing: 12
            visible: !tools.unavailable
            TarnSectionHeading { width: parent.width; text: Texts.t("app.phonebook_tools.csv_title") }
            TarnLabel { width: parent.width; maximumLineCount: 8; color: TarnTokens.textSecondary; text: Texts.t("app.phonebook_tools.csv_hint") }
            TarnButton {
                objectName: "phonebook-export"
                width: parent.width
                expand: true
                variant: "secondary"
                label: Texts.t("app.phonebook_tools.export")
                enabled: !tools.busy
                loading: tools.busy
                onClicked: saveDialog.open()
            }
            TarnButton {
                objectName: "phonebook-import"
                width: parent.width
                expand: true
                variant: "secondary"
                label: Texts.t("app.phonebook_tools.import")
                enabled: !tools.busy
                onClicked: openDialog.open()
            }
            TarnLabel {
                objectName: "phonebook-problem"
                width: parent.width
                visible: tools.problemKey !== ""
                color: TarnTokens.danger
                text: Texts.t(tools.problemKey)
            }
            TarnLabel {
                objectName: "phonebook-exported"
                width: parent.width
                visible: tools.exportedTo !== ""
                maximumLineCount: 8
                textFormat: Text.PlainText
                text: Texts.t("app.phonebook_tools.exported", { path: tools.exportedTo })
            }
            TarnLabel {
                objectName: "phonebook-imported"
                width: parent.width
                visible: tools.csvImport.imported
                maximumLineCount: 8
                text: Texts.t("app.phonebook_tools.imported", { created: tools.csvImport.importedCreated, updated: tools.csvImport.importedUpdated,
                                                               failed: tools.csvImport.importedFailed })
            }
            TarnSectionHeading { width: parent.width; text: Texts.t("app.phonebook_tools.feeds_title") }
            TarnLabel { width: parent.width; maximumLineCount: 8; color: TarnTokens.textSecondary; text: Texts.t("app.phonebook_tools.feeds_hint") }
            TarnSpinner { visible: tools.feedsLoading }
            TarnLabel {
                objectName: "phonebook-feeds-failed"
                visible: tools.feedsFailed
                color: TarnTokens.danger
                text: Texts.t("app.phonebook_tools.failed")
            }
            TarnLabel {
                objectName: "phonebook-feeds-none"
                visible: !tools.feedsLoading && !tools.feedsFailed && tools.feedCount === 0
                text: Texts.t("app.phonebook_tools.feeds_none")
            }
            TarnSection {
                width: parent.width
                visible: tools.feedCount > 0
                Repeater {
                    model: tools.feeds
                    delegate: TarnListTile {
                        id: feedRow
                        required property string feedId
                        required property string name
                        required property string vendor
                        required property int fetchCount
                        required property bool fetched
                        objectName: "phonebook-feed-" + feedRow.feedId
                        width: parent ? parent.width : 0
                        title: feedRow.name
                        subtitle: feedRow.fetched ? Texts.t("app.phonebook_tools.fetched", { vendor: feedRow.vendor, count: feedRow.fetchCount })
                                                  : Texts.t("app.phonebook_tools.never_fetched", { vendor: feedRow.vendor })
                        trailing: Component {
                            TarnIconButton {
                                objectName: "phonebook-feed-revoke-" + feedRow.feedId
                                icon: TarnIcons.trash
                                tooltip: Texts.t("app.phonebook_tools.revoke")
                                enabled: !tools.busy
                                onClicked: tools.revokeFeed(feedRow.feedId)
                            }
                        }
                    }
                }
            }
            TarnButton {
                objectName: "phonebook-feed-add"
                width: parent.width
                expand: true
                variant: "secondary"
                label: Texts.t("app.phonebook_tools.feed_add")
                enabled: !tools.busy
                onClicked: { addSheet.name = ""; addSheet.vendor = "yealink"; addSheet.open() }
            }
        }
        // The colleague list is the directory's, so it is there even without the phonebook tools.
        Column {
            width: parent.width
            spacing: 12
            TarnSectionHeading { width: parent.width; text: Texts.t("app.phonebook_tools.colleagues_title") }
            TarnLabel { width: parent.width; maximumLineCount: 8; color: TarnTokens.textSecondary; text: Texts.t("app.phonebook_tools.colleagues_hint") }
            TarnButton {
                objectName: "phonebook-colleagues-export"
                width: parent.width
                expand: true
                variant: "secondary"
                label: Texts.t("app.phonebook_tools.colleagues_export")
                enabled: !tools.colleaguesSaving
                loading: tools.colleaguesSaving
                onClicked: colleaguesDialog.open()
            }
            TarnLabel { width: parent.width; maximumLineCount: 8; color: TarnTokens.textSecondary; text: Texts.t("app.phonebook_tools.people_hint") }
            TarnButton {
                objectName: "phonebook-people-export"
                width: parent.width
                expand: true
                variant: "secondary"
                label: Texts.t("app.phonebook_tools.people_export")
                enabled: !tools.colleaguesSaving
                loading: tools.colleaguesSaving
                onClicked: peopleDialog.open()
            }
            TarnLabel {
                objectName: "phonebook-colleagues-saved"
                width: parent.width
                visible: tools.colleaguesSavedTo !== ""
                maximumLineCount: 8
                textFormat: Text.PlainText
                text: Texts.t("app.phonebook_tools.exported", { path: tools.colleaguesSavedTo })
            }
            TarnLabel {
                objectName: "phonebook-colleagues-failed"
                width: parent.width
                visible: tools.colleaguesFailed
                maximumLineCount: 4
                color: TarnTokens.danger
                text: Texts.t("app.phonebook_tools.colleagues_failed")
            }
        }
    }

    PeopleSheet {
        id: addSheet
        objectName: "phonebook-feed-sheet"
        property string vendor: "yealink"
        property string name: ""
        title: Texts.t("app.phonebook_tools.feed_add")
        closeTooltip: Texts.t("app.common.close")
        TarnTextField {
            id: feedName
            objectName: "phonebook-feed-name"
            inputKey: "phonebook-feed-name-input"
            width: parent ? parent.width : 0
            maxLength: 80
            label: Texts.t("app.phonebook_tools.feed_name")
            text: addSheet.name
            onEdited: (value) => addSheet.name = value
        }
        TarnSegmented {
            objectName: "phonebook-feed-vendor"
            width: parent ? parent.width : 0
            options: [
                { key: "phonebook-feed-vendor-yealink", value: "yealink", label: "Yealink" },
                { key: "phonebook-feed-vendor-fanvil", value: "fanvil", label: "Fanvil" },
                { key: "phonebook-feed-vendor-snom", value: "snom", label: "Snom" },
                { key: "phonebook-feed-vendor-grandstream", value: "grandstream", label: "Grandstream" }
            ]
            selected: addSheet.vendor
            onChanged: (value) => addSheet.vendor = value
        }
        TarnLabel {
            objectName: "phonebook-feed-failed"
            visible: tools.feedFailed
            color: TarnTokens.danger
            text: Texts.t("app.phonebook_tools.failed")
        }
        TarnButton {
            objectName: "phonebook-feed-save"
            label: Texts.t("app.phonebook_tools.feed_create")
            enabled: addSheet.name.trim() !== "" && !tools.feedSaving
            loading: tools.feedSaving
            onClicked: tools.addFeed(addSheet.name, addSheet.vendor)
        }
    }
    PeopleSheet {
        id: pathSheet
        objectName: "phonebook-feed-path-dialog"
        property string path: ""
        title: Texts.t("app.phonebook_tools.path_title")
        closeTooltip: Texts.t("app.phonebook_tools.done")
        onClosed: path = ""
        TarnLabel { width: parent ? parent.width : 0; maximumLineCount: 8; text: Texts.t("app.phonebook_tools.path_hint") }
        TextEdit {
            objectName: "phonebook-feed-path"
            width: parent ? parent.width : 0
            readOnly: true
            selectByMouse: true
            wrapMode: TextEdit.WrapAnywhere
            textFormat: TextEdit.PlainText
            color: TarnTokens.textPrimary
            text: pathSheet.path
        }
        TarnButton {
            objectName: "phonebook-feed-done"
            label: Texts.t("app.phonebook_tools.done")
            onClicked: pathSheet.close()
        }
    }
    PeopleSheet {
        id: previewSheet
        objectName: "phonebook-import-preview"
        title: Texts.t("app.phonebook_tools.preview_title")
        closeTooltip: Texts.t("app.phonebook_tools.cancel")
        // Closing the sheet any way but an apply button cancels the import.
        onClosed: tools.csvImport.answerPreview("cancel")
        TarnLabel {
            objectName: "phonebook-preview-counts"
            width: parent ? parent.width : 0
            maximumLineCount: 8
            text: Texts.t("app.phonebook_tools.preview_counts", { total: tools.csvImport.previewTotal, created: tools.csvImport.previewCreated,
                                                                 updated: tools.csvImport.previewUpdated, unchanged: tools.csvImport.previewUnchanged,
                                                                 failed: tools.csvImport.previewFailed })
        }
        TarnLabel {
            objectName: "phonebook-preview-errors"
            width: parent ? parent.width : 0
            visible: tools.csvImport.previewErrors.length > 0
            maximumLineCount: 8
            color: TarnTokens.textSecondary
            // A plain script array, so that its methods are the script's.
            readonly property var errors: tools.csvImport.previewErrors
            text: errors.map(e => Texts.t("app.phonebook_tools.preview_row", { row: e.row, reason: Texts.t(e.reasonKey) })).join("\n")
        }
        Row {
            spacing: 8
            TarnButton {
                objectName: "phonebook-import-cancel"
                variant: "ghost"
                label: Texts.t("app.phonebook_tools.cancel")
                onClicked: previewSheet.close()
            }
            TarnButton {
                objectName: tools.csvImport.previewApply === "all" ? "phonebook-import-apply" : "phonebook-import-apply-valid"
                visible: tools.csvImport.previewApply !== ""
                label: Texts.t(tools.csvImport.previewApply === "all" ? "app.phonebook_tools.apply" : "app.phonebook_tools.apply_valid")
                onClicked: {
                    tools.csvImport.answerPreview(tools.csvImport.previewApply)
                    previewSheet.close()
                }
            }
        }
    }
    Connections {
        target: tools.csvImport
        function onChanged() {
            if (tools.csvImport.previewShown && !previewSheet.opened) previewSheet.open()
        }
    }
}
