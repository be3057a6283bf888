# update job tests
