"""The history page: the best score, the table of the last runs and the plot of the last 30."""
from menu_pages.ui import INK, MUTED, button, page, rect, stretch, text

NAME = "History"
MENU_FIELD = "historyMenu"
BOX = "Menu/History/Box/"
CONTENT = BOX + "Content/"

# (name, header, x, width, anchor of header and column)
COLUMNS = [("When", "When", -550, 200, "topLeft"), ("Score", "Score", -340, 80, "topRight"),
           ("Stage", "Stage", -250, 70, "topRight"), ("Seconds", "Seconds", -170, 100, "topRight"),
           ("Squeezes", "Squeezes", -60, 110, "topRight"), ("Peak", "Peak %", 60, 80, "topRight")]


def build(assets):
    top_left = (0, 1)
    headers = [text(name + "Header", header, (x, 205), (w, 30), 20, MUTED, anchor, top_left)
               for name, header, x, w, anchor in COLUMNS]
    columns = [text(name, "", (x, 170), (w, 260), 20, INK, anchor, top_left) for name, _, x, w, anchor in COLUMNS]
    content = {"name": "Content", "components": [stretch()], "children": headers + columns + [
        text("TableNote", "Peak %: the strongest squeeze, in percent of your clenched level\n"
             "\u2013: played without the device", (-550, -105), (690, 60), 16, MUTED, "topLeft", top_left),
        text("PlotTitle", "The last 30 runs", (385, 220), (340, 30), 20, MUTED),
        {"name": "Plot", "components": [rect((385, 50), (340, 300)), {"type": "Panel", "color": "#0d1b2a",
                                                                      "borderColor": "#415a77", "borderWidth": 2},
                                        {"type": "UiLines", "order": 5}]},
        text("PlotTop", "", (208, 212), (40, 30), 16, MUTED, "topRight", (1, 1)),
        text("PlotZero", "0", (208, -72), (40, 30), 16, MUTED, "bottomRight", (1, 1)),
        text("Legend", "score: thick yellow line\nsqueezes: thin blue line", (385, -135), (340, 50), 16, MUTED),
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
                 plot=CONTENT + "Plot", plotTopText=CONTENT + "PlotTop", tableRows=10, plotRuns=30)]
