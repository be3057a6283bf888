# directory dialog tests
