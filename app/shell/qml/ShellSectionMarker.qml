import QtQuick

// The frame the home shell puts around each section's page. A page asks
// Shell.navigation.insideShellSection(item) to learn that it is shown inside the shell, whose header
// already names the section.
Item {
    readonly property bool shellSectionMarker: true
}
