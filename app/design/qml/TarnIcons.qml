pragma Singleton
import QtQml

// Lucide code points used by the shared controls (lucide-static 0.550.0).
QtObject {
    readonly property int information: 0xE0F9
    readonly property int success: 0xE226
    readonly property int warning: 0xE193
    readonly property int error: 0xE077
    readonly property int close: 0xE1B2
    readonly property int search: 0xE151
    readonly property int chevronDown: 0xE06D
    readonly property int chevronRight: 0xE06F
    readonly property int chevronLeft: 0xE06E
    readonly property int check: 0xE06C
    readonly property int person: 0xE19F
    readonly property int more: 0xE0B6
    readonly property int play: 0xE13C
    readonly property int pause: 0xE12E
    readonly property int phone: 0xE133
    readonly property int phoneOff: 0xE138
    readonly property int phoneIncoming: 0xE136
    readonly property int phoneOutgoing: 0xE139
    readonly property int phoneMissed: 0xE137
    readonly property int phoneCall: 0xE134
    readonly property int mic: 0xE118
    readonly property int micOff: 0xE119
    readonly property int speaker: 0xE1AB
    readonly property int message: 0xE116
    readonly property int people: 0xE1A4
    readonly property int keypad: 0xE0E9
    readonly property int settings: 0xE154
    readonly property int clock: 0xE087
    readonly property int voicemail: 0xE1A8
    readonly property int video: 0xE1A5
    readonly property int star: 0xE176
    readonly property int bell: 0xE059
    readonly property int inbox: 0xE0F7
    readonly property int plus: 0xE13D
    readonly property int trash: 0xE18E
    readonly property int history: 0xE1F5
    readonly property int send: 0xE152
    readonly property int paperclip: 0xE12D
    readonly property int smile: 0xE164
    readonly property int keyboard: 0xE284
    readonly property int sticker: 0xE302
    readonly property int camera: 0xE064
    readonly property int pencil: 0xE1F9
    readonly property int bellOff: 0xE05A
    readonly property int megaphone: 0xE235
    readonly property int lock: 0xE10B
    readonly property int shieldCheck: 0xE1FF
    readonly property int moon: 0xE11E
    readonly property int devices: 0xE3A6
    readonly property int smartphone: 0xE163
    readonly property int globe: 0xE0E8
    readonly property int server: 0xE153
    readonly property int hardDrive: 0xE0ED
    readonly property int archive: 0xE041
    readonly property int refresh: 0xE145
}
