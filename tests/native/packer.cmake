# packer tests
