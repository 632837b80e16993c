"""The main page: start or resume, the device, sound and music, the other pages, quit.

Sized for a finger on a phone held sideways: at 844x390 (the canvas then scales by 0.54)
every control is at least 48 pixels high and every text at least 16."""
from menu_pages.ui import MUTED, button, page, slider, text, wording

NAME = "Main"
MENU_FIELD = "mainMenu"
BOX = "Menu/Main/Box/"
ROW = 90       # canvas units of a control's height
COLUMN = 350   # from one column of buttons to the next
HINT_KEYS = "Arrows and Enter choose; Esc goes back"


def channel(name, y, on_calls, off_calls, change):
    return [
        text(name + "Label", name, (-430, y), (150, ROW), 32, anchor="left"),
        button(name + "Button", "On", (-250, y), (150, ROW), on_calls, font=32),
        button("No" + name + "Button", "Off", (-250, y), (150, ROW), off_calls, color="#6c757d", font=32,
               active=False),
        slider(name + "Slider", (170, y), (620, ROW), [change]),
    ]


def build(assets):
    return page(NAME, (1120, 700), [
        text("Title", "Chimera Chomp", (0, 292), (800, 64), 52),
        button("StartButton", "Start", (0, 197), (460, ROW), ["Menu/Menu.HideMenu"], cancel=True,
               color="#2a9d8f", font=38),
        button("ConnectButton", "Connect", (-COLUMN / 2, 97), (320, ROW), ["Device/QuorvelAdapter.Connect"], font=32),
        button("ConfigureButton", "Calibrate", (COLUMN / 2, 97), (320, ROW), ["Menu/Menu.SwitchToQuorvelMenu"],
               font=32),
        *channel("Sound", -3, ["Menu/MainMenu.SetSoundEnabled(false)"], ["Menu/MainMenu.SetSoundEnabled(true)"],
                 "Menu/MainMenu.ChangeSoundVolume"),
        *channel("Music", -103, ["Menu/MainMenu.SetMusicEnabled(false)"], ["Menu/MainMenu.SetMusicEnabled(true)"],
                 "Menu/MainMenu.ChangeMusicVolume"),
        button("InstructionsButton", "How to play", (-COLUMN, -203), (320, ROW),
               ["Menu/Menu.SwitchToInstructionsMenu"], font=32),
        button("HistoryButton", "History", (0, -203), (320, ROW), ["Menu/Menu.SwitchToHistoryMenu"], font=32),
        button("QuitButton", "Quit", (COLUMN, -203), (320, ROW), ["Menu/Menu.QuitGame"], color="#9d0208", font=32),
        link_lost_message(),
        wording(text("Hint", HINT_KEYS, (0, -318), (1000, 40), 30, color=MUTED), keys=HINT_KEYS, touch="Tap a button"),
    ])


def link_lost_message():
    o = text("LinkLostMessage", "", (0, -276), (1000, 40), 30, color="#ffb703")
    o["//"] = "Shown while a lost link to the device is being won back."
    o["components"].append({"type": "LinkLostMessage"})
    return o


def components():
    return [{"type": "MainMenu", "startButton": BOX + "StartButton", "connectButton": BOX + "ConnectButton",
             "configureButton": BOX + "ConfigureButton", "connectText": BOX + "ConnectButton/Label",
             "soundButton": BOX + "SoundButton", "noSoundButton": BOX + "NoSoundButton",
             "soundSlider": BOX + "SoundSlider", "musicButton": BOX + "MusicButton",
             "noMusicButton": BOX + "NoMusicButton", "musicSlider": BOX + "MusicSlider",
             "soundController": "Player", "musicController": "Music"}]
