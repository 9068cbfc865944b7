// Mouse and key input of a scene as signals.
import QtQuick 2.4

Item {
    id: source
    signal mouseMove(real x, real y)
    signal mouseDown(real x, real y, int buttons)
    signal mouseUp(real x, real y, int buttons)
    signal mouseWheel(real x, real y, real angleY)
    signal mouseIn()
    signal mouseOut()
    signal mouseDoubleClick(real x, real y)
    signal keyDown(int key)
    signal keyUp(int key)

    focus: true
    Keys.onPressed: source.keyDown(event.key)
    Keys.onReleased: source.keyUp(event.key)

    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.AllButtons
        onPositionChanged: source.mouseMove(mouse.x, mouse.y)
        onPressed: source.mouseDown(mouse.x, mouse.y, mouse.buttons)
        onReleased: source.mouseUp(mouse.x, mouse.y, mouse.button)
        onWheel: source.mouseWheel(wheel.x, wheel.y, wheel.angleDelta.y)
        onEntered: source.mouseIn()
        onExited: source.mouseOut()
        onDoubleClicked: source.mouseDoubleClick(mouse.x, mouse.y)
    }
}
