# update job
