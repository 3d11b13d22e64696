# The curve, phase, CSS output, options and map pages, included from tests/pages/CMakeLists.txt.
zaq_add_test(pages_other_gui_tests LABEL gui
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/SettingsPageTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/CCssOutputPageTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/COptionsPageTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/CTravelTimeCurvesPageTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/CPhaseSetPageTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/CPhaseListDialogTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/CDirectoryMapPageTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/DialogGeometryTest.cpp
    LIBS zaq_pages zaq_settings Qt6::Test)
