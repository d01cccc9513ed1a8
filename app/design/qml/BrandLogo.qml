import QtQuick
import Tarn.Registry

// The logo at the top of the sign-in screen: the server's logo 56 high when its branding has one
// (decoded from the bytes, else loaded from its address), otherwise — and whenever the image
// cannot be loaded — the product mark.
Item {
    id: logo
    objectName: "brand-logo-box"
    property string source: ShellServices.brandLogoSource
    property string label: ShellServices.brandLogoLabel
    readonly property bool showsImage: source !== "" && image.status !== Image.Error
    implicitWidth: showsImage ? Math.max(56, image.width) : 56
    implicitHeight: 56
    width: implicitWidth
    height: implicitHeight

    Image {
        id: image
        objectName: "brand-logo"
        visible: logo.showsImage
        anchors.centerIn: parent
        height: 56
        width: implicitHeight > 0 ? implicitWidth * 56 / implicitHeight : 56
        fillMode: Image.PreserveAspectFit
        source: logo.source
        asynchronous: true
        smooth: true
        Accessible.role: Accessible.Graphic
        Accessible.name: logo.label
        Accessible.ignored: logo.label === ""
    }
    TarnBrandMark {
        objectName: "brand-mark"
        visible: !logo.showsImage
        anchors.centerIn: parent
        size: 56
    }
}
