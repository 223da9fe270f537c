open_menu(5)
