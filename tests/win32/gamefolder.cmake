# game-folder tests
