# `cmake --install`: the program in bin/, its resources in share/tembrix/ (where the installed
# program looks for them), and what the desktop needs to list and start it.
include(GNUInstallDirs)

set(TEMBRIX_APP_ID org.tembrix.Tembrix)
set(desktop ${PROJECT_SOURCE_DIR}/desktop)

install(TARGETS tembrix RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/resources/ DESTINATION ${CMAKE_INSTALL_DATADIR}/tembrix
        PATTERN "*-src" EXCLUDE)
install(FILES ${desktop}/${TEMBRIX_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${desktop}/${TEMBRIX_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${desktop}/${TEMBRIX_APP_ID}.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${PROJECT_SOURCE_DIR}/resources/AppIcon.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps RENAME ${TEMBRIX_APP_ID}.png)

# So that "Open with" and the menu see the new entry at once; packagers (DESTDIR) do this on
# the target system instead.
install(CODE [[
    if(NOT "$ENV{DESTDIR}")
        find_program(update_desktop update-desktop-database)
        find_program(update_icons gtk-update-icon-cache)
        set(share "${CMAKE_INSTALL_PREFIX}/share")
        if(update_desktop)
            execute_process(COMMAND ${update_desktop} -q "${share}/applications")
        endif()
        if(update_icons AND EXISTS "${share}/icons/hicolor/index.theme")
            execute_process(COMMAND ${update_icons} -q -t -f "${share}/icons/hicolor")
        endif()
    endif()
]])
