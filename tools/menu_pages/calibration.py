"""The calibration page: the relaxed and clenched levels, measured or set, and the device's last seconds."""
from menu_pages.ui import MUTED, button, page, rect, slider, text

NAME = "Calibration"
MENU_FIELD = "quorvelMenu"
BOX = "Menu/Calibration/Box/"


LEVEL_BLUE = "#59b3ff"
THRESHOLD_ORANGE = "#ff9e33"


def plot_label(name, value, color):
    """A line's name beside the force plot; the plot moves it to its line's height."""
    return {"name": name, "components": [rect((8, 0), (150, 20), (1, 0), (1, 0), (0, 0.5)),
                                         {"type": "Text", "text": value, "fontSize": 16, "color": color,
                                          "anchor": "left"}]}


def plot_tick(name, value, y):
    """A value of the force plot's scale, inside its left edge."""
    return {"name": name, "components": [rect((4, 0), (60, 18), (0, y), (0, y), (0, 1 if y == 1 else 0)),
                                         {"type": "Text", "text": value, "fontSize": 14, "color": MUTED,
                                          "anchor": "topLeft" if y == 1 else "bottomLeft"}]}


def build(assets):
    left = -290
    plot = BOX + "Plot/"
    return page(NAME, (1160, 660), [
        text("Title", "Calibrate the squeeze device", (0, 285), (900, 56), 40),
        text("RelaxedLabel", "Relaxed level", (left - 60, 215), (300, 34), 22, anchor="left"),
        slider("RelaxedSlider", (left - 40, 175), (380, 36), ["Menu/QuorvelMenu.SetRelaxedValue"], 0, 100),
        text("RelaxedValue", "0", (left + 200, 175), (80, 36), 26),
        text("RelaxedUnit", "%", (left + 250, 175), (30, 36), 22, anchor="left"),
        button("RelaxedButton", "Measure relaxed", (left, 120), (300, 48), ["Menu/QuorvelMenu.CalibrateRelaxed"],
               font=22),
        text("ClenchedLabel", "Clenched level", (left - 60, 55), (300, 34), 22, anchor="left"),
        slider("ClenchedSlider", (left - 40, 15), (380, 36), ["Menu/QuorvelMenu.SetClenchedValue"], 0, 100),
        text("ClenchedValue", "0", (left + 200, 15), (80, 36), 26),
        text("ClenchedUnit", "%", (left + 250, 15), (30, 36), 22, anchor="left"),
        button("ClenchedButton", "Measure clenched", (left, -40), (300, 48), ["Menu/QuorvelMenu.CalibrateClenched"],
               font=22),
        button("GuidedButton", "Guided calibration", (left, -115), (300, 52),
               ["Menu/QuorvelMenu.StartGuidedCalibration"], color="#2a9d8f", font=22),
        {"name": "GuidedBar", "components": [rect((left, -160), (300, 14)), {"type": "Panel", "color": "#0d1b2a"}],
         "children": [{"name": "Fill", "components": [rect((0, 0), (0, 14), (0, 0.5), (0, 0.5), (0, 0.5)),
                                                      {"type": "Panel", "color": "#90be6d"}]}]},
        text("GuidedText", "Relax for 2 s, then squeeze 3 times", (left, -192), (440, 30), 18),
        text("LevelsMessage", "", (left, -228), (440, 30), 18, color="#ff6b6b"),
        {"name": "Plot", "components": [
            rect((210, 20), (440, 380)),
            {"type": "Panel", "color": "#0d1b2a", "borderColor": "#415a77", "borderWidth": 2},
            {"type": "UiLines", "order": 5},
            {"type": "ForcePlot", "levelColor": LEVEL_BLUE, "thresholdColor": THRESHOLD_ORANGE,
             "relaxedLabel": plot + "RelaxedLine", "clenchedLabel": plot + "ClenchedLine",
             "squeezeLabel": plot + "JumpLine", "releaseLabel": plot + "LetGoLine", "restLabel": plot + "RestLine"}],
         "children": [
            plot_tick("Top", "100 %", 1), plot_tick("Bottom", "0 %", 0),
            plot_label("ClenchedLine", "clenched", LEVEL_BLUE),
            plot_label("JumpLine", "- - jump at", THRESHOLD_ORANGE),
            plot_label("LetGoLine", "- - let go at", THRESHOLD_ORANGE),
            plot_label("RelaxedLine", "relaxed", LEVEL_BLUE),
            plot_label("RestLine", "\u00b7\u00b7 rest now", LEVEL_BLUE)]},
        text("PlotTitle", "Your squeeze over the last 5 seconds, in % of the device's range", (285, 228),
             (600, 30), 18, color=MUTED),
        text("Legend", "thick line: your squeeze now; solid: your relaxed and clenched levels;\n"
             "dashed: a jump starts above \"jump at\", ends below \"let go at\";\n"
             "dotted: your rest level as the game follows it; bars: squeezes",
             (285, -210), (600, 66), 16, color=MUTED),
        text("NoticesLabel", "Notices on weak squeezes", (left - 60, -268), (240, 34), 18, anchor="left"),
        button("NoticesOnButton", "On", (left + 110, -268), (90, 40), ["Menu/HandNotice.SetNoticesEnabled(false)"],
               font=20),
        button("NoticesOffButton", "Off", (left + 110, -268), (90, 40), ["Menu/HandNotice.SetNoticesEnabled(true)"],
               color="#6c757d", font=20, active=False),
        button("BackButton", "Back", (0, -285), (220, 56), ["Menu/QuorvelMenu.GoBack"], cancel=True),
    ])


def components():
    return [{"type": "QuorvelMenu", "relaxedButton": BOX + "RelaxedButton", "relaxedSlider": BOX + "RelaxedSlider",
             "relaxedValue": BOX + "RelaxedValue", "clenchedButton": BOX + "ClenchedButton",
             "clenchedSlider": BOX + "ClenchedSlider", "clenchedValue": BOX + "ClenchedValue",
             "levelsMessage": BOX + "LevelsMessage", "plot": BOX + "Plot", "guidedText": BOX + "GuidedText",
             "guidedProgress": BOX + "GuidedBar/Fill", "guidedProgressWidth": 300}]
