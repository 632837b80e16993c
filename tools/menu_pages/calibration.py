"""The calibration page: the relaxed and clenched levels, measured or set, and the device's last seconds."""
from menu_pages.ui import MUTED, button, page, rect, slider, text

NAME = "Calibration"
MENU_FIELD = "quorvelMenu"
BOX = "Menu/Calibration/Box/"


def build(assets):
    left = -290
    return page(NAME, (1160, 660), [
        text("Title", "Calibrate the squeeze device", (0, 285), (900, 56), 40),
        text("RelaxedLabel", "Relaxed level", (left - 60, 215), (300, 34), 22, anchor="left"),
        slider("RelaxedSlider", (left - 40, 175), (380, 36), ["Menu/QuorvelMenu.SetRelaxedValue"], 0, 100),
        text("RelaxedValue", "0", (left + 200, 175), (80, 36), 26),
        button("RelaxedButton", "Measure relaxed", (left, 120), (300, 48), ["Menu/QuorvelMenu.CalibrateRelaxed"],
               font=22),
        text("ClenchedLabel", "Clenched level", (left - 60, 55), (300, 34), 22, anchor="left"),
        slider("ClenchedSlider", (left - 40, 15), (380, 36), ["Menu/QuorvelMenu.SetClenchedValue"], 0, 100),
        text("ClenchedValue", "0", (left + 200, 15), (80, 36), 26),
        button("ClenchedButton", "Measure clenched", (left, -40), (300, 48), ["Menu/QuorvelMenu.CalibrateClenched"],
               font=22),
        button("GuidedButton", "Guided calibration", (left, -115), (300, 52),
               ["Menu/QuorvelMenu.StartGuidedCalibration"], color="#2a9d8f", font=22),
        {"name": "GuidedBar", "components": [rect((left, -160), (300, 14)), {"type": "Panel", "color": "#0d1b2a"}],
         "children": [{"name": "Fill", "components": [rect((0, 0), (0, 14), (0, 0.5), (0, 0.5), (0, 0.5)),
                                                      {"type": "Panel", "color": "#90be6d"}]}]},
        text("GuidedText", "Relax for 2 s, then squeeze 3 times", (left, -192), (440, 30), 18),
        text("LevelsMessage", "", (left, -228), (440, 30), 18, color="#ff6b6b"),
        {"name": "Plot", "components": [rect((250, 20), (540, 380)), {"type": "Panel", "color": "#0d1b2a",
                                                                      "borderColor": "#415a77", "borderWidth": 2},
                                        {"type": "UiLines", "order": 5}, {"type": "ForcePlot"}]},
        text("PlotTitle", "The last 5 seconds", (250, 228), (540, 30), 18, color=MUTED),
        text("Legend", "sensors: orange, blue; mean: white; levels: green;\nthresholds: red; squeezes: yellow",
             (250, -205), (540, 50), 16, color=MUTED),
        button("BackButton", "Back", (0, -285), (220, 56), ["Menu/QuorvelMenu.GoBack"], cancel=True),
    ])


def components():
    return [{"type": "QuorvelMenu", "relaxedButton": BOX + "RelaxedButton", "relaxedSlider": BOX + "RelaxedSlider",
             "relaxedValue": BOX + "RelaxedValue", "clenchedButton": BOX + "ClenchedButton",
             "clenchedSlider": BOX + "ClenchedSlider", "clenchedValue": BOX + "ClenchedValue",
             "levelsMessage": BOX + "LevelsMessage", "plot": BOX + "Plot", "guidedText": BOX + "GuidedText",
             "guidedProgress": BOX + "GuidedBar/Fill", "guidedProgressWidth": 300}]
