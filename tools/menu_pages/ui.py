"""Interface elements as the scene writes them, shared by the menu's pages."""
import json

INK = "#e0e1dd"
MUTED = "#a9b4c2"
BOX = "#1b263b"
BUTTON = "#2a6f97"


def rect(offset=(0, 0), size=(100, 100), anchor_min=(0.5, 0.5), anchor_max=None, pivot=(0.5, 0.5)):
    return {"type": "RectTransform", "anchorMin": list(anchor_min), "anchorMax": list(anchor_max or anchor_min),
            "pivot": list(pivot), "offset": list(offset), "size": list(size)}


def stretch():
    return rect(size=(0, 0), anchor_min=(0, 0), anchor_max=(1, 1))


def text(name, value, offset=(0, 0), size=(300, 40), font=24, color=INK, anchor="center", pivot=(0.5, 0.5),
         **extra):
    return {"name": name, "components": [rect(offset, size, pivot=pivot),
            dict({"type": "Text", "text": value, "fontSize": font, "color": color, "anchor": anchor}, **extra)]}


def label(value, font=24):
    return {"name": "Label", "components": [stretch(), {"type": "Text", "text": value, "fontSize": font,
                                                        "color": "#ffffff", "anchor": "center"}]}


def button(name, caption, offset, size, calls, cancel=False, color=BUTTON, font=24, active=True):
    o = {"name": name, "components": [rect(offset, size), {"type": "Image", "color": color},
                                      {"type": "Button", "onClick": calls, "cancel": cancel}],
         "children": [label(caption, font)]}
    if not active:
        o["active"] = False
    return o


def slider(name, offset, size, calls, lo=0.0, hi=1.0):
    return {"name": name, "components": [rect(offset, size),
            {"type": "Slider", "minValue": lo, "maxValue": hi, "onValueChanged": calls}]}


def page(name, box_size, children):
    return {"name": name, "active": False, "components": [stretch()], "children": [
        {"name": "Backdrop", "components": [stretch(), {"type": "Panel", "color": [0.05, 0.1, 0.16, 0.72],
                                                        "raycastTarget": True}]},
        {"name": "Box", "components": [rect(size=box_size), {"type": "Panel", "color": BOX, "borderColor": INK,
                                                              "borderWidth": 3, "raycastTarget": True}],
         "children": children}]}


def obj(o, indent):
    """An object with one component a line, its children below it, as the scene is written."""
    pad = " " * indent
    head = {k: v for k, v in o.items() if k not in ("components", "children")}
    lines = [pad + json.dumps(head)[:-1]]
    if "components" in o:
        lines[-1] += ", " + '"components": ['
        lines += [pad + "  " + json.dumps(c) + ("," if i + 1 < len(o["components"]) else "")
                  for i, c in enumerate(o["components"])]
        lines.append(pad + "]")
    if "children" in o:
        lines[-1] += ', "children": ['
        for i, ch in enumerate(o["children"]):
            lines += obj(ch, indent + 2)
            if i + 1 < len(o["children"]):
                lines[-1] += ","
        lines.append(pad + "]")
    lines[-1] += "}"
    return lines


def wording(o, keys, touch, device=""):
    """A text that names the controls of the input in use (keys, touch, or the squeeze device;
    without a device text, the device's player reads the hands' own)."""
    o["components"].append({"type": "InputWording", "keys": keys, "touch": touch, "device": device})
    return o
