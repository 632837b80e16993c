"""The history page: the best score, the table of the last runs with their effort, and two plots
of the last 30: the score and the squeezes, and the median peak with the runs' dates."""
from menu_pages.ui import INK, MUTED, button, page, rect, stretch, text

NAME = "History"
MENU_FIELD = "historyMenu"
BOX = "Menu/History/Box/"
CONTENT = BOX + "Content/"
PEAK_PLOT = CONTENT + "PeakPlot/"

# (name, header, x, width, anchor of header and column); the table spans the page.
COLUMNS = [("When", "When", -555, 170, "topLeft"), ("Score", "Score", -375, 70, "topRight"),
           ("Stage", "Stage", -295, 70, "topRight"), ("Seconds", "Seconds", -215, 90, "topRight"),
           ("Squeezes", "Squeezes", -115, 100, "topRight"), ("NearMisses", "Near\nmisses", -5, 80, "topRight"),
           ("Peak", "Peak\n%", 85, 60, "topRight"), ("MedianPeak", "Median\npeak %", 155, 80, "topRight"),
           ("Hold", "Hold\ns", 245, 60, "topRight"), ("Drift", "Rest\nmoved %", 315, 90, "topRight"),
           ("Notices", "Tired\nnotices", 415, 80, "topRight")]

PLOT_BACK = {"type": "Panel", "color": "#0d1b2a", "borderColor": "#415a77", "borderWidth": 2}


def corner(name, value, y):
    """A value of a plot's scale, inside its left edge at the top (y 1) or the floor (y 0)."""
    return {"name": name, "components": [rect((4, 0), (70, 18), (0, y), (0, y), (0, 1 if y == 1 else 0)),
                                         {"type": "Text", "text": value, "fontSize": 14, "color": MUTED,
                                          "anchor": "topLeft" if y == 1 else "bottomLeft"}]}


def date(name):
    """A run's date under the median-peak plot; the page moves its anchors to the run."""
    return {"name": name, "components": [rect((0, -2), (90, 18), (0.5, 0), (0.5, 0), (0.5, 1)),
                                         {"type": "Text", "text": "", "fontSize": 14, "color": MUTED,
                                          "anchor": "top"}]}


def build(assets):
    top_left = (0, 1)
    headers = [text(name + "Header", header, (x, 215), (w, 40), 16, MUTED, anchor, top_left)
               for name, header, x, w, anchor in COLUMNS]
    columns = [text(name, "", (x, 170), (w, 220), 18, INK, anchor, top_left) for name, _, x, w, anchor in COLUMNS]
    content = {"name": "Content", "components": [stretch()], "children": headers + columns + [
        text("TableNote", "Peak %: the strongest squeeze, in percent of your clenched level. Median peak %: the "
             "middle squeeze, from relaxed (0) to clenched (100).\nHold: seconds a squeeze was held. Rest moved: "
             "how far the game followed your rest level. Tired notices: \"rest your hand?\" shown. \u2013: played without the device",
             (-555, -52), (1110, 40), 14, MUTED, "topLeft", top_left),
        text("PlotTitle", "Score (thick yellow) and squeezes (thin blue), the last 30 runs", (-285, -100),
             (540, 22), 16, MUTED),
        {"name": "Plot", "components": [rect((-285, -172), (540, 116)), PLOT_BACK, {"type": "UiLines", "order": 5}],
         "children": [{"name": "PlotTop", "components": [rect((4, 0), (70, 18), (0, 1), (0, 1), (0, 1)),
                                                          {"type": "Text", "text": "", "fontSize": 14,
                                                           "color": MUTED, "anchor": "topLeft"}]},
                      corner("PlotZero", "0", 0)]},
        text("PeakPlotTitle", "Median peak of your squeezes (purple), the last 30 runs", (285, -100), (540, 22), 16,
             MUTED),
        {"name": "PeakPlot", "components": [rect((285, -172), (540, 116)), PLOT_BACK,
                                            {"type": "UiLines", "order": 5}],
         "children": [{"name": "PeakTop", "components": [rect((4, 0), (70, 18), (0, 1), (0, 1), (0, 1)),
                                                          {"type": "Text", "text": "", "fontSize": 14,
                                                           "color": MUTED, "anchor": "topLeft"}]},
                      corner("PeakZero", "0 %", 0), date("FirstDate"), date("MiddleDate"), date("LastDate")]},
    ]}
    return page(NAME, (1160, 660), [
        text("Title", "Your runs", (0, 285), (900, 56), 40),
        text("BestScore", "", (0, 245), (900, 34), 24, "#ffd166"),
        text("Message", "", (0, 40), (1000, 60), 26),
        content,
        button("BackButton", "Back", (0, -285), (220, 56), ["Menu/HistoryMenu.GoBack"], cancel=True),
    ])


def components():
    columns = {name[0].lower() + name[1:] + "Column": CONTENT + name for name, *_ in COLUMNS}
    return [dict({"type": "HistoryMenu", "page": "Menu/History", "content": BOX + "Content",
                  "message": BOX + "Message", "bestScore": BOX + "BestScore"}, **columns,
                 plot=CONTENT + "Plot", plotTopText=CONTENT + "Plot/PlotTop", peakPlot=CONTENT + "PeakPlot",
                 peakTopText=PEAK_PLOT + "PeakTop", firstDate=PEAK_PLOT + "FirstDate",
                 middleDate=PEAK_PLOT + "MiddleDate", lastDate=PEAK_PLOT + "LastDate", tableRows=10, plotRuns=30)]
