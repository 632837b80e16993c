"""The notice about the player's hand, over the play near the bottom of the screen: a line and two
answers. It is no page of the menu: the game goes on under it."""
from menu_pages.ui import BOX, INK, button, rect, text

PANEL = "Menu/HandNotice/"


def build(assets):
    return {"name": "HandNotice", "active": False, "components": [
        rect((0, 106), (700, 96), (0.5, 0), (0.5, 0), (0.5, 0.5)),
        {"type": "Panel", "color": BOX, "borderColor": INK, "borderWidth": 3, "raycastTarget": True}],
        "children": [
            text("Message", "", (0, 22), (680, 36), 22),
            button("AcceptButton", "Calibrate", (-95, -22), (170, 42), ["Menu/HandNotice.Accept"],
                   color="#2a9d8f", font=22),
            button("GoOnButton", "Go on", (95, -22), (170, 42), ["Menu/HandNotice.Dismiss"], font=22),
        ]}


def components():
    return [{"type": "HandNotice", "panel": "Menu/HandNotice", "message": PANEL + "Message",
             "acceptLabel": PANEL + "AcceptButton/Label",
             "onButton": "Menu/Calibration/Box/NoticesOnButton", "offButton": "Menu/Calibration/Box/NoticesOffButton"}]
