open_menu(7)
