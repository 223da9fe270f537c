open_menu(9)
