# update benchmark
