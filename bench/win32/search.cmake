# search benchmark
