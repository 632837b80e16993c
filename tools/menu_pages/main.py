"""The main page: start or resume, the device, sound and music, the other pages, quit."""
from menu_pages.ui import MUTED, button, page, slider, text

NAME = "Main"
MENU_FIELD = "mainMenu"
BOX = "Menu/Main/Box/"


def build(assets):
    return page(NAME, (760, 600), [
        text("Title", "Chimera Chomp", (0, 245), (700, 70), 54),
        button("StartButton", "Start", (0, 165), (360, 64), ["Menu/Menu.HideMenu"], cancel=True,
               color="#2a9d8f", font=30),
        button("ConnectButton", "Connect", (-100, 85), (190, 56), ["Device/QuorvelAdapter.Connect"]),
        button("ConfigureButton", "Calibrate", (100, 85), (190, 56), ["Menu/Menu.SwitchToQuorvelMenu"]),
        text("SoundLabel", "Sound", (-270, 5), (120, 40), 24, anchor="left"),
        button("SoundButton", "On", (-130, 5), (110, 48), ["Menu/MainMenu.SetSoundEnabled(false)"]),
        button("NoSoundButton", "Off", (-130, 5), (110, 48), ["Menu/MainMenu.SetSoundEnabled(true)"],
               color="#6c757d", active=False),
        slider("SoundSlider", (120, 5), (320, 36), ["Menu/MainMenu.ChangeSoundVolume"]),
        text("MusicLabel", "Music", (-270, -65), (120, 40), 24, anchor="left"),
        button("MusicButton", "On", (-130, -65), (110, 48), ["Menu/MainMenu.SetMusicEnabled(false)"]),
        button("NoMusicButton", "Off", (-130, -65), (110, 48), ["Menu/MainMenu.SetMusicEnabled(true)"],
               color="#6c757d", active=False),
        slider("MusicSlider", (120, -65), (320, 36), ["Menu/MainMenu.ChangeMusicVolume"]),
        button("InstructionsButton", "How to play", (-235, -160), (190, 56), ["Menu/Menu.SwitchToInstructionsMenu"]),
        button("QuitButton", "Quit", (235, -160), (190, 56), ["Menu/Menu.QuitGame"], color="#9d0208"),
        button("HistoryButton", "History", (0, -160), (190, 56), ["Menu/Menu.SwitchToHistoryMenu"]),
        text("Hint", "Mouse or touch; arrows and Enter; Escape goes back", (0, -255), (700, 30), 18, color=MUTED),
        link_lost_message(),
    ])


def link_lost_message():
    o = text("LinkLostMessage", "", (0, -214), (700, 28), 22, color="#ffb703")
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
