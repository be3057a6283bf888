# game-folder tests: the registry record and the manual selection in the shared prefix, the
# drive pass in a prefix of its own with known drives (qm_prefix_fixture).
foreach(area IN ITEMS setting manual search)
  add_executable(gamefolder_${area}_test ${CMAKE_CURRENT_LIST_DIR}/gamefolder_${area}_test.cpp)
  target_link_libraries(gamefolder_${area}_test PRIVATE qm_gamefolder qm_win32_test_support
                                                        GTest::gtest_main)
  qm_warnings(gamefolder_${area}_test)
endforeach()
gtest_discover_tests(gamefolder_setting_test DISCOVERY_TIMEOUT 120 DISCOVERY_MODE PRE_TEST)
gtest_discover_tests(gamefolder_manual_test DISCOVERY_TIMEOUT 120 DISCOVERY_MODE PRE_TEST)

# C: typed as a network drive, so that the pass does not walk the Windows tree; two fixed disks,
# an optical and a removable drive, each empty.
qm_prefix_fixture(search_prefix gamefolder_search_test TEST_FILTER -NoFixedDisk.*:*FolderLinks.*
                  c=network d=hd e=cdrom f=floppy g=hd)
# A prefix with no fixed disk at all.
qm_prefix_fixture(no_disk_prefix gamefolder_search_test TEST_FILTER NoFixedDisk.* c=network)
# The same with a tree of folder links that loop, duplicate a folder and lead to other drives.
qm_prefix_fixture(search_links_prefix gamefolder_search_test TEST_FILTER *FolderLinks.*
                  c=network d=hd/links/sub e=cdrom g=hd
                  d/links/up1->d/links d/links/up2->d/links
                  d/dup1->d/real/inner d/dup2->d/real/inner
                  d/tog->g/game d/disc->e/game)
