"""The menu's pages, one module each; tools/make_menu.py puts them on the menu's canvas."""
